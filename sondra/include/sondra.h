/* SPDX-FileCopyrightText: 2026 Korvane developers
 * SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * SONDRA: the audio DSP library of the Korvane SSTV station.
 *
 * SONDRA owns the sound card, in one direction at a time, as 16-bit mono PCM at
 * the base sample rate with twelve pages of 32768 bytes. Receiving, it turns the
 * captured samples into one frequency estimate per pixel period (READFREQ);
 * transmitting, it synthesises phase-continuous tones, one requested frequency
 * per pixel period (WRITEFREQ). Only frequencies cross this boundary.
 *
 * Notifications: the device thread posts to the window given at the last open
 *   960 (0, 0)          a captured page is full: call READFREQ until it returns 65535
 *   957 (page 0..11, 0) a played page is free again: repeat the refused WRITEFREQ
 *
 * All calls but the device callback inside the library run on the caller's main
 * thread. No call throws. Real numbers are double; integers have the widths below.
 *
 * Result conventions: 0 is success for the open calls; READFREQ 65535 (-1) and
 * WRITEFREQ 0 mean "try again after the next notification".
 */
#ifndef SONDRA_H
#define SONDRA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(SONDRA_BUILD)
#define SONDRA_API __attribute__((visibility("default")))
#else
#define SONDRA_API
#endif

/** Message numbers posted to the notify window. */
#define SONDRA_MSG_CAPTURE_FULL 960
#define SONDRA_MSG_PLAYBACK_DONE 957

/** Pages and their size. */
#define SONDRA_PAGE_COUNT 12
#define SONDRA_PAGE_BYTES 32768

/** Device result codes (besides 0). GETERRORTEXT gives a text for each. */
#define SONDRA_ERR_UNSPECIFIED 1
#define SONDRA_ERR_BADDEVICE 2
#define SONDRA_ERR_BUSY 4
#define SONDRA_ERR_NODRIVER 6
#define SONDRA_ERR_NOMEM 7
#define SONDRA_ERR_BADFORMAT 32
#define SONDRA_ERR_LOST 40 /* the open device stopped working (DEVICELOST) */
#define SONDRA_ERR_BADRATE 41 /* an audio file's rate is outside 8000..384000 Hz */

/* ---- Devices and page ring ---- */

/** Opens capture (closing playback first) and queues the 12 pages; does not start
 *  recording. 0 or a device code (kept for GETOPENERROR). A second call while
 *  capture is open returns 0 and changes nothing. */
SONDRA_API uint16_t OPENRX(uint16_t window);
/** Opens playback (closing capture first); all 12 pages start out free. 0 or a
 *  device code. A second call while playback is open returns 0. */
SONDRA_API uint16_t OPENTX(uint16_t window);
/** Closes capture if it is open. */
SONDRA_API void CLOSERX(void);
/** Closes playback if it is open. Pages still in the device (a stop, an abort)
 *  are dropped at once; when every page has come back (the end of a
 *  transmission) the device first plays out what it holds, so the last samples
 *  are heard (a bounded wait). */
SONDRA_API void CLOSETX(void);
/** Starts recording; the device's result, or 65535 when capture is not open or
 *  playback is open. */
SONDRA_API uint16_t AUDIOINON(void);
/** The result of the last open. */
SONDRA_API uint16_t GETOPENERROR(void);
/** Does nothing; called once after each capture notification is drained. */
SONDRA_API void APPRECEIVEDIT(void);
/** Entries in the page ring (0..15): filled pages while capturing, free pages
 *  while playing. */
SONDRA_API uint8_t NUMOFBUFSINQUE(void);
/** Pops the next page of the ring; *address := its 16384 samples. Returns its
 *  page number 1..12, or 0 when the ring is empty. The second argument has no
 *  effect. */
SONDRA_API uint8_t GETNEXTPAGEPOINTER(int16_t** address, uint16_t unused);
/** Hands page 1..12 to the playback device. 1 when done, 0 for page 0 or when
 *  playback is not open. */
SONDRA_API uint8_t SENDBUFFER(uint8_t page);

/* ---- Pixel clock and sample rates ---- */

/** Sets the trimmed sample rate [Hz] and restarts the current pixel. A rate that
 *  is not a positive finite number is ignored. The tables follow at the next open. */
SONDRA_API void SETSAMPLERATE(double rate);
/** Sets the base rate [Hz] the device opens at, from the next open on. */
SONDRA_API void SETBASESAMPLERATE(uint16_t rate);
/** The base rate [Hz]. */
SONDRA_API uint16_t GETBASESAMPLERATE(void);
/** Sets the pixel period [s] and restarts the current pixel; the upper 16 bits
 *  of the result are the whole samples per pixel. The period is held within 1 to
 *  127 samples (the 32-bit accumulator's range). */
