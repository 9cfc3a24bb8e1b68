// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tests/reference/reference_probe.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvex::reference {

namespace {

// Measures tones in sampled signals by least squares, without a Fourier transform. ToneHz gives
// the frequency of a stretch and TonePhase its phase; ToneChange fits a phase on each side of a
// change and solves for the instant where the two agree. SyncEnds finds sync ends roughly with
// ToneHz and refines them with ToneChange, while ReadVisHeader checks fixed time slots with ToneHz
// alone.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

long Size(const std::vector<double>& x)
{
    return static_cast<long>(x.size());
}

// Samples outside the recording read as zero, so windows may overhang either end without a bounds
// check by the caller.
double At(const std::vector<double>& x, long n)
{
    return n >= 0 && n < Size(x) ? x[static_cast<std::size_t>(n)] : 0.0;
}

} // namespace

double ToneHz(const std::vector<double>& x, double rate, long first, long count)
{
    double num = 0.0;
    double den = 0.0;
    // Each sample needs both neighbours, so the first and last of the window serve only as
    // neighbours. Fewer than three samples leave den at zero, and the result is 0 Hz, as for
    // silence.
    for (long n = first + 1; n < first + count - 1; ++n) {
        num += At(x, n) * (At(x, n - 1) + At(x, n + 1));
        den += 2.0 * At(x, n) * At(x, n);
    }
    if (den <= 0.0) {
        return 0.0;
    }
    // num / den estimates cos(w). The clamp keeps a rounding excess such as 1.0000001 from making
    // acos return NaN.
    return std::acos(std::clamp(num / den, -1.0, 1.0)) * rate / kTwoPi;
}

double TonePhase(const std::vector<double>& x, double rate, long first, long count, double hz)
{
    // x = a sin(wn) + b cos(wn): the 2 x 2 normal equations.
    double ss = 0.0;
    double cc = 0.0;
    double sc = 0.0;
    double xs = 0.0;
    double xc = 0.0;
    for (long n = first; n < first + count; ++n) {
        // The angle counts from sample 0 of the recording, not from the window's start. ToneChange
        // depends on this to compare phases from two different windows.
        const double w = kTwoPi * hz * static_cast<double>(n) / rate;
        const double s = std::sin(w);
        const double c = std::cos(w);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += At(x, n) * s;
        xc += At(x, n) * c;
    }
    const double det = ss * cc - sc * sc;
    if (det == 0.0) {
        return 0.0;
    }
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    const double turns = std::atan2(b, a) / kTwoPi;
    // atan2 gives -0.5 to 0.5 turns; taking off the floor wraps this into 0 to 1, so -0.25 becomes
    // 0.75.
    return turns - std::floor(turns);
}

double ToneChange(const std::vector<double>& x, double rate, double fromHz, double toHz,
    double expected, double window)
{
    const long at = std::lround(expected * rate);
    // The fit has two unknowns, so it needs at least two samples.
    const long count = std::max(2L, std::lround(window * rate));
    constexpr long kClear = 1; // the sample nearest the change is left out
    const double before = TonePhase(x, rate, at + 1 - kClear - count, count, fromHz);
    const double after = TonePhase(x, rate, at + kClear, count, toHz);
    // before + fromHz t = after + toHz t (mod 1), t in seconds.
    const double diff = fromHz - toHz;
    // Phases are known only modulo one turn, so solutions repeat at this period: 1200 to 1500 Hz
    // gives 1/300 s, about 3.33 ms. The two frequencies must differ, since their difference is the
    // divisor.
    const double period = 1.0 / std::abs(diff);
    const double t0 = (after - before) / diff;
    // Picks the repeat nearest to expected, which therefore has to be within half a period of the
    // truth, about 1.67 ms in that example.
    const double k = std::round((expected - t0) / period);
    return t0 + k * period;
}

std::vector<double> SyncEnds(
    const std::vector<double>& x, double rate, double leastSync, double window, double from)
{
    // A running frequency over 1 ms windows, one per sample.
    const long half = std::max(2L, std::lround(0.0005 * rate));
    std::vector<double> ends;
    long runStart = -1;
    for (long n = std::lround(from * rate) + half; n + half < Size(x); ++n) {
        // 1350 Hz lies midway between sync and black, so the reading crosses it near the moment
        // the tone changes. A low run still open when the recording ends is not reported.
        const bool low = ToneHz(x, rate, n - half, 2 * half + 1) < 1350.0;
        if (low && runStart < 0) {
            runStart = n;
        } else if (!low && runStart >= 0) {
            if (static_cast<double>(n - runStart) >= leastSync * rate) {
                const double end = static_cast<double>(n) / rate;
                // Only a sync that a 1500 Hz tone follows.
                const double next
                    = ToneHz(x, rate, n + 2, std::max(3L, std::lround(window * rate)));
                if (std::abs(next - 1500.0) < 60.0) {
                    ends.push_back(ToneChange(x, rate, 1200.0, 1500.0, end, window));
                }
            }
            runStart = -1;
        }
    }
    return ends;
}

VisReading ReadVisHeader(
    const std::vector<double>& x, double rate, double start, double firstLeader)
{
    // The middle 20 ms of every slot (the first leader: its middle half).
    auto hzAt = [&](double slotStart, double slotLength) {
        // A 30 ms slot is read over its middle 20 ms and the 10 ms break over its middle 5 ms,
        // which keeps neighbouring tones out of the fit.
        const double margin = std::min(0.005, slotLength / 4.0);
        return ToneHz(x, rate, std::lround((slotStart + margin) * rate),
            std::lround((slotLength - 2.0 * margin) * rate));
    };
    auto near = [](double hz, double want) { return std::abs(hz - want) <= 10.0; };
    VisReading r;
    double t = start;
    r.TonesRight = near(hzAt(t, firstLeader), 1900.0);
    t += firstLeader;
    r.TonesRight = r.TonesRight && near(hzAt(t, 0.010), 1200.0);
    t += 0.010;
    r.TonesRight = r.TonesRight && near(hzAt(t, 0.300), 1900.0);
    t += 0.300;
    r.TonesRight = r.TonesRight && near(hzAt(t, 0.030), 1200.0);
    t += 0.030;
    r.BitsClean = true;
    int ones = 0;
    // Bits arrive least significant first, and the eighth is parity: it counts towards ones but
    // stays out of Code. A tone near neither frequency is taken as zero, so Code means something
    // only when BitsClean holds.
    for (int bit = 0; bit < 8; ++bit) {
        const double hz = hzAt(t, 0.030);
        const bool one = near(hz, 1100.0);
        r.BitsClean = r.BitsClean && (one || near(hz, 1300.0));
        ones += one ? 1 : 0;
        if (one && bit < 7) {
            r.Code = static_cast<uint8_t>(r.Code | (1 << bit));
        }
        t += 0.030;
    }
    r.EvenParity = ones % 2 == 0;
    r.TonesRight = r.TonesRight && near(hzAt(t, 0.030), 1200.0);
    return r;
}

} // namespace tolvex::reference
