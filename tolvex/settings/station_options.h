// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// KORVANE.INI: the station's options of our own, beside TOLVEX.CFG. The
// 1423-byte record keeps exactly the design's fields; what this station adds
// lives here, as "Key=Value" lines a person can read. Keys this version does
// not know are kept as they are when the file is saved.
//
// Only the standard library and POSIX.
#ifndef TOLVEX_SETTINGS_STATION_OPTIONS_H
#define TOLVEX_SETTINGS_STATION_OPTIONS_H

#include <string>
#include <utility>
#include <vector>

namespace tolvex {

/// File name of the options file in the program folder.
inline constexpr const char* kOptionsFileName = "KORVANE.INI";

struct StationOptions {
    /// "Auto Save RX": every received picture is kept as a PNG file.
    bool AutoSaveRx = true;
    /// The sound devices chosen in the setup dialog, as SONDRA_CAPTURE and
    /// SONDRA_PLAYBACK name them ("default", "portaudio:NAME", ...); empty:
    /// none chosen, the environment's or the default device.
    std::string CaptureDevice;
    std::string PlaybackDevice;
    /// Lines of keys this version does not know, in their order.
    std::vector<std::pair<std::string, std::string>> Others;
};

/// Path of the options file in a program folder that ends in '/'.
std::string OptionsFilePath(const std::string& programFolder);

/// The options from the file; the defaults for a missing or unreadable file
/// and for every key that is missing or has a value that makes no sense.
StationOptions LoadStationOptions(const std::string& programFolder);

/// Saves the options (a new file beside the old one, then renamed over it).
/// False when they could not be saved; message (when given) then says why,
/// one sentence ending in a full stop.
bool SaveStationOptions(const StationOptions& options, const std::string& programFolder,
    std::string* message = nullptr);

} // namespace tolvex

#endif
