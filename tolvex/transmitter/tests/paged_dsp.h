// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A DspPort with SONDRA's twelve output pages, for the transmitter's tests:
// WRITEFREQ takes requests into the page in progress, hands a full page to the
// "device", and refuses when no page is free; the test plays pages back one by
// one, each posting the page-done message 957 to the notify window, as
// SONDRA's device callback does. Everything else is the engine's recording
// fake. Every call that opens, closes or retimes something is also logged.
#ifndef TOLVEX_TRANSMITTER_TESTS_PAGED_DSP_H
#define TOLVEX_TRANSMITTER_TESTS_PAGED_DSP_H

#include "engine/tests/fake_dsp.h"
#include "korvane/messages.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tolvex::testing {

class PagedDsp : public FakeDsp {
public:
    static constexpr uint8_t kPages = 12;

    /// Requests a page holds (SONDRA's pages hold 16384 samples; a smaller
    /// page makes the refill paths run often).
    uint32_t PageRequests = 4096;
    /// Free pages (NUMOFBUFSINQUE while playing).
    uint8_t Free = kPages;
    /// Pages handed to the device, not yet played.
    uint32_t Queued = 0;
    /// Requests in the page in progress; -1: no page in progress.
    int32_t InPage = -1;
    bool OutputOpen = false;
    KvWindow Window = 0;
    uint32_t Flushes = 0;
    /// The last request was refused (the generator waits for a page).
    bool LastRefused = false;
    /// Index in Tones at which each flush came.
    std::vector<std::size_t> FlushAt;
    /// The pixel time in force when each accepted tone was requested [s].
    std::vector<double> ToneTimes;
    std::vector<std::string> Log;
    /// Called for every logged event (a test looks at PTT lines then).
    std::function<void(const std::string&)> OnEvent;
    /// What OPENTX returns: a code other than 0 opens nothing.
    uint16_t OpenTxResult = 0;
    /// A device loss DEVICELOST hands out once.
    uint16_t Lost = 0;

    uint16_t DEVICELOST() override
    {
        const uint16_t lost = Lost;
        Lost = 0;
        return lost;
    }
    void GETERRORTEXT(uint16_t code, char* buf, uint16_t size) override
    {
        std::snprintf(buf, size, "Device text %u.", static_cast<unsigned>(code));
    }
    /// The device stops working: the loss is kept and a page-done message
    /// without a page is posted, as SONDRA's callback does.
    void LoseDevice()
    {
        Lost = 40;
        kv_post_message(Window, KV_MM_WOM_DONE, kPages, 0);
    }

    uint16_t OPENTX(uint16_t window) override
    {
        Event("OPENTX");
        if (OpenTxResult != 0) {
            return OpenTxResult;
        }
        Window = window;
        OutputOpen = true;
        Free = kPages;
        Queued = 0;
        InPage = -1;
        return 0;
    }
    void CLOSETX() override
    {
        Event("CLOSETX");
        FakeDsp::CLOSETX();
        OutputOpen = false;
        Free = 0;
        Queued = 0;
        InPage = -1;
    }
    uint16_t OPENRX(uint16_t window) override
    {
        Event("OPENRX");
        if (OutputOpen) {
            CLOSETX();
        }
        Window = window;
        return 0;
    }
    void CLOSERX() override
    {
        Event("CLOSERX");
        FakeDsp::CLOSERX();
    }
    uint16_t AUDIOINON() override
    {
        Event("AUDIOINON");
        return 0;
    }
    void SETSAMPLERATE(double rate) override
    {
        Event("SETSAMPLERATE " + std::to_string(static_cast<int>(rate * 10.0)));
        FakeDsp::SETSAMPLERATE(rate);
    }
    uint32_t SETPIXELTIMER(double t) override
    {
        pixelTime_ = t;
        return FakeDsp::SETPIXELTIMER(t);
    }
    uint8_t NUMOFBUFSINQUE() override { return OutputOpen ? Free : 0; }

    uint8_t WRITEFREQ(int16_t hz) override
    {
        if (hz == -1) {
            ++Flushes;
            FlushAt.push_back(Tones.size());
            if (InPage > 0) {
                Send();
            }
            return 1;
        }
        ++Offers;
        LastRefused = true;
        if (!OutputOpen) {
            return 0;
        }
        if (InPage < 0) {
            if (Free == 0) {
                return 0;
            }
            --Free;
            InPage = 0;
        }
        LastRefused = false;
        Tones.push_back(static_cast<uint16_t>(hz));
        ToneTimes.push_back(pixelTime_);
        if (static_cast<uint32_t>(++InPage) == PageRequests) {
            Send();
        }
        return 1;
    }

    /// The device plays its oldest page: the page is free again and 957 is
    /// posted. False when no page was queued.
    bool PlayOne()
    {
        if (Queued == 0) {
            return false;
        }
        --Queued;
        ++Free;
        kv_post_message(Window, KV_MM_WOM_DONE, 0, 0);
        return true;
    }

private:
    void Send()
    {
        InPage = -1;
        ++Queued;
    }
    void Event(const std::string& e)
    {
        Log.push_back(e);
        if (OnEvent) {
            OnEvent(e);
        }
    }
    double pixelTime_ = 0.0;
};

} // namespace tolvex::testing

#endif
