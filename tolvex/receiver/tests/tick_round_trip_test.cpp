// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Every transmittable mode, sent and received tick for tick (no audio path):
// the receiver must start on the header, end after the last row, and put every
// row, column and colour component where the sender took it from.
#include "engine/mode_table.h"
#include "receiver/line_timing.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/rx_fixture.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>

namespace tolvex {
namespace {

using testing::RxEngine;

class TickRoundTrip : public ::testing::TestWithParam<uint16_t> { };

TEST_P(TickRoundTrip, PictureComesBackInPlace)
{
    const uint16_t row = GetParam();
    const ModeInfo& mode = ModeTable[row];
    const int w = mode.IsLarge() ? 640 : 320;
    const int h = mode.IsLarge() ? 496 : 256;
    const PictureBuffer sent = testing::ColourTestPicture(w, h);
    RxEngine rx;
    // Tick for tick, the receiver's clock must be the sender's from the start.
    rx.Mode(row);
    rx.Feed(1500, 500);
    rx.Feed(testing::Transmission(row, sent));
    rx.Run();
    ASSERT_EQ(rx.Ui.HandOffs.size(), 1u);
    EXPECT_EQ(rx.Ui.HandOffs[0].Mode, row);
    // A mode whose published porch lasts a fraction of a period more (or
    // less) than ours is read as other stations send it: our lines that much
    // late, and where its published scans last a little more or less than
    // ours, each scan of an RGB line by as much more (SC180-S sends R, G, B).
    const double lag = PublishedPorchLag(rx.State);
    const double step = rx.State.LastComponent == 2 && !rx.State.ColourDifference
        ? PublishedScanStep(rx.State)
        : 0.0;
    const std::array<double, 3> lags { lag, lag + step, lag + 2.0 * step };
    const PictureBuffer expect = testing::ReadLate(testing::AsReceivable(row, sent), lags);
    const PictureBuffer& got = rx.Ui.Pictures[0];
    const int last = h - 2;
    const double psnr = testing::PsnrReadLate(testing::AsReceivable(row, sent), got, 1, last, lags);
    std::printf("%-9s PSNR %5.1f dB\n", std::string(mode.Name).c_str(), psnr);
    // Chroma samples sit on even columns, half a pixel left of the two
    // columns they were averaged from; a half-height line sits half a row up.
    const bool halfChroma = (mode.ModeFlags & kColourDifference) != 0;
    for (int channel = 0; channel < 3; ++channel) {
        const int shift = testing::BestShift(expect, got, channel, 1, last);
        EXPECT_LE(shift, 0) << "channel " << channel;
        EXPECT_GE(shift, halfChroma && channel != 1 ? -1 : 0) << "channel " << channel;
    }
    const int rows = testing::BestRowShift(expect, got, 1, last);
    EXPECT_LE(rows, 0);
    EXPECT_GE(rows, (mode.ModeFlags & kHalfHeight) != 0 ? -1 : 0);
    // Full-resolution modes lose only the level steps; half height loses
    // vertical detail; the colour-difference modes lose chroma resolution.
    const bool colourDifference = halfChroma || mode.ComponentCount() == 4;
    const double least
        = colourDifference ? 17.0 : ((mode.ModeFlags & kHalfHeight) != 0 ? 20.0 : 40.0);
    EXPECT_GT(psnr, least);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TickRoundTrip, ::testing::ValuesIn(TransmittableModes()), [](const auto& info) {
        std::string name(ModeTable[info.param].Name);
        for (char& c : name) {
            if (c == '-') {
                c = '_';
            }
        }
        return name;
    });

} // namespace
} // namespace tolvex
