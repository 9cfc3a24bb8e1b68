// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The mode table: the built-in description of every SSTV format the station
// knows, 39 constant rows addressed by index 0..38. Mode selection copies a row
// into the engine state; the transmitter and the receiver work from its
// columns; the VIS decoder maps a received code to a row; the mode list
// `ModesBox` shows "~MODES" and then one item per row (list item = row + 1).
#ifndef TOLVEX_ENGINE_MODE_TABLE_H
#define TOLVEX_ENGINE_MODE_TABLE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tolvex {

/// `ModeFlags` bits. Bits 0-1 hold `ComponentCount` - 1.
inline constexpr uint8_t kComponentCountMask = 0x03;
inline constexpr uint8_t kAltChroma = 0x04; ///< chroma alternates R-Y / B-Y line by line
inline constexpr uint8_t kColourDifference = 0x08; ///< Y, R-Y, B-Y with chroma gaps (Robot)
inline constexpr uint8_t kHalfHeight = 0x10; ///< one line covers two image rows
inline constexpr uint8_t kLuminance = 0x20; ///< grey / Y components sent as luminance
inline constexpr uint8_t kGbrOrder = 0x40; ///< components G, B, R after the sync
/// Gap, G, gap, gap, B, gap, sync, gap, R, gap (Scottie): a picture starts with
/// the gap before G; what the published line has over whole periods is
/// carried from line to line (engine/scottie_layout.h)
inline constexpr uint8_t kSyncBeforeLast = 0x80;

/// One row of the mode table.
struct ModeInfo {
    std::string_view Name; ///< at most 8 characters; "?" first marks a placeholder
    uint8_t VisCount; ///< VIS headers sent: 0 receive only, 1, or 3 (AVT, then the digital header)
    uint8_t VisCode; ///< 7-bit VIS code; 0 = none
    uint8_t HeaderLines; ///< 0: no 16-row header band in the standard frame
    uint16_t LineCount; ///< lines of the standard frame; above 256 the large picture
    uint8_t ModeFlags; ///< k* bits above
    uint8_t PorchPixels; ///< [pixel periods] porch after the sync pulse (1500 Hz)
    uint8_t GapPixels; ///< [pixel periods] gap after every component (1500 Hz)
    uint8_t ChromaGapPixels; ///< [pixel periods] Robot: the gap before each chroma part
    uint8_t SyncPixels; ///< [pixel periods] line sync (1200 Hz); 0 = no line sync
    double PixelTime; ///< [s] one pixel period; 0 marks a placeholder row

    constexpr uint8_t ComponentCount() const
    {
        return static_cast<uint8_t>((ModeFlags & kComponentCountMask) + 1);
    }
    constexpr bool Selectable() const { return PixelTime != 0.0; }
    constexpr bool IsLarge() const { return LineCount > 256; }
    constexpr bool IsAvt() const { return VisCount == 3; }
    /// A real mode that can be sent (receive-only rows have no VIS count).
    constexpr bool Transmittable() const { return Selectable() && VisCount != 0; }
};

/// Rows in the table.
inline constexpr uint16_t kModeCount = 39;
/// Items of `ModesBox`: the header item "~MODES" and one per row.
inline constexpr uint16_t kModeListItemCount = kModeCount + 1;

/// The table itself, in index order.
extern const std::array<ModeInfo, kModeCount> ModeTable;

/// Row i, or nullptr when i > 38.
const ModeInfo* ModeByRow(uint16_t row);

/// The first row, in index order, whose `VisCode` equals code; none when no
/// row has it or the code is 0 (the first row with code 0 has no VIS code).
std::optional<uint16_t> ModeByVisCode(uint8_t code);

/// The next row after `after`, up to and including row 37, whose `VisCode`
/// equals code (codes 76 and 80 each name a Scottie row and an AVT row).
std::optional<uint16_t> NextModeWithVisCode(uint16_t after, uint8_t code);

/// The rows that can be sent, in index order (31 of them).
std::vector<uint16_t> TransmittableModes();

/// Text of list item `item` of `ModesBox`: "~MODES" for item 0, then the row's
/// name, or "*****" for a name beginning with "?". Empty beyond the list.
std::string_view ModeListText(uint16_t item);

} // namespace tolvex

#endif
