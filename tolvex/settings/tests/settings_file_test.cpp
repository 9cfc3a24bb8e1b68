// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tolvex {
namespace {

namespace fs = std::filesystem;

// These tests load and save TOLVEX.CFG in a real folder and then judge the file by its raw bytes,
// permissions and inode. The fixture makes a fresh temporary folder for a test and removes it
// afterwards. WriteCfg plants an old file, LoadSettings and SaveSettings run on folder_, and
// ReadCfg, WordAt and OtherEntries look at the outcome without going through the record. Because
// offsets are written as plain numbers, a shifted field shows up here. Several tests take
// permissions away and rely on TearDown to give them back. The last test leaves the fixture aside
// and changes the process environment, which it restores itself.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the six X's, so the pattern has to be a
        // writable string, and dir_ may take it only after the call has succeeded.
        std::string pattern = (fs::temp_directory_path() / "korvane-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The trailing slash matters: tests append sub-folder names straight to this string, as in
        // folder_ + "ro/".
        folder_ = dir_.string() + "/";
    }
    void TearDown() override
    {
        std::error_code ec;
        // Some tests leave the folder at 0555, where an ordinary user could not delete its
        // entries. The owner's rights are therefore added back before the removal, and the error
        // code keeps either call from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    fs::path CfgPath() const { return dir_ / "TOLVEX.CFG"; }

    // Replaces the file's whole content, so an empty vector leaves a file of length zero rather
    // than no file.
    void WriteCfg(const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(CfgPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    }

    // Gives an empty vector for a missing file as well as for an empty one.
    std::vector<uint8_t> ReadCfg() const
    {
        std::ifstream in(CfgPath(), std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    static uint16_t WordAt(const std::vector<uint8_t>& b, std::size_t offset)
    {
        // Low byte first: 0x98 followed by 0x3A gives 0x3A98, which is 15000. The at() calls throw
        // for an offset past the end, so a file that is too short fails the test instead of
        // reading outside the vector.
        return static_cast<uint16_t>(b.at(offset) | (b.at(offset + 1) << 8));
    }

    /// Entries of the folder other than TOLVEX.CFG (a save leaves no temporary file).
    std::vector<std::string> OtherEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename() != "TOLVEX.CFG") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    // Both members name the same folder: dir_ for path operations, folder_ in the form the
    // settings functions are given.
    fs::path dir_;
    std::string folder_;
};

TEST_F(SettingsFileTest, FirstStartWritesTheDefaultRecord)
{
    SettingsRecord record {};
    record.Squelch = 7; // whatever was in memory: load clears it
    EXPECT_EQ(LoadSettings(record, folder_), SettingsLoad::Created);

    const auto bytes = ReadCfg();
    ASSERT_EQ(bytes.size(), 1423u);
    struct Expected {
        std::size_t offset;
        uint16_t value;
    };
    // Offset and value of the words that are not zero on a first start. Offset 11 is PcmTiming, 19
    // is SampleRateChoice, 983 is Squelch and 1419 is DspFlags.
    const Expected defaults[] = { { 0, 2 }, { 11, 15000 }, { 13, 1000 }, { 19, 11025 },
        { 21, 15000 }, { 23, 15000 }, { 25, 15000 }, { 983, 200 }, { 1419, kDspWidthNoise } };
    // Marks both bytes of each listed word, 18 in all, so that the loop below can demand zero from
    // the other 1405. A new default must be added to the table, or that loop reports its bytes.
    std::vector<bool> isDefault(bytes.size(), false);
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.offset);
        EXPECT_EQ(WordAt(bytes, d.offset), d.value);
        isDefault[d.offset] = isDefault[d.offset + 1] = true;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!isDefault[i]) {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
    }
    // Checked byte by byte as well, so that the order on disk does not rest on WordAt alone.
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[1419], 0x02); // DspFlags: "Width Noise"
    EXPECT_EQ(record.Squelch, 200);
    EXPECT_TRUE(OtherEntries().empty());
}

