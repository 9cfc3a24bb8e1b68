// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/devices.h"

#include "sondra_state.h"

namespace sondra {

namespace {

// Opens, closes and services a single wave device that works in one direction at a time, through
// the table of calls in the device state. Each open first closes the other direction, since both
// share the handle, the page ring and the page headers, then rebuilds the tables and hands the
// pages to the device or to the ring. A local holder owns the device until every page is ready.
// The open flags tell the callback, which may run on the device thread, whether a returned page
// may enter the ring, so their order against the device calls matters.
enum class Direction { Capture, Playback };

// A device code as the 16-bit exports return it; no code is negative or wide,
// but a wide one must not read as success.
uint16_t DeviceCode(uint32_t rc)
{
    // A plain cast would turn 0x10000 into 0, the success code.
    return rc <= 0xFFFFu ? static_cast<uint16_t>(rc) : uint16_t { KV_MMSYSERR_ERROR };
}

// Holds a device between its open and the moment the library takes it over:
// unless Release() is called, the destructor resets (every queued page comes
// back) and closes it, so a half-prepared open cannot leak the device.
class OpeningDevice {
public:
    // Keeps a reference to the table, which must outlive this object because the destructor calls
    // through it.
    OpeningDevice(const WaveApi& api, Direction direction)
        : api_(api)
        , direction_(direction)
    { }
    // A copy would reset and close the same handle a second time.
    OpeningDevice(const OpeningDevice&) = delete;
    OpeningDevice& operator=(const OpeningDevice&) = delete;
    ~OpeningDevice()
    {
        if (handle_ == nullptr)
            return;
        if (direction_ == Direction::Capture) {
            api_.inReset(handle_);
            api_.inClose(handle_);
        } else {
            api_.outReset(handle_);
            api_.outClose(handle_);
        }
    }

    uint32_t Open(const KvWaveFormat& format, void* instance)
    {
        // The handle is taken over on success alone, so after a failed open the destructor has
        // nothing to close.
        KvWaveDevice* handle = nullptr;
        const uint32_t rc = direction_ == Direction::Capture
            ? api_.inOpen(&handle, &format, WaveCallback, instance)
            : api_.outOpen(&handle, &format, WaveCallback, instance);
        if (rc == KV_MMSYSERR_NOERROR)
            handle_ = handle;
        return rc;
    }

    KvWaveDevice* get() const { return handle_; }

