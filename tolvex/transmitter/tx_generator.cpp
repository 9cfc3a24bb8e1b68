// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmitter/tx_generator.h"

#include "engine/busy_guard.h"

#include <cmath>

namespace tolvex {

// Turns one transmission into a stream of tone requests, passing through phases held in phase_.
// RefillDriver is the entry point: it runs the step for the current phase, then sends line lists
// and finally the tail, until a request is refused. Encoder positions, fax counters and the list
// index live in members, so the next run carries on where the last one broke off. EnterPhase must
// come first, because PhaseEntered makes a step set up its encoder or counters. Stops can arrive
// whenever pending messages are processed, so phase_ may turn Idle in the middle of a run.
PictureBuffer& TxSourcePicture(PictureBuffers& pictures, PictureId id)
{
    switch (id) {
    case PictureId::RXBox:
        return pictures.RXBox;
    case PictureId::Limage:
        return pictures.Limage;
    default:
        return pictures.TXBox;
    }
}

TxGenerator::TxGenerator(EngineContext& ctx, PictureBuffers& pictures)
    : ctx_(ctx)
    , pictures_(pictures)
{ }

void TxGenerator::EnterPhase(TxPhase phase)
{
    phase_ = phase;
    PhaseEntered = true;
}

void TxGenerator::Complete(TxPhase from, TxPhase to)
{
    if (phase_ == from) {
        EnterPhase(to);
    }
}

bool TxGenerator::StepCallSignId()
{
    EngineState& s = ctx_.State;
    if (PhaseEntered) {
        PhaseEntered = false;
        BeginCallId(callId_, ctx_, s.DigitalIdText);
    }
    if (!SendCallId(callId_, ctx_, ctx_.Dsp)) {
        return false;
    }
    s.TxRow = 0;
    // A nonzero count with code 0 marks a fax mode, which gets the start signal in place of a VIS
    // header: count 1 with code 0 goes to FaxStartSignal, count 1 with any other code to
    // VisHeader.
    const bool fax = s.ModeVisCount != 0 && s.ModeVisCode == 0;
    Complete(TxPhase::CallSignId, fax ? TxPhase::FaxStartSignal : TxPhase::VisHeader);
    return true;
}

bool TxGenerator::StepVisHeader()
{
    EngineState& s = ctx_.State;
    if (PhaseEntered) {
        PhaseEntered = false;
        BeginVisHeaders(vis_, s, s.ModeVisCode, s.ModeVisCount);
    }
    if (!SendVisHeaders(vis_, ctx_.Dsp, ctx_.Ui)) {
        return false;
    }
    s.TxRow = 0;
    Complete(TxPhase::VisHeader, s.ModeVisCount == 3 ? TxPhase::AvtHeader : TxPhase::ImageLines);
    return true;
}

bool TxGenerator::StepAvtHeader()
{
    // Reports "not finished" to a nested call, so the encoder is not advanced by two callers at
    // once.
    if (avtBusy_) {
        ctx_.Ui.Beep();
        return false;
    }
    BusyGuard busy(avtBusy_);
    EngineState& s = ctx_.State;
    if (s.ModeVisCount != 3) {
        Complete(TxPhase::AvtHeader, TxPhase::ImageLines);
        return true;
    }
    if (PhaseEntered) {
        PhaseEntered = false;
        // The header has a pixel clock of its own: 32 ticks per bit.
        ctx_.Dsp.SETPIXELTIMER(kAvtHeaderPixelTime);
        BeginAvtHeader(avt_, s.ModeVisCode);
    }
    if (!SendAvtHeader(avt_, ctx_.Dsp, ctx_.Ui)) {
        return false;
    }
    // Restored only once the header is complete; a run cut short above leaves the header's clock
    // in force for the run that resumes it.
    ctx_.Dsp.SETPIXELTIMER(s.ModePixelTime);
    Complete(TxPhase::AvtHeader, TxPhase::ImageLines);
    return true;
}

bool TxGenerator::StepFaxStartSignal()
{
    EngineState& s = ctx_.State;
    if (PhaseEntered) {
        PhaseEntered = false;
        // Whole pixel periods per half, rounded down: a pixel time of 0.0005 s gives 4.1, so 4. A
        // pixel time of zero or less gives 0, which skips the signal, and the cap below keeps the
        // conversion within 16 bits.
        const double half
            = s.ModePixelTime > 0.0 ? std::trunc(kFaxHalfTime / s.ModePixelTime) : 0.0;
        faxHalfTicks_ = half >= 65535.0 ? uint16_t { 65535 } : static_cast<uint16_t>(half);
        faxHalvesLeft_ = faxHalfTicks_ == 0 ? 0 : kFaxHalves;
        faxRemaining_ = faxHalfTicks_;
        faxTone_ = kFaxFirstFreq;
    }
    while (faxHalvesLeft_ > 0) {
        if (faxRemaining_ == 0) {
            if (--faxHalvesLeft_ == 0) {
                break;
            }
            faxTone_ = faxTone_ == kFaxFirstFreq ? kFaxSecondFreq : kFaxFirstFreq;
            faxRemaining_ = faxHalfTicks_;
        }
        if (!ctx_.Dsp.WriteTone(faxTone_)) {
            return false;
        }
        // Counted only after the tone was accepted, so a refused one is requested again by the
        // next run.
        --faxRemaining_;
        ctx_.Ui.ProcessPendingMessages();
    }
    s.TxRow = 0;
    Complete(TxPhase::FaxStartSignal, TxPhase::ImageLines);
    return true;
}

void TxGenerator::BuildFirstList()
{
    // ImageLines has no step function to consume the entry flag, so it is cleared here.
    PhaseEntered = false;
    tailSent_ = false;
    scratch_.FirstList = true;
    scratch_.RedOwed = false;
    BuildNextList();
}

void TxGenerator::BuildNextList()
{
    EngineState& s = ctx_.State;
    BuildLineList(s, TxSourcePicture(pictures_, s.TxSource), scratch_, tones_);
}

void TxGenerator::SendTail()
{
    EngineState& s = ctx_.State;
    // With 30 ticks per VIS bit this makes 20 * 30 = 600 requests. Unlike the phase steps, a full
    // queue is waited out here rather than resumed later.
    const uint32_t n = uint32_t { kTailVisBits } * s.VisBitTicks;
    for (uint32_t i = 0; i < n; ++i) {
        // A page comes back within the playing time of one page; a stop
        // (processed among the messages) ends the wait.
        while (ctx_.Dsp.WRITEFREQ(static_cast<int16_t>(kTailFreq)) == 0) {
            if (!s.Transmitting) {
                return;
            }
            ctx_.Ui.ProcessPendingMessages();
        }
    }
    // Pads the page in progress with silence and queues it.
    ctx_.Dsp.WRITEFREQ(-1);
}

bool TxGenerator::RefillDriver()
{
    // True, because PageDone answers false with StopRun, and a nested call must not end the
    // transmission.
    if (driverBusy_) {
        return true;
    }
    BusyGuard busy(driverBusy_);
    EngineState& s = ctx_.State;
    Services& ui = ctx_.Ui;
    // Once the phase is ImageLines no step sets ok, so this value decides whether line tones go
    // out.
    bool ok = s.Transmitting;
    for (;;) {
        if (phase_ == TxPhase::Idle) {
            break; // nothing to send: stopped, or not started
        }
        if (phase_ != TxPhase::ImageLines) {
            ui.ProcessPendingMessages();
            // One after the other, so a phase that completes passes straight
            // into the next one in the same pass.
            if (phase_ == TxPhase::CallSignId) {
                ok = StepCallSignId();
            }
            if (phase_ == TxPhase::FaxStartSignal) {
                ok = StepFaxStartSignal();
            }
            if (phase_ == TxPhase::VisHeader) {
                ok = StepVisHeader();
            }
            if (phase_ == TxPhase::AvtHeader) {
                ok = StepAvtHeader();
            }
            if (phase_ == TxPhase::ImageLines) {
                BuildFirstList();
            }
            ui.ProcessPendingMessages();
        }
        if (ok && phase_ == TxPhase::ImageLines) {
            ToneList& t = tones_;
            while (t.ToneListNext < t.ToneListCount && ok) {
                ok = ctx_.Dsp.WRITEFREQ(static_cast<int16_t>(t.Entries[t.ToneListNext])) != 0;
                if (ok) {
                    ++t.ToneListNext;
                }
            }
        }
        if (!ok) {
            break; // SONDRA is full: the next page-done message resumes here
        }
        if (phase_ != TxPhase::ImageLines) {
            continue;
        }
        if (!tailSent_) {
            ++s.TxRow;
            // With offset 0 and height 256, TxRow 255 still builds a list (256 <= 256), while 256
            // does not.
            if (uint32_t { s.LineOffset } + s.TxRow + 1 <= s.ImageHeight) {
                BuildNextList();
                continue;
            }
            if (BuildClosingList(s, scratch_, tones_)) {
                // Scottie: the red of the last row follows one more sync; the
                // row count stays at the picture's end.
                --s.TxRow;
                continue;
            }
            // The picture is done.
            tailSent_ = true;
            // tailSent_ is already set, so later runs skip to the page check below and do not send
            // the tail twice.
            SendTail();
        }
        tones_.ToneListNext = kToneListDone;
        if (ctx_.Dsp.NUMOFBUFSINQUE() > 11 || !s.Transmitting) {
            // All 12 pages are back: the last one has played.
            ui.Beep();
            phase_ = TxPhase::Idle;
            ui.StatusHook();
            return false;
        }
        // Pages are still playing; each later page-done message repeats the check above.
        break;
    }
    return true;
}

} // namespace tolvex
