// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tests/reference/reference_decode.h"

#include "receiver/tests/cli_support.h"
#include "receiver/tests/reference/reference_audio.h"

namespace tolvex::reference {

// Runs the program's decode command and gathers what it reported into a Decoded. DecodeSamples
// writes the WAV first and then hands over to DecodeFile, which puts the options ahead of the two
// paths. The picture is loaded only when standard output held at least one line, so a silent run
// leaves Picture empty.
Decoded DecodeFile(
    const std::string& in, const std::string& outPng, const std::vector<std::string>& options)
{
    std::vector<std::string> args { "decode" };
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), { in, outPng });
    const testing::RunResult r = testing::Korvane(args);
    Decoded d;
    d.Status = r.Status;
    d.Lines = testing::Lines(r.Out);
    d.Err = r.Err;
    d.ClockPpm = testing::ClockFigureOf(r.Out);
    if (!d.Lines.empty()) {
        d.Picture = testing::LoadPicture(outPng);
    }
    return d;
}

Decoded DecodeSamples(const std::string& folder, const std::string& name,
    const std::vector<int16_t>& samples, int rate, const std::vector<std::string>& options)
{
    const std::string wav = folder + "/" + name + ".wav";
    // When the WAV cannot be written the program is not run, and Status keeps its initial -1.
    if (!WriteWav16(wav, samples, rate)) {
        Decoded d;
        d.Err = "cannot write " + wav;
        return d;
    }
    return DecodeFile(wav, folder + "/" + name + ".png", options);
}

bool DecodeHasClassic()
{
    const testing::RunResult r = testing::Korvane({ "decode", "--help" });
    return (r.Out + r.Err).find("--classic") != std::string::npos;
}

std::string WhatWasDecoded(const std::string& line)
{
    // The last ": " is taken, so one inside the path does no harm: "a: b.wav: X, VIS 44" gives "X,
    // VIS 44".
    const std::size_t colon = line.rfind(": ");
    return colon == std::string::npos ? line : line.substr(colon + 2);
}

} // namespace tolvex::reference
