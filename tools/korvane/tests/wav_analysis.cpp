// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "wav_analysis.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace korvane::test {

namespace {

uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened before its shift, so a top byte of 128 or more does not land in the
    // sign bit of an int. Bytes 44 AC 00 00 (hex) give 0xAC44, or 44100.
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16
        | uint32_t { p[3] } << 24;
}
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Lets ReadWav record the reason and fail in one statement; a null error pointer just drops the
// reason.
std::optional<Wav> Bad(std::string* error, const char* why)
{
    if (error != nullptr) {
        *error = why;
    }
    return std::nullopt;
}

} // namespace

std::optional<Wav> ReadWav(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Bad(error, "cannot open");
    }
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0
        || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        return Bad(error, "not a RIFF WAVE file");
    }
    // The RIFF size leaves out its own tag and size field, 8 bytes: a 32812-byte file must state
    // 32804.
    if (Le32(b.data() + 4) + 8 != b.size()) {
        return Bad(error, "the RIFF size does not match the file");
    }
    Wav wav;
    bool haveFormat = false, haveData = false;
    // Chunks other than these two are stepped over, and fewer than 8 bytes left at the end are
    // ignored.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = Le32(b.data() + at + 4);
        if (at + 8 + size > b.size()) {
            return Bad(error, "a chunk runs past the end");
        }
        const uint8_t* body = b.data() + at + 8;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            if (Le16(body) != 1) {
                return Bad(error, "not PCM");
            }
            wav.Channels = Le16(body + 2);
            wav.Rate = Le32(body + 4);
            wav.Bits = Le16(body + 14);
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // The format has to come before the data, since the sample width is checked here.
            // Channels stay interleaved in Samples.
            if (!haveFormat || wav.Bits != 16 || size % 2 != 0) {
                return Bad(error, "data without a 16-bit format");
            }
            wav.Samples.resize(size / 2);
            for (uint32_t i = 0; i < size / 2; ++i) {
                wav.Samples[i] = static_cast<int16_t>(Le16(body + 2 * i));
            }
            haveData = true;
        }
        // Chunks start at even offsets, so an odd size has a pad byte after it: size 5 advances 14
        // bytes.
        at += 8 + size + (size & 1);
    }
    if (!haveData) {
        return Bad(error, "no data chunk");
    }
    return wav;
}

std::vector<HalfCycle> HalfCycles(const std::vector<int16_t>& s, uint32_t rate)
{
    std::vector<HalfCycle> cycles;
    double last = -1.0;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        const bool a = s[i] > 0;
        const bool b = s[i + 1] > 0;
        if (a == b) {
            continue;
        }
        // The crossing is placed between the samples by a straight line: 300 then -100 crosses at
        // i + 0.75. The signs differ here, so the divisor is never zero.
        const double t = static_cast<double>(i)
            + static_cast<double>(s[i])
                / (static_cast<double>(s[i]) - static_cast<double>(s[i + 1]));
        // The first crossing only sets the start. A lone zero between positive samples gives two
        // crossings at the same time, which would divide by zero below.
        if (last >= 0.0 && t > last) {
            cycles.push_back({ last, t, static_cast<double>(rate) / (2.0 * (t - last)) });
        }
        last = t;
    }
    return cycles;
}

std::vector<Segment> Segments(
    const std::vector<HalfCycle>& cycles, const std::vector<uint16_t>& tones, double tolerance)
{
    std::vector<Segment> out;
    bool open = false;
    for (const HalfCycle& c : cycles) {
        int best = -1;
        double bestDistance = tolerance;
        for (std::size_t k = 0; k < tones.size(); ++k) {
            const double d = std::fabs(c.Hz - tones[k]);
            // The limit is inclusive and a tie goes to the later tone in the list: 1850 Hz against
            // 1800 and 1900 becomes 1900.
            if (d <= bestDistance) {
                best = static_cast<int>(k);
                bestDistance = d;
            }
        }
        // A half cycle near no tone ends the run, so the same tone after it opens a new segment;
        // Settled can rejoin the two.
        if (best < 0) {
            open = false;
            continue;
        }
        const uint16_t tone = tones[static_cast<std::size_t>(best)];
        if (open && out.back().Tone == tone) {
            out.back().End = c.End;
            ++out.back().Cycles;
        } else {
            out.push_back({ tone, c.Start, c.End, 1 });
            open = true;
        }
    }
    return out;
}

std::vector<Segment> Settled(const std::vector<Segment>& segments, double minLength)
{
    std::vector<Segment> out;
    for (const Segment& s : segments) {
        if (s.Length() < minLength) {
            continue;
        }
        // Joined only over a short gap: what parted them was a glitch.
        if (!out.empty() && out.back().Tone == s.Tone && s.Start - out.back().End < minLength) {
            // The gap counts towards the joined length: runs of 200 and 300 samples parted by 5
            // become 505.
            out.back().End = s.End;
            out.back().Cycles += s.Cycles;
        } else {
            out.push_back(s);
        }
    }
    return out;
}

LineFit FitLine(const std::vector<double>& y)
{
    LineFit fit;
    const auto n = static_cast<double>(y.size());
    // One point has no slope (the divisor below would be zero), so the default fit is returned.
    if (y.size() < 2) {
        return fit;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < y.size(); ++k) {
        const auto x = static_cast<double>(k);
        sx += x;
        sy += y[k];
        sxx += x * x;
        sxy += x * y[k];
    }
    // Least squares over the index, so the slope is the spacing per element: 10, 20, 30 gives (3 *
    // 80 - 3 * 60) / (3 * 5 - 3 * 3) = 10.
    fit.Slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    fit.Intercept = (sy - fit.Slope * sx) / n;
    for (std::size_t k = 0; k < y.size(); ++k) {
        const double r = std::fabs(y[k] - (fit.Intercept + fit.Slope * static_cast<double>(k)));
        fit.MaxResidual = std::max(fit.MaxResidual, r);
    }
    return fit;
}

} // namespace korvane::test
