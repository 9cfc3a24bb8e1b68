// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The texts the station shows for a device result. Each names the problem in
// its first sentence and then says what the operator can do.
#include "korvane/wave.h"

#include <cstdio>
#include <cstring>

namespace {

// Maps a result code to a string literal, so the pointer stays valid for the whole run and nobody
// frees it. A code without its own case gives null, which lets kv_wave_error_text put the number
// into a general sentence instead. Adjacent literals join into one string, so each piece that
// continues must end in the space between two words.
const char* TextFor(uint32_t code)
{
    switch (code) {
    case KV_MMSYSERR_NOERROR:
        return "The sound device reported no error.";
    case KV_MMSYSERR_ERROR:
        return "The sound device reported an error. Check the sound settings and that no other "
               "program "
               "holds the device, then try again.";
    case KV_MMSYSERR_BADDEVICEID:
        return "The selected sound device or audio file was not found. Check the device name or "
               "the file "
               "path given in SONDRA_CAPTURE or SONDRA_PLAYBACK.";
    case KV_MMSYSERR_ALLOCATED:
        return "The sound device is in use by another program. Close the other program or choose "
               "another "
               "device.";
    case KV_MMSYSERR_INVALHANDLE:
        return "The sound device is not open. Open it before using it.";
    case KV_MMSYSERR_NODRIVER:
        return "No sound card was found. Check that a sound card is connected and that the sound "
               "server "
               "(PulseAudio or PipeWire) is running, or select file or silence audio.";
    case KV_MMSYSERR_NOMEM:
        return "There is not enough memory for the sound device. Close other programs and try "
               "again.";
    case KV_MMSYSERR_INVALPARAM:
        return "A sound device setting is not valid. Check the device selection and the sample "
               "rate.";
    case KV_WAVERR_BADFORMAT:
        return "The sound format is not supported. The device or file cannot give 16-bit mono "
               "audio at "
               "this sample rate; choose another sample rate or another device.";
    case KV_WAVERR_STILLPLAYING:
        return "The sound device still holds buffers. Reset it before closing it.";
    case KV_WAVERR_UNPREPARED:
        return "A sound buffer was not prepared. Prepare every buffer before queueing it.";
    case KV_WAVERR_DEVICELOST:
        return "The sound device stopped working. The sound server may have ended or the device "
               "was removed; check it, and capture opens again as soon as it is back.";
    case KV_WAVERR_BADRATE:
        return "The audio file's sample rate is outside 8000 to 384000 Hz. The file is damaged "
               "or not a recording; convert it to a usual rate such as 22050 or 44100 Hz.";
    default:
        return nullptr;
    }
}

} // namespace

// Writes the text for code into the caller's buffer, ending it with a zero byte. snprintf cuts a
// longer text to size - 1 characters, so a size of 10 keeps the first 9, and the caller is not
// told of the cut.
extern "C" void kv_wave_error_text(uint32_t code, char* buf, size_t size)
{
    // A null buffer or a zero size leaves no room even for the terminator, so nothing is written.
    if (buf == nullptr || size == 0)
        return;
    const char* text = TextFor(code);
    // The text goes through %s rather than serving as the format itself, so a percent sign added
    // to one of the sentences would print as it stands.
    if (text != nullptr)
        std::snprintf(buf, size, "%s", text);
    else
        std::snprintf(buf, size,
            "The sound device reported error %u. Check the sound settings and try again.",
            static_cast<unsigned>(code));
}
