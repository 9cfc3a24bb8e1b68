// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The receive wiring that `korvane decode` and `korvane listen` share: the
// station's own receive session over a SONDRA capture, with "Auto Start" on,
// on the normalised first-start settings (never a TOLVEX.CFG). A VIS header
// (or a run of sync pulses, or the FAX480 start) starts a picture in its
// mode; each picture that completes goes to the sink when its last row is in,
// and a picture still arriving when the run ends goes to it as far as it got.
#ifndef KORVANE_TOOLS_RECEIVE_RUN_H
#define KORVANE_TOOLS_RECEIVE_RUN_H

#include "engine/services.h"
#include "image/picture_buffer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct ReceiveSetup {
    std::string Capture; ///< SONDRA capture selection ("file:PATH", "default", ...)
    std::string Pace = "fast"; ///< "fast" or "realtime"
    std::optional<uint16_t> Mode; ///< mode table row in force before the audio
    bool Start = false; ///< begin a picture at once ("&Receive ")
    uint16_t Rate = 22050; ///< base sample rate [Hz]
    bool SyncLock = false;
    uint16_t PcmTiming = 15000; ///< the timing slider (15000 + 10 x Hz)
    bool Classic = false; ///< the zero-crossing estimator ("Width Noise" off)
    double MaxSeconds = 0.0; ///< of audio; 0: until the input ends or a stop
    bool (*Stop)() = nullptr; ///< polled; true ends the run
    std::string InputName; ///< for messages
};

/// Where the pictures go.
class ReceiveSink {
public:
    virtual ~ReceiveSink() = default;
    /// A picture has started in the mode of the engine (row).
    virtual void PictureStarted(uint16_t row) { (void)row; }
    /// A picture has ended (complete), or was cut off by the end of the run
    /// (complete false): rows 0..rows-1 of `buffer` hold it.
    virtual void PictureEnded(const tolvex::PictureHandOff& picture,
        const tolvex::PictureBuffer& buffer, int rows, bool complete)
        = 0;
    /// True after a failure that ends the run (reported by the sink).
    virtual bool Failed() const = 0;
};

/// How a receive run ended.
enum class ReceiveEnd {
    InputEnded, ///< the file or stream was drained
    Stopped, ///< Stop asked for it
    TimeUp, ///< MaxSeconds of audio have passed
    SinkFailed, ///< the sink failed (it has said why)
    Failed, ///< the device failed; the message has been shown
};

/// Runs the receiver until the input ends, a stop, the time or a failure.
ReceiveEnd RunReceiver(const ReceiveSetup& setup, ReceiveSink& sink);

/// Checks that a recording can be captured at `rate` [Hz]: a sample rate in
/// its header from 8000 to 384000 Hz, and a file the capture reads; false with
/// `error` set, naming the recording `shown`.
bool RecordingUsable(
    const std::string& path, const std::string& shown, uint16_t rate, std::string& error);

} // namespace korvane

#endif
