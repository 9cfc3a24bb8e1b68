// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The line decoder: levels into the buffers by each family's layout, the
// filters, the colour conversion and the rows written into the picture.
#include "engine/mode_select.h"
#include "engine/signal_tables.h"
#include "receiver/line_decoder.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/rx_fixture.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

using testing::RxEngine;

constexpr uint16_t kSc1 = 0;
constexpr uint16_t kSc3 = 2;
constexpr uint16_t kM1 = 7;
constexpr uint16_t kAvt94 = 15;
constexpr uint16_t kRc36 = 19;
constexpr uint16_t kRc72 = 20;
constexpr uint16_t kPd120 = 33;
constexpr uint16_t kFax120 = 35;

/// A receiver receiving in a mode from the first row of a picture.
struct Receiving : RxEngine {
    explicit Receiving(uint16_t row)
    {
        Mode(row);
        State.Receiving = true;
        State.RxRow = 0;
        State.WriteColumn = 0;
        ResetLineState(State);
    }
    /// Stores n levels; true when the last completes a line (none before it may).
    bool Store(uint8_t level, int n)
    {
        for (int i = 0; i < n - 1; ++i) {
            EXPECT_FALSE(StoreLevel(State, level)) << "at level " << i;
        }
        return StoreLevel(State, level);
    }
    /// The level PixelTick stores for frequency f [Hz] (FAX120: no sync, no
    /// porch, grey, so every tick is a pixel).
    uint8_t Tick(uint16_t f)
    {
        const uint16_t x = State.ComponentPos;
        PixelTick(Ctx, Histogram, f);
        return State.LineBuffer[x].Red;
    }
    SyncHistogram Histogram;
};

TEST(PixelTick, FrequenciesOutsideTheVideoBandAreClamped)
{
    Receiving rx(kFax120);
    EXPECT_EQ(rx.Tick(1400), 0);
    EXPECT_EQ(rx.Tick(2500), 255);
    EXPECT_EQ(rx.Tick(1900), 127);
    EXPECT_EQ(rx.State.LastClamped, 1900);
}

TEST(PixelTick, WidthNoiseAveragesOutOfBandTonesWithTheLastOne)
{
    Receiving rx(kFax120);
    rx.Settings.DspFlags = kDspWidthNoise;
    // Not before the first row has been written.
    rx.State.LastFreq = 1900;
    EXPECT_EQ(rx.Tick(1340), 0);
    rx.State.WriteColumn = 319;
    rx.State.LastFreq = 1900;
    EXPECT_EQ(rx.Tick(1340), LevelOfFreq[1620 - 1500]);
    EXPECT_EQ(rx.State.LastFreq, 1620);
    EXPECT_EQ(rx.Tick(2000), LevelOfFreq[500]) << "in the band: left alone";
    rx.State.LastFreq = 1500;
    EXPECT_EQ(rx.Tick(2450), LevelOfFreq[(2450 + 1500) / 2 - 1500]);
}

TEST(PixelTick, SharpenPushesAwayFromTheLastLevelWithoutWrapping)
{
    struct Case {
        uint16_t sharpness;
        int32_t lastClamped;
        uint16_t f;
        int32_t filtered; // LastFreq after the filter
    };
    const Case cases[] = {
        { 2000, 2300, 700, -100 }, // k = 0.5: 700 - 800, clamped to 1500, never wrapped
        { 2000, 1500, 2000, 2250 }, // 2000 + 250
        { 1500, 1600, 1800, 1850 }, // k = 0.25
        { 1000, 2300, 700, 700 }, // the middle: no sharpening
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sharpness);
        Receiving rx(kFax120);
        rx.Settings.DspFlags = 0; // sharpening is for "Width Noise" off
        rx.Settings.Sharpness = c.sharpness;
        rx.State.WriteColumn = 319;
        rx.State.LastClamped = c.lastClamped;
        const uint8_t level = rx.Tick(c.f);
        EXPECT_EQ(rx.State.LastFreq, c.filtered);
        const int32_t clamped = std::clamp<int32_t>(c.filtered, 1500, 2300);
        EXPECT_EQ(level, LevelOfFreq[static_cast<std::size_t>(clamped - 1500)]);
    }
    // Before the first row: no filter at all.
    Receiving rx(kFax120);
    rx.Settings.Sharpness = 2000;
    rx.State.LastClamped = 1500;
    rx.Tick(2000);
    EXPECT_EQ(rx.State.LastFreq, 2000);
}

