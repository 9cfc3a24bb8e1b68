// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_record.h"

#include <cstring>
#include <iterator>
#include <type_traits>

namespace tolvex {

// Ties the in-memory record to its file layout at compile time, copies it to and from raw bytes,
// and converts its texts between Windows-1252 and UTF-8. Loading copies the bytes first and then
// clamps the text lengths, so a damaged length byte does not stay in the record. The two
// converters use the same table in opposite directions, which is what lets a stored byte return
// unchanged from UTF-8. Nothing is kept between calls.
static_assert(std::is_standard_layout_v<SettingsRecord>);
// Trivial copyability is what makes the memcpy calls below well defined; standard layout does the
// same for offsetof.
static_assert(std::is_trivially_copyable_v<SettingsRecord>);

// Every field at its offset in TOLVEX.CFG.
#define TOLVEX_AT(field, offset) static_assert(offsetof(SettingsRecord, field) == (offset), #field)
// Each offset is the previous one plus that field's size: ConfigVersion takes 2 bytes and
// Reserved1 takes 9, so PcmTiming sits at 11. A text takes its capacity plus the length byte, so
// HeaderText at 31 with 40 characters puts HeaderStyle at 72. A resized or inserted field stops
// the build with the name of a field that moved.
TOLVEX_AT(ConfigVersion, 0);
TOLVEX_AT(Reserved1, 2);
TOLVEX_AT(PcmTiming, 11);
TOLVEX_AT(Sharpness, 13);
TOLVEX_AT(ModeIndex, 15);
TOLVEX_AT(OptionFlags, 17);
TOLVEX_AT(SampleRateChoice, 19);
TOLVEX_AT(PcmTimingLow, 21);
TOLVEX_AT(PcmTiming22k, 23);
TOLVEX_AT(PcmTiming44k, 25);
TOLVEX_AT(Reserved2, 27);
TOLVEX_AT(HeaderText, 31);
TOLVEX_AT(HeaderStyle, 72);
TOLVEX_AT(PicDefaultPath, 73);
TOLVEX_AT(SavePath, 138);
TOLVEX_AT(TxThumbsPath, 203);
TOLVEX_AT(RxThumbsPath, 268);
TOLVEX_AT(MixerProgram, 333);
TOLVEX_AT(PaintProgram, 398);
TOLVEX_AT(UserProgram, 463);
TOLVEX_AT(AutoThumbFirst, 528);
TOLVEX_AT(AutoThumbLast, 529);
TOLVEX_AT(CallSign, 530);
TOLVEX_AT(PipFlags, 543);
TOLVEX_AT(ScaleDownSpare, 545);
TOLVEX_AT(HeaderFontName, 546);
TOLVEX_AT(HeaderFontHeight, 563);
TOLVEX_AT(HeaderFontColor, 567);
TOLVEX_AT(HeaderFontStyle, 571);
TOLVEX_AT(ReplayModeOn, 572);
TOLVEX_AT(ReplayModeIndex, 573);
TOLVEX_AT(NotebookPage, 575);
TOLVEX_AT(MixColor, 586);
TOLVEX_AT(CharColor, 590);
TOLVEX_AT(OutlineColor, 594);
TOLVEX_AT(TextFontStyle, 598);
TOLVEX_AT(TextFontHeight, 599);
TOLVEX_AT(TextFontName, 603);
TOLVEX_AT(CharBackgroundColor, 624);
TOLVEX_AT(UseCharColor, 628);
TOLVEX_AT(UseCharOutline, 629);
TOLVEX_AT(UseCharBackColor, 630);
TOLVEX_AT(TextLine, 631);
TOLVEX_AT(FillColor, 752);
TOLVEX_AT(PttPortBase, 756);
TOLVEX_AT(UsePtt, 758);
TOLVEX_AT(PttLine, 759);
TOLVEX_AT(StandardLineCount, 760);
TOLVEX_AT(MainLeft, 761);
TOLVEX_AT(MainTop, 763);
TOLVEX_AT(LargeLeft, 765);
TOLVEX_AT(LargeTop, 767);
TOLVEX_AT(MainWidth, 769);
TOLVEX_AT(MainHeight, 771);
TOLVEX_AT(LargeWidth, 773);
TOLVEX_AT(LargeHeight, 775);
TOLVEX_AT(StartWavPath, 777);
TOLVEX_AT(EndWavPath, 842);
TOLVEX_AT(StartWavOn, 907);
TOLVEX_AT(EndWavOn, 908);
TOLVEX_AT(LevelTv, 909);
TOLVEX_AT(LevelStartWav, 911);
TOLVEX_AT(LevelEndWav, 913);
TOLVEX_AT(ModeIdWav, 915);
TOLVEX_AT(HeaderBmpPath, 916);
TOLVEX_AT(YcLock, 981);
TOLVEX_AT(MeterStyle, 982);
TOLVEX_AT(Squelch, 983);
TOLVEX_AT(AfcVideo, 985);
TOLVEX_AT(TextPresets, 986);
TOLVEX_AT(MessageFlags, 1396);
TOLVEX_AT(Reserved3, 1400);
TOLVEX_AT(ScaleDivider, 1401);
TOLVEX_AT(AutoRxToClip, 1407);
TOLVEX_AT(AutoRxToClipUnused, 1408);
TOLVEX_AT(PreviewLeft, 1409);
TOLVEX_AT(PreviewTop, 1411);
TOLVEX_AT(PreviewWidth, 1413);
TOLVEX_AT(PreviewHeight, 1415);
TOLVEX_AT(SlashZero, 1417);
TOLVEX_AT(OutputChannels, 1418);
TOLVEX_AT(DspFlags, 1419);
TOLVEX_AT(TxOffset, 1421);
#undef TOLVEX_AT
// Ten presets of 41 bytes run from 986 up to 1396, where MessageFlags begins.
static_assert(sizeof(PString<40>) * 10 == 410);

std::array<uint8_t, kSettingsRecordSize> RecordBytes(const SettingsRecord& record)
{
    std::array<uint8_t, kSettingsRecordSize> bytes {};
    // Reserved bytes and the leftovers behind each text are copied too, so two records that read
    // alike can still differ in this form.
    std::memcpy(bytes.data(), &record, kSettingsRecordSize);
    return bytes;
}

void RecordFromBytes(SettingsRecord& record, const uint8_t* bytes, std::size_t size)
{
    if (size > kSettingsRecordSize) {
        size = kSettingsRecordSize;
    }
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0) {
        std::memcpy(&record, bytes, size);
    }
    // This covers the whole record, not just the bytes copied. A 537-byte input ends inside
    // CallSign, after its length byte at 530 and six characters, so the new length then applies to
    // a mix of new and earlier characters.
    ClampStringLengths(record);
}

