// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Writes the first inputs of the settings loader's fuzz target into the folder
// named by the argument: the records a station writes (first start, after a
// first start, fully used with texts in every field), and the files it meets
// from elsewhere (empty, short, cut inside a text, longer than a record,
// length bytes beyond their fields, every byte 0xFF).
#include "engine/settings_normalise.h"
#include "settings/settings_file.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using tolvex::SettingsRecord;

using Bytes = std::vector<uint8_t>;

Bytes BytesOf(const SettingsRecord& record)
{
    const auto bytes = tolvex::RecordBytes(record);
    return { bytes.begin(), bytes.end() };
}

/// Calls fn(field) for every text field of the record.
template<typename Fn> void ForEachText(SettingsRecord& r, Fn fn)
{
    fn(r.HeaderText);
    fn(r.PicDefaultPath);
    fn(r.SavePath);
    fn(r.TxThumbsPath);
    fn(r.RxThumbsPath);
    fn(r.MixerProgram);
    fn(r.PaintProgram);
    fn(r.UserProgram);
    fn(r.CallSign);
    fn(r.HeaderFontName);
    fn(r.NotebookPage);
    fn(r.TextFontName);
    fn(r.TextLine);
    fn(r.StartWavPath);
    fn(r.EndWavPath);
    fn(r.HeaderBmpPath);
    for (auto& preset : r.TextPresets) {
        fn(preset);
    }
}

struct TextField {
    std::size_t offset; ///< of the length byte in the file
    std::size_t capacity; ///< characters
};

std::vector<TextField> TextFields()
{
    SettingsRecord r {};
    std::vector<TextField> fields;
    const auto* base = reinterpret_cast<const uint8_t*>(&r);
    ForEachText(r, [&](const auto& field) {
        const auto offset = reinterpret_cast<const uint8_t*>(&field) - base;
        fields.push_back({ static_cast<std::size_t>(offset), field.kCapacity });
    });
    return fields;
}

/// A record that uses every field: texts of full length with the euro sign,
/// typographic quotes and the slashed zero, every flag, colours, positions.
SettingsRecord FullRecord()
{
    SettingsRecord r {};
    tolvex::ApplyFirstStartDefaults(r);
    tolvex::NormaliseSettings(r, "/home/operator/korvane/");
    const std::string sample = tolvex::Utf8ToWindows1252(
        "DL\xC3\x98"
        "ABC \xE2\x80\x9C"
        "cq\xE2\x80\x9D 5\xE2\x82\xAC \xE2\x80\x93 "
        "/home/operator/pictures/\xE2\x80\x98sstv\xE2\x80\x99/a-rather-long-name-for-all/");
    ForEachText(r, [&](auto& field) { field.Assign(sample); });
    r.CallSign.Assign(tolvex::Utf8ToWindows1252("DL\xC3\x98"
                                                "ABC"));
    r.HeaderFontName.Assign("DejaVu Sans");
    r.NotebookPage.Assign("Main");
    r.ModeIndex = 39;
    r.OptionFlags = 0x1000 | 0x0400 | 0x0200 | 0x0100 | 0x0008 | 0x0004 | 0x0002;
    r.SampleRateChoice = 44100;
    r.PcmTiming44k = 15123;
    r.HeaderStyle = 2;
    r.AutoThumbFirst = 2;
    r.AutoThumbLast = 9;
    r.PipFlags = 7;
    r.ScaleDownSpare = 8;
    r.HeaderFontHeight = -24;
    r.HeaderFontColor = 0x0000FFFF;
    r.HeaderFontStyle = 0x0F;
    r.ReplayModeOn = 1;
    r.ReplayModeIndex = 38;
    r.MixColor = 0x00123456;
    r.CharColor = 0x00FFFFFF;
    r.TextFontHeight = 0x7FFFFFFF;
    r.PttPortBase = 1016;
    r.UsePtt = 1;
    r.PttLine = 1;
    r.StandardLineCount = 1;
    r.MainLeft = 65535;
    r.MainWidth = 800;
    r.StartWavOn = 1;
    r.EndWavOn = 1;
    r.LevelTv = 65535;
    r.ModeIdWav = 1;
    r.YcLock = 1;
    r.MeterStyle = 1;
    r.Squelch = 300;
    r.AfcVideo = 1;
    r.MessageFlags = 3;
    r.Reserved3 = 0xA5;
    r.ScaleDivider = tolvex::Real48::FromDouble(2.5);
    r.AutoRxToClip = 1;
    r.SlashZero = 1;
    r.OutputChannels = 2;
    r.DspFlags = tolvex::kDspWidthNoise | tolvex::kDspAutoSoften;
    r.TxOffset = 10000;
    return r;
}

bool Write(const std::string& name, const Bytes& bytes)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) {
        std::perror(name.c_str());
        return false;
    }
    const bool ok = (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size())
        && std::fclose(f) == 0;
    if (!ok) {
        std::perror(name.c_str());
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_settings_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";

    SettingsRecord firstStart {};
    tolvex::ApplyFirstStartDefaults(firstStart);
    SettingsRecord normalised = firstStart;
    tolvex::NormaliseSettings(normalised, "/opt/korvane/");
    const Bytes full = BytesOf(FullRecord());

    Bytes tooLong = full;
    for (int i = 0; i < 577; ++i) {
        tooLong.push_back(static_cast<uint8_t>(i));
    }
    Bytes lengths255 = full;
    Bytes lengthsOneOver = full;
    for (const TextField& field : TextFields()) {
        lengths255[field.offset] = 255;
        lengthsOneOver[field.offset] = static_cast<uint8_t>(field.capacity + 1);
    }

    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        { "first-start.cfg", BytesOf(firstStart) },
        { "normalised.cfg", BytesOf(normalised) },
        { "full.cfg", full },
        { "empty.cfg", {} },
        { "short-10.cfg", Bytes(full.begin(), full.begin() + 10) },
        { "cut-in-call-sign.cfg", Bytes(full.begin(), full.begin() + 537) },
        { "cut-in-last-word.cfg", Bytes(full.begin(), full.end() - 1) },
        { "long-2000.cfg", tooLong },
        { "lengths-255.cfg", lengths255 },
        { "lengths-one-over.cfg", lengthsOneOver },
        { "all-ff.cfg", Bytes(tolvex::kSettingsRecordSize, 0xFF) },
    };
    for (const auto& seed : seeds) {
        if (!Write(folder + seed.name, seed.bytes)) {
            return 1;
        }
    }
    return 0;
}
