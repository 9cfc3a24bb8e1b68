// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_options.h"

#include "engine/mode_table.h"
#include "image/file_names.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace korvane {

std::optional<std::string> ParseEncodeOptions(int argc, char** argv, EncodeOptions& o, bool& help)
{
    std::vector<std::string> positional;
    bool optionsDone = false;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsDone = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            help = true;
            return std::nullopt;
        }
        std::string value;
        const std::size_t eq = a.find('=');
        if (eq != std::string::npos) {
            value = a.substr(eq + 1);
            a.resize(eq);
        } else if (a == "--mode" || a == "--rate" || a == "--call" || a == "--timing") {
            if (i + 1 >= argc) {
                return a + " needs a value";
            }
            value = argv[++i];
        }
        if (a == "--mode") {
            o.Mode = value;
        } else if (a == "--rate") {
            if (value == "22050") {
                o.Rate = 22050;
            } else if (value == "44100") {
                o.Rate = 44100;
            } else {
                return "--rate takes 22050 or 44100, not \"" + value + "\"";
            }
        } else if (a == "--call") {
            if (auto bad = CheckCallSign(value)) {
                return bad;
            }
            o.Call = value;
        } else if (a == "--timing") {
            const std::optional<double> hz = ParseTxTiming(value);
            if (!hz) {
                return "--timing takes hertz in steps of 0.1 from -499.9 to 500, not \"" + value
                    + "\"";
            }
            o.Timing = *hz;
        } else {
            return "unknown option " + a;
        }
    }
    if (positional.size() != 2) {
        return "encode needs IN_PICTURE and OUT_WAV";
    }
    o.In = positional[0];
    o.Out = positional[1];
    return std::nullopt;
}

std::optional<std::string> ParseListenOptions(int argc, char** argv, ListenOptions& o)
{
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-") {
            o.Stdin = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            o.Help = true;
            return std::nullopt;
        }
        std::optional<std::string> value;
        if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a.resize(eq);
        }
        const bool takesValue
            = a == "--out" || a == "--device" || a == "--minutes" || a == "--rate";
        if (takesValue && !value) {
            if (i + 1 >= argc) {
                return a + " needs a value";
            }
            value = argv[++i];
        }
        if (!takesValue && value) {
            return a + " takes no value";
        }
        char* end = nullptr;
        if (a == "--out") {
            o.Out = *value;
        } else if (a == "--device") {
            o.Device = *value;
        } else if (a == "--minutes") {
            errno = 0;
            o.Minutes = std::strtod(value->c_str(), &end);
            if (value->empty() || *end != '\0' || errno != 0 || !std::isfinite(o.Minutes)
                || o.Minutes <= 0.0) {
                return "--minutes takes a number of minutes above 0, not \"" + *value + "\"";
            }
        } else if (a == "--rate") {
            errno = 0;
            const long rate = std::strtol(value->c_str(), &end, 10);
            if (value->empty() || *end != '\0' || errno != 0 || !RateUsable(rate)) {
                return "--rate takes a sample rate from 8000 to 384000 Hz, not \"" + *value + "\"";
            }
            o.Rate = static_cast<uint32_t>(rate);
        } else if (a == "--classic") {
            o.Classic = true;
        } else {
            return a.empty() || a[0] != '-' ? "listen takes no file (\"-\" reads standard input)"
                                            : "unknown option " + a;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ParseSendOptions(int argc, char** argv, SendOptions& o)
{
    std::vector<std::string> positional;
    bool pttLineGiven = false;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a.empty() || a[0] != '-') {
            positional.push_back(a);
            continue;
        }
        if (a == "--help" || a == "-h") {
            o.Help = true;
            return std::nullopt;
        }
        std::optional<std::string> value;
        if (const std::size_t eq = a.find('='); eq != std::string::npos) {
            value = a.substr(eq + 1);
            a.resize(eq);
        }
        const bool takesValue = a == "--mode" || a == "--device" || a == "--ptt"
            || a == "--ptt-line" || a == "--call";
        if (!takesValue) {
            return "unknown option " + a;
        }
        if (!value) {
            if (i + 1 >= argc) {
                return a + " needs a value";
            }
            value = argv[++i];
        }
        if (a == "--mode") {
            o.Mode = *value;
        } else if (a == "--device") {
            o.Device = *value;
        } else if (a == "--ptt") {
            o.Ptt = *value;
        } else if (a == "--ptt-line") {
            if (*value != "rts" && *value != "dtr") {
                return "--ptt-line takes rts or dtr, not \"" + *value + "\"";
            }
            o.PttLine = *value == "dtr" ? tolvex::kPttLineDtr : tolvex::kPttLineRts;
            pttLineGiven = true;
        } else {
            if (auto bad = CheckCallSign(*value)) {
                return bad;
            }
            o.Call = *value;
        }
    }
    if (pttLineGiven && o.Ptt.empty()) {
        return std::string("--ptt-line needs --ptt");
    }
    if (positional.size() != 1) {
        return std::string("send needs one PICTURE");
    }
    o.Picture = positional[0];
    return std::nullopt;
}

std::optional<uint16_t> PttBase(const std::string& port, std::string& device)
{
    static constexpr uint16_t kBases[] = { 1016, 760, 1000, 744 };
    for (int i = 0; i < 4; ++i) {
        if (tolvex::SameIgnoringCase(port, "COM" + std::to_string(i + 1))) {
            return kBases[i];
        }
    }
    if (!port.empty() && port[0] == '/') {
        device = port;
        return kBases[0];
    }
    return std::nullopt;
}

std::optional<uint16_t> FindSelectableMode(std::string_view name)
{
    for (uint16_t row = 0; row < tolvex::kModeCount; ++row) {
        const tolvex::ModeInfo& m = tolvex::ModeTable[row];
        if (m.Selectable() && tolvex::SameIgnoringCase(m.Name, name)) {
            return row;
        }
    }
    return std::nullopt;
}

std::string TransmittableModeNames()
{
    std::string names;
    for (const uint16_t row : tolvex::TransmittableModes()) {
        names += names.empty() ? "" : ", ";
        names += tolvex::ModeTable[row].Name;
    }
    return names;
}

std::optional<std::string> CheckCallSign(const std::string& call)
{
    if (call.size() > 10) {
        return "--call takes up to 10 characters, not " + std::to_string(call.size());
    }
    for (const char c : call) {
        if (c < 0x20 || c > 0x7E) {
            return std::string("--call takes printable ASCII characters only");
        }
    }
    return std::nullopt;
}

std::optional<double> ParseTxTiming(const std::string& text)
{
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double hz = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(hz)) {
        return std::nullopt;
    }
    const double tenths = std::round(hz * 10.0);
    if (std::fabs(hz * 10.0 - tenths) > 1e-6 || tenths < -4999.0 || tenths > 5000.0) {
        return std::nullopt;
    }
    return tenths / 10.0;
}

std::optional<uint16_t> TimingPosition(const char* text)
{
    errno = 0;
    char* end = nullptr;
    const double hz = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(hz)) {
        return std::nullopt;
    }
    const double position = 15000.0 + std::round(hz * 10.0);
    if (position < 0.0 || position > 30000.0) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(position);
}

bool RateUsable(double rate)
{
    return rate >= 8000.0 && rate <= 384000.0;
}

} // namespace korvane
