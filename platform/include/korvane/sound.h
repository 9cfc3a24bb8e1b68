/* SPDX-FileCopyrightText: 2026 Korvane developers
 * SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * Synchronous sound: plays a sound file to its end, the way the transmitter
 * plays its start and end sounds.
 */
#ifndef KORVANE_SOUND_H
#define KORVANE_SOUND_H

#include "korvane/messages.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Plays the sound file at path (WAV, or any format the file capture reads; any
 * rate, stereo mixed to mono) through the playback selection, with the output
 * volume word in force, and returns when it has ended. A file playback
 * selection ("file:PATH") is left alone: the sound then plays nowhere, at the
 * selected pace, so it cannot overwrite a transmission's recording. The sound
 * uses a device of its own; the open SONDRA devices are not touched.
 *
 * Returns 1 when it played, 0 when the file cannot be read or no device opens.
 * NULL or an empty name stops a sound that is playing (from another thread) and
 * returns 1; so does a later call with a name, which then plays its own sound.
 */
KV_API int kv_sound_play(const char* path);

#ifdef __cplusplus
}
#endif

#endif
