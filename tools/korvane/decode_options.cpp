// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode_options.h"

#include "engine/mode_table.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace korvane {

// Turns the arguments after "decode" into one DecodeOptions, or into an error text and no options
// at all. ParseDecodeOptions walks the arguments once from left to right, using ModeRowByName to
// turn a mode name into its table row and TimingPosition to turn hertz into a slider position. The
// first mistake ends the walk, so the caller gets one message and never a half-filled result.
const char* const kDecodeUsage
    = "usage: korvane decode [--mode NAME] [--start] [--rate 22050|44100] "
      "[--sync-lock] [--timing HZ] IN_AUDIO OUT_PICTURE";

namespace {

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i]))
            != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

/// The timing trim [Hz] as the slider position: 0.1 Hz steps, 15000 neutral,
/// 0..30000 (the base rate plus or minus 1500 Hz).
std::optional<uint16_t> TimingPosition(const char* text)
{
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would reject good input.
    errno = 0;
    char* end = nullptr;
    const double hz = std::strtod(text, &end);
    // Empty text leaves end at text, trailing characters as in "12x" stop it short of the
    // terminator, and "inf" or "nan" parse but are not finite.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(hz)) {
        return std::nullopt;
    }
    // Rounding comes before the range test: -3.27 gives -32.7, rounded to -33, so position 14967.
    // The test must precede the cast, because converting an out-of-range double to uint16_t is
    // undefined.
    const double position = 15000.0 + std::round(hz * 10.0);
    if (position < 0.0 || position > 30000.0) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(position);
}

} // namespace

std::optional<uint16_t> ModeRowByName(const std::string& name)
{
    for (uint16_t row = 0; row < tolvex::kModeCount; ++row) {
        const tolvex::ModeInfo& mode = tolvex::ModeTable[row];
        if (mode.Selectable() && SameText(mode.Name, name)) {
            return row;
        }
    }
    return std::nullopt;
}

std::optional<DecodeOptions> ParseDecodeOptions(int argc, char** argv, std::string& error)
{
    DecodeOptions options;
    int positional = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--mode" || arg == "--rate" || arg == "--timing") {
            if (!hasValue) {
                error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            // The value is taken whatever it looks like, so "--timing -20" works although -20
            // starts with a dash. Advancing i keeps the loop from reading it again as an argument.
            const char* value = argv[++i];
            if (arg == "--mode") {
                options.Mode = ModeRowByName(value);
                if (!options.Mode) {
                    error
                        = std::string("unknown mode \"") + value + "\" (korvane modes lists them)";
                    return std::nullopt;
                }
            } else if (arg == "--rate") {
                const std::string_view rate = value;
                if (rate != "22050" && rate != "44100") {
                    error = std::string("--rate must be 22050 or 44100, not \"") + value + "\"";
                    return std::nullopt;
                }
                options.Rate = rate == "22050" ? 22050 : 44100;
            } else {
                const auto position = TimingPosition(value);
                if (!position) {
                    error = std::string(
                                "--timing must be a number of hertz from -1500 to 1500, not \"")
                        + value + "\"";
                    return std::nullopt;
                }
                options.PcmTiming = *position;
            }
        } else if (arg == "--start") {
            options.Start = true;
        } else if (arg == "--sync-lock") {
            options.SyncLock = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not get here: being one character long, it counts as a file name.
            error = std::string("unknown option ") + std::string(arg);
            return std::nullopt;
        } else if (positional == 0) {
            options.Input = arg;
            ++positional;
        } else if (positional == 1) {
            options.Output = arg;
            ++positional;
        } else {
            error = "too many arguments";
            return std::nullopt;
        }
    }
    if (positional < 2) {
        error = "IN_AUDIO and OUT_PICTURE are needed";
        return std::nullopt;
    }
    return options;
}

} // namespace korvane