// The fields are listed by hand, so a new PString member has to be added here as well. A CallSign
// length byte of 255 becomes 12; lengths already in range stay as they are, so repeated calls
// change nothing more.
void ClampStringLengths(SettingsRecord& record)
{
    record.HeaderText.ClampLength();
    record.PicDefaultPath.ClampLength();
    record.SavePath.ClampLength();
    record.TxThumbsPath.ClampLength();
    record.RxThumbsPath.ClampLength();
    record.MixerProgram.ClampLength();
    record.PaintProgram.ClampLength();
    record.UserProgram.ClampLength();
    record.CallSign.ClampLength();
    record.HeaderFontName.ClampLength();
    record.NotebookPage.ClampLength();
    record.TextFontName.ClampLength();
    record.TextLine.ClampLength();
    record.StartWavPath.ClampLength();
    record.EndWavPath.ClampLength();
    record.HeaderBmpPath.ClampLength();
    for (auto& preset : record.TextPresets) {
        preset.ClampLength();
    }
}

namespace {

/// Code points of the bytes 0x80..0x9F in Windows-1252. The five codes the
/// code page leaves undefined keep their own value (a C1 control character),
/// so that a text read from the record and stored again keeps every byte.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

// Outside 0x80..0x9F a Windows-1252 byte equals its code point; inside, the distance from 0x80 is
// the table index, so 0x80 gives U+20AC.
char32_t CodePointOf(unsigned char c)
{
    return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c;
}

/// The Windows-1252 byte of a code point; '?' when it has none.
char ByteOf(char32_t cp)
{
    // U+0080..U+009F are left out here and must go through the table: U+0081 is found there and
    // gives 0x81, but U+0080 is not, because byte 0x80 means the euro sign, and so becomes '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<char>(cp);
    }
    // The index found is the byte's distance from 0x80: U+201C is at index 19 and gives 0x93.
    for (std::size_t i = 0; i < std::size(kHighControls); ++i) {
        if (kHighControls[i] == cp) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

// Splits the code point into groups of six bits behind a lead byte that tells the length. U+20AC
// takes the last branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // The table holds nothing beyond U+FFFF.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::string Windows1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        AppendUtf8(out, CodePointOf(static_cast<unsigned char>(ch)));
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    // Each pass below consumes at least one byte and appends exactly one, so the result never
    // outgrows this.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Length of the sequence from its lead byte, and the smallest code
        // point that needs that length (below it the form is overlong); 0 for
        // a stray byte.
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t least = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1Fu;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0Fu;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07u;
            least = 0x10000;
        }
        // The length is checked against the end of the text first, so the loop below cannot read
        // past it.
        bool whole = len != 0 && i + len <= utf8.size();
        // Stops at the first byte that is not a continuation byte; cp is then incomplete, but it
        // is not used.
        for (std::size_t k = 1; whole && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(utf8[i + k]);
            whole = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!whole) {
            out.push_back('?');
            ++i;
            continue;
        }
        // The sequence is complete in form here, so it yields one character however long it is: C0
        // 80 decodes to 0, below the least value 0x80, and gives a single '?'.
        const bool valid = cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        out.push_back(valid ? ByteOf(cp) : '?');
        i += len;
    }
    return out;
}

} // namespace tolvex
