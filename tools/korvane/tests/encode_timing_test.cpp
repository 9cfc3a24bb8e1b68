// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Every transmittable mode through `korvane encode`, and the recording
// measured on its samples: the call-sign leader, the VIS header (its bits and
// its code), the FAX start signal, the AVT header, the spacing of the line
// sync pulses over the whole picture, and the tail. The expected values come
// from the mode table's columns and the standard layouts, not from the
// transmitter's code.
#include "engine/mode_table.h"
#include "engine/scottie_layout.h"
#include "image/bitmap_writer.h"
#include "image/picture_buffer.h"
#include "run_command.h"
#include "wav_analysis.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane::test {
namespace {

using tolvex::ModeInfo;
using tolvex::ModeTable;

struct Case {
    uint16_t Row;
    uint32_t Rate;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name(ModeTable[info.param.Row].Name);
    for (char& c : name) {
        if (c == '-') {
            c = '_';
        }
    }
    return name + "_" + std::to_string(info.param.Rate);
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const uint16_t row : tolvex::TransmittableModes()) {
        cases.push_back({ row, 22050 });
    }
    cases.push_back({ 7, 44100 }); // M1-S
    cases.push_back({ 33, 44100 }); // PD120-L
    return cases;
}

/// A picture that changes along both axes, its bottom rows white, so that
/// the last line ends far from the tail's 1600 Hz.
tolvex::PictureBuffer TestPicture(bool large)
{
    tolvex::PictureBuffer p(large ? 640 : 320, large ? 496 : 256);
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = 0; x < p.Width(); ++x) {
            p.SetPixel(x, y,
                y >= p.Height() - 8
                    ? tolvex::kWhite
                    : tolvex::MakeColour(static_cast<uint8_t>(x + y), static_cast<uint8_t>(3 * y),
                        static_cast<uint8_t>(255 - x)));
        }
    }
    return p;
}

/// The standard line of the mode [pixel periods] (one sync to the next), and
/// the rows each sync stands for. Scottie lines differ by a period as their
/// gaps carry the published fraction: `Periods` is their mean, and a sync lies
/// up to half a period off the grid.
struct Layout {
    double Periods;
    uint32_t RowsPerSync;
    double Spread = 0.0; ///< [pixel periods] of a sync about the grid
};

Layout StandardLayout(const ModeInfo& m)
{
    const uint32_t w = m.IsLarge() ? 640 : 320;
    const uint32_t c = m.ComponentCount();
    const double head = uint32_t { m.SyncPixels } + m.PorchPixels;
    const bool colourDifference = (m.ModeFlags & tolvex::kColourDifference) != 0;
    const bool half = (m.ModeFlags & tolvex::kHalfHeight) != 0;
    if (c == 4) {
        return { head + 4 * w, 2 };
    }
    if (colourDifference && c == 2) { // Y, gap, one chroma
        return { head + w + m.ChromaGapPixels + w / 2, 1 };
    }
    if (colourDifference) { // Y, gap, R-Y, gap, B-Y
        return { head + w + 2u * m.ChromaGapPixels + w, 1 };
    }
    if ((m.ModeFlags & tolvex::kSyncBeforeLast) != 0) {
        const double gap = tolvex::kScottieGapTime / m.PixelTime;
        const double sync = tolvex::kScottieSyncTime / m.PixelTime;
        return { 3.0 * (w + 2.0 * gap) + sync, half ? 2u : 1u, 0.5 };
    }
    return { static_cast<double>(head + c * (w + m.GapPixels)), half ? 2u : 1u };
}

class EncodeTiming : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const Case c = GetParam();
        mode_ = &ModeTable[c.Row];
        rate_ = c.Rate;
        t_ = mode_->PixelTime;
        visBit_ = static_cast<uint32_t>(std::trunc(0.030 / t_));
        idBit_ = static_cast<uint32_t>(std::trunc(0.015 / t_));
        const std::string picture = dir_ / "in.bmp";
        ASSERT_EQ(tolvex::WriteBitmapFile(picture, TestPicture(mode_->IsLarge())),
            tolvex::BitmapWriteResult::Written);
        const std::string out = dir_ / "out.wav";
        const CommandResult r = RunCommand(KORVANE_EXE,
            { "encode", "--mode", std::string(mode_->Name), "--rate", std::to_string(rate_),
                picture, out });
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::string error;
        auto wav = ReadWav(out, &error);
        ASSERT_TRUE(wav.has_value()) << error;
        ASSERT_EQ(wav->Rate, rate_);
        ASSERT_EQ(wav->Channels, 1);
        samples_ = std::move(wav->Samples);
        ASSERT_EQ(samples_.size() % 16384, 0u); // whole pages
        cycles_ = HalfCycles(samples_, rate_);
    }

    /// [samples] of n pixel periods.
    double Ticks(double n) const { return n * t_ * rate_; }
    double Ms(double ms) const { return ms * 0.001 * rate_; }

    const ModeInfo* mode_ = nullptr;
    uint32_t rate_ = 0;
    double t_ = 0.0;
    uint32_t visBit_ = 0;
    uint32_t idBit_ = 0;
    TempDir dir_;
    std::vector<int16_t> samples_;
    std::vector<HalfCycle> cycles_;
};

