// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/station_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tolvex {

namespace {

// Loads and saves the station options as "Key=Value" lines. Loading starts from the defaults and
// overwrites them line by line, putting unknown keys aside in Others; saving builds the whole text
// in memory, writes it to a temporary file and renames that over the real one. Both directions use
// these key names, so changing one orphans the value in existing files. Comments and blank lines
// are not carried over to the next save.
constexpr const char* kAutoSaveRx = "AutoSaveRx";
constexpr const char* kCaptureDevice = "CaptureDevice";
constexpr const char* kPlaybackDevice = "PlaybackDevice";

// Cutting '\r' as well lets files with CRLF line ends read the same; text that is all blanks gives
// an empty string.
std::string Trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The match is exact and case-sensitive, so "True" yields the fallback.
bool ParseBool(const std::string& value, bool fallback)
{
    if (value == "1" || value == "true" || value == "yes" || value == "on")
        return true;
    if (value == "0" || value == "false" || value == "no" || value == "off")
        return false;
    return fallback;
}

} // namespace

std::string OptionsFilePath(const std::string& programFolder)
{
    return programFolder + kOptionsFileName;
}

StationOptions LoadStationOptions(const std::string& programFolder)
{
    StationOptions options;
    std::ifstream in(OptionsFilePath(programFolder));
    std::string line;
    // If the file could not be opened the loop never runs and the defaults are returned.
    while (in && std::getline(in, line)) {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == '#' || text[0] == ';')
            continue;
        // Splits at the first '=', so a device name may contain further ones.
        const auto eq = text.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trimmed(text.substr(0, eq));
        const std::string value = Trimmed(text.substr(eq + 1));
        // When a known key is repeated the last line wins, except that an unreadable AutoSaveRx
        // value keeps the one before it. Repeated unknown keys are all kept.
        if (key == kAutoSaveRx)
            options.AutoSaveRx = ParseBool(value, options.AutoSaveRx);
        else if (key == kCaptureDevice)
            options.CaptureDevice = value;
        else if (key == kPlaybackDevice)
            options.PlaybackDevice = value;
        else if (!key.empty())
            options.Others.emplace_back(key, value);
    }
    return options;
}

bool SaveStationOptions(
    const StationOptions& options, const std::string& programFolder, std::string* message)
{
    std::ostringstream text;
    text << "# Korvane station options; the station's settings record is TOLVEX.CFG.\n";
    text << kAutoSaveRx << '=' << (options.AutoSaveRx ? 1 : 0) << '\n';
    // A device name is one line: one that holds a line break is not kept.
    const auto device = [&text](const char* key, const std::string& name) {
        if (!name.empty() && name.find_first_of("\r\n") == std::string::npos)
            text << key << '=' << name << '\n';
    };
    device(kCaptureDevice, options.CaptureDevice);
    device(kPlaybackDevice, options.PlaybackDevice);
    for (const auto& [key, value] : options.Others)
        text << key << '=' << value << '\n';
    const std::string data = text.str();

    const std::string path = OptionsFilePath(programFolder);
    // The process number keeps two running programs from writing the same temporary file, and
    // staying in the same folder keeps the rename within one file system.
    const std::string temp = path + ".new-" + std::to_string(::getpid());
    bool written = false;
    int error = 0;
    if (std::FILE* f = std::fopen(temp.c_str(), "wb")) {
        written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        // Flushing brings out write errors that buffering would hide. The call stands before && so
        // that it runs even after a short write.
        written = std::fflush(f) == 0 && written;
        // Taken now because the close and the removal below may change errno.
        error = errno;
        written = std::fclose(f) == 0 && written;
        // The old file is replaced only after every write step succeeded; until then it stays
        // untouched.
        if (written && std::rename(temp.c_str(), path.c_str()) != 0) {
            error = errno;
            written = false;
        }
        if (!written)
            std::remove(temp.c_str());
    } else {
        error = errno;
    }
    if (message != nullptr) {
        // Cleared on success too, so the caller does not see text from an earlier failure.
        message->clear();
        if (!written)
            *message = "The options were not saved: " + path + ": " + std::strerror(error) + ".";
    }
    return written;
}

} // namespace tolvex
