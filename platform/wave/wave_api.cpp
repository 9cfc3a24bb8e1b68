// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The wave device calls: argument checks, the device's buffer queue and the
// choice of backend. Every call here comes from the main thread; only the
// backends' device side runs elsewhere.
#include "backend.h"
#include "buffer_queue.h"
#include "device_open.h"
#include "korvane/wave.h"
#include "selection.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

using korvane::wave::Backend;
using korvane::wave::BufferQueue;
using korvane::wave::Direction;

// Maps the C wave calls onto devices that pair a buffer queue with the backend filling or playing
// its buffers. Opening checks the format, builds the backend and registers the device in gDevices;
// calls taking an existing handle look it up there before touching it. A header must be prepared
// before it is queued, and a device closes only once its queue is idle, which a reset brings
// about. Capture and playback share the helpers and differ by Direction. The input-ended flag and
// the volume belong to the process, not to a device.
struct KvWaveDevice {
    KvWaveDevice(Direction direction, KvWaveCallback callback, void* instance)
        : queue(direction, this, callback, instance)
    { }
    // Declared before backend, which is built with a reference to it: members are destroyed in
    // reverse order, so the queue outlives the backend.
    BufferQueue queue;
    std::unique_ptr<Backend> backend;
    bool started = false; // capture is filling buffers
};

