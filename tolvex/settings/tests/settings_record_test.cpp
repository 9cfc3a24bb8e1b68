// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_record.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace tolvex {
namespace {

// These tests pin down the byte image of the settings record and the conversion of its texts
// between Windows-1252 and UTF-8. RecordBytes turns a record into bytes and RecordFromBytes fills
// one from them, so fields are set on one side and checked on the other at fixed offsets. Texts
// are stored as a length byte followed by their characters, and a good part of the tests concerns
// lengths at or above a field's capacity. The conversion tests run tables of text pairs and then
// all 256 byte values.
struct FieldCase {
    const char* name;
    // Changes one field of a zeroed record.
    std::function<void(SettingsRecord&)> set;
    std::size_t offset;
    std::vector<uint8_t> bytes; // expected at offset, little-endian
};

// Writing a field changes exactly its own bytes, in little-endian order.
TEST(SettingsRecord, FieldsLandAtTheirOffsetsLittleEndian)
{
    // Numbers are stored low byte first: 15000 is 0x3A98 and appears as 0x98, 0x3A, and -16 as F0
    // FF FF FF in two's complement. A text preset takes 41 bytes, one for the length and 40 for
    // characters, so TextPresets[9] starts at 986 + 369 = 1355.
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
        // A fresh record for each case keeps the bytes outside the field at zero, so a field that
        // is too wide or misplaced is noticed.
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
    // The ~ works on int and yields a negative number; the cast brings the mask back to 16 bits.
    // Clearing the flag takes 0x0102 to 0x0100.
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
    // Sixteen characters go into a field for ten, so the text ends at '9'. This also leaves the
    // longer text in place for the shorter one to cover only in part.
    record.NotebookPage.Assign("0123456789ABCDEF"); // string[10]
    EXPECT_EQ(record.NotebookPage.View(), "0123456789");
    record.NotebookPage.Assign("MAIN");
    EXPECT_EQ(record.NotebookPage.View(), "MAIN");
    const auto bytes = RecordBytes(record);
    // Offset 575: length 4, "MAIN", then what the longer text left behind.
    EXPECT_EQ(bytes[575], 4);
    // "MAIN" fills offsets 576 to 579, so 580 still holds the '4' of the first text and 585, the
    // field's last byte, its '9'.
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
    // The twelve characters end at 542. If the length 255 were believed, the text would run into
    // this byte and beyond.
    bytes[543] = 0x07; // PipFlags follows the call sign
    bytes[575] = 11; // NotebookPage, string[10]: one above
    bytes[631] = 121; // TextLine, string[120]
    bytes[986 + 41 * 3] = 200; // TextPresets[3], string[40]

    SettingsRecord record {};
    RecordFromBytes(record, bytes.data(), bytes.size());
    EXPECT_EQ(record.CallSign.View(), "ABCDEFGHIJKL");
    // The stored length byte itself is corrected, not just the view of the text, which is why
    // RecordBytes gives 40 for the preset below.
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
    // Character 60 is 'a' + 60 % 26, that is 'a' + 8 or 'i', so the last four read "ijkl".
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
    // RecordFromBytes leaves the fields beyond the input as they were. A caller who wants zeros
    // there has to clear the record first.
    EXPECT_EQ(record.Squelch, 123);
}

// One text in both encodings. The first table using it is checked in both directions, the second
// only from UTF-8.
struct TextCase {
    const char* name;
    std::string utf8;
    std::string stored; // Windows-1252
};

TEST(SettingsRecord, Windows1252TextsConvertToAndFromUtf8)
{
    // Some literals are split because a hex escape takes in every hex digit that follows: the A, B
    // and C after \x98 would otherwise become part of it. The euro sign shows the mapping: E2 82
    // AC in UTF-8 is the single byte 0x80 in the record.
    const std::vector<TextCase> cases = {
        { "ascii", "DL0ABC", "DL0ABC" },
        { "slashed zero",
            "DL\xC3\x98"
            "ABC",
            "DL\xD8"
            "ABC" },
        { "upper half", "\xC2\xA0\xC3\xBF", "\xA0\xFF" },
        { "euro sign", "5 \xE2\x82\xAC", "5 \x80" },
        { "typographic quotes", "\xE2\x80\x9Chi\xE2\x80\x9D \xE2\x80\x98x\xE2\x80\x99",
            "\x93hi\x94 \x91x\x92" },
        { "dashes, ellipsis, trade mark", "\xE2\x80\x93\xE2\x80\x94\xE2\x80\xA6\xE2\x84\xA2",
            "\x96\x97\x85\x99" },
        { "caron and ligatures", "\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8\xC6\x92",
            "\x8A\x8C\x8E\x9F\x83" },
        { "undefined codes as C1 controls", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
            "\x81\x8D\x8F\x90\x9D" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.stored);
        EXPECT_EQ(Windows1252ToUtf8(c.stored), c.utf8);
    }
}

// Every byte value has a UTF-8 form that converts back to it, so a text read
// from the record and stored again keeps every byte; no two bytes share a form.
TEST(SettingsRecord, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    // Converting all bytes as one string also shows that neighbouring forms do not run together
    // when they are read back. The zero byte at the front must not end the text.
    const std::string utf8 = Windows1252ToUtf8(all);
    EXPECT_EQ(Utf8ToWindows1252(utf8), all);
    std::vector<std::string> forms;
    for (int b = 0; b < 256; ++b) {
        forms.push_back(Windows1252ToUtf8(all.substr(static_cast<std::size_t>(b), 1)));
        EXPECT_EQ(Utf8ToWindows1252(forms.back()), all.substr(static_cast<std::size_t>(b), 1))
            << "byte " << b;
    }
    // Sorting brings equal forms next to each other, so adjacent_find reaches the end only if all
    // 256 differ.
    std::sort(forms.begin(), forms.end());
    EXPECT_EQ(std::adjacent_find(forms.begin(), forms.end()), forms.end());
}

TEST(SettingsRecord, TextsWithoutAWindows1252FormBecomeQuestionMarks)
{
    const std::vector<TextCase> cases = {
        { "C1 control with a printable code", "\xC2\x80", "?" }, // 0x80 is the euro sign
        { "Greek", "\xCE\xB1\xCE\xB2", "??" },
        { "emoji",
            "a\xF0\x9F\x93\xBB"
            "b",
            "a?b" },
        { "cut sequence", "a\xE2\x82", "a??" },
        { "overlong NUL", "\xC0\x80x", "?x" },
        { "overlong euro", "\xF0\x82\x82\xAC", "?" },
        { "surrogate", "\xED\xA0\x80", "?" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", "?" },
        { "stray continuation byte", "\x80z", "?z" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked in this direction only, since a question mark does not lead back to the
        // character it replaced.
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.stored);
    }
}

} // namespace
} // namespace tolvex
