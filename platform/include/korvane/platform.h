/* SPDX-FileCopyrightText: 2026 Korvane developers
 * SPDX-License-Identifier: GPL-3.0-or-later */
#ifndef KORVANE_PLATFORM_H
#define KORVANE_PLATFORM_H

#include "korvane/messages.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Platform library version: major << 16 | minor << 8 | patch. */
KV_API uint32_t kv_platform_version(void);

#ifdef __cplusplus
}
#endif

#endif