namespace korvane::wave {
namespace {

// Goes back to 0 when a capture open passes the format check, even if that open then fails;
// closing a device leaves it as it is.
std::atomic<int> gInputEnded { 0 };
std::atomic<uint32_t> gVolume { 0xFFFFFFFFu };

// Open devices, so a handle that was closed (or never opened) is refused
// without being dereferenced.
std::mutex gDevicesMutex;
std::vector<KvWaveDevice*> gDevices;

// The && reads the device's direction only after its address was found in the list. A playback
// handle given to a capture call is refused just like a closed one.
bool IsOpen(KvWaveDevice* device, Direction direction)
{
    if (device == nullptr)
        return false;
    std::lock_guard lock(gDevicesMutex);
    return std::find(gDevices.begin(), gDevices.end(), device) != gDevices.end()
        && device->queue.direction() == direction;
}

// A null format is a parameter error, anything unsupported a format error. A rate of 384000
// passes; 0 and 384001 do not.
uint32_t CheckFormat(const KvWaveFormat* format)
{
    if (format == nullptr)
        return KV_MMSYSERR_INVALPARAM;
    if (format->formatTag != 1 || format->channels != 1 || format->bitsPerSample != 16
        || format->blockAlign != 2)
        return KV_WAVERR_BADFORMAT;
    // 1 Hz to 384 kHz: what any sound card or file can carry.
    if (format->samplesPerSec == 0 || format->samplesPerSec > 384000)
        return KV_WAVERR_BADFORMAT;
    return KV_MMSYSERR_NOERROR;
}

// Null means the endpoint cannot serve this direction, which Open reports as a bad device id.
// Silence and Null ignore direction, so the caller must pair them with capture and playback
// respectively.
std::unique_ptr<Backend> MakeBackend(
    BufferQueue& queue, Direction direction, const Endpoint& endpoint, Pace pace)
{
    switch (endpoint.kind) {
    case EndpointKind::Default:
        return MakePortAudioBackend(queue, {});
    case EndpointKind::PortAudio:
        return MakePortAudioBackend(queue, endpoint.argument);
    case EndpointKind::File:
        return direction == Direction::Capture ? MakeFileCapture(queue, endpoint.argument, pace)
                                               : MakeFilePlayback(queue, endpoint.argument, pace);
    case EndpointKind::Silence:
        return MakeFileCapture(queue, {}, pace);
    case EndpointKind::Stdin:
        // The argument is the rate in decimal; std::stoul throws when it is not a number, and Open
        // turns that into KV_MMSYSERR_ERROR.
        return direction == Direction::Capture
            ? MakeStdinCapture(queue, static_cast<uint32_t>(std::stoul(endpoint.argument)))
            : nullptr;
    case EndpointKind::Null:
        return MakeFilePlayback(queue, {}, pace);
    }
    return nullptr;
}

// Until release() the unique_ptr owns the device, so each failure return destroys it and leaves
// *out null. The open event goes out last, when the handle is both registered and stored for the
// caller.
uint32_t Open(Direction direction, KvWaveDevice** out, const KvWaveFormat* format,
    KvWaveCallback callback, void* instance, const Endpoint& endpoint, Pace pace)
{
    if (out == nullptr)
        return KV_MMSYSERR_INVALPARAM;
    *out = nullptr;
    if (const uint32_t bad = CheckFormat(format); bad != KV_MMSYSERR_NOERROR)
        return bad;
    // Cleared before the backend exists, so an end of input reported by the new backend is not
    // wiped out.
    if (direction == Direction::Capture)
        gInputEnded.store(0, std::memory_order_release);
    // The callers include extern "C" functions, so exceptions are turned into codes here.
    try {
        auto device = std::make_unique<KvWaveDevice>(direction, callback, instance);
        device->backend = MakeBackend(device->queue, direction, endpoint, pace);
        if (device->backend == nullptr)
            return KV_MMSYSERR_BADDEVICEID;
        if (const uint32_t code = device->backend->Open(format->samplesPerSec);
            code != KV_MMSYSERR_NOERROR)
            return code;
        {
            std::lock_guard lock(gDevicesMutex);
            // push_back may throw; the device is still owned by the unique_ptr then and is freed.
            gDevices.push_back(device.get());
        }
        *out = device.release();
    } catch (const std::bad_alloc&) {
        return KV_MMSYSERR_NOMEM;
    } catch (...) {
        return KV_MMSYSERR_ERROR;
    }
    (*out)->queue.Notify(direction == Direction::Capture ? KV_WIM_OPEN : KV_WOM_OPEN);
    return KV_MMSYSERR_NOERROR;
}

uint32_t Prepare(KvWaveDevice* device, Direction direction, KvWaveHeader* header)
{
    if (!IsOpen(device, direction))
        return KV_MMSYSERR_INVALHANDLE;
    // Two bytes are one 16-bit sample, the least a buffer can hold.
    if (header == nullptr || header->data == nullptr || header->bufferLength < 2)
        return KV_MMSYSERR_INVALPARAM;
    if ((header->flags & KV_WHDR_INQUEUE) != 0)
        return KV_WAVERR_STILLPLAYING;
    header->flags |= KV_WHDR_PREPARED;
    return KV_MMSYSERR_NOERROR;
}

uint32_t Queue(KvWaveDevice* device, Direction direction, KvWaveHeader* header)
{
    if (!IsOpen(device, direction))
        return KV_MMSYSERR_INVALHANDLE;
    if (header == nullptr || header->data == nullptr || header->bufferLength < 2)
        return KV_MMSYSERR_INVALPARAM;
    if ((header->flags & KV_WHDR_PREPARED) == 0)
        return KV_WAVERR_UNPREPARED;
    // Queued twice, the device would fill or play the same memory twice over.
    if ((header->flags & KV_WHDR_INQUEUE) != 0)
        return KV_WAVERR_STILLPLAYING;
    if (const uint32_t code = device->queue.Add(header); code != KV_MMSYSERR_NOERROR)
        return code;
    // Only after Add, so that a backend woken by this call finds the buffer in the queue.
    device->backend->Wake();
    return KV_MMSYSERR_NOERROR;
}

uint32_t Close(KvWaveDevice* device, Direction direction)
{
    if (!IsOpen(device, direction))
        return KV_MMSYSERR_INVALHANDLE;
    // Buffers still queued belong to the device. The caller resets first to get them back, as a
    // close does not return them itself.
    if (!device->queue.Idle())
        return KV_WAVERR_STILLPLAYING;
    device->backend->Close();
    {
        // The lock ends before the close event, so a callback that makes a wave call does not meet
        // a held mutex.
        std::lock_guard lock(gDevicesMutex);
        gDevices.erase(std::find(gDevices.begin(), gDevices.end(), device));
    }
    // The handle is already refused by IsOpen here, but the queue lives inside the device, so the
    // event must precede the delete.
    device->queue.Notify(direction == Direction::Capture ? KV_WIM_CLOSE : KV_WOM_CLOSE);
    delete device;
    return KV_MMSYSERR_NOERROR;
}

} // namespace

uint32_t OutputVolume()
{
    return gVolume.load(std::memory_order_relaxed);
}

void SetInputEnded()
{
    // Release pairs with the acquire in kv_wave_in_ended(): a thread that reads 1 also sees what
    // was written before this store.
    gInputEnded.store(1, std::memory_order_release);
}

// Takes the endpoint and pace from the caller instead of the current selection; the device then
// works with the ordinary kv_wave_out calls.
uint32_t OpenPlayback(KvWaveDevice** device, const KvWaveFormat* format, KvWaveCallback callback,
    void* instance, const Endpoint& endpoint, Pace pace)
{
    return Open(Direction::Playback, device, format, callback, instance, endpoint, pace);
}

} // namespace korvane::wave

