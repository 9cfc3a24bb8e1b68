// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Robot 36 tells R-Y lines from B-Y lines by the separator tone before the
// chroma (1500 Hz before R-Y, 2300 Hz before B-Y), on every line, also when
// 1.5 ms of 1900 Hz follow the separator (the layout most senders use), and by
// the line parity where the separator is lost.
#include "engine/mode_table.h"
#include "receiver/line_timing.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/rx_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace tolvex {
namespace {

using testing::RxEngine;

constexpr uint16_t kRc36 = 19;

struct Layout {
    std::size_t Line = 0; ///< ticks of a line
    std::size_t Gap = 0; ///< first tick of the chroma gap in a line
    std::size_t GapLen = 0;
};

Layout Rc36Layout()
{
    RxEngine rx;
    rx.Mode(kRc36);
    const EngineState& s = rx.State;
    return { static_cast<std::size_t>(NominalLineTicks(s)),
        static_cast<std::size_t>(s.SyncLen + s.PorchLen + s.LineWidth), s.ChromaGapLen };
}

/// The lines of a Robot 36 picture with the chroma gaps changed: `porch`
/// ticks of 1900 Hz at the end of each gap, and the separator of lines
/// `lostFrom` on replaced by noise, and line `wrongLine`'s separator turned
/// to the other tone.
std::vector<uint16_t> Rc36Lines(const PictureBuffer& picture, std::size_t porch, int lostFrom = -1,
    int wrongLine = -1, uint16_t porchTone = 1900)
{
    const Layout l = Rc36Layout();
    std::vector<uint16_t> lines = testing::PictureLines(kRc36, picture);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> tone(1000, 2500);
    for (std::size_t n = 0; (n + 1) * l.Line <= lines.size(); ++n) {
        const std::size_t gap = n * l.Line + l.Gap;
        for (std::size_t i = 0; i < l.GapLen; ++i) {
            uint16_t& f = lines[gap + i];
            if (i >= l.GapLen - porch) {
                f = porchTone;
            } else if (lostFrom >= 0 && n >= static_cast<std::size_t>(lostFrom)) {
                f = static_cast<uint16_t>(tone(random));
            } else if (static_cast<int>(n) == wrongLine) {
                f = f < 1900 ? 2300 : 1500;
            }
        }
    }
    return lines;
}

PictureBuffer Receive(const std::vector<uint16_t>& lines)
{
    RxEngine rx;
    rx.Mode(kRc36);
    rx.Session.StartRX();
    rx.Feed(lines);
    rx.Feed(1500, 3000);
    rx.Run();
    EXPECT_EQ(rx.Ui.HandOffs.size(), 1u) << "no line pair is lost";
    return rx.Ui.Pictures.empty() ? PictureBuffer(320, 256) : rx.Ui.Pictures[0];
}

TEST(RobotChroma, SeparatorWithAndWithoutAPorchAfterIt)
{
    const PictureBuffer picture = testing::ColourTestPicture(320, 256);
    const Layout l = Rc36Layout();
    ASSERT_EQ(l.GapLen, 22u) << "6 ms at the mode's pixel time";
    const PictureBuffer own = Receive(Rc36Lines(picture, 0));
    EXPECT_GT(testing::Psnr(picture, own, 2, 239), 18.0);
    // 4.5 ms of separator, 1.5 ms of 1900 Hz, which an estimator reads a
    // little off.
    for (const uint16_t porch : { 1900, 1850, 1950 }) {
        SCOPED_TRACE(porch);
        const PictureBuffer common = Receive(Rc36Lines(picture, 6, -1, -1, porch));
        EXPECT_GT(testing::Psnr(own, common, 2, 239), 40.0) << "R-Y and B-Y told apart alike";
    }
}

TEST(RobotChroma, LostSeparatorsFollowTheLineParity)
{
    const PictureBuffer picture = testing::ColourTestPicture(320, 256);
    const PictureBuffer clean = Receive(Rc36Lines(picture, 6));
    const PictureBuffer lost = Receive(Rc36Lines(picture, 6, 20));
    EXPECT_GT(testing::Psnr(clean, lost, 2, 239), 40.0);
}

TEST(RobotChroma, OneWrongSeparatorDoesNotSwapThePicture)
{
    // Line 1 carries R-Y behind a B-Y separator: at most its own pair may
    // come out wrong, every later one is right.
    const PictureBuffer picture = testing::ColourTestPicture(320, 256);
    const PictureBuffer clean = Receive(Rc36Lines(picture, 6));
    for (const int wrong : { 1, 2, 30 }) {
        SCOPED_TRACE(wrong);
        const PictureBuffer got = Receive(Rc36Lines(picture, 6, -1, wrong));
        EXPECT_GT(testing::Psnr(clean, got, (wrong / 2) * 2 + 2, 239), 40.0);
    }
}

TEST(RobotChroma, SeparatorsAllReadAsRyDoNotHoldThePicture)
{
    // Every separator reads as R-Y, as deep noise can make them all read:
    // each pair still completes with its second line, and the picture comes
    // whole, its rows where they belong.
    const PictureBuffer picture = testing::ColourTestPicture(320, 256);
    const Layout l = Rc36Layout();
    std::vector<uint16_t> lines = Rc36Lines(picture, 6);
    // Weakly each, below a clear separator, so that no vote of the lines
    // before builds up to gainsay them.
    for (std::size_t n = 0; (n + 1) * l.Line <= lines.size(); ++n) {
        const auto gap = lines.begin() + static_cast<std::ptrdiff_t>(n * l.Line + l.Gap);
        std::fill_n(gap, l.GapLen - 6, uint16_t { 1900 });
        std::fill_n(gap, (l.GapLen - 6) / 2, uint16_t { 1500 });
    }
    const PictureBuffer got = Receive(lines);
    EXPECT_EQ(testing::BestRowShift(picture, got, 8, 230), 0);
}

} // namespace
} // namespace tolvex