TEST(StoreLevel, MartinComponentsArriveGreenBlueRed)
{
    Receiving rx(kM1);
    EXPECT_FALSE(rx.Store(10, 320)); // G
    EXPECT_FALSE(rx.Store(20, 320)); // B
    EXPECT_TRUE(rx.Store(30, 320)); // R completes the line
    for (const std::size_t x : { 0u, 150u, 319u }) {
        const LinePixel p = rx.State.LineBuffer[x];
        EXPECT_EQ(p.Red, 30);
        EXPECT_EQ(p.Green, 10);
        EXPECT_EQ(p.Blue, 20);
    }
}

TEST(StoreLevel, ScottieRedAfterTheSyncCompletesTheLine)
{
    Receiving rx(kSc1);
    EXPECT_EQ(rx.State.ComponentIndex, 1) << "the first line begins with green";
    EXPECT_FALSE(rx.Store(10, 320)); // G
    EXPECT_FALSE(rx.Store(20, 320)); // B: the line waits for its red
    EXPECT_EQ(rx.State.SyncCount, 0) << "the sync between is awaited";
    EXPECT_TRUE(rx.Store(30, 320)); // R
    EXPECT_EQ(rx.State.LineBuffer[5].Red, 30);
    EXPECT_EQ(rx.State.LineBuffer[5].Green, 10);
    EXPECT_EQ(rx.State.LineBuffer[5].Blue, 20);
}

TEST(StoreLevel, Robot72InterpolatesChromaAndNeutralisesTheLastColumn)
{
    Receiving rx(kRc72);
    EXPECT_FALSE(rx.Store(100, 320)); // Y
    // The gap before R-Y, 14 periods: skipped; the 15th tick is R-Y's first.
    for (int i = 0; i < 14; ++i) {
        EXPECT_FALSE(StoreLevel(rx.State, 0));
        EXPECT_EQ(rx.State.ComponentPos, 0) << "gap tick " << i;
    }
    for (int k = 0; k < 160; ++k) {
        EXPECT_FALSE(StoreLevel(rx.State, static_cast<uint8_t>(10 + k)));
    }
    const auto& b = rx.State.LineBuffer;
    EXPECT_EQ(b[0].Green, 10);
    EXPECT_EQ(b[2].Green, 11);
    EXPECT_EQ(b[1].Green, (10 + 11) / 2) << "column 1 between the samples of 0 and 2";
    EXPECT_EQ(b[318].Green, 169);
    EXPECT_EQ(b[319].Green, 128) << "the last column gets no colour";
    EXPECT_EQ(b[100].Red, 100) << "Y";
    // The gap before B-Y, 14 periods as well; then B-Y completes the line.
    EXPECT_EQ(rx.State.ChromaGapCount, 14);
    for (int i = 0; i < 14; ++i) {
        EXPECT_FALSE(StoreLevel(rx.State, 255));
    }
    for (int k = 0; k < 159; ++k) {
        EXPECT_FALSE(StoreLevel(rx.State, static_cast<uint8_t>(50 + k)));
    }
    EXPECT_EQ(b[0].Blue, 50) << "B-Y starts right after its gap";
    EXPECT_EQ(b[316].Blue, 208);
    EXPECT_TRUE(StoreLevel(rx.State, 209));
}

