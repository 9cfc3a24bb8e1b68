// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tolvex {

/// The station's version text, as "korvane --version" and the About box show it.
const char* VersionText();

} // namespace tolvex
