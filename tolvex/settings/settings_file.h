// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// TOLVEX.CFG: the settings record on disk, in the program folder.
//
// The station loads it once early at start-up and saves it at the header
// dialog's "&Done", at exit and when the main window is destroyed. A save that
// does not store the record says why (a text for a message box), so that the
// station can tell the operator that the settings of the session are lost; a
// load tells when the station has to start on settings it cannot save.
//
// A save writes the whole record to a temporary file beside TOLVEX.CFG and
// renames it over the old one, so a program that dies in the middle of a save
// leaves the old file or the new one, never a torn or empty one. Where the
// folder takes no new file but TOLVEX.CFG itself may be written, the record is
// written over the file in place instead (and flushed to the disk). A
// TOLVEX.CFG that is read-only (no write permission bit, or not writable for
// this user) is never replaced, also when the program runs as root; a folder
// without any write permission bit counts as read-only in the same way.
//
// Only the standard library and POSIX: the settings fuzz target compiles this
// file on its own.
#ifndef TOLVEX_SETTINGS_SETTINGS_FILE_H
#define TOLVEX_SETTINGS_SETTINGS_FILE_H

#include "settings/settings_record.h"

#include <string>

namespace tolvex {

/// File name of the settings file in the program folder.
inline constexpr const char* kSettingsFileName = "TOLVEX.CFG";

/// The program folder, ending in '/': the value of KORVANE_HOME when it is set
/// and not empty, else the folder of the running program file. Never cut.
std::string ProgramFolder();

/// ProgramFolder-relative path of the settings file.
std::string SettingsFilePath(const std::string& programFolder);

enum class SettingsLoad {
    Loaded, ///< the record holds the file's bytes (a short file fills only its own length)
    Created, ///< no usable file: the record holds the defaults and the file was written
    DefaultsOnly, ///< no usable file and it could not be written (read-only file or folder)
};

enum class SettingsSave {
    Saved, ///< the whole record is in TOLVEX.CFG
    ReadOnly, ///< TOLVEX.CFG is read-only (or not a plain file): left as it was
    Failed, ///< the file could not be written (no room, no folder, a read-only
            ///< folder without TOLVEX.CFG, an input/output error)
};

/// The values a save fills in while `ConfigVersion` is 0 (a new record):
/// `ConfigVersion` 2, `PcmTiming` 15000, `SampleRateChoice` 11025,
/// `Sharpness` 1000, `PcmTimingLow`, `PcmTiming22k`, `PcmTiming44k` 15000,
/// `Squelch` 200, and the "Width Noise" bit of `DspFlags` (the noise-robust
/// estimator; its other bits are kept), which makes byte 1419 of a new file
/// 0x02. The command line starts from a zero record with these (and
/// NormaliseSettings), without any file.
void ApplyFirstStartDefaults(SettingsRecord& record);

/// Loads the record from TOLVEX.CFG in programFolder. Every byte is first set
/// to 0; then up to 1423 bytes are read (bytes beyond are ignored). A missing
/// file, or one that cannot be opened for reading and writing (read-only),
/// counts as a first start: SaveSettings fills in the defaults and writes the
/// file (a read-only one is not replaced). Text lengths beyond their fields are
/// clamped. With DefaultsOnly, message (when given) receives the text to show
/// the operator, one sentence ending in a full stop; otherwise it is cleared.
SettingsLoad LoadSettings(
    SettingsRecord& record, const std::string& programFolder, std::string* message = nullptr);

/// Saves the record to TOLVEX.CFG in programFolder. While `ConfigVersion` is 0
/// it first applies the first-start defaults (ApplyFirstStartDefaults), over
/// whatever the run put into those fields. Unless the result is Saved, message
/// (when given) receives the text to show the operator ("The settings were not
/// saved: ... is read-only."); otherwise it is cleared.
SettingsSave SaveSettings(
    SettingsRecord& record, const std::string& programFolder, std::string* message = nullptr);

} // namespace tolvex

#endif
