// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The drain loop the three resumable encoders (VIS header, AVT header,
// call-sign ID) share: each keeps its place as a segment (`Tone`, `Remaining`
// ticks, `Done`) and a function that loads the next segment.
#ifndef TOLVEX_ENGINE_SEGMENT_SENDER_H
#define TOLVEX_ENGINE_SEGMENT_SENDER_H

#include "engine/dsp_port.h"

namespace tolvex {

/// Offers the encoder's tones to the sink until it is done (true) or the sink
/// refuses one (false: the same tone is offered again at the next call).
/// `nextSegment(encoder)` loads the next segment and returns false after the
/// last; `afterTone(tone)` runs for every tone the sink took.
template<class Encoder, class NextSegment, class AfterTone>
bool SendSegments(Encoder& encoder, ToneSink& sink, NextSegment nextSegment, AfterTone afterTone)
{
    for (;;) {
        while (encoder.Remaining == 0) {
            if (encoder.Done || !nextSegment(encoder))
                return true;
        }
        if (!sink.WriteTone(encoder.Tone))
            return false;
        --encoder.Remaining;
        afterTone(encoder.Tone);
    }
}

} // namespace tolvex

#endif
