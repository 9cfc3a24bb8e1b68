// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The device selection (read from the environment when the library loads, then
// set from code) and the error texts. CTest starts this program with
// SONDRA_CAPTURE=silence, SONDRA_PLAYBACK=speakers (not a valid value) and
// SONDRA_PACE=fast.
#include "korvane/wave.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Must run before any test selects: it checks what the library read at load.
TEST(WaveSelection, TheEnvironmentIsReadAtLoadAndABadValueFallsBack)
{
    // Each variable falls back on its own at load: the refused playback value leaves capture and
    // pace as the environment set them, whereas kv_wave_select refuses all three together.
    EXPECT_STREQ(kv_wave_capture_selection(), "silence");
    EXPECT_STREQ(kv_wave_playback_selection(), "default") << "\"speakers\" is refused";
    EXPECT_STREQ(kv_wave_pace_selection(), "fast");
}

TEST(WaveSelection, EveryValidFormIsTakenAndNullKeepsAValue)
{
    struct Case {
        const char* capture;
        const char* playback;
        const char* pace;
    };
    // Names come back whole, with their spaces, commas and any further colon, as in
    // "portaudio:hw:1,0". The null check after the loop relies on the last row, so a row added
    // below it changes what that check must expect.
    const Case cases[] = {
        { "default", "default", "realtime" },
        { "portaudio:USB Audio", "portaudio:pulse", "fast" },
        { "file:/tmp/in.wav", "file:/tmp/out put.wav", "realtime" },
        { "silence", "null", "fast" },
        { "file:relative/name.flac", "portaudio:hw:1,0", "realtime" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        // A refusal ends the test here, since the getters would then only show the previous row's
        // values.
        ASSERT_EQ(kv_wave_select(c.capture, c.playback, c.pace), 0u);
        EXPECT_STREQ(kv_wave_capture_selection(), c.capture);
        EXPECT_STREQ(kv_wave_playback_selection(), c.playback);
        EXPECT_STREQ(kv_wave_pace_selection(), c.pace);
    }
    // Capture changes from the last row's file to silence, while the two null arguments must leave
    // that row's playback and pace in place.
    ASSERT_EQ(kv_wave_select("silence", nullptr, nullptr), 0u);
    EXPECT_STREQ(kv_wave_capture_selection(), "silence");
    EXPECT_STREQ(kv_wave_playback_selection(), "portaudio:hw:1,0");
    EXPECT_STREQ(kv_wave_pace_selection(), "realtime");
}

TEST(WaveSelection, AnInvalidValueIsRefusedAndNothingChanges)
{
    // None of these three is a default value, so a refusal that reset the selection would show up
    // as well as one that applied the bad value.
    ASSERT_EQ(kv_wave_select("silence", "null", "fast"), 0u);
    struct Case {
        const char* capture;
        const char* playback;
        const char* pace;
    };
    // Matching is exact in case and spacing, and a prefix needs something after its colon. Nulls
    // fill the other places so that a single value causes each refusal. In the last row the two
    // valid defaults would show if they were stored before the pace was checked.
    const Case cases[] = {
        { "", nullptr, nullptr }, { "Default", nullptr, nullptr },
        { "portaudio:", nullptr, nullptr }, { "file:", nullptr, nullptr },
        { "file", nullptr, nullptr }, { "null", nullptr, nullptr }, // playback only
        { nullptr, "silence", nullptr }, // capture only
        { nullptr, " default", nullptr }, { nullptr, nullptr, "slow" }, { nullptr, nullptr, "" },
        { "default", "default", "Realtime" }, // one bad value refuses all three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << (c.capture ? c.capture : "-") << " / " << (c.playback ? c.playback : "-") << " / "
            << (c.pace ? c.pace : "-"));
        EXPECT_EQ(kv_wave_select(c.capture, c.playback, c.pace),
            static_cast<uint32_t>(KV_MMSYSERR_INVALPARAM));
        EXPECT_STREQ(kv_wave_capture_selection(), "silence");
        EXPECT_STREQ(kv_wave_playback_selection(), "null");
        EXPECT_STREQ(kv_wave_pace_selection(), "fast");
    }
}

// The string is built up to the terminator, so this relies on the call always writing one. A text
// of 512 bytes or more would be compared in its cut form.
std::string ErrorText(uint32_t code)
{
    char buf[512];
    kv_wave_error_text(code, buf, sizeof buf);
    return buf;
}

TEST(WaveErrorText, EveryCodeHasItsOwnTextWhoseFirstSentenceEndsWithAFullStop)
{
    const uint32_t codes[] = { KV_MMSYSERR_NOERROR, KV_MMSYSERR_ERROR, KV_MMSYSERR_BADDEVICEID,
        KV_MMSYSERR_ALLOCATED, KV_MMSYSERR_INVALHANDLE, KV_MMSYSERR_NODRIVER, KV_MMSYSERR_NOMEM,
        KV_MMSYSERR_INVALPARAM, KV_WAVERR_BADFORMAT, KV_WAVERR_STILLPLAYING, KV_WAVERR_UNPREPARED,
        999 };
    std::set<std::string> seen;
    for (uint32_t code : codes) {
        SCOPED_TRACE(code);
        const std::string text = ErrorText(code);
        ASSERT_FALSE(text.empty());
        // The first mark found must be a full stop that ends the text or has a space after it. A
        // text such as "Needs 1.5 MB." would fail, because its first full stop is followed by a
        // digit.
        const size_t end = text.find_first_of(".!?");
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(text[end], '.');
        EXPECT_TRUE(end + 1 == text.size() || text[end + 1] == ' ') << text;
        EXPECT_TRUE(seen.insert(text).second) << "shared text: " << text;
    }
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    // The space at the end of the prefix means that more text follows the first sentence.
    EXPECT_EQ(ErrorText(KV_MMSYSERR_NODRIVER).rfind("No sound card was found. ", 0), 0u);
    EXPECT_NE(ErrorText(999).find("999"), std::string::npos);
}

TEST(WaveErrorText, TheTextIsCutToTheBufferAndAlwaysTerminated)
{
    char small[12];
    // Filling with 'x' makes sure that a terminator found later was written by the call. The 12
    // bytes hold 11 characters, "No sound ca", and the terminator.
    std::memset(small, 'x', sizeof small);
    kv_wave_error_text(KV_MMSYSERR_NODRIVER, small, sizeof small);
    EXPECT_STREQ(small, "No sound ca");
    char one = 'x';
    // A size of 1 leaves room for the terminator alone.
    kv_wave_error_text(KV_MMSYSERR_NODRIVER, &one, 1);
    EXPECT_EQ(one, '\0');
    char untouched = 'x';
    // With size 0 not even the terminator may be written, so the byte keeps its value.
    kv_wave_error_text(KV_MMSYSERR_NODRIVER, &untouched, 0);
    EXPECT_EQ(untouched, 'x');
    kv_wave_error_text(KV_MMSYSERR_NODRIVER, nullptr, 100); // ignored, no crash
}

} // namespace
