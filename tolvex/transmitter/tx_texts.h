// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The transmit session's texts, exactly as the operator sees them.
#ifndef TOLVEX_TRANSMITTER_TX_TEXTS_H
#define TOLVEX_TRANSMITTER_TX_TEXTS_H

#include <string_view>

namespace tolvex::texts {

/// Error box for a receive-only mode, followed by the mode's name.
inline constexpr std::string_view kNoTransmissionIn = " No Transmission in ";
/// Error box for a missing per-mode start sound: the file name in double
/// quotation marks, this, then the words Start WAV in double quotation marks.
inline constexpr std::string_view kCouldNotBeFound = " Could not be Found!, Now Using ";
inline constexpr std::string_view kStartWavWords = "\"Start WAV\"";
/// Error box when the serial port could not key the transmitter, followed by
/// the device name and the reason.
inline constexpr std::string_view kPttFailed = "PTT could not key the transmitter on ";

/// Error box when the playback device did not open, followed by the device's
/// text and its number: the transmission did not start.
inline constexpr std::string_view kPlaybackDidNotOpen
    = "The transmission did not start; PTT is released. ";
/// Error box when the playback device stopped working during a transmission,
/// followed by the device's text and its number.
inline constexpr std::string_view kPlaybackLost
    = "The transmission has ended: the sound device stopped during it; PTT is released. ";
/// Between the device's text and its error number.
inline constexpr std::string_view kDeviceErrorNumber = " Error number ";

} // namespace tolvex::texts

#endif