TEST_F(SettingsFileTest, ShortFileFillsItsOwnLengthAndKeepsItsVersion)
{
    // Ten bytes cover ConfigVersion and the first eight bytes of Reserved1. Reserved1[7] sits at
    // offset 9 and is the last one filled; Reserved1[8] and everything after it stay zero.
    WriteCfg({ 2, 0, 1, 2, 3, 4, 5, 6, 7, 8 });
    SettingsRecord record {};
    ASSERT_EQ(LoadSettings(record, folder_), SettingsLoad::Loaded);
    EXPECT_EQ(record.ConfigVersion, 2);
    EXPECT_EQ(record.Reserved1[7], 8);
    EXPECT_EQ(record.Reserved1[8], 0);
    // Zero, not the default 15000: a file that brings its own version is taken as it is, even
    // where it ends early.
    EXPECT_EQ(record.PcmTiming, 0);
    EXPECT_EQ(record.Squelch, 0);

    record.Squelch = 40;
    ASSERT_EQ(SaveSettings(record, folder_), SettingsSave::Saved);
    const auto bytes = ReadCfg();
    ASSERT_EQ(bytes.size(), 1423u);
    EXPECT_EQ(bytes[9], 8);
    EXPECT_EQ(WordAt(bytes, 11), 0); // the defaults are not applied again
    EXPECT_EQ(WordAt(bytes, 983), 40);
}

// An empty file counts as loaded but leaves ConfigVersion at 0, and saving such a record puts the
// defaults over whatever was set since. Squelch 50 turns back into 200 in memory as well as in the
// file. Compare the ten-byte file above, whose version 2 keeps its Squelch of 40.
TEST_F(SettingsFileTest, EmptyFileReappliesTheDefaultsAtTheNextSave)
{
    WriteCfg({});
    SettingsRecord record {};
    ASSERT_EQ(LoadSettings(record, folder_), SettingsLoad::Loaded);
    EXPECT_EQ(record.ConfigVersion, 0);
    EXPECT_EQ(ReadCfg().size(), 0u); // loading writes nothing

    record.Squelch = 50;
    record.SampleRateChoice = 44100;
    ASSERT_EQ(SaveSettings(record, folder_), SettingsSave::Saved);
    EXPECT_EQ(record.Squelch, 200);
    EXPECT_EQ(record.SampleRateChoice, 11025);
    const auto bytes = ReadCfg();
    ASSERT_EQ(bytes.size(), 1423u);
    EXPECT_EQ(WordAt(bytes, 983), 200);
    EXPECT_EQ(WordAt(bytes, 19), 11025);
}

TEST_F(SettingsFileTest, LongFileUsesTheFirstRecordAndIsCutAtTheNextSave)
{
    std::vector<uint8_t> bytes(2000, 0);
    bytes[0] = 2;
    // TxOffset is the last word of the record, at 1421 and 1422: 0x88 and 0x13 make 0x1388, or
    // 5000. The byte after it is the first that the save must drop.
    bytes[1421] = 0x88; // TxOffset 5000
    bytes[1422] = 0x13;
    bytes[1423] = 0x55; // beyond the record
    WriteCfg(bytes);
    SettingsRecord record {};
    ASSERT_EQ(LoadSettings(record, folder_), SettingsLoad::Loaded);
    EXPECT_EQ(record.TxOffset, 5000);

    ASSERT_EQ(SaveSettings(record, folder_), SettingsSave::Saved);
    const auto saved = ReadCfg();
    ASSERT_EQ(saved.size(), 1423u);
    // The range runs over the 1423 saved bytes, so the longer original is compared only in its
    // first part.
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), bytes.begin()));
}

