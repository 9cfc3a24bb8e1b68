// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode_options.h"

#include "command_options.h"

#include <string_view>

namespace korvane {

// RunDecode prints this after an error message and adds the newline itself, so the text ends
// without one. kDecodeHelp repeats the usage in its own words, so a new option has to be added to
// both.
const char* const kDecodeUsage
    = "usage: korvane decode [--mode NAME] [--start] [--rate 22050|44100] "
      "[--sync-lock] [--classic] [--timing HZ] IN_AUDIO OUT_PICTURE";

// Put out with fputs, which adds no newline, so the text carries its own last one.
const char* const kDecodeHelp
    = "usage: korvane decode [--mode NAME] [--start] [--rate 22050|44100] [--sync-lock]\n"
      "                      [--classic] [--timing HZ] IN_AUDIO OUT_PICTURE\n"
      "\n"
      "Receives the pictures of a recording (WAV, FLAC, OGG, MP3, any rate from 8000\n"
      "to 384000 Hz; \"-\" reads it from standard input) with \"Auto Start\" on, and\n"
      "writes each as a PNG or BMP picture (by the extension), the second and later\n"
      "ones as NAME-2.EXT, ...; a picture the recording cuts off is written as far\n"
      "as it got. One line per picture on standard output.\n"
      "\n"
      "  --mode NAME   the mode in force before the recording (default SC1-S)\n"
      "  --start       begin a picture at once, as \"&Receive \" does\n"
      "  --rate HZ     the base sample rate, 22050 (default) or 44100\n"
      "  --sync-lock   \"Sync Lock\" on\n"
      "  --classic     the zero-crossing frequency estimator (\"Width Noise\" off)\n"
      "  --timing HZ   trims the receive clock by HZ hertz (-1500 to 1500)\n"
      "\n"
      "Exit status: 0 a picture was written, 1 the recording held none, 2 error.\n";

// Uses the same lookup as `korvane encode`, so both commands know a mode by the same names.
std::optional<uint16_t> ModeRowByName(const std::string& name)
{
    return FindSelectableMode(name);
}

// One pass from left to right over the arguments, starting from the defaults of DecodeOptions.
// Options and file names may be mixed, and an option given twice keeps its last value.
std::optional<DecodeOptions> ParseDecodeOptions(int argc, char** argv, std::string& error)
{
    DecodeOptions options;
    int positional = 0;
    bool optionsDone = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is too short to be an option, so it passes as a file name and can stand for
        // standard input.
        const bool isOption = !optionsDone && arg.size() > 1 && arg[0] == '-';
        // Only the first "--" is dropped; a second one is taken as a file name.
        if (isOption && arg == "--") {
            optionsDone = true;
            continue;
        }
        if (isOption) {
            std::optional<std::string> value;
            // Cuts at the first "=", so "--rate=44100" becomes "--rate" and "44100". The value
            // must be copied before the resize drops it.
            if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
            }
            // The branches below that read *value rely on this list: an option that takes a value
            // must be named here, or its value could be empty when it is read.
            const bool takesValue = arg == "--mode" || arg == "--rate" || arg == "--timing";
            if (takesValue && !value) {
                if (i + 1 >= argc) {
                    error = arg + " needs a value";
                    return std::nullopt;
                }
                // The next argument is taken whatever it starts with, so "--timing -20" works.
                value = argv[++i];
            }
            if (!takesValue && value) {
                error = arg + " takes no value";
                return std::nullopt;
            }
            if (arg == "--mode") {
                options.Mode = ModeRowByName(*value);
                // An empty Mode also means that --mode was not given, so an unknown name has to
                // stop here or it would pass unnoticed.
                if (!options.Mode) {
                    error = "unknown mode \"" + *value + "\" (korvane modes lists them)";
                    return std::nullopt;
                }
            } else if (arg == "--rate") {
                if (*value != "22050" && *value != "44100") {
                    error = "--rate must be 22050 or 44100, not \"" + *value + "\"";
                    return std::nullopt;
                }
                options.Rate = *value == "22050" ? 22050 : 44100;
            } else if (arg == "--timing") {
                const auto position = TimingPosition(value->c_str());
                if (!position) {
                    error = "--timing must be a number of hertz from -1500 to 1500, not \"" + *value
                        + "\"";
                    return std::nullopt;
                }
                // By the slider's scale, -20 Hz is 15000 - 200 = 14800, and the limits of -1500
                // and 1500 Hz are 0 and 30000.
                options.PcmTiming = *position;
            } else if (arg == "--start") {
                options.Start = true;
            } else if (arg == "--sync-lock") {
                options.SyncLock = true;
            } else if (arg == "--classic") {
                options.Classic = true;
            } else if (arg == "--help" || arg == "-h") {
                options.Help = true;
                // Returns before the count of file names is checked, so --help works alone. A
                // mistake ahead of it is still reported.
                return options;
            } else {
                error = "unknown option " + arg;
                return std::nullopt;
            }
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
