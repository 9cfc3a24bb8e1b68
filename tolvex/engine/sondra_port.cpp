// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sondra_port.h"

#include <sondra.h>

namespace tolvex {

// The leading `::` picks the library's export. Without it the name would resolve to this member,
// which would call itself without end. The same holds for every forwarder below.
uint16_t SondraPort::OPENRX(uint16_t window)
{
    return ::OPENRX(window);
}
uint16_t SondraPort::OPENTX(uint16_t window)
{
    return ::OPENTX(window);
}
// The export's result, if it has one, is not passed on, so a caller learns nothing here about how
// the closing went.
void SondraPort::CLOSERX()
{
    ::CLOSERX();
}
void SondraPort::CLOSETX()
{
    ::CLOSETX();
}
uint16_t SondraPort::AUDIOINON()
{
    return ::AUDIOINON();
}
// The code goes back untranslated; GETERRORTEXT takes a code of the same width.
uint16_t SondraPort::GETOPENERROR()
{
    return ::GETOPENERROR();
}
void SondraPort::APPRECEIVEDIT()
{
    ::APPRECEIVEDIT();
}
uint8_t SondraPort::NUMOFBUFSINQUE()
{
    return ::NUMOFBUFSINQUE();
}
void SondraPort::SETSAMPLERATE(double rate)
{
    ::SETSAMPLERATE(rate);
}
void SondraPort::SETBASESAMPLERATE(uint16_t rate)
{
    ::SETBASESAMPLERATE(rate);
}
uint16_t SondraPort::GETBASESAMPLERATE()
{
    return ::GETBASESAMPLERATE();
}
uint32_t SondraPort::SETPIXELTIMER(double pixelTime)
{
    return ::SETPIXELTIMER(pixelTime);
}

void SondraPort::SHIFTPIXELPHASE(double periods)
{
    ::SHIFTPIXELPHASE(periods);
}

void SondraPort::SETREPHASEDELAY(double periods)
{
    ::SETREPHASEDELAY(periods);
}
uint8_t SondraPort::WRITEFREQ(int16_t hz)
{
    return ::WRITEFREQ(hz);
}
uint16_t SondraPort::READFREQ()
{
    return ::READFREQ();
}
// Pointer and count go through unchecked, so `values` must have room for the `count` floats the
// caller asks for.
uint8_t SondraPort::READTONES(float* values, uint8_t count)
{
    return ::READTONES(values, count);
}
uint8_t SondraPort::GETINPUTDRIVE()
{
    return ::GETINPUTDRIVE();
}
void SondraPort::SETSHARPNESS(uint16_t threshold)
{
    ::SETSHARPNESS(threshold);
}
void SondraPort::SETCONTROLFLAGS(uint8_t flags)
{
    ::SETCONTROLFLAGS(flags);
}
uint16_t SondraPort::SETDSPFILTER(uint16_t flags)
{
    return ::SETDSPFILTER(flags);
}
void SondraPort::COMBFILTER(uint8_t value)
{
    ::COMBFILTER(value);
}
void SondraPort::ACTDECODEBUFFER(uint8_t value)
{
    ::ACTDECODEBUFFER(value);
}
// The three texts are handed over as plain pointers, with no copy made and no test for null on
// this side.
uint16_t SondraPort::SETAUDIODEVICES(const char* capture, const char* playback, const char* pace)
{
    return ::SETAUDIODEVICES(capture, playback, pace);
}
uint16_t SondraPort::DEVICELOST()
{
    return ::DEVICELOST();
}
uint8_t SondraPort::INPUTENDED()
{
    return ::INPUTENDED();
}
// `size` is passed on as given and must not exceed the room in `buf`, as nothing here compares the
// two.
void SondraPort::GETERRORTEXT(uint16_t code, char* buf, uint16_t size)
{
    ::GETERRORTEXT(code, buf, size);
}

} // namespace tolvex