// Read-only by its permission bits: also as root, who could write it, the file
// yields the defaults and is never replaced.
TEST_F(SettingsFileTest, ReadOnlyFileYieldsTheDefaultsAndIsNotOverwritten)
{
    std::vector<uint8_t> bytes(1423, 0);
    bytes[0] = 2;
    // 33 differs from the default 200, so the load shows whether it took the value from the file
    // or from the defaults.
    bytes[983] = 33; // Squelch 33
    WriteCfg(bytes);
    ASSERT_EQ(::chmod(CfgPath().c_str(), 0444), 0);

    SettingsRecord record {};
    EXPECT_EQ(LoadSettings(record, folder_), SettingsLoad::DefaultsOnly);
    EXPECT_EQ(record.ConfigVersion, 2);
    EXPECT_EQ(record.Squelch, 200);
    EXPECT_EQ(record.SampleRateChoice, 11025);

    // A value that is neither in the file nor a default, so that any write would change the bytes
    // compared below.
    record.Squelch = 99;
    EXPECT_EQ(SaveSettings(record, folder_), SettingsSave::ReadOnly);
    EXPECT_EQ(ReadCfg(), bytes);
    struct stat st { };
    ASSERT_EQ(::stat(CfgPath().c_str(), &st), 0);
    // The mask drops the file type from st_mode and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_TRUE(OtherEntries().empty());
}

// A folder that takes no new file (no write permission bit, which holds for
// root too) with a writable TOLVEX.CFG in it: the record is written over the
// file itself, exact and cut to the record's length, keeping its permissions.
TEST_F(SettingsFileTest, WritableFileInAReadOnlyFolderIsWrittenInPlace)
{
    // One old file shorter than the record and one longer: the first has to grow to 1423 bytes,
    // the second has to lose its last 577.
    for (const std::size_t oldSize : { std::size_t { 10 }, std::size_t { 2000 } }) {
        SCOPED_TRACE(oldSize);
        // The round before left the folder at 0555, so each round opens it again before it
        // prepares its file.
        ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
        std::vector<uint8_t> old(oldSize, 0x55);
        old[0] = 2;
        old[1] = 0;
        WriteCfg(old);
        ASSERT_EQ(::chmod(CfgPath().c_str(), 0640), 0);
        struct stat before { };
        ASSERT_EQ(::stat(CfgPath().c_str(), &before), 0);
        ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);

        SettingsRecord record {};
        ASSERT_EQ(LoadSettings(record, folder_), SettingsLoad::Loaded);
        record.CallSign.Assign("DL0ABC");
        record.Squelch = 123;
        // Filled beforehand to show that a successful save clears the message.
        std::string message = "left from before";
        ASSERT_EQ(SaveSettings(record, folder_, &message), SettingsSave::Saved);
        EXPECT_EQ(message, "");

        // The expected bytes come from the record, not from the old file. In the 2000-byte case
        // the filler 0x55 also lands on length bytes, where 85 is above the capacity of a field
        // such as CallSign and is cut to it.
        const auto expected = RecordBytes(record);
        EXPECT_EQ(ReadCfg(), std::vector<uint8_t>(expected.begin(), expected.end()));
        struct stat after { };
        ASSERT_EQ(::stat(CfgPath().c_str(), &after), 0);
        // The same inode shows that the file was written over and not replaced by a rename, the
        // opposite of what the test for an ordinary save expects.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_TRUE(OtherEntries().empty());
        SettingsRecord again {};
        ASSERT_EQ(LoadSettings(again, folder_), SettingsLoad::Loaded);
        EXPECT_EQ(again.CallSign.View(), "DL0ABC");
    }
}

