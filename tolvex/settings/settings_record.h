// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The settings record: one packed 1423-byte record, held in memory for the
// whole run and stored byte for byte in TOLVEX.CFG. Every part of the station
// reads and writes its fields directly, by these names, when a control changes.
//
// The record is a plain struct of alignment-1 members, so each field sits at
// its file offset (checked below) and the whole record is copied to and from
// the file as it stands. Multi-byte values are little-endian whatever the host;
// the wrappers convert on access:
//
//     settings.Squelch = 200;              // LeWord
//     uint16_t s = settings.Squelch;
//     settings.OptionFlags |= kOptionVisParity;
//     settings.CallSign.Assign("DL0ABC");  // cut to the field's capacity
//     std::string_view call = settings.CallSign.View();
//
// Texts are Windows-1252, the Western "ANSI" code page (character 216 is the
// slashed zero, 0x80 the euro sign), length-prefixed, with a fixed capacity;
// the bytes after the length are carried through unchanged. In memory outside
// the record (the command line, messages) texts are UTF-8.
//
// Only the standard library: the settings fuzz target compiles this file on
// its own.
#ifndef TOLVEX_SETTINGS_SETTINGS_RECORD_H
#define TOLVEX_SETTINGS_SETTINGS_RECORD_H

#include "settings/real48.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex {

/// Size of the record and of TOLVEX.CFG [bytes].
inline constexpr std::size_t kSettingsRecordSize = 1423;

/// Unsigned 16-bit little-endian value ("word").
class LeWord {
public:
    constexpr operator uint16_t() const { return static_cast<uint16_t>(b_[0] | (b_[1] << 8)); }
    constexpr LeWord& operator=(uint16_t v)
    {
        b_[0] = static_cast<uint8_t>(v);
        b_[1] = static_cast<uint8_t>(v >> 8);
        return *this;
    }
    constexpr LeWord& operator|=(uint16_t v) { return *this = static_cast<uint16_t>(*this | v); }
    constexpr LeWord& operator&=(uint16_t v) { return *this = static_cast<uint16_t>(*this & v); }

private:
    uint8_t b_[2];
};

/// Unsigned 32-bit little-endian value (colour 0x00BBGGRR, bit set).
class LeDword {
public:
    constexpr operator uint32_t() const
    {
        return static_cast<uint32_t>(b_[0]) | (static_cast<uint32_t>(b_[1]) << 8)
            | (static_cast<uint32_t>(b_[2]) << 16) | (static_cast<uint32_t>(b_[3]) << 24);
    }
    constexpr LeDword& operator=(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            b_[i] = static_cast<uint8_t>(v >> (8 * i));
        }
        return *this;
    }
    constexpr LeDword& operator|=(uint32_t v) { return *this = static_cast<uint32_t>(*this) | v; }
    constexpr LeDword& operator&=(uint32_t v) { return *this = static_cast<uint32_t>(*this) & v; }

private:
    uint8_t b_[4];
};

/// Signed 32-bit little-endian value ("longint").
class LeLongint {
public:
    constexpr operator int32_t() const { return static_cast<int32_t>(static_cast<uint32_t>(u_)); }
    constexpr LeLongint& operator=(int32_t v)
    {
        u_ = static_cast<uint32_t>(v);
        return *this;
    }

private:
    LeDword u_;
};

/// Length-prefixed Windows-1252 text of capacity N ("string[N]", N + 1 bytes).
/// A stored length above N (a damaged or foreign file) reads as N.
template<std::size_t N> class PString {
    static_assert(N >= 1 && N <= 255);

public:
    static constexpr std::size_t kCapacity = N;

    /// The text, never longer than the field.
    std::string_view View() const { return { chars_, Length() }; }
    std::string Str() const { return std::string(View()); }
    bool Empty() const { return Length() == 0; }
    /// Characters in the text (the length byte, clamped to N).
    std::size_t Length() const { return length_ > N ? N : length_; }
    /// The raw length byte as stored.
    uint8_t StoredLength() const { return length_; }
    /// Stores text cut to N characters; the bytes after it keep their values.
    void Assign(std::string_view text)
    {
        const std::size_t n = text.size() > N ? N : text.size();
        for (std::size_t i = 0; i < n; ++i) {
            chars_[i] = text[i];
        }
        length_ = static_cast<uint8_t>(n);
    }
    /// Makes a stored length above N into N, so the file holds what is read.
    void ClampLength()
    {
        if (length_ > N) {
            length_ = static_cast<uint8_t>(N);
        }
    }

private:
    uint8_t length_;
    char chars_[N];
};

