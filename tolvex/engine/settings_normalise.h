// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TOLVEX_ENGINE_SETTINGS_NORMALISE_H
#define TOLVEX_ENGINE_SETTINGS_NORMALISE_H

#include "engine/services.h"
#include "settings/settings_file.h"
#include "settings/settings_record.h"

#include <string>
#include <string_view>

namespace tolvex {

/// The start-up normalisation of a loaded settings record, as the station's
/// start-up and the dialogs created with it apply it before any field is used
/// (the next save writes the result):
///
///  - `TxOffset` 0 becomes 5000; `SampleRateChoice` below 15000 becomes 22050;
///    `ModeIndex` becomes 1 (the first mode);
///  - `ScaleDivider` outside 1.0..8.0 becomes 1.0; `ScaleDownSpare` outside
///    1..8 becomes 1;
///  - `TxThumbsPath` becomes programFolder + "TXTHUMBS/"; an empty
///    `PicDefaultPath` or `RxThumbsPath` becomes programFolder, an empty
///    `SavePath` a copy of `PicDefaultPath`;
///  - the output levels `LevelTv`, `LevelStartWav`, `LevelEndWav` of 0 become
///    65280; `OutputChannels` above 2 becomes 0;
///  - an empty `HeaderFontName` becomes "system" with height -16, colour
///    yellow (0x0000FFFF) and style bold (1);
///  - text lengths beyond their fields are clamped.
///
/// programFolder ends in '/'. A path that would not fit its 64-character field
/// is never stored cut (a cut path names another folder): `TxThumbsPath` is
/// then left empty and the other folders keep their value.
void NormaliseSettings(SettingsRecord& settings, std::string_view programFolder);

/// The station's load of TOLVEX.CFG at start-up (LoadSettings). When it has to
/// start on settings it cannot save (a read-only file or folder, no room), a
/// warning box tells the operator why, so the settings of the session are not
/// lost unnoticed. The caller normalises the record afterwards.
SettingsLoad LoadStationSettings(
    SettingsRecord& settings, const std::string& programFolder, Services& ui);

/// The station's save of TOLVEX.CFG (the header dialog's "&Done", exit, the
/// main window's destruction; SaveSettings). A save that stores nothing shows
/// the reason: an error box when the file could not be written, a warning box
/// when TOLVEX.CFG is read-only (kept as it is, as the operator may want).
SettingsSave SaveStationSettings(
    SettingsRecord& settings, const std::string& programFolder, Services& ui);

} // namespace tolvex

#endif