// The same for an ordinary user, whom the permissions themselves stop: in a
// folder of another user, and in a sticky folder (as /tmp is) that refuses to
// replace another user's file, a TOLVEX.CFG this user may write is written in
// place. As root the save runs in a child process with the rights of "nobody".
TEST_F(SettingsFileTest, OrdinaryUserWritesInPlaceWhereTheFolderRefuses)
{
    // Only root may switch to another user id, so for anyone else the test is skipped rather than
    // failed.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    constexpr uid_t kNobody = 65534;
    const struct {
        const char* name;
        mode_t folderMode;
    } cases[] = { { "other-users-folder", 0755 }, { "sticky-folder", 01777 } };
    // mkdtemp creates the folder for its owner alone; without this the child could not even pass
    // through it to reach the sub-folder.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sub = dir_ / c.name;
        const std::string folder = sub.string() + "/";
        ASSERT_TRUE(fs::create_directory(sub));
        // Set by chmod because the rights given at creation pass through the umask, which could
        // take bits away. The same goes for the file's 0666 below.
        ASSERT_EQ(::chmod(sub.c_str(), c.folderMode), 0);
        std::vector<uint8_t> old(1423, 0);
        old[0] = 2;
        {
            std::ofstream out(sub / "TOLVEX.CFG", std::ios::binary);
            out.write(reinterpret_cast<const char*>(old.data()), 1423);
        }
        ASSERT_EQ(::chmod((sub / "TOLVEX.CFG").c_str(), 0666), 0);
        struct stat before { };
        ASSERT_EQ(::stat((sub / "TOLVEX.CFG").c_str(), &before), 0);

        // The change of user cannot be undone, so it happens in a child process. The child leaves
        // only through _exit, since otherwise it would go on running the remaining tests beside
        // its parent. Its exit code tells the failed step: 3 for the change of user, 4 for the
        // load, 5 for the save.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group has to change first: once the user id is given up, the process no longer
            // has the right to change its group.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(3);
            }
            SettingsRecord record {};
            if (LoadSettings(record, folder) != SettingsLoad::Loaded) {
                ::_exit(4);
            }
            record.Squelch = 77;
            ::_exit(SaveSettings(record, folder) == SettingsSave::Saved ? 0 : 5);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);

        std::ifstream in(sub / "TOLVEX.CFG", std::ios::binary);
        const std::vector<uint8_t> saved { std::istreambuf_iterator<char>(in),
            std::istreambuf_iterator<char>() };
        // The old file was zero apart from its version, so the low byte of Squelch is the one
        // difference the save may make.
        old[983] = 77;
        EXPECT_EQ(saved, old);
        struct stat after { };
        ASSERT_EQ(::stat((sub / "TOLVEX.CFG").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        // Counted here because OtherEntries looks only at dir_: TOLVEX.CFG must be the single
        // entry of the sub-folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 1);
    }
}

