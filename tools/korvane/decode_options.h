// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The command line of `korvane decode`.
#ifndef KORVANE_TOOLS_DECODE_OPTIONS_H
#define KORVANE_TOOLS_DECODE_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct DecodeOptions {
    std::optional<uint16_t> Mode; ///< --mode: mode table row in force before the recording
    bool Start = false; ///< --start: begin a picture at once ("&Receive ")
    uint16_t Rate = 22050; ///< --rate: base sample rate [Hz]
    bool SyncLock = false; ///< --sync-lock
    bool Classic = false; ///< --classic: the zero-crossing estimator
    uint16_t PcmTiming = 15000; ///< --timing as the timing slider (15000 + 10 x Hz)
    bool Help = false; ///< --help: the usage only
    std::string Input; ///< IN_AUDIO; "-" standard input
    std::string Output; ///< OUT_PICTURE (.png or .bmp)
};

/// The usage line, and the whole help text.
extern const char* const kDecodeUsage;
extern const char* const kDecodeHelp;

/// Parses the arguments after "decode". On a mistake returns nothing and sets
/// `error` to a message for the operator. Options take their value as the next
/// argument or after "="; "--" ends the options.
std::optional<DecodeOptions> ParseDecodeOptions(int argc, char** argv, std::string& error);

/// The mode table row of a mode name (case does not matter); none for an
/// unknown name or a placeholder row.
std::optional<uint16_t> ModeRowByName(const std::string& name);

} // namespace korvane

#endif