/// Bits of `OptionFlags`.
inline constexpr uint16_t kOptionAutoStart = 0x0002; ///< "Auto Start"
inline constexpr uint16_t kOptionHeaderOn = 0x0004; ///< "Header ON"
inline constexpr uint16_t kOptionHeaderForReplay = 0x0008; ///< header "For Replay"
inline constexpr uint16_t kOptionVisParity = 0x0100; ///< "VIS PARITY"
inline constexpr uint16_t kOptionIncludeVis = 0x0200; ///< "INCLUDE VIS"
inline constexpr uint16_t kOptionViewRxOnStart = 0x0400; ///< "View (RX) On RX Start"
inline constexpr uint16_t kOptionAutoThumbs = 0x1000; ///< auto thumbnails ("CAP")

/// Bits of `DspFlags` (the audio library's filter flags).
inline constexpr uint16_t kDspWidthNoise = 0x0002; ///< "Width Noise"
inline constexpr uint16_t kDspAutoSoften = 0x0004; ///< "Auto Soften"

/// Bits of `MessageFlags`.
inline constexpr uint32_t kMessageSkipRxOverwrite = 0x0001;
inline constexpr uint32_t kMessageSkipThumbDelete = 0x0002;

/// Bits of `PipFlags`.
inline constexpr uint16_t kPipUseScaleDown = 0x0001;
inline constexpr uint16_t kPipMixWithImage = 0x0002;
inline constexpr uint16_t kPipBlendImage = 0x0004;

