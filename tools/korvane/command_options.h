// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The command lines of `korvane encode`, `listen` and `send` (decode has its
// own, decode_options.h). Each parser returns an error text for the operator,
// or nothing when the arguments are good; options take their value as the
// next argument or after "=".
#ifndef KORVANE_TOOLS_COMMAND_OPTIONS_H
#define KORVANE_TOOLS_COMMAND_OPTIONS_H

#include "transmitter/ptt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct EncodeOptions {
    std::string Mode = "SC1-S"; // the station's first mode
    uint16_t Rate = 22050;
    std::string Call;
    double Timing = 0.0;
    std::string In;
    std::string Out;
};

/// `encode [--mode NAME] [--rate 22050|44100] [--call CALLSIGN] [--timing HZ]
/// IN_PICTURE OUT_WAV`; help is set for --help.
std::optional<std::string> ParseEncodeOptions(int argc, char** argv, EncodeOptions& o, bool& help);

struct ListenOptions {
    std::string Out = ".";
    std::string Device;
    double Minutes = 0.0;
    uint32_t Rate = 22050;
    bool Classic = false;
    bool Stdin = false;
    bool Help = false;
};

/// `listen [--out DIR] [--device NAME] [--minutes N] [--rate HZ] [--classic] [-]`.
std::optional<std::string> ParseListenOptions(int argc, char** argv, ListenOptions& o);

struct SendOptions {
    std::string Mode = "SC1-S";
    std::string Device;
    std::string Ptt;
    uint8_t PttLine = tolvex::kPttLineRts;
    std::string Call;
    std::string Picture;
    bool Help = false;
};

/// `send [--mode NAME] [--device NAME] [--ptt PORT [--ptt-line rts|dtr]]
/// [--call CALLSIGN] PICTURE`.
std::optional<std::string> ParseSendOptions(int argc, char** argv, SendOptions& o);

/// The port base of --ptt: COM1..COM4 (any case) give their base; a device
/// path gives COM1's base and is copied into `device` (every base then opens
/// it, through KORVANE_PTT_DEVICE). None for anything else.
std::optional<uint16_t> PttBase(const std::string& port, std::string& device);

/// The row of a mode name (any case) that can be selected; none otherwise.
std::optional<uint16_t> FindSelectableMode(std::string_view name);
/// The names of the modes that can be sent, comma-separated.
std::string TransmittableModeNames();
/// Checks a call sign for the digital ID (up to 10 printable ASCII
/// characters); an error text, or none when it is good.
std::optional<std::string> CheckCallSign(const std::string& call);
/// Parses encode's --timing (hertz in 0.1 steps, -499.9 .. 500).
std::optional<double> ParseTxTiming(const std::string& text);
/// Decode's timing trim [Hz] as the slider position (0.1 Hz steps, 15000
/// neutral, 0..30000); none for text that is no number in -1500..1500.
std::optional<uint16_t> TimingPosition(const char* text);
/// True for a sample rate the receiver takes: 8000 to 384000 Hz.
bool RateUsable(double rate);

} // namespace korvane

#endif