SONDRA_API uint32_t SETPIXELTIMER(double pixelTime);
/** Moves the pixel clock's phase: the pixel in progress lasts `periods` pixel
 *  periods longer (-1..1; a negative value shortens it, leaving at least one
 *  sample of it to come), and every later pixel boundary moves by as much. A
 *  receiver places its lines to a fraction of a pixel with it. */
SONDRA_API void SHIFTPIXELPHASE(double periods);
/** With the noise-robust estimator, the pixel restarted at a sync end
 *  (SETCONTROLFLAGS 1) begins `periods` pixel periods after the edge (-1..1;
 *  0 at first): a receiver whose senders' porch lasts a fraction of a period
 *  more than its own count of periods sets it. The crossing estimator's restart
 *  is left as it is. */
SONDRA_API void SETREPHASEDELAY(double periods);

/* ---- Tone synthesizer ---- */

/** Requests the next tone [Hz, 800..2500] for one pixel period: 1 when accepted,
 *  0 when every page is full or in the device (repeat the same request later).
 *  A tone outside the range sounds as the nearer limit. -1 flushes the page in
 *  progress, padded with silence; returns 1. Takes pages only while playback is
 *  open. */
SONDRA_API uint8_t WRITEFREQ(int16_t hz);

/* ---- Frequency estimator ---- */

/** The frequency [Hz] of the next pixel period (600..2500; 0 before the first
 *  crossing), or 65535 when no captured samples are left for it (also when a
 *  page runs out inside the pixel: the next call continues it). Reads pages only
 *  while capture is open. */
SONDRA_API uint16_t READFREQ(void);
/** Korvane addition: for the value READFREQ gave last, with bit 1 of the DSP
 *  flags set, the correlations of that pixel period's signal with the VIS
 *  header's tones 1100, 1200, 1300 and 1900 Hz, each as re then im, from
 *  oscillators whose phase runs on from pixel to pixel (so the values of
 *  successive pixels sum into a longer correlation). Writes at most count
 *  floats (two per tone) into values; returns the tones written, 0 while the
 *  noise-robust estimator is off. */
SONDRA_API uint8_t READTONES(float* values, uint8_t count);
/** Input level: upper byte of the running amplitude (about 126 full scale). */
SONDRA_API uint8_t GETINPUTDRIVE(void);
/** Sets the sharpness threshold [Hz]; 0 turns the sharpness smoothing off. */
SONDRA_API void SETSHARPNESS(uint16_t threshold);
/** Bit 0 arms the one-shot pixel-clock restart at the next end of a sync pulse. */
SONDRA_API void SETCONTROLFLAGS(uint8_t flags);
/** Sets the filter flags unless bit 15 is set; returns the flags (bit 15 clear).
 *  Bit 1 ("Width Noise") selects the noise-robust estimator; bit 2 is "Auto Soften"
 *  (crossing estimator only). */
SONDRA_API uint16_t SETDSPFILTER(uint16_t flags);
/** Stored only. */
SONDRA_API void COMBFILTER(uint8_t value);
/** Stored only. */
SONDRA_API void ACTDECODEBUFFER(uint8_t value);

/* ---- Korvane additions ---- */

/**
 * Chooses the devices from code, as SONDRA_CAPTURE, SONDRA_PLAYBACK and
 * SONDRA_PACE do when the library loads; NULL keeps a value. Takes effect at the
 * next open. Returns 0, or 11 when a value is not one of:
 *   capture  "default" | "portaudio:NAME" | "file:PATH" | "silence"
 *   playback "default" | "portaudio:NAME" | "file:PATH" | "null"
 *   pace     "realtime" | "fast"
 */
SONDRA_API uint16_t SETAUDIODEVICES(const char* capture, const char* playback, const char* pace);
/**
 * SONDRA_ERR_LOST once when the open device has stopped working since the last
 * open or the last call (a sound server that went away, a sink unloaded, a card
 * removed, a stream that delivers nothing for over a second); else 0. At the
 * loss the library posts the notification of the open direction without a
 * page, so its handler runs and can ask: 960, or 957 with page 12. A lost
 * capture device is reopened about every second until it records again, its
 * pages staying queued (nothing to do but tell the operator); a lost playback
 * device plays nothing more, and CLOSETX ends it without waiting.
 */
SONDRA_API uint16_t DEVICELOST(void);
/** 1 once a file capture has delivered the last page of its file; else 0. */
SONDRA_API uint8_t INPUTENDED(void);
/** Copies the text for a device code into buf (size bytes, always terminated). */
SONDRA_API void GETERRORTEXT(uint16_t code, char* buf, uint16_t size);
/** Library version: major << 16 | minor << 8 | patch. */
SONDRA_API uint32_t GETSONDRAVERSION(void);

#ifdef __cplusplus
}
#endif

#endif