/// The settings record, field for field at its offset in TOLVEX.CFG. A value-
/// initialised record (`SettingsRecord {}`) is all zero, like a new record.
struct SettingsRecord {
    LeWord ConfigVersion; ///< 0 = never initialised (the save then fills in the defaults)
    uint8_t Reserved1[9]; ///< unused, carried through
    LeWord PcmTiming; ///< timing slider in force, 0..30000 (15000 neutral)
    LeWord Sharpness; ///< SOFT..SHARP slider, 0..2000
    LeWord ModeIndex; ///< selected mode list item 1..39 (mode table row + 1)
    LeWord OptionFlags; ///< kOption* bits
    LeWord SampleRateChoice; ///< base sample rate [Hz]: 11025, 22050 or 44100
    LeWord PcmTimingLow; ///< timing slider kept for base rates below 20000 Hz
    LeWord PcmTiming22k; ///< ... for 20000..29999 Hz
    LeWord PcmTiming44k; ///< ... for 30000 Hz and more
    uint8_t Reserved2[4]; ///< unused, carried through
    PString<40> HeaderText; ///< header stamp text
    uint8_t HeaderStyle; ///< 0 BMP image, 1 grey, 2 text only
    PString<64> PicDefaultPath; ///< default folder for loading pictures
    PString<64> SavePath; ///< default folder for saving pictures
    PString<64> TxThumbsPath; ///< folder of the TX thumbnail pages
    PString<64> RxThumbsPath; ///< folder of the RX thumbnail pages
    PString<64> MixerProgram; ///< sound-card mixer program
    PString<64> PaintProgram; ///< paint program
    PString<64> UserProgram; ///< user program
    uint8_t AutoThumbFirst; ///< first page of the RX auto-thumb range, 0-based
    uint8_t AutoThumbLast; ///< last page of the RX auto-thumb range, 0-based
    PString<12> CallSign; ///< operator call sign (entry limited to 10 characters)
    LeWord PipFlags; ///< kPip* bits
    uint8_t ScaleDownSpare; ///< kept in 1..8, no other use
    PString<16> HeaderFontName; ///< header font name
    LeLongint HeaderFontHeight; ///< header font height (low 16 bits used)
    LeDword HeaderFontColor; ///< header font colour 0x00BBGGRR
    uint8_t HeaderFontStyle; ///< bits: 0 bold, 1 italic, 2 underline, 3 strike-out
    uint8_t ReplayModeOn; ///< "Use Replay Mode"
    LeWord ReplayModeIndex; ///< replay mode, mode table row
    PString<10> NotebookPage; ///< caption of the main notebook page shown at exit
    LeDword MixColor; ///< colour mixer value
    LeDword CharColor; ///< text tool character colour
    LeDword OutlineColor; ///< text tool outline colour
    uint8_t TextFontStyle; ///< text tool font style bits
    LeLongint TextFontHeight; ///< text tool font height (low 16 bits used)
    PString<20> TextFontName; ///< text tool font name
    LeDword CharBackgroundColor; ///< text tool background colour
    uint8_t UseCharColor; ///< text tool: use the character colour
    uint8_t UseCharOutline; ///< text tool: draw an outline
    uint8_t UseCharBackColor; ///< text tool: fill behind the characters
    PString<120> TextLine; ///< text tool edit line
    LeDword FillColor; ///< fill colour
    LeWord PttPortBase; ///< PTT port: 1016 COM1, 760 COM2, 1000 COM3, 744 COM4
    uint8_t UsePtt; ///< key the transmitter through the serial port
    uint8_t PttLine; ///< 1 "DSR LINE", 0 "RTS LINE"
    uint8_t StandardLineCount; ///< "Use Standard Line Count"
    LeWord MainLeft;
    LeWord MainTop;
    LeWord LargeLeft;
    LeWord LargeTop;
    LeWord MainWidth;
    LeWord MainHeight;
    LeWord LargeWidth;
    LeWord LargeHeight;
    PString<64> StartWavPath; ///< start-of-transmission WAV; its folder holds the per-mode WAVs
    PString<64> EndWavPath; ///< end-of-transmission WAV
    uint8_t StartWavOn;
    uint8_t EndWavOn;
    LeWord LevelTv; ///< wave-out volume for the SSTV signal, 0..65535
    LeWord LevelStartWav; ///< wave-out volume for the start WAV
    LeWord LevelEndWav; ///< wave-out volume for the end WAV
    uint8_t ModeIdWav; ///< "Mode ID": start WAV chosen by mode name
    PString<64> HeaderBmpPath; ///< custom header BMP file
    uint8_t YcLock; ///< "YC LOCK"
    uint8_t MeterStyle; ///< 0 analog, 1 graph
    LeWord Squelch; ///< auto-start sensitivity, 0..300
    uint8_t AfcVideo; ///< "AFC VIDEO"
    PString<40> TextPresets[10]; ///< ten stored text lines
    LeDword MessageFlags; ///< kMessage* bits
    uint8_t Reserved3; ///< unused, carried through
    Real48 ScaleDivider; ///< picture-in-picture scale-down divider
    uint8_t AutoRxToClip; ///< "Auto RX To CLIP"
    uint8_t AutoRxToClipUnused; ///< second byte of the field, unused
    LeWord PreviewLeft;
    LeWord PreviewTop;
    LeWord PreviewWidth;
    LeWord PreviewHeight; ///< stored, not read back
    uint8_t SlashZero; ///< typed zero becomes the slashed zero (216)
    uint8_t OutputChannels; ///< 0 both, 1 left, 2 right
    LeWord DspFlags; ///< kDsp* bits
    LeWord TxOffset; ///< TX timing offset slider, 1..10000 (5000 no offset)
};

static_assert(sizeof(SettingsRecord) == kSettingsRecordSize);
static_assert(alignof(SettingsRecord) == 1);

/// The record as the bytes of TOLVEX.CFG.
std::array<uint8_t, kSettingsRecordSize> RecordBytes(const SettingsRecord& record);

/// Fills the record from the first bytes of a file (size at most the record;
/// the rest keeps its value) and clamps every text length to its field.
void RecordFromBytes(SettingsRecord& record, const uint8_t* bytes, std::size_t size);

/// Clamps the length byte of every text field to the field's capacity.
void ClampStringLengths(SettingsRecord& record);

/// Windows-1252 text as UTF-8 (for the command line and messages). Every byte
/// has a form: the five codes that Windows-1252 leaves undefined (0x81, 0x8D,
/// 0x8F, 0x90, 0x9D) become the C1 control characters of the same value
/// (U+0081 ...), so Utf8ToWindows1252 gives back every byte of any text.
std::string Windows1252ToUtf8(std::string_view text);

/// UTF-8 text as Windows-1252 (for the record's texts). A character with no
/// Windows-1252 form becomes '?', and so does each malformed sequence (an
/// overlong form, a surrogate, a code point beyond U+10FFFF) and each byte of
/// a cut sequence or a stray continuation byte.
std::string Utf8ToWindows1252(std::string_view utf8);

/// The former name of Windows1252ToUtf8, for callers not yet moved over.
inline std::string Latin1ToUtf8(std::string_view text)
{
    return Windows1252ToUtf8(text);
}

} // namespace tolvex

#endif