TEST_P(EncodeTiming, HeadersLinesAndTail)
{
    const std::vector<uint16_t> headerTones { 2100, 1600, 1800, 1900, 1200, 1100, 1300, 2300,
        1500 };
    const std::vector<Segment> head = Settled(Segments(cycles_, headerTones, 60.0), Ms(0.6));
    ASSERT_FALSE(head.empty());
    // The call-sign ID leader, 30 VIS bits, runs into the start tone of "~".
    EXPECT_EQ(head[0].Tone, 2100);
    EXPECT_NEAR(head[0].Length(), Ticks(30 * visBit_ + idBit_), Ms(1.0));

    double headerEnd = 0.0; // [samples] where the lines begin, roughly
    std::size_t at = 1;
    if (mode_->VisCode != 0) {
        // The VIS headers: leader, 15 ms break, leader, start bit, 7 data bits
        // least significant first, even parity (odd for code 6), stop bit; 30 ms a bit.
        const double bit = Ticks(visBit_);
        for (uint32_t header = 0; header < mode_->VisCount; ++header) {
            SCOPED_TRACE("VIS header " + std::to_string(header));
            while (at < head.size() && !(head[at].Tone == 1900 && head[at].Length() > Ms(250))) {
                ++at;
            }
            ASSERT_LT(at + 3, head.size());
            EXPECT_NEAR(head[at].Length(), Ticks((header == 0 ? 30 : 10) * visBit_), Ms(1.0));
            EXPECT_EQ(head[at + 1].Tone, 1200);
            EXPECT_NEAR(head[at + 1].Length(), Ticks(idBit_), Ms(1.0));
            EXPECT_EQ(head[at + 2].Tone, 1900);
            EXPECT_NEAR(head[at + 2].Length(), Ticks(10 * visBit_), Ms(1.0));
            at += 3;
            ASSERT_EQ(head[at].Tone, 1200);
            EXPECT_NEAR(head[at].Length(), bit, Ms(1.0)); // start bit
            const double frameStart = head[at].Start;
            ++at;
            std::vector<int> bits;
            while (bits.size() < 8 && at < head.size()) {
                const Segment& s = head[at++];
                ASSERT_TRUE(s.Tone == 1100 || s.Tone == 1300) << s.Tone;
                const double n = std::round(s.Length() / bit);
                EXPECT_NEAR(s.Length(), n * bit, Ms(1.0));
                bits.insert(bits.end(), static_cast<std::size_t>(n), s.Tone == 1100 ? 1 : 0);
            }
            ASSERT_EQ(bits.size(), 8u);
            int code = 0, ones = 0;
            for (int k = 0; k < 8; ++k) {
                code |= k < 7 ? bits[static_cast<std::size_t>(k)] << k : 0;
                ones += bits[static_cast<std::size_t>(k)];
            }
            EXPECT_EQ(code, mode_->VisCode);
            EXPECT_EQ(ones % 2, mode_->VisCode == 6 ? 1 : 0);
            ASSERT_LT(at, head.size());
            EXPECT_EQ(head[at].Tone, 1200); // stop bit (the first line sync may follow it)
            EXPECT_GE(head[at].Length(), bit - Ms(1.0));
            EXPECT_NEAR(head[at].Start - frameStart, 9 * bit, Ms(1.0));
            headerEnd = head[at].Start + bit;
        }
    } else {
        // FAX480: 2440 halves of 2.05 ms, 2300 Hz first, instead of a VIS header.
        while (at < head.size() && head[at].Tone != 2300) {
            ++at;
        }
        const double half = Ticks(std::trunc(0.00205 / t_));
        ASSERT_LE(at + 2440, head.size());
        for (std::size_t k = 0; k < 2440; ++k) {
            const Segment& s = head[at + k];
            ASSERT_EQ(s.Tone, k % 2 == 0 ? 2300 : 1500) << "half " << k;
            ASSERT_NEAR(s.Length(), half, Ms(0.6)) << "half " << k;
        }
        EXPECT_NEAR(head[at + 2439].End - head[at].Start, 2440 * half, Ms(1.0));
        headerEnd = head[at + 2439].End;
    }

    const Layout layout = StandardLayout(*mode_);
    const uint32_t rows = mode_->IsLarge() ? 496 : 256;
    const double line = Ticks(layout.Periods);
    double picture = 0.0; // [samples] from the first line to the tail
    if (mode_->SyncPixels != 0) {
        // Every sync pulse after the header, one per layout: the first merges
        // with the VIS stop bit, so it is not among them.
        const double sync = Ticks(mode_->SyncPixels);
        std::vector<double> starts;
        for (const Segment& s : Segments(cycles_, { 1200 }, 100.0)) {
            if (s.Start > headerEnd - Ms(1.0) && s.Length() > 0.6 * sync
                && s.Length() < 1.25 * sync) {
                starts.push_back(s.Start);
            }
        }
        const std::size_t lines = rows / layout.RowsPerSync;
        // Scottie has no sync before its first line and sends the red of its
        // last row after one more sync.
        const bool scottie = (mode_->ModeFlags & tolvex::kSyncBeforeLast) != 0;
        ASSERT_EQ(starts.size(), mode_->VisCode != 0 && !scottie ? lines - 1 : lines);
        const LineFit fit = FitLine(starts);
        // The sync pulses are a whole line apart, within a small part of a
        // sample, and stay on that grid over the whole picture: no drift (an
        // edge moves with the phase of the tone before it, under a half cycle).
        EXPECT_NEAR(fit.Slope, line, 0.05) << "line period [samples]";
        EXPECT_LT(fit.MaxResidual, Ms(0.4) + Ticks(layout.Spread));
        for (std::size_t k = 1; k < starts.size(); ++k) {
            ASSERT_NEAR(starts[k] - starts[k - 1], line, Ms(0.8) + Ticks(2 * layout.Spread))
                << "line " << k;
        }
        // The last sync: a line to the tail; Scottie carries the fraction
        // of its lines to the last red's gap, so the picture lasts them all.
        picture = scottie ? lines * line : starts.back() - headerEnd + line;
    } else {
        // AVT: 32 header words of 544 ticks of 0.30514375 ms, each opened by
        // a 1900 Hz marker of 32 ticks; then the lines, on time alone.
        const double avtTick = 0.00030514375 * rate_;
        std::vector<double> markers;
        for (const Segment& s : Settled(Segments(cycles_, { 1900, 1600, 2200 }, 60.0), Ms(0.6))) {
            if (s.Tone == 1900 && s.Start > headerEnd - Ms(1.0)
                && std::fabs(s.Length() - 32 * avtTick) < Ms(1.0)) {
                markers.push_back(s.Start);
            }
        }
        ASSERT_GE(markers.size(), 32u);
        markers.resize(32); // the picture may hold marker-like runs later on
        const LineFit fit = FitLine(markers);
        EXPECT_NEAR(fit.Slope, 544 * avtTick, 0.25); // 32 words: a few edges only
        EXPECT_LT(fit.MaxResidual, Ms(0.3));
        headerEnd = markers.front() + 32 * 544 * avtTick;
        picture = rows / layout.RowsPerSync * line;
    }

    // The tail: 1600 Hz for 20 VIS bits less one period, then silence to the
    // end of the page.
    const std::vector<Segment> tail = Segments(cycles_, { 1600 }, 50.0);
    ASSERT_FALSE(tail.empty());
    const Segment& last = tail.back();
    EXPECT_NEAR(last.Length(), Ticks(20 * visBit_ - 1), Ms(1.0));
    EXPECT_NEAR(last.Start - headerEnd, picture, Ms(1.5)) << "the lines take their time";
    // The last lobe of the tone ends in the padding without a crossing.
    const auto end = static_cast<std::size_t>(std::ceil(last.End + rate_ / 3200.0)) + 1;
    ASSERT_LT(end, samples_.size());
    for (std::size_t i = end; i < samples_.size(); ++i) {
        ASSERT_EQ(samples_[i], 0) << "sample " << i << " after the tail";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, EncodeTiming, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
} // namespace korvane::test
