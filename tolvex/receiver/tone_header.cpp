// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tone_header.h"

#include "receiver/vis_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvex {

namespace {

using namespace vis_layout;

constexpr uint32_t kLeaderSlots = 10; // of 30 ms in the second leader
constexpr uint32_t kFirstSlots = 3; // ... and in the last 90 ms of the first
constexpr uint32_t kFirstEnd = kBreakStart + 5; // clear of the break's edge

// The tones, in READTONES's order.
constexpr uint32_t k1100 = 0;
constexpr uint32_t k1200 = ToneHeader::kSyncTone;
constexpr uint32_t k1300 = 2;
constexpr uint32_t k1900 = 3;

/// The tuning is read from the turn of the second leader's correlation from
/// one piece of this length to the next [ms]: a sender up to 100 Hz off turns
/// it by less than half a turn.
constexpr uint32_t kPieceMs = 5;
/// ... over the leader but 5 ms at either end.
constexpr uint32_t kTuningFrom = kBreakEnd - 5;
constexpr uint32_t kTuningTo = kLeaderEnd + 5;
/// A header's sender lies this far off at most [Hz] (50 Hz, and the noise's
/// reading of it).
constexpr double kMostTuning = 80.0;
/// The pieces of the leader hold one tone in phase: the mean product of each
/// with the one before over their mean power. A tone reads about S / (S + 1)
/// at a piece's SNR S (0.85 at -10 dB SNR over the whole band), noise about
/// 0.13.
constexpr double kLeastCoherence = 0.3;

/// Each 30 ms stretch's power at its tone above the noise there (SNR, as a
/// ratio), at the least: a header at -10 dB SNR over the whole band gives
/// about 33, at -15 dB about 10; noise alone about 0 (a bit's stronger tone
/// of the two about 0.5).
constexpr double kLeastLeader = 6.0;
constexpr double kLeastFirstLeader = 3.0;
constexpr double kLeastStartBit = 2.0;
constexpr double kLeastBits = 3.0;
/// The start bit and the bits lie within this factor of the leader's SNR: a
/// grey picture (1900 Hz) over a dark one reads strong leaders and no bits.
/// Each tone's SNR is its own (the band-pass weakens the signal and the
/// noise at a tone alike); the factor leaves room for a fade of 10 dB over
/// the header.
constexpr double kMostFall = 12.0;
/// Bits whose tone may be weaker than another tone in their stretch.
constexpr uint32_t kMostWrongBits = 1;

struct Complex {
    double re = 0.0;
    double im = 0.0;
};

using Powers = std::array<double, ToneHeader::kTones>;

} // namespace

void ToneHeader::Add(const std::array<float, kValues>& values)
{
    for (uint32_t k = 0; k < kValues; ++k) {
        open_[k] += values[k];
    }
}

void ToneHeader::CloseBin(uint32_t bin)
{
    ring_[bin % kRingBins] = open_;
    open_ = {};
}

