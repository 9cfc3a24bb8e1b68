// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TOLVEX_ENGINE_SETTINGS_NORMALISE_H
#define TOLVEX_ENGINE_SETTINGS_NORMALISE_H

#include "settings/settings_record.h"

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

} // namespace tolvex

#endif