using namespace korvane::wave;

extern "C" {

int kv_wave_in_ended(void)
{
    return gInputEnded.load(std::memory_order_acquire);
}

uint32_t kv_wave_in_open(
    KvWaveDevice** device, const KvWaveFormat* format, KvWaveCallback callback, void* instance)
{
    // Read once per open, so a later change of selection does not move a device that is already
    // open.
    const Selection selection = CurrentSelection();
    return Open(
        Direction::Capture, device, format, callback, instance, selection.capture, selection.pace);
}

uint32_t kv_wave_in_prepare(KvWaveDevice* device, KvWaveHeader* header)
{
    return Prepare(device, Direction::Capture, header);
}

uint32_t kv_wave_in_add_buffer(KvWaveDevice* device, KvWaveHeader* header)
{
    return Queue(device, Direction::Capture, header);
}

uint32_t kv_wave_in_start(KvWaveDevice* device)
{
    if (!IsOpen(device, Direction::Capture))
        return KV_MMSYSERR_INVALHANDLE;
    if (device->started)
        return KV_MMSYSERR_NOERROR;
    const uint32_t code = device->backend->Start();
    // A failed start leaves this false, so the next call tries the backend again instead of
    // reporting success.
    device->started = code == KV_MMSYSERR_NOERROR;
    return code;
}

uint32_t kv_wave_in_stop(KvWaveDevice* device)
{
    if (!IsOpen(device, Direction::Capture))
        return KV_MMSYSERR_INVALHANDLE;
    if (device->started) {
        device->backend->Halt();
        device->started = false;
        // As a sound card does: the buffer being filled comes back with what it
        // holds; the empty ones stay queued for the next start.
        device->queue.ReturnPartial();
    }
    return KV_MMSYSERR_NOERROR;
}

uint32_t kv_wave_in_reset(KvWaveDevice* device)
{
    if (!IsOpen(device, Direction::Capture))
        return KV_MMSYSERR_INVALHANDLE;
    // Unlike a stop, this halts even a device that was never started, and the empty buffers come
    // back too. Capture then needs a new start.
    device->backend->Halt();
    device->started = false;
    device->queue.ReturnAll();
    return KV_MMSYSERR_NOERROR;
}

uint32_t kv_wave_in_close(KvWaveDevice* device)
{
    return Close(device, Direction::Capture);
}

uint32_t kv_wave_out_open(
    KvWaveDevice** device, const KvWaveFormat* format, KvWaveCallback callback, void* instance)
{
    const Selection selection = CurrentSelection();
    return Open(Direction::Playback, device, format, callback, instance, selection.playback,
        selection.pace);
}

uint32_t kv_wave_out_prepare(KvWaveDevice* device, KvWaveHeader* header)
{
    return Prepare(device, Direction::Playback, header);
}

uint32_t kv_wave_out_write(KvWaveDevice* device, KvWaveHeader* header)
{
    return Queue(device, Direction::Playback, header);
}

uint32_t kv_wave_out_reset(KvWaveDevice* device)
{
    if (!IsOpen(device, Direction::Playback))
        return KV_MMSYSERR_INVALHANDLE;
    device->backend->Halt();
    device->queue.ReturnAll();
    // Playback has no start call, so the halt has to be undone here for buffers written after the
    // reset.
    device->backend->Resume();
    return KV_MMSYSERR_NOERROR;
}

uint32_t kv_wave_out_close(KvWaveDevice* device)
{
    return Close(device, Direction::Playback);
}

uint32_t kv_wave_out_get_volume(void)
{
    return gVolume.load(std::memory_order_relaxed);
}

void kv_wave_out_set_volume(uint32_t volume)
{
    // Relaxed is enough because the number stands alone and publishes no other data.
    gVolume.store(volume, std::memory_order_relaxed);
}

} // extern "C"