ToneHeader::Reading ToneHeader::Read(uint32_t end) const
{
    Reading r;
    // The sums of each tone over bins [end - from, end - to), each bin turned
    // back by the sender's tuning [Hz], as powers.
    const auto powers = [&](uint32_t from, uint32_t to, double tuning) {
        std::array<Complex, kTones> sum {};
        const uint32_t first = end - from;
        const double turn = -2.0 * std::numbers::pi * tuning * 1e-3; // per bin
        double cycles = tuning * 1e-3 * static_cast<double>(first);
        cycles -= std::floor(cycles);
        Complex phase { std::cos(2.0 * std::numbers::pi * cycles),
            -std::sin(2.0 * std::numbers::pi * cycles) };
        const Complex step { std::cos(turn), std::sin(turn) };
        for (uint32_t b = first; b != end - to; ++b) {
            const Bin& bin = ring_[b % kRingBins];
            for (uint32_t t = 0; t < kTones; ++t) {
                const double re = bin[2 * t];
                const double im = bin[2 * t + 1];
                sum[t].re += re * phase.re - im * phase.im;
                sum[t].im += re * phase.im + im * phase.re;
            }
            phase = { phase.re * step.re - phase.im * step.im,
                phase.re * step.im + phase.im * step.re };
        }
        Powers p {};
        for (uint32_t t = 0; t < kTones; ++t) {
            p[t] = sum[t].re * sum[t].re + sum[t].im * sum[t].im;
        }
        return p;
    };

    // A first look, in 10 ms pieces that need no tuning: the start bit and
    // the bits lie at the low tones, not at the leader's (a grey picture).
    {
        Powers low {};
        for (uint32_t from = kLeaderEnd; from > 0; from -= 10) {
            const Powers p = powers(from, from - 10, 0.0);
            for (uint32_t t = 0; t < kTones; ++t) {
                low[t] += p[t];
            }
        }
        if (!(low[k1100] + low[k1200] + low[k1300] > 2.0 * low[k1900])) {
            return r;
        }
    }

    // The tuning, from the turn of the leader's pieces.
    Complex turn;
    double power = 0.0;
    Complex last;
    for (uint32_t from = kTuningFrom; from >= kTuningTo + kPieceMs; from -= kPieceMs) {
        Complex c;
        for (uint32_t b = end - from; b != end - from + kPieceMs; ++b) {
            c.re += double { ring_[b % kRingBins][2 * k1900] };
            c.im += double { ring_[b % kRingBins][2 * k1900 + 1] };
        }
        if (from != kTuningFrom) {
            turn.re += c.re * last.re + c.im * last.im;
            turn.im += c.im * last.re - c.re * last.im;
            power += c.re * c.re + c.im * c.im;
        }
        last = c;
    }
    if (!(power > 0.0) || std::hypot(turn.re, turn.im) < kLeastCoherence * power) {
        return r;
    }
    const double tuning = std::atan2(turn.im, turn.re) / (2.0 * std::numbers::pi * kPieceMs * 1e-3);
    if (std::abs(tuning) > kMostTuning) {
        return r;
    }

    // Each stretch's powers with the tuning taken out.
    std::array<Powers, kLeaderSlots + kFirstSlots> leaders {};
    for (uint32_t s = 0; s < kLeaderSlots; ++s) {
        const uint32_t from = kBreakEnd - s * kBitMs;
        leaders[s] = powers(from, from - kBitMs, tuning);
    }
    for (uint32_t s = 0; s < kFirstSlots; ++s) {
        const uint32_t from = kFirstEnd + (s + 1) * kBitMs;
        leaders[kLeaderSlots + s] = powers(from, from - kBitMs, tuning);
    }
    const Powers brk = powers(kBreakStart, kBreakEnd, tuning);
    const Powers start = powers(kLeaderEnd, kStartBitEnd, tuning);
    std::array<Powers, 8> bits {};
    for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t from = kStartBitEnd - k * kBitMs;
        bits[k] = powers(from, from - kBitMs, tuning);
    }

    // The noise at each tone, where that tone is not sent [power of 30 ms].
    Powers noise {};
    Powers counts {};
    const auto noiseAt = [&](uint32_t t, const Powers& p) {
        noise[t] += p[t];
        counts[t] += 1.0;
    };
    for (const Powers& p : leaders) {
        noiseAt(k1100, p);
        noiseAt(k1200, p);
        noiseAt(k1300, p);
    }
    noiseAt(k1100, start);
    noiseAt(k1300, start);
    noiseAt(k1900, start);
    for (const Powers& p : bits) {
        noiseAt(k1200, p);
        noiseAt(k1900, p);
    }
    for (uint32_t t = 0; t < kTones; ++t) {
        if (!(noise[t] > 0.0)) {
            return r;
        }
        noise[t] /= counts[t];
    }
    const auto ratio = [&](const Powers& p, uint32_t t) { return p[t] / noise[t]; };

    double bitsSnr = 0.0;
    uint32_t wrong = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        const double one = ratio(bits[k], k1100);
        const double zero = ratio(bits[k], k1300);
        const double tone = std::max(one, zero);
        bitsSnr += tone - 1.0;
        if (!(tone > std::max(ratio(bits[k], k1200), ratio(bits[k], k1900)))) {
            ++wrong;
        }
        // The evidence of each bit: the amplitudes at its two tones, each
        // over the noise's there.
        r.Leans[k] = std::llround(1000.0 * (std::sqrt(zero) - std::sqrt(one)));
    }
    bitsSnr /= 8.0;
    const double startBit = ratio(start, k1200) - 1.0;
    // The break is a third as long: its noise a third, its signal a ninth.
    const double breakBit = ratio(brk, k1200) * 3.0 - 1.0;
    r.Bits = true;
    r.Tuning = tuning;
    r.Score = std::llround(1000.0 * (bitsSnr * 8.0 + startBit + std::max(breakBit, 0.0) / 3.0));

    double leader = 0.0;
    for (uint32_t s = 0; s < kLeaderSlots; ++s) {
        leader += ratio(leaders[s], k1900);
    }
    leader = leader / kLeaderSlots - 1.0;
    double first = 0.0;
    for (uint32_t s = kLeaderSlots; s < leaders.size(); ++s) {
        first += ratio(leaders[s], k1900);
    }
    first = first / kFirstSlots - 1.0;
    const bool startRight = ratio(start, k1200)
        > std::max({ ratio(start, k1100), ratio(start, k1300), ratio(start, k1900) });
    r.Header = leader >= kLeastLeader && first >= kLeastFirstLeader && startBit >= kLeastStartBit
        && startBit * kMostFall >= leader && brk[k1200] > brk[k1900] && startRight
        && bitsSnr >= kLeastBits && bitsSnr * kMostFall >= leader && wrong <= kMostWrongBits;
    return r;
}

} // namespace tolvex
