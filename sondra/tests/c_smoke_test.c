/* SPDX-FileCopyrightText: 2026 Korvane developers
 * SPDX-License-Identifier: GPL-3.0-or-later */
/*
 * The library from plain C: the header compiles as C, the exports link by
 * their upper-case names, and a few of them behave as documented.
 */
#include "sondra.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);               \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

int main(void)
{
    char text[200];
    int16_t* address = NULL;

    /* As loaded. */
    CHECK(GETSONDRAVERSION() != 0);
    CHECK(GETBASESAMPLERATE() == 11025);
    CHECK(SETDSPFILTER(32768) == 1);
    CHECK(GETOPENERROR() == 0);
    CHECK(DEVICELOST() == 0);
    CHECK(NUMOFBUFSINQUE() == 0);
    CHECK(READFREQ() == 65535);
    {
        float tones[8] = { 0 };
        CHECK(READTONES(tones, 8) == 0); /* the crossing estimator gives none */
    }
    CHECK(AUDIOINON() == 65535);
    CHECK(GETINPUTDRIVE() == 0);
    CHECK(GETNEXTPAGEPOINTER(&address, 0) == 0);

    /* Rates and the pixel clock. */
    SETBASESAMPLERATE(22050);
    CHECK(GETBASESAMPLERATE() == 22050);
    SETSAMPLERATE(22050.0);
    CHECK((SETPIXELTIMER(0.0004578923745) >> 16) == 10);
    SHIFTPIXELPHASE(0.25);
    SETREPHASEDELAY(0.0);

    /* A short transmission into nowhere. */
    CHECK(SETAUDIODEVICES("silence", "null", "fast") == 0);
    CHECK(SETAUDIODEVICES("nonsense", NULL, NULL) == 11);
    CHECK(OPENTX(0) == 0);
    CHECK(NUMOFBUFSINQUE() == SONDRA_PAGE_COUNT);
    CHECK(WRITEFREQ(1500) == 1);
    CHECK(WRITEFREQ(2300) == 1);
    CHECK(WRITEFREQ(-1) == 1);
    CLOSETX();
    CHECK(NUMOFBUFSINQUE() == 0);

    /* Capture of silence: open, start, close. */
    CHECK(OPENRX(0) == 0);
    CHECK(OPENRX(0) == 0);
    CHECK(AUDIOINON() == 0);
    CLOSERX();

    SETSHARPNESS(100);
    SETCONTROLFLAGS(0);
    COMBFILTER(1);
    ACTDECODEBUFFER(0);
    APPRECEIVEDIT();

    memset(text, 0, sizeof text);
    GETERRORTEXT(SONDRA_ERR_NODRIVER, text, (uint16_t)sizeof text);
    CHECK(strlen(text) > 10);

    if (failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    return 0;
}
