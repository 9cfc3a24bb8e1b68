// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Small conversions between the engine's values and Qt's: UTF-8 texts and
// the settings' 16-bit window coordinates.
#ifndef TOLVEX_SHELL_COMMON_QT_TEXT_H
#define TOLVEX_SHELL_COMMON_QT_TEXT_H

#include <QString>
#include <cstdint>
#include <string_view>

namespace tolvex::shell {

/// An engine text (UTF-8) for a widget.
inline QString Text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

/// A window coordinate or size for a 16-bit settings field, held in 0..65535.
inline uint16_t Word(int v)
{
    return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
}

} // namespace tolvex::shell

#endif