TEST(StoreLevel, Robot36PairsTheRyLineWithTheFollowingByLine)
{
    Receiving rx(kRc36);
    rx.State.RyLine = false;
    // First line: Y1, a 1500 Hz gap (R-Y follows), R-Y.
    EXPECT_FALSE(rx.Store(50, 320));
    EXPECT_FALSE(rx.Store(0, 22));
    EXPECT_TRUE(rx.State.RyLine) << "the gap tone tells R-Y";
    EXPECT_FALSE(rx.Store(200, 160)) << "the pair is not complete yet";
    // Second line: Y2, a 2300 Hz gap (B-Y follows), B-Y.
    EXPECT_FALSE(rx.Store(150, 320));
    EXPECT_FALSE(rx.Store(255, 22));
    EXPECT_FALSE(rx.State.RyLine);
    EXPECT_TRUE(rx.Store(60, 160));
    // The upper row has the first line's luminance; both share the chroma.
    const LinePixel upper = rx.State.LineBuffer[100];
    const LinePixel lower = rx.State.LineBuffer2[100];
    const LinePixel wantUpper = ColourOf({ 50, 200, 60, 0 });
    const LinePixel wantLower = ColourOf({ 150, 200, 60, 0 });
    EXPECT_EQ(upper.Colour(), wantUpper.Colour());
    EXPECT_EQ(lower.Colour(), wantLower.Colour());
}

TEST(ColourConvert, Itu601ColourDifference)
{
    // R = Y + (Cr - 128) / 0.713, B = Y + (Cb - 128) / 0.564,
    // G = Y - 0.714 (Cr - 128) - 0.344 (Cb - 128); rounded, held in 0..255.
    struct Case {
        LinePixel in; // Y, Cr, Cb
        LinePixel out; // R, G, B
    };
    const Case cases[] = {
        { { 100, 128, 128, 0 }, { 100, 100, 100, 0 } }, // no colour
        { { 128, 160, 96, 0 }, { 173, 116, 71, 0 } }, // 128 + 44.9; 128 - 22.9 + 11.0; 128 - 56.7
        { { 124, 182, 86, 0 }, { 200, 99, 50, 0 } }, // what red 200, green 100, blue 50 sends
        { { 20, 255, 128, 0 }, { 198, 0, 20, 0 } }, // R 20 + 178.1; G 20 - 90.7 held at 0
        { { 200, 128, 255, 0 }, { 200, 156, 255, 0 } }, // B 200 + 225.2 held at 255
        { { 100, 0, 128, 0 }, { 0, 191, 100, 0 } }, // R 100 - 179.5 held at 0; G 100 + 91.4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
            << int(c.in.Red) << "," << int(c.in.Green) << "," << int(c.in.Blue));
        const LinePixel p = ColourOf(c.in);
        EXPECT_EQ(p.Red, c.out.Red);
        EXPECT_EQ(p.Green, c.out.Green);
        EXPECT_EQ(p.Blue, c.out.Blue);
        EXPECT_EQ(p.Zero, 0);
    }
}

/// A picture with a different colour on every row, and the receiver's picture
/// filled with a marker first, so untouched rows show.
PictureBuffer RowPicture(int width, int height)
{
    PictureBuffer p(width, height);
    for (int y = 0; y < height; ++y) {
        p.FillRect(0, y, width, y + 1,
            MakeColour(static_cast<uint8_t>(y), static_cast<uint8_t>(255 - y),
                static_cast<uint8_t>((y * 7) & 0xFF)));
    }
    return p;
}
constexpr Colour kMarker = MakeColour(1, 2, 3);

