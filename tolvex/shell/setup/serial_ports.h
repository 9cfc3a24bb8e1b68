// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The serial ports this machine has, for the PTT choice: /dev/ttyUSB* and
// /dev/ttyACM* adapters, and the /dev/ttyS* ports that have a UART behind
// them (the kernel makes nodes for ports that do not exist; their type in
// /sys/class/tty is 0). Nothing is opened: a node is only looked at.
#ifndef TOLVEX_SHELL_SETUP_SERIAL_PORTS_H
#define TOLVEX_SHELL_SETUP_SERIAL_PORTS_H

#include <string>
#include <vector>

namespace tolvex::shell {

/// The ports' device names ("/dev/ttyUSB0", ...), sorted by kind and number.
/// devRoot and sysRoot are "/dev" and "/sys/class/tty" (a test's folders).
std::vector<std::string> ExistingSerialPorts(
    const std::string& devRoot = "/dev", const std::string& sysRoot = "/sys/class/tty");

} // namespace tolvex::shell

#endif