    // Passes ownership to the caller; with the member cleared, the destructor returns without
    // touching the device.
    KvWaveDevice* Release()
    {
        KvWaveDevice* handle = handle_;
        handle_ = nullptr;
        return handle;
    }

private:
    const WaveApi& api_;
    Direction direction_;
    KvWaveDevice* handle_ = nullptr;
};

// Detaches the page being worked on. The position marks the idle state, and it differs by
// direction: kNoPagePosition for capture, kPastPagePosition for playback.
void ResetCurrentPage(CurrentPage& current, uint32_t position)
{
    current.page = 0;
    current.samples = nullptr;
    current.position = position;
}

} // namespace

void PrepareOpen(SondraState& state)
{
    PixelClock& clock = state.clock;
    // Must come first: it derives the analysis rate that the estimator tables are built from.
    PrepareClockForOpen(clock);
    BuildToneTables(state.toneTables, clock.SampleRate);
    // Takes the tone tables, so it follows their rebuilding.
    ResetOscillator(state.osc, state.toneTables);
    BuildEstimatorTables(state.estimatorTables, clock.AnalysisRate, clock.BaseSampleRate);

    KvWaveFormat& format = state.device.format;
    format.formatTag = 1; // PCM
    format.channels = 1;
    // The device runs at the base rate, while the tone tables above use the trimmed one; the two
    // may differ slightly, such as 22050 and 22047.3.
    format.samplesPerSec = clock.BaseSampleRate;
    // Two bytes for each mono sample: 44100 Hz gives 88200, which no longer fits in 16 bits.
    format.avgBytesPerSec = uint32_t { clock.BaseSampleRate } * 2;
    format.blockAlign = 2;
    format.bitsPerSample = 16;
    RefillHeaders(state.pages);
}

uint16_t OpenRx(SondraState& state, KvWindow window)
{
    DeviceState& device = state.device;
    if (device.deviceOpen && device.InputOpen.load())
        return 0;
    CloseTx(state);
    state.estimator.ForcedOutput = kNoForcedOutput;
    PrepareOpen(state);
    device.NotifyWindow.store(window);

    uint32_t rc = KV_MMSYSERR_NODRIVER;
    if (device.api != nullptr) {
        const WaveApi& api = *device.api;
        OpeningDevice opening(api, Direction::Capture);
        rc = opening.Open(device.format, &state);
        for (uint8_t i = 0; rc == KV_MMSYSERR_NOERROR && i < kPageCount; ++i) {
            rc = api.inPrepare(opening.get(), &state.pages.headers[i]);
            if (rc == KV_MMSYSERR_NOERROR)
                rc = api.inAddBuffer(opening.get(), &state.pages.headers[i]);
        }
        if (rc == KV_MMSYSERR_NOERROR)
            device.handle = opening.Release();
    }
    device.LastOpenError = DeviceCode(rc);
    device.Lost.store(0);
    ResetCurrentPage(state.current, kNoPagePosition);
    RingClear(state.ring);
    if (rc == KV_MMSYSERR_NOERROR) {
        device.deviceOpen = true;
        device.InputOpen.store(true);
    } else {
        device.InputOpen.store(false);
    }
    return device.LastOpenError;
}

uint16_t OpenTx(SondraState& state, KvWindow window)
{
    DeviceState& device = state.device;
    if (device.deviceOpen && device.OutputOpen.load())
        return 0;
    CloseRx(state);
    RingClear(state.ring);
    device.OutputOpen.store(true);
    PrepareOpen(state);
    device.NotifyWindow.store(window);

    uint32_t rc = KV_MMSYSERR_NODRIVER;
    if (device.api != nullptr) {
        const WaveApi& api = *device.api;
        OpeningDevice opening(api, Direction::Playback);
        rc = opening.Open(device.format, &state);
        // All 12 pages start out free.
        for (uint8_t i = 0; rc == KV_MMSYSERR_NOERROR && i < kPageCount; ++i) {
            rc = api.outPrepare(opening.get(), &state.pages.headers[i]);
            if (rc == KV_MMSYSERR_NOERROR)
                RingPush(state.ring, i);
        }
        if (rc == KV_MMSYSERR_NOERROR)
            device.handle = opening.Release();
        else
            device.OutputOpen.store(false); // before the release: no page goes back into the ring
    }
    device.LastOpenError = DeviceCode(rc);
    device.Lost.store(0);
    ResetCurrentPage(state.current, kPastPagePosition);
    if (rc == KV_MMSYSERR_NOERROR) {
        device.deviceOpen = true;
    } else {
        RingClear(state.ring);
        device.OutputOpen.store(false);
    }
    return device.LastOpenError;
}

void CloseRx(SondraState& state)
{
    DeviceState& device = state.device;
    if (device.deviceOpen && device.InputOpen.load()) {
        // Flags first, so the pages the reset returns are not pushed again.
        device.deviceOpen = false;
        device.InputOpen.store(false);
        // The table is not tested for null because deviceOpen is set only after an open through it
        // has succeeded.
        device.api->inStop(device.handle);
        device.api->inReset(device.handle);
        device.api->inClose(device.handle);
        device.handle = nullptr;
        // Drops pages that were filled but not yet read.
        RingClear(state.ring);
        ResetCurrentPage(state.current, kNoPagePosition);
    }
    device.InputOpen.store(false);
}

uint16_t TakeDeviceLoss(SondraState& state)
{
    return state.device.Lost.exchange(0);
}

void CloseTx(SondraState& state)
{
    DeviceState& device = state.device;
    if (device.deviceOpen && device.OutputOpen.load()) {
        device.deviceOpen = false;
        // Every page back in the ring means none is left in the device: the
        // transmission has ended, and the close lets its last samples sound.
        // Pages still out mean a stop: they are dropped at once.
        const bool allBack = RingCount(state.ring) == kPageCount;
        device.OutputOpen.store(false);
        if (!allBack)
            device.api->outReset(device.handle);
        if (device.api->outClose(device.handle) != KV_MMSYSERR_NOERROR && allBack) {
            // A page came back after all (it cannot, but the device must go).
            device.api->outReset(device.handle);
            device.api->outClose(device.handle);
        }
        device.handle = nullptr;
        RingClear(state.ring);
        ResetCurrentPage(state.current, kPastPagePosition);
    }
    device.OutputOpen.store(false);
}

uint16_t AudioInOn(SondraState& state)
{
    DeviceState& device = state.device;
    // InputOpen is raised only after the handle is stored, so past this check there is a device to
    // start.
    if (device.OutputOpen.load() || !device.InputOpen.load())
        return kNotCapturing;
    return DeviceCode(device.api->inStart(device.handle));
}

void WaveCallback(KvWaveDevice* /*device*/, uint32_t event, void* instance, KvWaveHeader* header)
{
    if (instance == nullptr)
        return;
    SondraState& state = *static_cast<SondraState*>(instance);
    DeviceState& device = state.device;
    const bool outputOpen = device.OutputOpen.load(std::memory_order_acquire);
    switch (event) {
    case KV_WIM_DATA:
        if (!outputOpen && device.InputOpen.load(std::memory_order_acquire) && header != nullptr
            && header->user < kPageCount) {
            RingPush(state.ring, static_cast<uint8_t>(header->user));
            device.api->postMessage(
                device.NotifyWindow.load(std::memory_order_relaxed), kCapturePageFull, 0, 0);
        }
        break;
    case KV_WOM_DONE:
        if (outputOpen && header != nullptr && header->user < kPageCount) {
            RingPush(state.ring, static_cast<uint8_t>(header->user));
            device.api->postMessage(device.NotifyWindow.load(std::memory_order_relaxed),
                kPlaybackPageDone, static_cast<uint32_t>(header->user), 0);
        }
        break;
    // The open and close events come on the thread that opens or closes, while
    // no page is in flight.
    case KV_WIM_OPEN:
        if (!outputOpen) {
            RingClear(state.ring);
            state.current.position = kNoPagePosition;
        }
        break;
    case KV_WIM_CLOSE:
        RingClear(state.ring);
        state.current.position = kNoPagePosition;
        break;
    case KV_WAVE_LOST:
        device.Lost.store(KV_WAVERR_DEVICELOST);
        if (outputOpen) {
            device.api->postMessage(
                device.NotifyWindow.load(std::memory_order_relaxed), kPlaybackPageDone, kNoPage, 0);
        } else if (device.InputOpen.load(std::memory_order_acquire)) {
            device.api->postMessage(
                device.NotifyWindow.load(std::memory_order_relaxed), kCapturePageFull, 0, 0);
        }
        break;
    default:
        break;
    }
}

} // namespace sondra