// A read-only file in a read-only folder: the defaults at start, nothing
// written, and both the load and the save say why.
TEST_F(SettingsFileTest, ReadOnlyFileInAReadOnlyFolderIsRefusedWithAMessage)
{
    std::vector<uint8_t> bytes(1423, 0);
    bytes[0] = 2;
    bytes[983] = 33;
    WriteCfg(bytes);
    ASSERT_EQ(::chmod(CfgPath().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    // The messages name the file by its full path in double quotes.
    const std::string quoted = "\"" + CfgPath().string() + "\"";

    SettingsRecord record {};
    std::string message;
    EXPECT_EQ(LoadSettings(record, folder_, &message), SettingsLoad::DefaultsOnly);
    EXPECT_EQ(message,
        "The station starts with the first-start settings and cannot save them: " + quoted
            + " is read-only.");
    EXPECT_EQ(record.Squelch, 200);

    record.Squelch = 99;
    // The message of the load is still in the string, so the exact comparison below also shows
    // that the save replaces it and does not append.
    EXPECT_EQ(SaveSettings(record, folder_, &message), SettingsSave::ReadOnly);
    EXPECT_EQ(message, "The settings were not saved: " + quoted + " is read-only.");
    EXPECT_EQ(ReadCfg(), bytes);
    EXPECT_TRUE(OtherEntries().empty());
}

// Every save that stores nothing says why.
TEST_F(SettingsFileTest, FailedSavesSayWhy)
{
    struct Case {
        const char* name;
        // Called inside the loop, so each case sets up its folder just before its own save.
        std::function<std::string()> prepare; // returns the program folder
        SettingsSave result;
        std::string reason; // after the quoted file name
    };
    const std::vector<Case> cases = {
        { "no file in a read-only folder",
            [this] {
                fs::create_directory(dir_ / "ro");
                fs::permissions(dir_ / "ro", fs::perms(0555));
                return folder_ + "ro/";
            },
            SettingsSave::Failed, " cannot be created in a read-only folder." },
        { "no such folder", [this] { return folder_ + "no/such/"; }, SettingsSave::Failed,
            " cannot be written (No such file or directory)." },
        { "a folder in the file's place",
            [this] {
                // Makes a folder named TOLVEX.CFG. The save reports this as ReadOnly, not Failed,
                // unlike the two cases above.
                fs::create_directories(dir_ / "dir" / "TOLVEX.CFG");
                return folder_ + "dir/";
            },
            SettingsSave::ReadOnly, " is not a plain file." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.prepare();
        SettingsRecord record {};
        // No load comes first here, so the record gets its defaults directly.
        ApplyFirstStartDefaults(record);
        std::string message;
        EXPECT_EQ(SaveSettings(record, folder, &message), c.result);
        EXPECT_EQ(message,
            "The settings were not saved: \"" + SettingsFilePath(folder) + "\"" + c.reason);
        // False for a missing path as well as for a folder, so one check suits all three cases.
        EXPECT_FALSE(fs::is_regular_file(SettingsFilePath(folder)));
    }
}

// Bytes behind a text's length are no part of what View returns, yet a load followed by a save
// must give them back. The file therefore holds a full 64-character text, a short one with
// leftovers behind it and a real48, and is compared whole at the end.
TEST_F(SettingsFileTest, TextsAndTheBytesAfterThemAreCarriedThrough)
{
    std::vector<uint8_t> bytes(1423, 0);
    bytes[0] = 2;
    bytes[73] = 64; // PicDefaultPath with all 64 characters
    for (int i = 0; i < 64; ++i) {
        bytes[74 + i] = static_cast<uint8_t>('A' + i % 26);
    }
    bytes[138] = 3; // SavePath "abc" followed by leftovers
    bytes[139] = 'a';
    bytes[140] = 'b';
    bytes[141] = 'c';
    bytes[142] = 'X';
    bytes[202] = 'Y';
    bytes[1401] = 0x81; // ScaleDivider 1.0
    WriteCfg(bytes);

    SettingsRecord record {};
    ASSERT_EQ(LoadSettings(record, folder_), SettingsLoad::Loaded);
    EXPECT_EQ(record.PicDefaultPath.View().size(), 64u);
    EXPECT_EQ(record.SavePath.View(), "abc");
    EXPECT_EQ(record.ScaleDivider.ToDouble(), 1.0);
    ASSERT_EQ(SaveSettings(record, folder_), SettingsSave::Saved);
    EXPECT_EQ(ReadCfg(), bytes);
}

TEST_F(SettingsFileTest, DamagedLengthBytesAreClampedOnLoad)
{
    // With 'Q' everywhere, length bytes hold 81 too, so other texts are damaged along with the
    // CallSign. The version is put back to 2 first.
    std::vector<uint8_t> bytes(1423, 'Q');
    bytes[0] = 2;
    bytes[1] = 0;
    bytes[530] = 200; // CallSign, string[12]
    WriteCfg(bytes);
    SettingsRecord record {};
    ASSERT_EQ(LoadSettings(record, folder_), SettingsLoad::Loaded);
    EXPECT_EQ(record.CallSign.View(), std::string(12, 'Q'));
    EXPECT_EQ(record.HeaderText.Length(), 40u); // 'Q' = 81 > 40
    ASSERT_EQ(SaveSettings(record, folder_), SettingsSave::Saved);
    // The cut length reaches the file: the save writes 12 where 200 stood.
    EXPECT_EQ(ReadCfg()[530], 12);
}

// The save replaces the file whole through a rename: a new file (inode) with
// the old one's permissions, and no temporary file left behind.
TEST_F(SettingsFileTest, SaveReplacesTheFileWholeAndKeepsItsPermissions)
{
    SettingsRecord record {};
    ASSERT_EQ(LoadSettings(record, folder_), SettingsLoad::Created);
    ASSERT_EQ(::chmod(CfgPath().c_str(), 0640), 0);
    struct stat before { };
    ASSERT_EQ(::stat(CfgPath().c_str(), &before), 0);

    record.CallSign.Assign("DL0ABC");
    ASSERT_EQ(SaveSettings(record, folder_), SettingsSave::Saved);
    struct stat after { };
    ASSERT_EQ(::stat(CfgPath().c_str(), &after), 0);
    // Old and new file exist side by side until the rename, so their inode numbers must differ. A
    // save that wrote in place would keep the number and fail here.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_size, 1423);
    EXPECT_TRUE(OtherEntries().empty());

    SettingsRecord again {};
    ASSERT_EQ(LoadSettings(again, folder_), SettingsLoad::Loaded);
    EXPECT_EQ(again.CallSign.View(), "DL0ABC");
}

TEST_F(SettingsFileTest, SymbolicLinkKeepsPointingAtTheSavedFile)
{
    fs::create_directory(dir_ / "real");
    SettingsRecord record {};
    ASSERT_EQ(LoadSettings(record, folder_ + "real/"), SettingsLoad::Created);
    // The link stands where the settings file is expected and leads to the file in "real". A
    // rename onto the link's own path would turn it into a plain file and leave the target as it
    // was.
    fs::create_symlink(dir_ / "real" / "TOLVEX.CFG", CfgPath());

    record.Squelch = 77;
    ASSERT_EQ(SaveSettings(record, folder_), SettingsSave::Saved);
    EXPECT_TRUE(fs::is_symlink(CfgPath()));
    SettingsRecord again {};
    // Read through the real folder and not the link, which proves that the target itself received
    // the 77.
    ASSERT_EQ(LoadSettings(again, folder_ + "real/"), SettingsLoad::Loaded);
    EXPECT_EQ(again.Squelch, 77);
}

// Nothing usable where the file should be, or no folder at all: defaults, no
// crash, nothing destroyed.
TEST_F(SettingsFileTest, UnusablePlacesGiveTheDefaults)
{
    fs::create_directory(CfgPath());
    SettingsRecord record {};
    EXPECT_EQ(LoadSettings(record, folder_), SettingsLoad::DefaultsOnly);
    EXPECT_EQ(record.Squelch, 200);
    EXPECT_TRUE(fs::is_directory(CfgPath()));

    SettingsRecord missing {};
    EXPECT_EQ(LoadSettings(missing, folder_ + "no/such/folder/"), SettingsLoad::DefaultsOnly);
    // Version 2 shows that the defaults were filled in, although there was no place to store them.
    EXPECT_EQ(missing.ConfigVersion, 2);
    EXPECT_EQ(SaveSettings(missing, folder_ + "no/such/folder/"), SettingsSave::Failed);
}

// The program folder is never cut, however long.
TEST_F(SettingsFileTest, LongProgramFolderIsUsedWhole)
{
    std::string deep = folder_;
    for (int i = 0; i < 4; ++i) {
        // Each round adds 40 characters, so the path grows by 160, well beyond the 64 that the
        // check below asks for.
        deep += "a-rather-long-folder-name-for-korvane-" + std::to_string(i) + "/";
    }
    ASSERT_GT(deep.size(), 64u);
    fs::create_directories(deep);
    SettingsRecord record {};
    EXPECT_EQ(LoadSettings(record, deep), SettingsLoad::Created);
    EXPECT_TRUE(fs::exists(deep + "TOLVEX.CFG"));
    EXPECT_EQ(fs::file_size(deep + "TOLVEX.CFG"), 1423u);
}

TEST(ProgramFolder, KorvaneHomeOverridesTheProgramsFolder)
{
    const char* old = std::getenv("KORVANE_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv. Later
    // on, old serves only to tell whether the variable was set.
    const std::string saved = old != nullptr ? old : "";

    ::setenv("KORVANE_HOME", "/tmp/korvane-home", 1);
    EXPECT_EQ(ProgramFolder(), "/tmp/korvane-home/");
    EXPECT_EQ(SettingsFilePath(ProgramFolder()), "/tmp/korvane-home/TOLVEX.CFG");
    ::setenv("KORVANE_HOME", "/srv/k/", 1);
    // A slash that is already there is not doubled, while the value above without one gains it.
    EXPECT_EQ(ProgramFolder(), "/srv/k/");

    ::unsetenv("KORVANE_HOME");
    // On Linux this link leads to the running test program, so the expected folder holds wherever
    // the tests are built.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(ProgramFolder(), exe.parent_path().string() + "/");

    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (old != nullptr) {
        ::setenv("KORVANE_HOME", saved.c_str(), 1);
    }
}

} // namespace
} // namespace tolvex
