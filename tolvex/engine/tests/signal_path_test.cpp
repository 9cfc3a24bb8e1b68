// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The VIS header, the AVT header words and the call-sign ID through the real
// signal path: encoded with WRITEFREQ into a WAV file (SONDRA's file playback),
// read back with READFREQ (file capture) and decoded.
#include "engine/avt_header.h"
#include "engine/call_id.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/sondra_port.h"
#include "engine/tests/engine_fixture.h"
#include "engine/vis_header.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tolvex {
namespace {

using testing::StartRecorder;

// Sends each kind of header as tones into a temporary WAV file and decodes the recording, with one
// SondraPort serving first for playback and then for capture. A test prepares an encoder, Transmit
// calls it until it is finished, and Receive hands every frequency estimate to a decoder through a
// callback. Both directions must run at the same pixel time, because the signal's lengths are
// counted in ticks of it. State, settings, port and services are reached through one context, so a
// decoder sees what a test changes between two runs.
constexpr uint16_t kRate = 22050; // [Hz]
// Bounds the waiting loops, so that a stalled device ends in a failed test and not in a hang.
constexpr auto kGiveUp = std::chrono::seconds(20);

// Pauses between two polls, so that a waiting loop does not keep a processor busy while the port
// works.
void Nap()
{
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

// Gives each test its own folder, port and engine state. Recordings stay on disk until TearDown,
// so a test can make several and read each one back more than once.
class SignalPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array and not a pointer to a literal, because mkdtemp replaces the X
        // characters in place.
        char pattern[] = "/tmp/korvane-signal-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        EngineStartUp(ctx_);
        dsp_.SETBASESAMPLERATE(kRate);
        dsp_.SETSAMPLERATE(kRate);
        // The level starts at zero and has to come from the recording itself; Receive updates it
        // before each tick.
        state_.InputLevel = 0;
    }
    void TearDown() override
    {
        // A test that stopped early may have left the port open, so both directions are closed
        // before the files go. The folder comes last, since rmdir removes only an empty one.
        dsp_.CLOSETX();
        dsp_.CLOSERX();
        for (const auto& f : files_) {
            std::remove(f.c_str());
        }
        ::rmdir(dir_.c_str());
    }

    /// Plays a steady tone for n ticks.
    void Steady(uint16_t hz, int n)
    {
        for (int i = 0; i < n; ++i) {
            // The time limit is renewed for each tone, so a long steady stretch is not limited as
            // a whole. A refused tone is offered again until it is taken, which keeps the tick
            // count exact.
            const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
            while (!dsp_.WriteTone(hz)) {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no page came back";
                Nap();
            }
        }
    }

    /// Records one transmission into a new WAV file: silence-level lead-in,
    /// then `send` (called again until it returns true), then a tail.
    std::string Transmit(double pixelTime, const std::function<bool()>& send)
    {
        // The number of files so far makes the name unique (tx0.wav, tx1.wav), so the path is
        // built before it is added to the list. TearDown removes what the list holds.
        const std::string path = dir_ + "/tx" + std::to_string(files_.size()) + ".wav";
        files_.push_back(path);
        // EXPECT is used throughout this function, because the ASSERT macros return without a
        // value and so need a void function.
        EXPECT_EQ(dsp_.SETAUDIODEVICES(nullptr, ("file:" + path).c_str(), "fast"), 0);
        EXPECT_EQ(dsp_.OPENTX(0), 0);
        ApplyPixelTime(ctx_, pixelTime);
        Steady(1500, 150);
        const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
        while (!send()) {
            EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "the encoder never finished";
            // EXPECT_LT only records the failure, so the loop needs its own way out.
            if (std::chrono::steady_clock::now() > deadline) {
                break;
            }
            Nap();
        }
        Steady(1500, 150);
        dsp_.WRITEFREQ(-1);
        // Playback counts as finished when the queue count reaches 12, and only then is the port
        // closed. The loop also ends silently at the deadline, so the check after it is what
        // reports a timeout.
        while (dsp_.NUMOFBUFSINQUE() < 12 && std::chrono::steady_clock::now() < deadline) {
            Nap();
        }
        EXPECT_EQ(dsp_.NUMOFBUFSINQUE(), 12);
        dsp_.CLOSETX();
        return path;
    }

