// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/station_options.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvex {
namespace {

// Exercises the loading and saving of station options against real files. The fixture gives each
// test a new folder under the system's temporary directory and deletes it afterwards, so no test
// meets another's file. A test either writes raw text and loads it, or saves a record and loads it
// again. Read returns the stored text itself, for checks that a round trip alone cannot make.
class StationOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable, terminated
        // buffer, which data() of a non-const string gives.
        std::string pattern
            = (std::filesystem::temp_directory_path() / "korvane-options-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The slash is needed because the options path is expected to be the folder with the file
        // name simply appended.
        folder_ = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the next load.
    void Write(const std::string& text) { std::ofstream(OptionsFilePath(folder_)) << text; }
    std::string Read() const
    {
        std::ifstream f(OptionsFilePath(folder_));
        return { std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>() };
    }
    std::string folder_;
};

TEST_F(StationOptionsTest, MissingFileGivesTheDefaults)
{
    EXPECT_TRUE(LoadStationOptions(folder_).AutoSaveRx);
    EXPECT_EQ(OptionsFilePath(folder_), folder_ + "KORVANE.INI");
}

TEST_F(StationOptionsTest, SavedOptionsComeBackAndUnknownKeysStay)
{
    // Only ReceivedLog and Z are expected in Others: the hand-written remark, the empty line and
    // the line without '=' do not count as keys.
    Write("# written by hand\nReceivedLog = yes\nAutoSaveRx=1\n\nnot a line\nZ=2\n");
    StationOptions o = LoadStationOptions(folder_);
    EXPECT_TRUE(o.AutoSaveRx);
    // False is the opposite of the default, so the later check cannot pass by the load falling
    // back to it.
    o.AutoSaveRx = false;
    // Starts non-empty to show that a successful save clears the text.
    std::string message = "old";
    ASSERT_TRUE(SaveStationOptions(o, folder_, &message));
    EXPECT_EQ(message, "");
    const StationOptions back = LoadStationOptions(folder_);
    EXPECT_FALSE(back.AutoSaveRx);
    ASSERT_EQ(back.Others.size(), 2u);
    EXPECT_EQ(back.Others[0].first, "ReceivedLog");
    EXPECT_EQ(back.Others[0].second, "yes");
    EXPECT_NE(Read().find("AutoSaveRx=0\n"), std::string::npos);
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    // A temporary file left behind by the save would raise the count to 2.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder_))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(StationOptionsTest, SoundDevicesComeBackByTheirNames)
{
    StationOptions o;
    o.CaptureDevice = "portaudio:USB Audio CODEC: - (hw:1,0)";
    o.PlaybackDevice = "default";
    ASSERT_TRUE(SaveStationOptions(o, folder_));
    StationOptions back = LoadStationOptions(folder_);
    EXPECT_EQ(back.CaptureDevice, o.CaptureDevice);
    EXPECT_EQ(back.PlaybackDevice, "default");
    EXPECT_TRUE(back.Others.empty());
    // None chosen: no key; a name with a line break would make another key.
    back.CaptureDevice = "portaudio:x\nAutoSaveRx=0";
    back.PlaybackDevice.clear();
    ASSERT_TRUE(SaveStationOptions(back, folder_));
    EXPECT_EQ(Read().find("Device"), std::string::npos) << Read();
    EXPECT_TRUE(LoadStationOptions(folder_).AutoSaveRx);
}

TEST_F(StationOptionsTest, NonsenseKeepsTheDefault)
{
    Write("AutoSaveRx=maybe\n");
    EXPECT_TRUE(LoadStationOptions(folder_).AutoSaveRx);
    // Spaces around '=' and a carriage return before the line feed must not spoil the value. The
    // result differs from the default, so it shows that "off" was understood.
    Write("AutoSaveRx = off\r\n");
    EXPECT_FALSE(LoadStationOptions(folder_).AutoSaveRx);
}

TEST_F(StationOptionsTest, FailedSaveSaysWhy)
{
    std::string message;
    // The folder does not exist and the save is expected not to create it, which forces the
    // failure.
    EXPECT_FALSE(SaveStationOptions(StationOptions {}, folder_ + "no-such-folder/", &message));
    EXPECT_NE(message.find("The options were not saved: "), std::string::npos);
    EXPECT_EQ(message.back(), '.');
}

} // namespace
} // namespace tolvex
