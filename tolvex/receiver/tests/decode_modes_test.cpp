// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Every mode that can be sent, through the real signal path: `korvane encode`
// of a colour test picture, then `korvane decode` of the recording. The VIS
// code must be recognised and the picture come back in place: no slant, no
// colour component shifted against the others, no row out of place. The
// PSNR of each mode is printed; the colour-difference modes lose chroma
// resolution, the half-height modes vertical detail.
#include "engine/mode_table.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/air_wav.h"
#include "receiver/tests/cli_support.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace tolvex {
namespace {

using namespace testing;

class DecodeRoundTrip : public ::testing::TestWithParam<uint16_t> { };

TEST_P(DecodeRoundTrip, VisRecognisedAndPictureInPlace)
{
    const uint16_t row = GetParam();
    const ModeInfo& mode = ModeTable[row];
    const std::string name(mode.Name);
    const int w = mode.IsLarge() ? 640 : 320;
    const int h = mode.IsLarge() ? 496 : 256;
    const bool fax480 = mode.VisCode == 0;
    TempFolder dir;
    const PictureBuffer sent = ColourTestPicture(w, h);
    ASSERT_TRUE(SavePng(sent, dir.File("sent.png")));
    const RunResult encoded
        = Korvane({ "encode", "--mode", name, dir.File("sent.png"), dir.File("rec.wav") });
    ASSERT_EQ(encoded.Status, 0) << encoded.Err;

    std::vector<std::string> args { "decode" };
    if (fax480) {
        // Its start signal is recognised only while the mode is in force.
        args.insert(args.end(), { "--mode", name });
    }
    args.insert(args.end(), { dir.File("rec.wav"), dir.File("got.png") });
    const RunResult decoded = Korvane(args);
    ASSERT_EQ(decoded.Status, 0) << decoded.Err;
    const std::string vis = fax480 ? "no VIS" : "VIS " + std::to_string(mode.VisCode);
    EXPECT_EQ(Lines(decoded.Out),
        std::vector<std::string> {
            dir.File("got.png") + ": " + name + ", " + vis + ", " + std::to_string(h) + " rows" });

    const auto got = LoadPicture(dir.File("got.png"));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->Width(), w);
    ASSERT_EQ(got->Height(), h);
    const Geometry g = Measure(AsReceivable(row, sent), *got);
    std::printf("%-9s PSNR %5.1f dB, %5.1f dB with the picture moved %+d px\n", name.c_str(),
        g.Psnr, g.AlignedPsnr, g.Shift);
    RecordProperty("psnr_db", std::to_string(g.Psnr));

    // The estimator reads an edge a little late: up to a few pixels to the left.
    EXPECT_LE(g.Shift, 1);
    EXPECT_GE(g.Shift, -4);
    // Colour components in register (Robot chroma: one sample per two columns).
    const bool colourDifference = (mode.ModeFlags & kColourDifference) != 0;
    EXPECT_LE(g.ChannelSpread, colourDifference ? 3 : 1);
    EXPECT_LE(std::abs(g.Slant), 1) << "slant";
    // A half-height line covers two rows and sits half a row up.
    const bool halfHeight = (mode.ModeFlags & kHalfHeight) != 0;
    EXPECT_LE(g.Rows, 0);
    EXPECT_GE(g.Rows, halfHeight ? -1 : 0);
    const double least
        = colourDifference ? 12.0 : (mode.ComponentCount() == 4 || halfHeight ? 15.0 : 18.0);
    EXPECT_GT(g.AlignedPsnr, least);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DecodeRoundTrip, ::testing::ValuesIn(TransmittableModes()), [](const auto& info) {
        std::string n(ModeTable[info.param].Name);
        for (char& c : n) {
            c = c == '-' ? '_' : c;
        }
        return n;
    });

} // namespace
} // namespace tolvex