    /// Reads a recording back at the given pixel time; every estimate goes to
    /// `tick`, with the input level the level meter would have read.
    void Receive(
        const std::string& path, double pixelTime, const std::function<void(uint16_t)>& tick)
    {
        ASSERT_EQ(dsp_.SETAUDIODEVICES(("file:" + path).c_str(), nullptr, "fast"), 0);
        ApplyPixelTime(ctx_, pixelTime);
        ASSERT_EQ(dsp_.OPENRX(0), 0);
        ASSERT_EQ(dsp_.AUDIOINON(), 0);
        const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
        // One empty read does not prove the end. The loop stops after 20 empty reads that each
        // find the input ended and nothing queued; an empty read that finds otherwise starts the
        // count again.
        int quietAfterEnd = 0;
        while (quietAfterEnd < 20) {
            const uint16_t f = dsp_.READFREQ();
            if (f != kNoFreq) {
                // The level has to be set before the tick, because the VIS decoder resets itself
                // when the input level is low.
                state_.InputLevel = dsp_.GETINPUTDRIVE();
                tick(f);
                continue;
            }
            // The end is reported just before the last page arrives.
            quietAfterEnd
                = (dsp_.INPUTENDED() != 0 && dsp_.NUMOFBUFSINQUE() == 0) ? quietAfterEnd + 1 : 0;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the capture did not end";
            Nap();
        }
        dsp_.CLOSERX();
    }

    std::vector<uint8_t> ReceiveVisCodes(
        const std::string& path, double pixelTime, StartRecorder& start)
    {
        std::vector<uint8_t> codes;
        Receive(path, pixelTime, [&](uint16_t f) {
            // The decoder returns true only on the tick that completes a code. VisNumber is read
            // at once, since the next header in the recording replaces it.
            if (VisDecodeTick(ctx_, f, start)) {
                codes.push_back(state_.VisNumber);
            }
        });
        return codes;
    }

