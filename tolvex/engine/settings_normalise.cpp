// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/settings_normalise.h"

#include <string>

namespace tolvex {

namespace {

/// Stores text in a field when it fits whole; false when it does not.
template<std::size_t N> bool AssignWhole(PString<N>& field, std::string_view text)
{
    // A text of exactly N characters still fits. A longer one leaves the field as it was, so the
    // caller decides between keeping the old value and clearing it.
    if (text.size() > N) {
        return false;
    }
    field.Assign(text);
    return true;
}

} // namespace

void NormaliseSettings(SettingsRecord& s, std::string_view programFolder)
{
    // Must run first, since the tests for empty fields and the copies below rely on lengths that
    // lie within their fields.
    ClampStringLengths(s);

    // 5000 is the neutral position: the offset shown is the position less 5000, so a 0 kept here
    // would mean -5000.
    if (s.TxOffset == 0) {
        s.TxOffset = 5000;
    }
    // A stored 11025 falls under this limit too and becomes 22050; 44100 is kept.
    if (s.SampleRateChoice < 15000) {
        s.SampleRateChoice = 22050;
    }
    s.ModeIndex = 1;

    const double divider = s.ScaleDivider.ToDouble();
    if (!(divider >= 1.0 && divider <= 8.0)) {
        s.ScaleDivider = Real48::FromDouble(1.0);
    }
    if (s.ScaleDownSpare == 0 || s.ScaleDownSpare > 8) {
        s.ScaleDownSpare = 1;
    }

    // Rebuilt on every call, whatever was stored. The suffix takes 9 characters, so a
    // programFolder of up to 55 fits the 64.
    const std::string thumbs = std::string(programFolder) + "TXTHUMBS/";
    if (!AssignWhole(s.TxThumbsPath, thumbs)) {
        s.TxThumbsPath.Assign({});
    }
    if (s.PicDefaultPath.Empty()) {
        AssignWhole(s.PicDefaultPath, programFolder);
    }
    // Comes after PicDefaultPath has been filled, so that an empty SavePath picks up the folder
    // just stored there.
    if (s.SavePath.Empty()) {
        s.SavePath.Assign(s.PicDefaultPath.View());
    }
    if (s.RxThumbsPath.Empty()) {
        AssignWhole(s.RxThumbsPath, programFolder);
    }

    constexpr uint16_t kFirstStartLevel = 65280;
    for (LeWord* level : { &s.LevelTv, &s.LevelStartWav, &s.LevelEndWav }) {
        if (*level == 0) {
            *level = kFirstStartLevel;
        }
    }
    if (s.OutputChannels > 2) {
        s.OutputChannels = 0;
    }

    // The name alone decides: a named font keeps its height, colour and style, even where they are
    // 0.
    if (s.HeaderFontName.Empty()) {
        s.HeaderFontName.Assign("system");
        s.HeaderFontHeight = -16;
        s.HeaderFontColor = 0x0000FFFF; // yellow
        s.HeaderFontStyle = 1; // bold
    }
}

SettingsLoad LoadStationSettings(
    SettingsRecord& settings, const std::string& programFolder, Services& ui)
{
    std::string message;
    const SettingsLoad result = LoadSettings(settings, programFolder, &message);
    if (result == SettingsLoad::DefaultsOnly) {
        ui.ShowMessage(MessageKind::Warning, message, MessageButtons::Ok);
    }
    return result;
}

SettingsSave SaveStationSettings(
    SettingsRecord& settings, const std::string& programFolder, Services& ui)
{
    std::string message;
    const SettingsSave result = SaveSettings(settings, programFolder, &message);
    if (result != SettingsSave::Saved) {
        ui.ShowMessage(result == SettingsSave::ReadOnly ? MessageKind::Warning : MessageKind::Error,
            message, MessageButtons::Ok);
    }
    return result;
}

} // namespace tolvex
