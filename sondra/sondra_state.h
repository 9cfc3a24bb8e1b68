// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// SONDRA's library-wide state: one struct, one instance in the library
// (exports.cpp). Every internal function takes it by reference, so each test
// builds a fresh one.
#ifndef SONDRA_SONDRA_STATE_H
#define SONDRA_SONDRA_STATE_H

#include "clock/pixel_clock.h"
#include "devices/device_state.h"
#include "estimator/estimator.h"
#include "estimator/estimator_tables.h"
#include "estimator/noise_estimator.h"
#include "ring/page_ring.h"
#include "ring/pages.h"
#include "synth/tone_tables.h"

namespace sondra {

struct SondraState {
    PixelClock clock;
    PageRing ring;
    PageStore pages; // 12 x 32768 bytes, part of the state from the start
    CurrentPage current;
    ToneTables toneTables;
    Oscillator osc;
    EstimatorTables estimatorTables;
    Estimator estimator;
    NoiseEstimator noise; // with bit 1 of DspFlags
    DeviceState device;
};

} // namespace sondra

#endif
