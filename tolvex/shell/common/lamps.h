// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The lamp bitmaps of the status displays: 16 x 8, dark red (off) and bright
// red (on), drawn once for this program.
#ifndef TOLVEX_SHELL_COMMON_LAMPS_H
#define TOLVEX_SHELL_COMMON_LAMPS_H

#include <QPixmap>

namespace tolvex::shell {

/// "BITMAP_1" (off) or "BITMAP_2" (on).
const QPixmap& LampPixmap(bool lit);

} // namespace tolvex::shell

#endif
