// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The transmit line generator: the phases of one transmission (call-sign ID,
// VIS header or FAX start signal, AVT header, picture lines, tail) and the
// refill driver that the page-done handler runs.
//
// It is a producer driven by SONDRA's page-done message 957: each run issues
// WRITEFREQ requests, one per pixel period, until SONDRA refuses one because
// every page is full, and the next run resumes at exactly that request. Steps
// let pending window messages run, so the driver and the AVT header step carry
// busy flags against re-entry. Main thread only.
#ifndef TOLVEX_TRANSMITTER_TX_GENERATOR_H
#define TOLVEX_TRANSMITTER_TX_GENERATOR_H

#include "engine/avt_header.h"
#include "engine/call_id.h"
#include "engine/engine_context.h"
#include "engine/vis_header.h"
#include "image/picture_buffer.h"
#include "transmitter/line_builder.h"
#include "transmitter/tone_list.h"

#include <cstdint>

namespace tolvex {

/// Phase of the transmission.
enum class TxPhase : uint8_t { Idle, CallSignId, VisHeader, AvtHeader, ImageLines, FaxStartSignal };

/// Tone of the tail after the last line [Hz]; it lasts 20 VIS bits.
inline constexpr uint16_t kTailFreq = 1600;
inline constexpr uint16_t kTailVisBits = 20;
/// FAX start signal: 2440 halves of 2.05 ms, 2300 Hz and 1500 Hz in turn.
inline constexpr double kFaxHalfTime = 0.00205; ///< [s]
inline constexpr uint16_t kFaxHalves = 2440;
inline constexpr uint16_t kFaxFirstFreq = 2300; ///< [Hz]
inline constexpr uint16_t kFaxSecondFreq = 1500; ///< [Hz]

/// The picture buffer a picture id names, for the pictures the transmitter
/// can send (`TXBox`, `RXBox`, `Limage`); any other id gives `TXBox`.
PictureBuffer& TxSourcePicture(PictureBuffers& pictures, PictureId id);

class TxGenerator {
public:
    /// Works on the engine behind ctx and reads the picture `TxSource` names.
    TxGenerator(EngineContext& ctx, PictureBuffers& pictures);

    /// Phase entry: `TxPhase` := phase, and `PhaseEntered`, so the phase's first
    /// step initialises its counters.
    void EnterPhase(TxPhase phase);
    TxPhase Phase() const { return phase_; }

    /// The refill driver, run by the page-done handler while a transmission
    /// is on. True while the transmission goes on; false once it has ended (the
    /// tail has played and every page is back, or `Transmitting` went off):
    /// then the phase is `Idle` and the caller stops the transmission. A call
    /// made while one runs returns true at once.
    bool RefillDriver();

    /// The list of the line being sent.
    const ToneList& List() const { return tones_; }

private:
    bool StepCallSignId();
    bool StepVisHeader();
    bool StepAvtHeader();
    bool StepFaxStartSignal();
    /// Completes phase `from` by entering `to`, unless something stopped the
    /// transmission in between (a stop processed among the pending messages).
    void Complete(TxPhase from, TxPhase to);
    void BuildFirstList();
    void BuildNextList();
    void SendTail();

    EngineContext& ctx_;
    PictureBuffers& pictures_;

    TxPhase phase_ = TxPhase::Idle; ///< `TxPhase`
    bool PhaseEntered = false;
    ToneList tones_; ///< `ToneList`, `ToneListCount`, `ToneListNext`
    LineScratch scratch_;
    bool tailSent_ = false;

    CallIdEncoder callId_;
    VisEncoder vis_;
    AvtHeaderEncoder avt_;
    // FAX start signal.
    uint16_t faxHalfTicks_ = 0; ///< [pixel periods] per half
    uint16_t faxHalvesLeft_ = 0;
    uint16_t faxRemaining_ = 0; ///< [pixel periods] left of the half being sent
    uint16_t faxTone_ = kFaxFirstFreq;

    bool driverBusy_ = false;
    bool avtBusy_ = false;
};

} // namespace tolvex

#endif
