/* SPDX-FileCopyrightText: 2026 Korvane developers
 * SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * Serial port modem-control lines: our stand-in for the UART modem-control
 * register (I/O port base + 4) that the station keys the transmitter with.
 *
 * A port is named by its old I/O base address: 1016 (0x3F8) COM1, 760 (0x2F8)
 * COM2, 1000 (0x3E8) COM3, 744 (0x2E8) COM4, which open /dev/ttyS0../dev/ttyS3.
 * When the variable KORVANE_PTT_DEVICE is set (a USB serial adapter, say), each
 * of the four opens that device instead. Any other base is no port: nothing is
 * opened and nothing happens.
 *
 * The register's four low bits are lines: DTR 0x01, RTS 0x02, OUT1 0x04, OUT2
 * 0x08. Writing the register sets exactly those four lines (read-modify-write
 * of the device's lines, so every other line is kept); reading it gives the
 * lines' state in the four low bits. Bits 4 to 7 (loop-back and unused) have no
 * line: the last value written keeps them, and reads give them back.
 *
 * A device is opened at its first use and stays open until kv_serial_close_all.
 * A device call that fails closes it, so the next use opens it afresh (a USB
 * adapter plugged in again). Never raw port I/O. Main thread only.
 */
#ifndef KORVANE_SERIAL_H
#define KORVANE_SERIAL_H

#include "korvane/messages.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define KV_SERIAL_OK 0
#define KV_SERIAL_NO_PORT 1 /* the base names no serial port: nothing was done */
#define KV_SERIAL_OPEN_FAILED 2 /* the device could not be opened (absent, busy, no permission) */
#define KV_SERIAL_NO_MODEM_LINES 3 /* the device has no modem-control lines (not a serial port) */
#define KV_SERIAL_IO_ERROR 4 /* reading or setting the lines failed */
#define KV_SERIAL_INVALID_PARAM 5 /* a NULL pointer, or a device name too long */

/* Register bits of the lines. */
#define KV_MCR_DTR 0x01u
#define KV_MCR_RTS 0x02u
#define KV_MCR_OUT1 0x04u
#define KV_MCR_OUT2 0x08u

/* Line bits as the device calls see them (Linux TIOCM_* values). */
#define KV_LINE_DTR 0x0002
#define KV_LINE_RTS 0x0004
#define KV_LINE_OUT1 0x2000
#define KV_LINE_OUT2 0x4000

/** Longest device name [bytes, without the terminating zero]. */
#define KV_SERIAL_MAX_NAME 4095

/**
 * The device calls, replaceable so that tests run without serial hardware.
 * Each returns 0 or a positive errno value; open stores the descriptor in *fd.
 */
typedef struct KvSerialDeviceOps {
    int (*open)(void* context, const char* name, int* fd);
    int (*get_lines)(void* context, int fd, int* lines); /* TIOCMGET */
    int (*set_lines)(void* context, int fd, int lines); /* TIOCMSET */
    void (*close)(void* context, int fd);
    void* context;
} KvSerialDeviceOps;

/**
 * Installs device calls (copied); NULL restores the system's. Every open device
 * is closed first, through the calls it was opened with.
 */
KV_API void kv_serial_set_device_ops(const KvSerialDeviceOps* ops);

/**
 * Copies the name of the device the base opens into buf (always terminated).
 * KV_SERIAL_NO_PORT for a base that names no port (buf then holds "").
 */
KV_API uint32_t kv_serial_device_name(uint16_t base, char* buf, size_t size);

/** Reads the modem-control register of the port at base into *value. */
KV_API uint32_t kv_serial_read_modem_control(uint16_t base, uint8_t* value);

/** Writes the modem-control register of the port at base. */
KV_API uint32_t kv_serial_write_modem_control(uint16_t base, uint8_t value);

/** Closes every open device (its lines are then as the device leaves them). */
KV_API void kv_serial_close_all(void);

/** A text of our own for a result code (static). */
KV_API const char* kv_serial_error_text(uint32_t code);

#ifdef __cplusplus
}
#endif

#endif
