// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tests/reference/reference_audio.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <sndfile.h>
#include <soxr.h>

namespace tolvex::reference {

namespace {

// Makes test audio in floating point, damages it as a radio path would, and converts it to 16-bit
// samples at the end. `Render`, `ChangeClock`, `ShiftTones` and `ReadSound` all give plain vectors
// of doubles, so they can be chained in front of `Impair`, which adds noise from `GaussianNoise`
// and does the rounding and clipping. No state is shared between calls: a random generator is
// built from the caller's seed each time, so equal arguments give equal noise.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

/// Gaussian numbers by the Box-Muller transform on a 64-bit Mersenne
/// twister, whose sequence the language fixes: the same on every system.
class Gaussian {
public:
    explicit Gaussian(uint32_t seed)
        : engine_(seed)
    { }
    double Next()
    {
        // One pair of uniforms yields two independent normal values. The second is kept for the
        // next call, so the engine advances by two draws on every other call.
        if (spare_) {
            spare_ = false;
            return second_;
        }
        // Uniforms in (0, 1]: 53 random bits.
        const double u1 = (static_cast<double>(engine_() >> 11) + 1.0) * 0x1.0p-53;
        const double u2 = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
        const double r = std::sqrt(-2.0 * std::log(u1));
        second_ = r * std::sin(kTwoPi * u2);
        spare_ = true;
        return r * std::cos(kTwoPi * u2);
    }

private:
    std::mt19937_64 engine_;
    bool spare_ = false;
    double second_ = 0.0;
};

/// Gain [linear] of the fades at time t: raised-cosine edges of 5 ms.
double FadeGain(const std::vector<Fade>& fades, double t)
{
    constexpr double kEdge = 0.005; // [s]
    double gain = 1.0;
    for (const Fade& f : fades) {
        // Decibels of amplitude: a depth of 20 dB gives a floor of 0.1.
        const double floor = std::pow(10.0, -f.DepthDb / 20.0);
        const double end = f.Start + f.Length;
        double depth = 0.0; // 0 outside, 1 fully faded
        if (t >= f.Start && t < end) {
            depth = 1.0;
        } else if (t >= f.Start - kEdge && t < f.Start) {
            // The edges lie outside the fade, so the full depth lasts for all of `Length`. Halfway
            // down, 2.5 ms before `Start`, the depth is 0.5, and with a floor of 0.1 the gain is
            // 0.55.
            depth = 0.5 - 0.5 * std::cos(std::numbers::pi * (t - f.Start + kEdge) / kEdge);
        } else if (t >= end && t < end + kEdge) {
            depth = 0.5 + 0.5 * std::cos(std::numbers::pi * (t - end) / kEdge);
        }
        // Overlapping fades multiply, so their decibels add: two of 20 dB leave 0.01.
        gain *= 1.0 - depth * (1.0 - floor);
    }
    return gain;
}

// Clamping comes before the conversion, because a value outside the 16-bit range would not survive
// the cast: 1.5 becomes 32767. Full scale is 32767 on both sides, and -32768 is reached by
// clipping alone.
int16_t ToPcm(double v)
{
    return static_cast<int16_t>(std::lround(std::clamp(v * 32767.0, -32768.0, 32767.0)));
}

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

} // namespace

std::vector<double> Render(const Schedule& schedule, const RenderOptions& options)
{
    // Sample n lies at sender time n * step; the phase is the integral of the
    // frequency up to there, kept modulo one turn at every tone's start.
    const double step = (1.0 + options.ClockPpm * 1e-6) / options.Rate; // [s of sender time]
    // The small deduction stops rounding errors from adding a sample: 1 s at 22050 gives 22050,
    // not 22051. With a clock 100 ppm fast the same second takes 22048.
    const auto count = static_cast<std::size_t>(std::ceil(schedule.End / step - 1e-9));
    std::vector<double> out(count, 0.0);
    std::size_t run = 0;
    double runPhase = 0.0; // [turns] at the start of `run`
    const auto& runs = schedule.Runs;
    // A schedule without runs still gives its full length, as silence.
    for (std::size_t n = 0; n < count && !runs.empty(); ++n) {
        const double t = static_cast<double>(n) * step;
        // Runs must be in order of `Start`. The loop can pass several at once, since a run may be
        // shorter than one sample step, and each one passed still adds its phase.
        while (run + 1 < runs.size() && runs[run + 1].Start <= t) {
            runPhase += runs[run].Hz * (runs[run + 1].Start - runs[run].Start);
            // Whole turns do not alter the sine, and dropping them keeps the fraction precise in
            // long recordings.
            runPhase -= std::floor(runPhase);
            ++run;
        }
        const double turns = runPhase + runs[run].Hz * (t - runs[run].Start);
        // The shift is a tuning offset of the receiver, in its own time.
        const double shift = options.ShiftHz * static_cast<double>(n) / options.Rate;
        out[n] = std::sin(kTwoPi * (turns + shift - std::floor(turns + shift)));
    }
    return out;
}

// The order matters: level and fades come first, then the power is measured, and then silence is
// added around the signal, so `LeadSeconds` and `TailSeconds` do not dilute the SNR. Noise and DC
// cover the whole length, silence included.
std::vector<int16_t> Impair(const std::vector<double>& signal, double rate, const Impairments& how)
{
    const double peak = std::pow(10.0, how.LevelDbfs / 20.0);
    std::vector<double> s(signal.size());
    double power = 0.0;
    for (std::size_t n = 0; n < signal.size(); ++n) {
        s[n] = signal[n] * peak * FadeGain(how.Fades, static_cast<double>(n) / rate);
        power += s[n] * s[n];
    }
    // The lower limit of 1 avoids a division by zero for an empty signal.
    power /= static_cast<double>(std::max<std::size_t>(1, s.size()));
    const double dc = how.DcTimesRms * std::sqrt(power);
    const auto lead = static_cast<std::size_t>(std::llround(how.LeadSeconds * rate));
    const auto tail = static_cast<std::size_t>(std::llround(how.TailSeconds * rate));
    std::vector<double> all(lead + s.size() + tail, 0.0);
    std::copy(s.begin(), s.end(), all.begin() + static_cast<std::ptrdiff_t>(lead));
    if (how.SnrDb) {
        // At -6 dBFS an unfaded sine has a power of about 0.126, so an SNR of 10 dB asks for a
        // noise power of 0.0126, an RMS of about 0.112.
        const double rms = std::sqrt(power / std::pow(10.0, *how.SnrDb / 10.0));
        const std::vector<double> noise = GaussianNoise(all.size(), rms, how.Seed);
        for (std::size_t n = 0; n < all.size(); ++n) {
            all[n] += noise[n];
        }
    }
    std::vector<int16_t> out(all.size());
    for (std::size_t n = 0; n < all.size(); ++n) {
        out[n] = ToPcm(all[n] + dc);
    }
    return out;
}

std::vector<double> ChangeClock(const std::vector<double>& x, double ppm)
{
    // Samples taken as if at (1 + e) times the rate, brought down to the rate.
    const double ratio = 1.0 + ppm * 1e-6;
    // A faster sender finishes sooner: at 100 ppm, 1000000 samples become 999900.
    std::vector<double> out(
        static_cast<std::size_t>(std::floor(static_cast<double>(x.size()) / ratio)));
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    std::size_t done = 0;
    const soxr_error_t error = soxr_oneshot(ratio, 1.0, 1, x.data(), x.size(), nullptr, out.data(),
        out.size(), &done, &io, &quality, nullptr);
    if (error != nullptr) {
        return {};
    }
    // The resampler may deliver fewer samples than there is room for, and the unused end must not
    // remain as false silence.
    out.resize(done);
    return out;
}

std::vector<double> ShiftTones(const std::vector<double>& x, double rate, double hz)
{
    // Hilbert taps 2 / (pi k) for odd k, Blackman-windowed; delay `half`.
    constexpr int kHalf = 255;
    std::vector<double> taps(2 * kHalf + 1, 0.0);
    // Starting at an odd number and stepping by 2 skips k = 0, where the tap formula would divide
    // by zero, so `kHalf` has to stay odd.
    for (int k = -kHalf; k <= kHalf; k += 2) {
        {
            const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * k / (kHalf + 1))
                + 0.08 * std::cos(2.0 * std::numbers::pi * k / (kHalf + 1));
            taps[static_cast<std::size_t>(k + kHalf)] = w * 2.0 / (std::numbers::pi * k);
        }
    }
    const auto n = static_cast<long>(x.size());
    std::vector<double> out(x.size());
    for (long i = 0; i < n; ++i) {
        double q = 0.0;
        for (int k = -kHalf; k <= kHalf; k += 2) { // the even taps are 0
            // Centring the filter on sample i cancels its delay, so q lines up with x[i]. Samples
            // beyond either end count as 0, which makes the first and last 255 results less exact.
            const long j = i - k;
            if (j >= 0 && j < n) {
                q += taps[static_cast<std::size_t>(k + kHalf)] * x[static_cast<std::size_t>(j)];
            }
        }
        // Re{(x + jq) e^{jwt}} = x cos wt - q sin wt.
        const double turns = hz * static_cast<double>(i) / rate;
        // Taking the floor also works for a negative shift: -0.25 turns become 0.75.
        const double w = kTwoPi * (turns - std::floor(turns));
        out[static_cast<std::size_t>(i)]
            = x[static_cast<std::size_t>(i)] * std::cos(w) - q * std::sin(w);
    }
    return out;
}

