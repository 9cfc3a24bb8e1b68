// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The engine core's own texts, exactly as the operator sees them.
#ifndef TOLVEX_ENGINE_ENGINE_TEXTS_H
#define TOLVEX_ENGINE_ENGINE_TEXTS_H

#include <string_view>

namespace tolvex::texts {

/// Error box of ScrollBar1Change while a picture with sync is received under "Sync Lock".
inline constexpr std::string_view kTurnOffSyncLock
    = "Turn Off Sync Lock On Main Panel before adjusting While Receiving";
/// Warning of "Default Freq", followed by the base rate in decimal.
inline constexpr std::string_view kResetFrequencyTo = "This will Reset your Frequency to ";
/// `TimingText`: prefix, the rate with one decimal, suffix.
inline constexpr std::string_view kTimingPrefix = "DSP/PCM FREQ ";
inline constexpr std::string_view kTimingSuffix = " HZ";
/// `TxOffSetText`, followed by the offset in decimal.
inline constexpr std::string_view kTxOffsetPrefix = "Tx_Offset(DFLT= 0)   ";
/// `VisDisplayBox` after a stop.
inline constexpr std::string_view kVisDisplayBlank = "BLNK";

} // namespace tolvex::texts

#endif
