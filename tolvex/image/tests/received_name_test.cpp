// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/received_name.h"

#include <gtest/gtest.h>

namespace tolvex {
namespace {

// Checks how the name of a received picture is put together from the time, the mode, the cleaned
// call and the cut-short mark, and how a number or the folder is added to it.
TEST(ReceivedName, DateTimeModeAndCall)
{
    const std::time_t christmas = 1798129800; // 2026-12-24 16:30:00 UTC
    struct Case {
        const char* call;
        bool cutShort;
        const char* name;
    };
    // The slashed-zero literals are split because a hex escape would take in the A, B and C that
    // follow. In "../../x" the dots go and each slash becomes '-'.
    const Case cases[] = {
        { "K0ABC     ", false, "2026-12-24_1630Z_PD120-L_K0ABC.png" },
        { "", false, "2026-12-24_1630Z_PD120-L.png" },
        { "          ", true, "2026-12-24_1630Z_PD120-L_partial.png" },
        { "~dl1xyz/p ", false, "2026-12-24_1630Z_PD120-L_DL1XYZ-P.png" },
        { "K\xD8"
          "ABC",
            false, "2026-12-24_1630Z_PD120-L_K0ABC.png" }, // slashed zero
        { "K\xC3\x98"
          "ABC",
            true, "2026-12-24_1630Z_PD120-L_K0ABC_partial.png" },
        { "../../x", false, "2026-12-24_1630Z_PD120-L_--X.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReceivedPictureName(christmas, "PD120-L", c.call, c.cutShort), c.name);
    }
    // Seconds are cut off, not rounded: 16:30:59 still reads 1630.
    EXPECT_EQ(
        ReceivedPictureName(christmas + 59, "BW8-S", "", false), "2026-12-24_1630Z_BW8-S.png");
}

TEST(ReceivedName, NumberedNamesAndFolder)
{
    EXPECT_EQ(NumberedName("a_b.png", 1), "a_b.png");
    EXPECT_EQ(NumberedName("a_b.png", 2), "a_b-2.png");
    EXPECT_EQ(NumberedName("ab", 3), "ab-3");
    EXPECT_EQ(ReceivedPicturesFolder("/srv/k/"), "/srv/k/RECEIVED/");
}

} // namespace
} // namespace tolvex
