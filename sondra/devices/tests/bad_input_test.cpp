// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Devices that cannot be opened, through the exports: a clear code that
// GETOPENERROR keeps and GETERRORTEXT explains, nothing open afterwards,
// nothing that crashes or hangs. Runs with PULSE_SERVER pointing nowhere, so
// that "default" finds no sound card even while a test sound server runs.
#include "sondra.h"
#include "testing/station_driver.h"
#include "testing/temp_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <string>
#include <vector>

namespace sondra {
namespace {

using testing::MessageWindow;

// Drives the exported calls with devices and files that cannot be opened, and with odd arguments.
// Each bad device goes through the same path: select it, try to open it, compare the returned code
// with the kept one and its text, check that nothing is open, then open a working device. The
// remaining tests cover a recording that stops early, refused selections, short text buffers and
// page numbers outside the range. The selection and the rates belong to the library and outlast a
// test, so tests that open a device set both first.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before anything opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A valid 1 s WAV of a 1500 Hz tone at 22050 Hz, as bytes.
std::string ToneWavBytes()
{
    const testing::TempFile source("source.wav");
    const std::string& path = source.path();
    SF_INFO info {};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<int16_t> samples;
    // 22050 samples at 22050 Hz make the one second; at two bytes each that is 44100 bytes of
    // data.
    for (int n = 0; n < 22050; ++n)
        samples.push_back(static_cast<int16_t>(
            std::lround(20000.0 * std::sin(n * 2.0 * 3.14159265358979 * 1500.0 / 22050.0))));
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing completes the header and the data, so it has to come before the file is read back.
    sf_close(file);
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ErrorText(uint16_t code)
{
    char text[256];
    // Filled with a visible character so that the returned text and its terminator must come from
    // the call, not from zeros already in the array.
    std::memset(text, 'x', sizeof text);
    GETERRORTEXT(code, text, sizeof text);
    return text;
}

// With nothing open, each call reports its idle result: 65535 from the reading side, 0 from the
// writing side and the queue count. The two closes at the end check that closing an unopened
// direction does no harm.
void ExpectNothingOpen()
{
    EXPECT_EQ(READFREQ(), 65535);
    EXPECT_EQ(WRITEFREQ(1500), 0);
    EXPECT_EQ(AUDIOINON(), 65535);
    EXPECT_EQ(NUMOFBUFSINQUE(), 0);
    CLOSERX();
    CLOSETX();
}

void Configure()
{
    // These settings make a pixel last about 10.0965 samples, which the value counts further down
    // depend on.
    SETBASESAMPLERATE(22050);
    SETSAMPLERATE(22050.0);
    SETPIXELTIMER(0.0004578923745);
}

struct BadCase {
    const char* name;
    bool capture;
    std::string selection; // "file:" + path, or a device
    std::string contents; // written to the path first, when not empty
};

class BadDevice : public ::testing::TestWithParam<BadCase> { };

TEST_P(BadDevice, OpenReturnsAKeptExplainedCodeAndLeavesNothingOpen)
{
    const BadCase& c = GetParam();
    Configure();
    std::string selection = c.selection;
    const testing::TempFile file(c.name);
    // A bare file name is replaced by the temporary file's path, so "file:text.wav" never touches
    // the working folder. A selection with a slash, such as "file:/tmp", is used as it stands.
    if (selection.rfind("file:", 0) == 0 && selection.find('/') == std::string::npos)
        selection = "file:" + file.path();
    if (!c.contents.empty())
        WriteBytes(file.path(), c.contents);
    // Selecting the bad device has to succeed: the value is well formed, and the fault is meant to
    // show at the open.
    ASSERT_EQ(c.capture ? SETAUDIODEVICES(selection.c_str(), nullptr, "fast")
                        : SETAUDIODEVICES(nullptr, selection.c_str(), "fast"),
        0);
    MessageWindow window;
    const uint16_t rc = c.capture ? OPENRX(window.id()) : OPENTX(window.id());
    EXPECT_NE(rc, 0);
    EXPECT_EQ(GETOPENERROR(), rc);
    const std::string text = ErrorText(rc);
    EXPECT_GT(text.size(), 10u) << text;
    EXPECT_NE(text.find('.'), std::string::npos) << text;
    // Runs before the second look at the kept code, so that look also shows that failed reads,
    // writes and closes leave the code alone.
    ExpectNothingOpen();
    EXPECT_EQ(GETOPENERROR(), rc) << "kept until the next open";

    // The station carries on: the next open that can succeed does.
    ASSERT_EQ(SETAUDIODEVICES("silence", "null", "fast"), 0);
    EXPECT_EQ(c.capture ? OPENRX(window.id()) : OPENTX(window.id()), 0);
    // A successful open replaces the earlier failure code with 0.
    EXPECT_EQ(GETOPENERROR(), 0);
    CLOSERX();
    CLOSETX();
}

// The "empty" file holds one zero byte, as a case without contents would skip the write. The cut
// header stops after 30 bytes, before the 44 that come ahead of the samples.
INSTANTIATE_TEST_SUITE_P(Devices, BadDevice,
    ::testing::Values(
        BadCase { "CaptureFileMissing", true, "file:/nonexistent-korvane/none.wav", "" },
        BadCase { "CaptureFileNotAudio", true, "file:text.wav",
            "This is a note about the station, not audio.\n" },
        BadCase { "CaptureFileEmpty", true, "file:empty.wav", std::string(1, '\0') },
        BadCase {
            "CaptureHeaderCutShort", true, "file:header-cut.wav", ToneWavBytes().substr(0, 30) },
        BadCase { "CaptureNoSoundCard", true, "default", "" },
        BadCase { "CaptureNoSuchCard", true, "portaudio:no-such-card-anywhere", "" },
        BadCase { "PlaybackFileInMissingFolder", false, "file:/nonexistent-korvane/out.wav", "" },
        BadCase { "PlaybackFileIsAFolder", false, "file:/tmp", "" },
        BadCase { "PlaybackNoSoundCard", false, "default", "" },
        BadCase { "PlaybackNoSuchCard", false, "portaudio:no-such-card-anywhere", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadCaptureFile, DataCutShortIsReadToItsEnd)
{
    // The header promises a second of samples; the file holds a quarter of it.
    // Either the open refuses it with a code, or what is there is read and the
    // capture ends: no hang, no lost page.
    Configure();
    const std::string bytes = ToneWavBytes();
    const testing::TempFile file("data-cut.wav");
    const std::string& path = file.path();
    // Keeps the 44-byte header and 11025 bytes of data, which is 5512 whole samples and one odd
    // byte, about a quarter of a second.
    WriteBytes(path, bytes.substr(0, 44 + 11025));
    ASSERT_EQ(SETAUDIODEVICES(("file:" + path).c_str(), nullptr, "fast"), 0);
    MessageWindow window;
    std::string error;
    const std::vector<uint16_t> values = testing::ReceiveUntilEnded(window, &error, 300, 5000);
    // The helper reports a refused open through its error text; that outcome is accepted as long
    // as a code and an explanation go with it.
    if (error.rfind("OPENRX returned ", 0) == 0) {
        EXPECT_NE(GETOPENERROR(), 0);
        EXPECT_GT(ErrorText(GETOPENERROR()).size(), 10u);
        return;
    }
    ASSERT_EQ(error, "");
    EXPECT_EQ(INPUTENDED(), 1);
    // 5512 samples of tone, then silence to the end of the page.
    ASSERT_GT(values.size(), 500u);
    // Skips the first 50 values, where the estimator may still be settling, and stops before the
    // tone runs out.
    std::vector<uint16_t> tone(values.begin() + 50, values.begin() + 500);
    std::sort(tone.begin(), tone.end());
    // The median ignores a few stray values. The centre is 1507, slightly above the 1500 Hz
    // written, so a reading of exactly 1500 would fail.
    EXPECT_NEAR(tone[tone.size() / 2], 1507, 5);
}

TEST(Selection, ANonsenseValueIsRefusedAndChangesNothing)
{
    EXPECT_EQ(SETAUDIODEVICES("silence", "null", "fast"), 0);
    // 11 is the refusal code. A null argument leaves that setting alone, which is why the call
    // with three nulls below succeeds.
    EXPECT_EQ(SETAUDIODEVICES("microphone", nullptr, nullptr), 11);
    EXPECT_EQ(SETAUDIODEVICES(nullptr, "speaker", nullptr), 11);
    EXPECT_EQ(SETAUDIODEVICES(nullptr, nullptr, "slow"), 11);
    EXPECT_EQ(SETAUDIODEVICES("file:", nullptr, nullptr), 11);
    EXPECT_EQ(SETAUDIODEVICES(nullptr, nullptr, nullptr), 0);
    Configure();
    MessageWindow window;
    // Opens only if the refused calls left the first selection in place, as "microphone" or an
    // empty file name could not open.
    EXPECT_EQ(OPENRX(window.id()), 0) << "still silence";
    CLOSERX();
}

TEST(ErrorText, EveryDeviceCodeHasATextAndSmallBuffersStayTerminated)
{
    for (uint16_t code : { SONDRA_ERR_UNSPECIFIED, SONDRA_ERR_BADDEVICE, SONDRA_ERR_BUSY,
             SONDRA_ERR_NODRIVER, SONDRA_ERR_NOMEM, SONDRA_ERR_BADFORMAT }) {
        SCOPED_TRACE(code);
        const std::string text = ErrorText(code);
        EXPECT_GT(text.size(), 10u);
        EXPECT_NE(text.find('.'), std::string::npos);
    }
    char small[8];
    std::memset(small, 'x', sizeof small);
    GETERRORTEXT(SONDRA_ERR_NODRIVER, small, sizeof small);
    // Eight bytes hold seven characters of the text and the terminator.
    EXPECT_EQ(std::strlen(small), 7u);
    char one = 'x';
    // With room for one byte, the terminator is all that fits.
    GETERRORTEXT(SONDRA_ERR_NODRIVER, &one, 1);
    EXPECT_EQ(one, '\0');
    // A null buffer must be tolerated even when the size claims room for text.
    GETERRORTEXT(SONDRA_ERR_NODRIVER, nullptr, 100);
    GETERRORTEXT(SONDRA_ERR_NODRIVER, small, 0);
    EXPECT_EQ(std::strlen(small), 7u) << "size 0 writes nothing";
}

TEST(Exports, AddressLessPagePointerCallLosesNoPage)
{
    Configure();
    ASSERT_EQ(SETAUDIODEVICES(nullptr, "null", "fast"), 0);
    MessageWindow window;
    ASSERT_EQ(OPENTX(window.id()), 0);
    // Without an address to fill in, the call must take no page, so the count below stays at 12.
    EXPECT_EQ(GETNEXTPAGEPOINTER(nullptr, 0), 0);
    EXPECT_EQ(NUMOFBUFSINQUE(), 12);
    int16_t* address = nullptr;
    const uint8_t page = GETNEXTPAGEPOINTER(&address, 0);
    // Page numbers run from 1 to 12 here, leaving 0 to mean no page; that is why 0 and 13 are both
    // refused below.
    EXPECT_EQ(page, 1);
    EXPECT_NE(address, nullptr);
    EXPECT_EQ(NUMOFBUFSINQUE(), 11);
    EXPECT_EQ(SENDBUFFER(0), 0);
    EXPECT_EQ(SENDBUFFER(13), 0);
    // The refused calls must not use up the page: it can still be sent afterwards.
    EXPECT_EQ(SENDBUFFER(page), 1);
    CLOSETX();
    EXPECT_EQ(SENDBUFFER(page), 0) << "playback closed";
}

} // namespace
} // namespace sondra
