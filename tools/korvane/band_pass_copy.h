// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The receiver's input filter of `korvane decode`: the recording read through
// the platform's file capture at the base rate (any format and rate it
// reads), band-passed to the SSTV tones (950 to 2400 Hz), written to a working
// copy in the temporary folder that SONDRA then captures. The zero-crossing
// estimator counts zero crossings, and noise above the tones would add
// crossings of its own. The copy is removed at the end and by an interrupt.
#ifndef KORVANE_TOOLS_BAND_PASS_COPY_H
#define KORVANE_TOOLS_BAND_PASS_COPY_H

#include "signals.h"

#include <cstdint>
#include <string>

namespace korvane {

class FilteredRecording {
public:
    /// Makes the working copy of `input` at `rate` [Hz]; false with a message
    /// that names the recording `shown`.
    bool Make(
        const std::string& input, const std::string& shown, uint16_t rate, std::string& error);
    const std::string& Path() const { return path_.Path(); }

private:
    RemovedFile path_;
};

} // namespace korvane

#endif