// Gives 0 for an empty vector.
double PeakOf(const std::vector<double>& x)
{
    double peak = 0.0;
    for (double v : x) {
        peak = std::max(peak, std::abs(v));
    }
    return peak;
}

std::vector<double> GaussianNoise(std::size_t count, double rms, uint32_t seed)
{
    Gaussian g(seed);
    std::vector<double> out(count);
    for (double& v : out) {
        v = rms * g.Next();
    }
    return out;
}

std::vector<int16_t> Dither(std::size_t count, uint32_t seed)
{
    std::mt19937_64 engine(seed);
    std::vector<int16_t> out(count);
    for (int16_t& v : out) {
        // The sum of two uniform values in -0.5..0.5 LSB, rounded: -1, 0 or +1.
        const double a = static_cast<double>(engine() >> 11) * 0x1.0p-53 - 0.5;
        const double b = static_cast<double>(engine() >> 11) * 0x1.0p-53 - 0.5;
        // The sum has a triangular distribution, so three quarters of the samples round to 0 and
        // an eighth each to -1 and +1.
        v = static_cast<int16_t>(std::lround(a + b));
    }
    return out;
}

bool WriteWav16(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) {
        return false;
    }
    const auto count = static_cast<sf_count_t>(samples.size());
    // A partly written file, on a full disk for instance, counts as failure too.
    return sf_write_short(file.get(), samples.data(), count) == count;
}

std::vector<double> ReadSound(const std::string& path, int* rate)
{
    SF_INFO info {};
    SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    // On this path `rate` is left untouched, so a caller has to check for an empty result first.
    if (!file || info.channels < 1 || info.frames <= 0) {
        return {};
    }
    std::vector<double> frames(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_double(file.get(), frames.data(), info.frames);
    // Sized by the frames really read, which can be fewer than the file's header announces.
    std::vector<double> out(static_cast<std::size_t>(got));
    for (std::size_t n = 0; n < out.size(); ++n) {
        // Channels are interleaved, so for stereo this takes elements 0, 2, 4 and so on.
        out[n] = frames[n * static_cast<std::size_t>(info.channels)];
    }
    if (rate != nullptr) {
        *rate = info.samplerate;
    }
    return out;
}

} // namespace tolvex::reference
