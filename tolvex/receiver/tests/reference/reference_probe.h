// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Measuring clean tone recordings to a fraction of a sample: the frequency of
// a stretch, the phase of a tone, the instant one tone turns into another (by
// where their phases meet), line syncs and the VIS header. For the reference
// sender's own tests and for checking its timing against other recordings;
// they assume a clean signal, not a noisy one.
#ifndef TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_PROBE_H
#define TOLVEX_RECEIVER_TESTS_REFERENCE_REFERENCE_PROBE_H

#include <cstdint>
#include <optional>
#include <vector>

namespace tolvex::reference {

/// The frequency [Hz] of a single clean tone over samples first..first+count-1
/// (a least-squares fit of x[n-1] + x[n+1] = 2 cos(w) x[n]); exact for a sine.
double ToneHz(const std::vector<double>& x, double rate, long first, long count);

/// The phase [turns, 0..1] of a tone of `hz` over samples first..first+count-1:
/// x[n] = A sin(2 pi (hz n / rate + phase)), fitted by least squares.
double TonePhase(const std::vector<double>& x, double rate, long first, long count, double hz);

/// The instant [s] near `expected` at which a phase-continuous tone of
/// `fromHz` turns into one of `toHz`: where the phase of the first, fitted over
/// `window` seconds before, meets that of the second, fitted over `window`
/// seconds after (the sample nearest the change left out on each side). Unambiguous within
/// half a period of the difference frequency around `expected`.
double ToneChange(const std::vector<double>& x, double rate, double fromHz, double toHz,
    double expected, double window);

/// The ends [s] of the 1200 Hz line syncs in a clean recording: every stretch
/// below 1350 Hz of at least `leastSync` seconds that a 1500 Hz tone follows,
/// timed by ToneChange (1200 to 1500 Hz, fitted over `window` seconds). The
/// VIS header's 1200 Hz tones end in other tones and are not counted when
/// `from` [s] starts after it.
std::vector<double> SyncEnds(
    const std::vector<double>& x, double rate, double leastSync, double window, double from);

/// A VIS header read from its slots, given its start [s] and the length of its
/// first leader [s].
struct VisReading {
    bool TonesRight = false; ///< leaders 1900 Hz, break, start and stop bits 1200 Hz (+-10 Hz)
    bool BitsClean = false; ///< every data and parity bit within 10 Hz of 1100 or 1300 Hz
    uint8_t Code = 0; ///< the seven data bits
    bool EvenParity = false; ///< the parity bit makes the count of ones even
};
VisReading ReadVisHeader(
    const std::vector<double>& x, double rate, double start, double firstLeader = 0.300);

} // namespace tolvex::reference

#endif