    SondraPort dsp_;
    EngineState state_;
    SettingsRecord settings_ {};
    HeadlessServices ui_ { nullptr };
    // Built from the members above, so it has to be declared after them: members are initialised
    // in the order of declaration.
    EngineContext ctx_ { state_, settings_, dsp_, ui_ };
    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(SignalPathTest, EveryVisCodeOfTheTable)
{
    const std::vector<uint16_t> rows = testing::RowsOfEveryVisCode();
    for (const uint16_t row : rows) {
        const ModeInfo& mode = ModeTable[row];
        SCOPED_TRACE(mode.Name);
        // A placeholder's code is sent at the clock of the first mode.
        const double t = mode.Selectable() ? mode.PixelTime : ModeTable[0].PixelTime;
        // The clock is applied before BeginVisHeaders, because that call is given the engine state
        // with its tick lengths and SendVisHeaders is not.
        ApplyPixelTime(ctx_, t);
        VisEncoder encoder;
        BeginVisHeaders(encoder, state_, mode.VisCode, mode.VisCount);
        const auto path = Transmit(t, [&] { return SendVisHeaders(encoder, dsp_, ui_); });
        StartRecorder start(ctx_);
        // A mode is sent with VisCount headers, and each must be decoded once: a count of 3 with
        // code 76 expects { 76, 76, 76 }.
        EXPECT_EQ(
            ReceiveVisCodes(path, t, start), std::vector<uint8_t>(mode.VisCount, mode.VisCode));
    }
    EXPECT_EQ(rows.size(), 30u);
}

// A header with the wrong parity bit, sent tone by tone.
TEST_F(SignalPathTest, VisParityOptionBothWays)
{
    const double t = ModeTable[7].PixelTime; // M1-S
    ApplyPixelTime(ctx_, t);
    // Read after the pixel time is applied, since the length of a bit in ticks depends on it.
    const int bit = state_.VisBitTicks;
    auto header = [&](bool wrongParity) {
        return Transmit(t, [&] {
            Steady(1900, 30 * bit);
            Steady(1200, state_.IdBitTicks);
            Steady(1900, 10 * bit);
            Steady(1200, bit);
            const uint8_t code = 44; // 0101100: three ones, parity bit 1
            // The lowest bit goes first, 1075 Hz for a one and 1325 Hz for a zero: 44 is sent as
            // 0, 0, 1, 1, 0, 1, 0.
            for (int k = 0; k < 7; ++k) {
                Steady(((code >> k) & 1) != 0 ? 1075 : 1325, bit);
            }
            Steady(wrongParity ? 1325 : 1075, bit);
            Steady(1200, bit);
            return true;
        });
    };
    const std::string right = header(false);
    const std::string wrong = header(true);
    struct Case {
        const char* name;
        const std::string& path;
        bool parityOn;
        std::vector<uint8_t> decoded;
    };
    const Case cases[] = {
        { "on, right parity", right, true, { 44 } },
        { "on, wrong parity", wrong, true, {} },
        { "off, wrong parity", wrong, false, { 44 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the receiver's option changes; the two recordings are made once, and the one with
        // the wrong parity is decoded under both settings.
        settings_.OptionFlags = c.parityOn ? kOptionVisParity : 0;
        StartRecorder start(ctx_);
        EXPECT_EQ(ReceiveVisCodes(c.path, t, start), c.decoded);
    }
}

TEST_F(SignalPathTest, AvtHeaderWordsOfEveryAvtRow)
{
    for (uint16_t row = 13; row <= 17; ++row) {
        const ModeInfo& mode = ModeTable[row];
        SCOPED_TRACE(mode.Name);
        AvtHeaderEncoder encoder;
        ASSERT_TRUE(BeginAvtHeader(encoder, mode.VisCode));
        // The header words have a clock of their own, so the pixel time of the mode plays no part
        // in either direction.
        const auto path
            = Transmit(kAvtHeaderPixelTime, [&] { return SendAvtHeader(encoder, dsp_, ui_); });
        // A fresh decoder for each row, so that no part of a word is carried over from the
        // recording before.
        AvtWordDecoderState decoder;
        std::vector<uint16_t> words;
        Receive(path, kAvtHeaderPixelTime, [&](uint16_t f) {
            if (const auto word = AvtWordTick(decoder, f)) {
                words.push_back(*word);
            }
        });
        std::vector<uint16_t> expected;
        for (uint16_t n = 0; n < kAvtWordCount; ++n) {
            expected.push_back(AvtHeaderWord(*AvtHeaderBase(mode.VisCode), n));
        }
        // Comparing whole lists catches a lost, repeated or reordered word as well as a wrong one.
        EXPECT_EQ(words, expected);
    }
}

TEST_F(SignalPathTest, CallSignIds)
{
    struct Case {
        std::string call;
        std::string shown;
    };
    const Case cases[] = {
        { "", "~         " }, { "DL0ABCDEF", "~DL0ABCDEF" }, // nine characters
        { "PA3XYZ0123", "~PA3XYZ012" }, // ten: the receiver keeps the first nine
    };
    // Two clocks far apart: by their line durations about 0.437 ms per pixel in row 0 and 0.190 ms
    // in row 33.
    for (const uint16_t row : { 0, 33 }) { // SC1-S, PD120-L
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(ModeTable[row].Name) + " \"" + c.call + "\"");
            const double t = ModeTable[row].PixelTime;
            ApplyPixelTime(ctx_, t);
            CallIdEncoder encoder;
            BeginCallId(encoder, ctx_, MakeDigitalIdText(c.call));
            const auto path = Transmit(t, [&] { return SendCallId(encoder, ctx_, dsp_); });
            // State and text live in the fixture, so without this a case could start with the
            // remains of the previous one.
            ResetCallIdDecoder(state_);
            state_.CallText.clear();
            std::vector<std::string> messages;
            Receive(path, t, [&](uint16_t f) {
                if (CallIdTick(state_, f)) {
                    // The text is copied before the zero tick, which acts on the same state. The
                    // list must then hold exactly one message, so an ID reported twice fails too.
                    messages.push_back(state_.CallText);
                    CallIdTick(state_, 0);
                }
            });
            EXPECT_EQ(messages, std::vector<std::string> { c.shown });
        }
    }
}

} // namespace
} // namespace tolvex
