// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TOLVEX_SHELL_TEXT_MOUSE_BUTTONS_H
#define TOLVEX_SHELL_TEXT_MOUSE_BUTTONS_H

#include <Qt>

namespace tolvex::shell {

/// A press of `which` with no other button held and no Shift, Ctrl or Alt.
inline bool ButtonAlone(Qt::MouseButton button, Qt::MouseButtons buttons,
    Qt::KeyboardModifiers keys, Qt::MouseButton which)
{
    return button == which && buttons == which
        && (keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

} // namespace tolvex::shell

#endif
