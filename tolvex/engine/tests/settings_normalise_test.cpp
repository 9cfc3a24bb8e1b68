// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/headless_services.h"
#include "engine/settings_normalise.h"
#include "settings/settings_file.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tolvex {
namespace {

// Checks how a settings record is made usable at start-up and how the station reports settings it
// cannot keep. The NormaliseSettings tests take a first-start record, change single fields,
// normalise it against a program folder and compare: unusable values are replaced, usable ones
// stay, and a second pass changes nothing. The last test works on a real temporary folder instead,
// switching its permissions between load and save and reading the messages collected by
// HeadlessServices.
const std::string kFolder = "/opt/korvane/";

// Returns the record before normalising, so that a test can still change fields and see what
// NormaliseSettings makes of them.
SettingsRecord FirstStartRecord()
{
    SettingsRecord r {};
    ApplyFirstStartDefaults(r);
    return r;
}

TEST(NormaliseSettings, FirstStartRecordBecomesUsable)
{
    SettingsRecord r = FirstStartRecord();
    // Set to something other than the expected 1, so that the check below proves the index is
    // overwritten.
    r.ModeIndex = 20;
    NormaliseSettings(r, kFolder);
    EXPECT_EQ(r.TxOffset, 5000);
    EXPECT_EQ(r.SampleRateChoice, 22050);
    EXPECT_EQ(r.ModeIndex, 1);
    // Compares the stored bytes, not the converted number, so the exact form written to the record
    // is fixed as well.
    EXPECT_EQ(r.ScaleDivider.Bytes, (std::array<uint8_t, 6> { 0x81, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(r.ScaleDownSpare, 1);
    // The subfolder name is appended directly, so the program folder has to end in a slash.
    EXPECT_EQ(r.TxThumbsPath.View(), "/opt/korvane/TXTHUMBS/");
    EXPECT_EQ(r.PicDefaultPath.View(), kFolder);
    EXPECT_EQ(r.SavePath.View(), kFolder);
    EXPECT_EQ(r.RxThumbsPath.View(), kFolder);
    EXPECT_EQ(r.LevelTv, 65280);
    EXPECT_EQ(r.LevelStartWav, 65280);
    EXPECT_EQ(r.LevelEndWav, 65280);
    EXPECT_EQ(r.OutputChannels, 0);
    EXPECT_EQ(r.HeaderFontName.View(), "system");
    EXPECT_EQ(r.HeaderFontHeight, -16);
    EXPECT_EQ(r.HeaderFontColor, 0x0000FFFFu);
    EXPECT_EQ(r.HeaderFontStyle, 1);
    // Untouched: the values the first start wrote.
    EXPECT_EQ(r.Squelch, 200);
    EXPECT_EQ(r.PcmTiming, 15000);
    EXPECT_EQ(r.DspFlags, kDspWidthNoise);
}

TEST(NormaliseSettings, UsableValuesAreKept)
{
    SettingsRecord r = FirstStartRecord();
    r.TxOffset = 4000;
    r.SampleRateChoice = 44100;
    r.ScaleDivider = Real48::FromDouble(2.5);
    r.ScaleDownSpare = 8;
    r.PicDefaultPath.Assign("/home/op/pics/");
    r.RxThumbsPath.Assign("/home/op/rx/");
    r.LevelTv = 35;
    r.LevelStartWav = 65535;
    r.LevelEndWav = 1;
    r.OutputChannels = 2;
    r.HeaderFontName.Assign("Arial");
    r.HeaderFontHeight = 20;
    // The test sets no font colour of its own, so the value from before the call serves as the
    // reference.
    const SettingsRecord before = r;
    NormaliseSettings(r, kFolder);
    EXPECT_EQ(r.TxOffset, 4000);
    EXPECT_EQ(r.SampleRateChoice, 44100);
    EXPECT_EQ(r.ScaleDivider.ToDouble(), 2.5);
    EXPECT_EQ(r.ScaleDownSpare, 8);
    EXPECT_EQ(r.PicDefaultPath.View(), "/home/op/pics/");
    EXPECT_EQ(r.SavePath.View(), "/home/op/pics/"); // empty: a copy of the picture folder
    EXPECT_EQ(r.RxThumbsPath.View(), "/home/op/rx/");
    EXPECT_EQ(r.LevelTv, 35);
    EXPECT_EQ(r.LevelEndWav, 1);
    EXPECT_EQ(r.OutputChannels, 2);
    EXPECT_EQ(r.HeaderFontName.View(), "Arial");
    EXPECT_EQ(r.HeaderFontHeight, 20);
    EXPECT_EQ(r.HeaderFontColor, before.HeaderFontColor);
}

// One changed field and the check of its outcome. Functions are used because the fields differ in
// type and some are read through a conversion.
struct RangeCase {
    const char* name;
    std::function<void(SettingsRecord&)> set;
    std::function<bool(const SettingsRecord&)> normalised;
};

TEST(NormaliseSettings, OutOfRangeValues)
{
    // Values outside a range go back to the default and are not clamped to the nearest limit: a
    // divider of 8.004 becomes 1, not 8, and a rate of 14999 becomes 22050, not 15000. The cases
    // marked as kept sit on or near a limit and must survive.
    const std::vector<RangeCase> cases = {
        { "divider below 1", [](SettingsRecord& r) { r.ScaleDivider = Real48::FromDouble(0.5); },
            [](const SettingsRecord& r) { return r.ScaleDivider.ToDouble() == 1.0; } },
        { "divider above 8", [](SettingsRecord& r) { r.ScaleDivider = Real48::FromDouble(8.004); },
            [](const SettingsRecord& r) { return r.ScaleDivider.ToDouble() == 1.0; } },
        { "negative divider", [](SettingsRecord& r) { r.ScaleDivider = Real48::FromDouble(-2.0); },
            [](const SettingsRecord& r) { return r.ScaleDivider.ToDouble() == 1.0; } },
        { "divider 8 kept", [](SettingsRecord& r) { r.ScaleDivider = Real48::FromDouble(8.0); },
            [](const SettingsRecord& r) { return r.ScaleDivider.ToDouble() == 8.0; } },
        { "spare 9", [](SettingsRecord& r) { r.ScaleDownSpare = 9; },
            [](const SettingsRecord& r) { return r.ScaleDownSpare == 1; } },
        { "channels 3", [](SettingsRecord& r) { r.OutputChannels = 3; },
            [](const SettingsRecord& r) { return r.OutputChannels == 0; } },
        { "rate 14999", [](SettingsRecord& r) { r.SampleRateChoice = 14999; },
            [](const SettingsRecord& r) { return r.SampleRateChoice == 22050; } },
        { "rate 0", [](SettingsRecord& r) { r.SampleRateChoice = 0; },
            [](const SettingsRecord& r) { return r.SampleRateChoice == 22050; } },
        { "rate 15000 kept", [](SettingsRecord& r) { r.SampleRateChoice = 15000; },
            [](const SettingsRecord& r) { return r.SampleRateChoice == 15000; } },
        { "tx offset 1 kept", [](SettingsRecord& r) { r.TxOffset = 1; },
            [](const SettingsRecord& r) { return r.TxOffset == 1; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record per case keeps one case's change out of the next.
        SettingsRecord r = FirstStartRecord();
        c.set(r);
        NormaliseSettings(r, kFolder);
        EXPECT_TRUE(c.normalised(r));
    }
}

// Unlike the other folders, this one is replaced even when it holds a usable path, so it follows
// the program folder.
TEST(NormaliseSettings, ThumbsPathIsSetAtEveryStart)
{
    SettingsRecord r = FirstStartRecord();
    r.TxThumbsPath.Assign("/old/place/");
    NormaliseSettings(r, kFolder);
    EXPECT_EQ(r.TxThumbsPath.View(), "/opt/korvane/TXTHUMBS/");
}

// A program folder too long for the 64-character fields is never stored cut.
TEST(NormaliseSettings, LongProgramFolderIsNotStoredCut)
{
    const std::string longFolder = "/home/operator/" + std::string(45, 'k') + "/"; // 61 characters
    SettingsRecord r = FirstStartRecord();
    NormaliseSettings(r, longFolder);
    EXPECT_TRUE(r.TxThumbsPath.Empty()); // 70 characters would not fit
    EXPECT_EQ(r.PicDefaultPath.View(), longFolder);

    // Four more characters make 65, one over the field size, so now the folder itself no longer
    // fits and the paths taken from it stay empty.
    const std::string tooLong = longFolder + "bin/";
    SettingsRecord r2 = FirstStartRecord();
    // A path that is already there shows that the field is cleared, not left with its old value.
    r2.TxThumbsPath.Assign("/old/");
    NormaliseSettings(r2, tooLong);
    EXPECT_TRUE(r2.TxThumbsPath.Empty());
    EXPECT_TRUE(r2.PicDefaultPath.Empty());
    EXPECT_TRUE(r2.RxThumbsPath.Empty());
}

// Whatever normalising writes must itself pass as usable, or the record would change again at the
// next start. Comparing bytes also covers fields that no other test names.
TEST(NormaliseSettings, IsIdempotent)
{
    SettingsRecord r = FirstStartRecord();
    NormaliseSettings(r, kFolder);
    const auto once = RecordBytes(r);
    NormaliseSettings(r, kFolder);
    EXPECT_EQ(RecordBytes(r), once);
}

// The station's load and save tell the operator when the settings cannot be
// kept: a warning at start-up, an error for a save that failed, a warning for
// a read-only TOLVEX.CFG; nothing when all is well.
TEST(StationSettings, LoadAndSaveTellWhatCannotBeKept)
{
    namespace fs = std::filesystem;
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and pattern
    // holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "korvane-station-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const std::string folder = pattern + "/";
    const std::string file = "\"" + folder + "TOLVEX.CFG\"";
    HeadlessServices ui(nullptr);
    SettingsRecord r {};

    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0); // no file, and none can be made
    EXPECT_EQ(LoadStationSettings(r, folder, ui), SettingsLoad::DefaultsOnly);
    EXPECT_EQ(SaveStationSettings(r, folder, ui), SettingsSave::Failed);
    // Stops the test here if a message is missing, since the lines below index both: the load's
    // first, then the save's.
    ASSERT_EQ(ui.Messages.size(), 2u);
    EXPECT_EQ(ui.Messages[0].Kind, MessageKind::Warning);
    EXPECT_EQ(ui.Messages[0].Text,
        "The station starts with the first-start settings and cannot save them: " + file
            + " cannot be created in a read-only folder.");
    EXPECT_EQ(ui.Messages[1].Kind, MessageKind::Error);
    EXPECT_EQ(ui.Messages[1].Text,
        "The settings were not saved: " + file + " cannot be created in a read-only folder.");

    // With write permission back, the load can create the file. The messages are cleared because
    // they accumulate over calls.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ui.Messages.clear();
    EXPECT_EQ(LoadStationSettings(r, folder, ui), SettingsLoad::Created);
    EXPECT_EQ(SaveStationSettings(r, folder, ui), SettingsSave::Saved);
    EXPECT_TRUE(ui.Messages.empty());

    // Only the file is read-only now, while its folder stays writable. That has its own result and
    // a warning, where the failed save above gave an error.
    ASSERT_EQ(::chmod((folder + "TOLVEX.CFG").c_str(), 0444), 0);
    EXPECT_EQ(SaveStationSettings(r, folder, ui), SettingsSave::ReadOnly);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Kind, MessageKind::Warning);
    EXPECT_EQ(ui.Messages[0].Text, "The settings were not saved: " + file + " is read-only.");

    // The error_code form does not throw, so a failed clean-up cannot fail the test. Removing the
    // read-only file needs write permission on the folder, which was restored above.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
} // namespace tolvex