TEST(WriteLine, Pd120WritesTwoRowsPerLineAndEndsAfter248Lines)
{
    RxEngine rx;
    rx.Mode(kPd120);
    rx.Pictures.Limage.Fill(kMarker);
    rx.Session.StartRX();
    rx.Feed(testing::PictureLines(kPd120, RowPicture(640, 496)));
    rx.Dsp.PageTicks = 2676; // one line per page
    int lines = 0;
    while (rx.Dsp.Left() > 0 && rx.Ui.HandOffs.empty()) {
        const uint16_t before = rx.State.RxRow;
        rx.Session.SoundCallBack();
        if (rx.State.RxRow > before) {
            EXPECT_EQ(rx.State.RxRow - before, 2);
            ++lines;
        }
    }
    ++lines; // the last line ended the picture
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    EXPECT_EQ(rx.Ui.HandOffs[0].RowsWritten, 496);
    EXPECT_EQ(rx.Ui.HandOffs[0].Picture, PictureId::Limage);
    EXPECT_EQ(lines, 248);
    EXPECT_FALSE(rx.State.Receiving);
    const PictureBuffer& got = rx.Ui.Pictures[0];
    for (int y = 0; y < 496; ++y) {
        EXPECT_NE(got.Pixel(320, y), kMarker) << "row " << y;
    }
}

TEST(WriteLine, HalfHeightInterpolatesEveryOtherRow)
{
    RxEngine rx;
    rx.Mode(kSc3);
    rx.Pictures.RXBox.Fill(kMarker);
    rx.Session.StartRX();
    const PictureBuffer sent = RowPicture(320, 256);
    // A Scottie picture begins where the header's stop bit ends.
    rx.Feed(1200, rx.State.VisBitTicks);
    rx.Feed(testing::PictureLines(kSc3, sent));
    rx.Feed(1500, 2000);
    rx.Run();
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    const PictureBuffer& got = rx.Ui.Pictures[0];
    EXPECT_EQ(got.Pixel(100, 255), kMarker) << "row 255 stays untouched";
    for (int y = 1; y < 253; y += 2) {
        const Colour a = got.Pixel(100, y - 1);
        const Colour b = got.Pixel(100, y + 1);
        const Colour mid = MakeColour(static_cast<uint8_t>((RedOf(a) + RedOf(b)) / 2),
            static_cast<uint8_t>((GreenOf(a) + GreenOf(b)) / 2),
            static_cast<uint8_t>((BlueOf(a) + BlueOf(b)) / 2));
        EXPECT_EQ(got.Pixel(100, y), mid) << "row " << y;
    }
    // The signal rows carry the average of the two rows each line was sent from.
    for (int y = 0; y < 254; y += 2) {
        EXPECT_NEAR(GreenOf(got.Pixel(100, y)), 255 - y - 0.5, 1.5) << "row " << y;
    }
}

TEST(WriteLine, StandardLineCountStretches200LinesIntoRows16To255)
{
    RxEngine rx;
    rx.Mode(kAvt94);
    rx.Settings.StandardLineCount = 1;
    rx.Pictures.RXBox.Fill(kMarker);
    rx.Mode(kAvt94);
    const PictureBuffer sent = RowPicture(320, 256);
    testing::AirOptions options;
    options.StandardLineCount = true;
    rx.Feed(testing::Transmission(kAvt94, sent, options));
    rx.Run();
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    EXPECT_EQ(rx.Ui.HandOffs[0].RowsWritten, 240);
    const PictureBuffer& got = rx.Ui.Pictures[0];
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(got.Pixel(10, y), kMarker) << "row " << y << " is left for the header";
    }
    for (int y = 16; y < 256; ++y) {
        EXPECT_NE(got.Pixel(10, y), kMarker) << "row " << y;
    }
    // After every fifth line one row is interpolated: rows 20, 26, 32, ...
    for (int y = 20; y < 255; y += 6) {
        const Colour a = got.Pixel(10, y - 1);
        const Colour b = got.Pixel(10, y + 1);
        EXPECT_EQ(GreenOf(got.Pixel(10, y)), (GreenOf(a) + GreenOf(b)) / 2) << "row " << y;
    }
}

} // namespace
} // namespace tolvex
