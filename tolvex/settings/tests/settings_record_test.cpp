// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_record.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace tolvex {
namespace {

struct FieldCase {
    const char* name;
    std::function<void(SettingsRecord&)> set;
    std::size_t offset;
    std::vector<uint8_t> bytes; // expected at offset, little-endian
};

// Writing a field changes exactly its own bytes, in little-endian order.
TEST(SettingsRecord, FieldsLandAtTheirOffsetsLittleEndian)
{
    const std::vector<FieldCase> cases = {
        { "ConfigVersion", [](SettingsRecord& r) { r.ConfigVersion = 0x0102; }, 0, { 0x02, 0x01 } },
        { "PcmTiming", [](SettingsRecord& r) { r.PcmTiming = 15000; }, 11, { 0x98, 0x3A } },
        { "OptionFlags", [](SettingsRecord& r) { r.OptionFlags = 0x1302; }, 17, { 0x02, 0x13 } },
        { "PcmTiming44k", [](SettingsRecord& r) { r.PcmTiming44k = 0xBEEF; }, 25, { 0xEF, 0xBE } },
        { "HeaderStyle", [](SettingsRecord& r) { r.HeaderStyle = 2; }, 72, { 0x02 } },
        { "CallSign", [](SettingsRecord& r) { r.CallSign.Assign("DL0A"); }, 530,
            { 4, 'D', 'L', '0', 'A' } },
        { "HeaderFontHeight", [](SettingsRecord& r) { r.HeaderFontHeight = -16; }, 563,
            { 0xF0, 0xFF, 0xFF, 0xFF } },
        { "HeaderFontColor", [](SettingsRecord& r) { r.HeaderFontColor = 0x0000FFFF; }, 567,
            { 0xFF, 0xFF, 0, 0 } },
        { "TextFontHeight", [](SettingsRecord& r) { r.TextFontHeight = 0x01020304; }, 599,
            { 4, 3, 2, 1 } },
        { "StandardLineCount", [](SettingsRecord& r) { r.StandardLineCount = 1; }, 760, { 1 } },
        { "Squelch", [](SettingsRecord& r) { r.Squelch = 200; }, 983, { 0xC8, 0x00 } },
        { "TextPresets[9]", [](SettingsRecord& r) { r.TextPresets[9].Assign("Z"); }, 986 + 41 * 9,
            { 1, 'Z' } },
        { "MessageFlags", [](SettingsRecord& r) { r.MessageFlags = 0x80000001u; }, 1396,
            { 1, 0, 0, 0x80 } },
        { "ScaleDivider", [](SettingsRecord& r) { r.ScaleDivider = Real48::FromDouble(1.0); }, 1401,
            { 0x81, 0, 0, 0, 0, 0 } },
        { "AutoRxToClip", [](SettingsRecord& r) { r.AutoRxToClip = 1; }, 1407, { 1 } },
        { "DspFlags", [](SettingsRecord& r) { r.DspFlags = 6; }, 1419, { 6, 0 } },
        { "TxOffset", [](SettingsRecord& r) { r.TxOffset = 5000; }, 1421, { 0x88, 0x13 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord record {};
        c.set(record);
        const auto bytes = RecordBytes(record);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const bool inField = i >= c.offset && i < c.offset + c.bytes.size();
            const uint8_t expected = inField ? c.bytes[i - c.offset] : 0;
            ASSERT_EQ(bytes[i], expected) << "byte " << i;
        }
    }
}

TEST(SettingsRecord, WordOperatorsWorkOnTheStoredValue)
{
    SettingsRecord record {};
    record.OptionFlags = 0x0002;
    record.OptionFlags |= kOptionVisParity;
    EXPECT_EQ(record.OptionFlags, 0x0102);
    record.OptionFlags &= static_cast<uint16_t>(~kOptionAutoStart);
    EXPECT_EQ(record.OptionFlags, 0x0100);
    record.MessageFlags |= kMessageSkipThumbDelete;
    EXPECT_EQ(record.MessageFlags, 2u);
    record.TextFontHeight = -1;
    EXPECT_EQ(static_cast<int32_t>(record.TextFontHeight), -1);
}

TEST(SettingsRecord, AssignCutsToCapacityAndKeepsTheBytesAfterTheText)
{
    SettingsRecord record {};
    record.NotebookPage.Assign("0123456789ABCDEF"); // string[10]
    EXPECT_EQ(record.NotebookPage.View(), "0123456789");
    record.NotebookPage.Assign("MAIN");
    EXPECT_EQ(record.NotebookPage.View(), "MAIN");
    const auto bytes = RecordBytes(record);
    // Offset 575: length 4, "MAIN", then what the longer text left behind.
    EXPECT_EQ(bytes[575], 4);
    EXPECT_EQ(bytes[580], '4');
    EXPECT_EQ(bytes[585], '9');
    EXPECT_EQ(bytes[586], 0); // MixColor untouched
}

// A length byte above the field's capacity (a damaged or foreign file) is
// clamped to it; no text ever reaches into the next field.
TEST(SettingsRecord, OversizedLengthBytesAreClampedToTheField)
{
    std::array<uint8_t, kSettingsRecordSize> bytes {};
    bytes[530] = 255; // CallSign, string[12]
    for (int i = 0; i < 12; ++i) {
        bytes[531 + i] = static_cast<uint8_t>('A' + i);
    }
    bytes[543] = 0x07; // PipFlags follows the call sign
    bytes[575] = 11; // NotebookPage, string[10]: one above
    bytes[631] = 121; // TextLine, string[120]
    bytes[986 + 41 * 3] = 200; // TextPresets[3], string[40]

    SettingsRecord record {};
    RecordFromBytes(record, bytes.data(), bytes.size());
    EXPECT_EQ(record.CallSign.View(), "ABCDEFGHIJKL");
    EXPECT_EQ(record.CallSign.StoredLength(), 12);
    EXPECT_EQ(record.PipFlags, 7);
    EXPECT_EQ(record.NotebookPage.Length(), 10u);
    EXPECT_EQ(record.TextLine.Length(), 120u);
    EXPECT_EQ(record.TextPresets[3].Length(), 40u);
    EXPECT_EQ(RecordBytes(record)[986 + 41 * 3], 40);
}

TEST(SettingsRecord, FullLengthTextsReadWhole)
{
    std::array<uint8_t, kSettingsRecordSize> bytes {};
    bytes[73] = 64; // PicDefaultPath, string[64]
    for (int i = 0; i < 64; ++i) {
        bytes[74 + i] = static_cast<uint8_t>('a' + i % 26);
    }
    SettingsRecord record {};
    RecordFromBytes(record, bytes.data(), bytes.size());
    ASSERT_EQ(record.PicDefaultPath.View().size(), 64u);
    EXPECT_EQ(record.PicDefaultPath.View().substr(60), "ijkl");
    EXPECT_EQ(RecordBytes(record), bytes);
}

TEST(SettingsRecord, ShortInputFillsOnlyItsOwnLength)
{
    SettingsRecord record {};
    record.Squelch = 123;
    const uint8_t bytes[] = { 2, 0, 9, 9 };
    RecordFromBytes(record, bytes, sizeof bytes);
    EXPECT_EQ(record.ConfigVersion, 2);
    EXPECT_EQ(record.Reserved1[0], 9);
    EXPECT_EQ(record.Squelch, 123);
}

struct Latin1Case {
    const char* name;
    std::string utf8;
    std::string latin1;
};

TEST(SettingsRecord, Latin1TextsConvertToAndFromUtf8)
{
    const std::vector<Latin1Case> cases = {
        { "ascii", "DL0ABC", "DL0ABC" },
        { "slashed zero",
            "DL\xC3\x98"
            "ABC",
            "DL\xD8"
            "ABC" },
        { "upper half", "\xC2\xA0\xC3\xBF", "\xA0\xFF" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1);
        EXPECT_EQ(Latin1ToUtf8(c.latin1), c.utf8);
    }
}

TEST(SettingsRecord, TextsOutsideLatin1BecomeQuestionMarks)
{
    EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC"), "?"); // euro sign
    EXPECT_EQ(Utf8ToLatin1("a\xC3"), "a?"); // cut sequence
    EXPECT_EQ(Utf8ToLatin1("\xC0\x80x"), "?x"); // overlong NUL
    EXPECT_EQ(Utf8ToLatin1("\x80z"), "?z"); // stray continuation byte
}

} // namespace
} // namespace tolvex
