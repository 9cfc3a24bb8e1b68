// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "version.h"

namespace tolvex {

const char* VersionText()
{
    return "Korvane 0.1.0";
}

} // namespace tolvex
