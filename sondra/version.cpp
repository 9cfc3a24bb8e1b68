// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "sondra.h"

extern "C" uint32_t GETSONDRAVERSION(void)
{
    return (0u << 16) | (1u << 8) | 0u;
}
