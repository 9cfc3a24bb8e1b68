// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The receiver's own texts, exactly as the operator sees them.
#ifndef TOLVEX_RECEIVER_RECEIVER_TEXTS_H
#define TOLVEX_RECEIVER_RECEIVER_TEXTS_H

#include <string_view>

namespace tolvex::texts {

/// Error box when the sound card refuses 44100 Hz: prefix, the rate, suffix.
inline constexpr std::string_view kNoMonoRatePrefix = " Your Sound does not support MONO 16 Bit ";
inline constexpr std::string_view kNoMonoRate = "44100";
inline constexpr std::string_view kNoMonoRateSuffix = " sample Rate for 16 Bit programs!";
/// Appended to a wave input error text, followed by the code in decimal.
inline constexpr std::string_view kWaveErrorNumber = " Er#";
/// Information boxes of the setup dialog's "YC LOCK".
inline constexpr std::string_view kYcLockOn = "YC Color Locks at Start and ReSync Cycle";
inline constexpr std::string_view kYcLockOff = "YC Color is in Free Run always";

} // namespace tolvex::texts

#endif
