// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TOLVEX_ENGINE_VIS_START_SINK_H
#define TOLVEX_ENGINE_VIS_START_SINK_H

#include <cstdint>

namespace tolvex {

/// The receiver's start logic, which takes the row a VIS header names and may
/// start or restart a picture in it (`VisStartPicture` of the receiver).
class VisStartSink {
public:
    virtual ~VisStartSink() = default;
    virtual void VisStartPicture(uint16_t row) = 0;
    /// Every estimate f [Hz] that the AVT header phase reads itself (at the
    /// header's pixel clock), after the VIS decoder has seen it, for the
    /// receiver's own VIS detector. May start a picture like VisStartPicture.
    virtual void HeaderPhaseTick(uint16_t f) { (void)f; }
};

} // namespace tolvex

#endif
