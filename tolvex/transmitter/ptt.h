// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace tolvex {

/// PttLine values (the setup dialog's choice).
inline constexpr uint8_t kPttLineRts = 0; ///< "RTS LINE": RTS keys
inline constexpr uint8_t kPttLineDtr = 1; ///< "DSR LINE": DTR keys

/// The modem-control register value that keys (on) or releases (off) the transmitter,
/// from the value read: keying sets the chosen line with OUT1 and OUT2, releasing clears
/// the chosen line and bits 4 to 7. nullopt for a PttLine that keys nothing.
constexpr std::optional<uint8_t> PttRegisterValue(bool on, uint8_t PttLine, uint8_t reg)
{
    switch (PttLine) {
    case kPttLineDtr:
        return static_cast<uint8_t>(on ? (reg | 0x0D) : (reg & 0x0E));
    case kPttLineRts:
        return static_cast<uint8_t>(on ? (reg | 0x0E) : (reg & 0x0D));
    default:
        return std::nullopt;
    }
}

/// What a PTT switch did.
enum class PttResult {
    Done, ///< the register was read and written
    NotInUse, ///< UsePtt off, PttPortBase 0 or a PttLine that keys nothing: nothing was done
    NoPort, ///< PttPortBase names no serial port: nothing was done
    CannotOpen, ///< the serial device could not be opened
    NoModemLines, ///< the device is not a serial port
    DeviceError, ///< reading or setting the lines failed
};

/// Keys (on) or releases (off) the transmitter through the serial port's modem-control
/// register: read the register of the port at PttPortBase, then write the value of
/// PttRegisterValue. Acts only when PttPortBase is not 0 and UsePtt is set. Called by the
/// transmit session on the user-interface thread.
PttResult Ptt(bool on, uint16_t PttPortBase, bool UsePtt, uint8_t PttLine);

inline PttResult PttKey(uint16_t PttPortBase, bool UsePtt, uint8_t PttLine)
{
    return Ptt(true, PttPortBase, UsePtt, PttLine);
}
inline PttResult PttRelease(uint16_t PttPortBase, bool UsePtt, uint8_t PttLine)
{
    return Ptt(false, PttPortBase, UsePtt, PttLine);
}

} // namespace tolvex
