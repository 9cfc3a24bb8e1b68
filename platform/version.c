/* SPDX-FileCopyrightText: 2026 Korvane developers
 * SPDX-License-Identifier: GPL-3.0-or-later */
#include "korvane/platform.h"

uint32_t kv_platform_version(void)
{
    return (0u << 16) | (1u << 8) | 0u;
}
