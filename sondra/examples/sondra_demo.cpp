// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// sondra-demo FILE.wav: writes a short tone sequence with WRITEFREQ into the
// WAV file, reads it back through file capture with READFREQ, and prints the
// tones it read. Uses libsondra alone: without a window it polls the page ring
// instead of waiting for the 957 and 960 notifications. Exit 0 when every tone
// came back, 1 with a message otherwise, 2 for a wrong command line.
#include "sondra.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint16_t kRate = 22050; // [Hz]
constexpr double kPixelTime = 0.001; // [s] 22.05 samples per pixel
constexpr auto kGiveUp = std::chrono::seconds(10);

struct Tone {
    int16_t hz;
    double seconds;
};

// 1200 Hz sync, then black, grey, white and black again.
const std::vector<Tone> kSequence = {
    { 1200, 0.1 },
    { 1500, 0.3 },
    { 1900, 0.3 },
    { 2300, 0.3 },
    { 1500, 0.2 },
};

int Fail(const char* what, uint16_t code = 0)
{
    if (code != 0) {
        char text[256];
        GETERRORTEXT(code, text, sizeof text);
        std::fprintf(stderr, "sondra-demo: %s: %s\n", what, text);
    } else {
        std::fprintf(stderr, "sondra-demo: %s\n", what);
    }
    return 1;
}

void Nap()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// One request, repeated until a page is free; false when none came back in time.
bool Request(int16_t hz)
{
    const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
    while (WRITEFREQ(hz) == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Nap();
    }
    return true;
}

int Transmit(const std::string& path)
{
    if (SETAUDIODEVICES(nullptr, ("file:" + path).c_str(), "fast") != 0)
        return Fail("the file name cannot be used for playback");
    if (const uint16_t rc = OPENTX(0); rc != 0)
        return Fail(("cannot write \"" + path + "\"").c_str(), rc);
    for (const Tone& tone : kSequence) {
        const auto pixels = static_cast<int>(std::lround(tone.seconds / kPixelTime));
        for (int i = 0; i < pixels; ++i) {
            if (!Request(tone.hz)) {
                CLOSETX();
                return Fail("the playback device returned no page");
            }
        }
    }
    // One more request, so that the last tone sounds its full pixel; then the
    // flush, and every page back before closing.
    const bool last = Request(1600);
    WRITEFREQ(-1);
    const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
    while (
        last && NUMOFBUFSINQUE() < SONDRA_PAGE_COUNT && std::chrono::steady_clock::now() < deadline)
        Nap();
    const bool complete = last && NUMOFBUFSINQUE() == SONDRA_PAGE_COUNT;
    CLOSETX();
    return complete ? 0 : Fail("the playback device did not finish");
}

int Receive(const std::string& path, std::vector<uint16_t>& values)
{
    if (SETAUDIODEVICES(("file:" + path).c_str(), nullptr, "fast") != 0)
        return Fail("the file name cannot be used for capture");
    if (const uint16_t rc = OPENRX(0); rc != 0)
        return Fail(("cannot read \"" + path + "\"").c_str(), rc);
    if (const uint16_t rc = AUDIOINON(); rc != 0) {
        CLOSERX();
        return Fail("cannot start the capture", rc);
    }
    const auto deadline = std::chrono::steady_clock::now() + kGiveUp;
    int quietAfterEnd = 0;
    while (quietAfterEnd < 20) {
        const uint16_t v = READFREQ();
        if (v != 65535) {
            values.push_back(v);
            continue;
        }
        // The end is reported just before the last page arrives: wait a little
        // with an empty ring before believing it.
        if (INPUTENDED() != 0 && NUMOFBUFSINQUE() == 0)
            ++quietAfterEnd;
        else
            quietAfterEnd = 0;
        if (std::chrono::steady_clock::now() > deadline) {
            CLOSERX();
            return Fail("the capture did not end");
        }
        Nap();
    }
    CLOSERX();
    return 0;
}

struct Run {
    uint32_t sum = 0;
    uint32_t pixels = 0;
    uint16_t Mean() const { return static_cast<uint16_t>(sum / pixels); }
};

// Runs of steady values: a value more than 40 Hz from the run's mean starts a new one.
std::vector<Run> Runs(const std::vector<uint16_t>& values)
{
    std::vector<Run> runs;
    for (uint16_t v : values) {
        if (runs.empty() || v + 40 < runs.back().Mean() || v > runs.back().Mean() + 40)
            runs.push_back({});
        runs.back().sum += v;
        ++runs.back().pixels;
    }
    return runs;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sondra-demo FILE.wav\n");
        return 2;
    }
    const std::string path = argv[1];
    SETBASESAMPLERATE(kRate);
    SETSAMPLERATE(kRate);
    SETPIXELTIMER(kPixelTime);

    if (const int rc = Transmit(path); rc != 0)
        return rc;
    std::printf(
        "wrote %zu tones into %s at %u Hz\n", kSequence.size(), path.c_str(), unsigned { kRate });
    std::vector<uint16_t> values;
    if (const int rc = Receive(path, values); rc != 0)
        return rc;

    // Past the sequence the file holds the closing pixel and silence, through
    // which the estimate holds its last value.
    size_t sent = 0;
    for (const Tone& tone : kSequence)
        sent += static_cast<size_t>(std::lround(tone.seconds / kPixelTime));
    if (values.size() > sent)
        values.resize(sent);
    std::vector<Run> tones;
    for (const Run& run : Runs(values)) {
        if (run.pixels * kPixelTime >= 0.05)
            tones.push_back(run);
    }
    std::printf("read %zu pixel values back; steady tones:\n", values.size());
    for (const Run& run : tones)
        std::printf(
            "  %4u Hz for %3.0f ms\n", unsigned { run.Mean() }, run.pixels * kPixelTime * 1000.0);

    bool ok = tones.size() == kSequence.size();
    for (size_t i = 0; ok && i < tones.size(); ++i) {
        const double wrote = kSequence[i].hz;
        ok = tones[i].Mean() > wrote * 0.985 && tones[i].Mean() < wrote * 1.015;
    }
    if (!ok)
        return Fail("the tones read back are not the tones written");
    std::printf("all %zu tones came back\n", kSequence.size());
    return 0;
}
