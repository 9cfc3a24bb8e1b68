// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "transmitter/ptt.h"

#include "korvane/serial.h"

namespace tolvex {

namespace {

// Keys or releases the transmitter by reading the modem-control register, changing it and writing
// it back, with serial-layer codes turned into a PttResult. A failed read returns before the
// write.
PttResult FromSerial(uint32_t code)
{
    switch (code) {
    case KV_SERIAL_OK:
        return PttResult::Done;
    case KV_SERIAL_NO_PORT:
        return PttResult::NoPort;
    case KV_SERIAL_OPEN_FAILED:
        return PttResult::CannotOpen;
    case KV_SERIAL_NO_MODEM_LINES:
        return PttResult::NoModemLines;
    default:
        return PttResult::DeviceError;
    }
}

} // namespace

PttResult Ptt(bool on, uint16_t PttPortBase, bool UsePtt, uint8_t PttLine)
{
    // The 0 stands in for the register: only whether PttLine yields a value matters here, so
    // nothing has touched the port yet.
    if (PttPortBase == 0 || !UsePtt || !PttRegisterValue(on, PttLine, 0))
        return PttResult::NotInUse;
    uint8_t reg = 0;
    const uint32_t read = kv_serial_read_modem_control(PttPortBase, &reg);
    if (read != KV_SERIAL_OK)
        return FromSerial(read);
    return FromSerial(
        kv_serial_write_modem_control(PttPortBase, *PttRegisterValue(on, PttLine, reg)));
}

} // namespace tolvex
