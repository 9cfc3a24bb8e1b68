// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The transmit session: what the main window's "&TX " (Button3), "ST&OP"
// (Button2, StopRun), "1200 HZ" and "MSC REP" buttons do, and the page-done
// handler TxCallBack.
//
// Receiving (capture open) -> Button3Click -> transmitting (`Transmitting`,
// playback open, PTT keyed) -> the end of the picture, StopRun, or
// Button3Click again -> receiving (capture open and started, PTT released,
// the receive rate in force). The 1200 Hz test tone and the 1750 Hz repeater
// burst take the same road with their flag set.
//
// The owner (the main window, the command line, a test) creates a window with
// kv_window_create, hands its handle here, and calls TxCallBack from the
// window's handler for every message 957. Everything runs on the main thread.
//
// The stop is shared with the receiver: StopRun calls `ReceiverStopShare` at
// its start and `SyncStartReset` at its end, which the receive session fills
// (the defaults do the engine-state part of the share, and nothing).
#ifndef TOLVEX_TRANSMITTER_TX_SESSION_H
#define TOLVEX_TRANSMITTER_TX_SESSION_H

#include "engine/engine_context.h"
#include "image/picture_buffer.h"
#include "korvane/messages.h"
#include "transmitter/progress_strip.h"
#include "transmitter/ptt.h"
#include "transmitter/tx_generator.h"
#include "transmitter/tx_sound.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tolvex {

/// Tones of the special transmissions [Hz].
inline constexpr uint16_t kTestToneFreq = 1200;
inline constexpr uint16_t kRepeaterToneFreq = 1750;
/// The wparam of the page-done message the session sends itself at the start
/// of a transmission: no page (SONDRA's pages are 0..11).
inline constexpr uint32_t kStartNotification = 12;
/// `SavedVolume` before it has been read.
inline constexpr uint32_t kFullVolume = 0xFFFFFFFF;

/// Which level `OutputVolume` lays out.
enum class OutputLevel : uint8_t { Tv = 0, StartWav = 1, EndWav = 2 };

/// The wave-out volume word for level k (0 the SSTV signal `LevelTv`, 1 the
/// start sound `LevelStartWav`, 2 the end sound `LevelEndWav`; any other k is
/// level 0), laid out by `OutputChannels`: 0 both halves, 1 the low half
/// (left), 2 the high half (right). The setup dialog uses it too.
uint32_t OutputVolume(const SettingsRecord& settings, int k);

/// The per-mode start sound: the folder part of `StartWavPath` (up to and
/// including its last "/", ":" or "\") followed by the mode's name and ".WAV".
std::string ModeStartSoundName(std::string_view startWavPath, std::string_view modeName);

/// The window work of a transmission that the services interface does not
/// cover. Empty functions do nothing.
struct TxWindowHooks {
    /// Show the picture about to be sent: the "Transmit Window" tab of
    /// `ImageTabSet` for TXBox, "Receive Window" for RXBox, or the Large
    /// Screen brought to the front for Limage.
    std::function<void(PictureId)> ShowPicture;
    /// Draw the progress strip.
    std::function<void(const ProgressStrip&)> DrawProgressStrip;
};

/// The engine-state part of the receiver's share of a stop: `VisRepeat` 0,
/// "BLNK" in `VisDisplayBox`, no deferred start, no AVT header phase.
void ReceiverStopShareOfEngine(EngineContext& ctx);

class TxSession {
public:
    /// mainWindow receives SONDRA's notifications (OPENTX, OPENRX) and the
    /// session's own first page-done message. Sets `RepeaterCountdown` for the
    /// base rate in force.
    TxSession(
        EngineContext& ctx, PictureBuffers& pictures, TxSoundPort& sound, KvWindow mainWindow);

    TxSession(const TxSession&) = delete;
    TxSession& operator=(const TxSession&) = delete;

    /// "&TX ": stops a reception, then starts a transmission, or aborts the
    /// running one (at once, no end sound, PTT released before the output
    /// closes). A playback device that does not open ends the attempt with its
    /// error shown, PTT released (keyed only if a start sound played).
    void Button3Click();
    /// "ST&OP": stops whatever runs and returns to receiving; also called when
    /// a transmission or a repeater burst has ended, and when the playback
    /// device stopped working (then PTT is released first and the loss shown,
    /// no end sound).
    void StopRun();
    /// "1200 HZ": starts or stops the continuous 1200 Hz test tone.
    void Test1200HzClick();
    /// "MSC REP": starts or stops the 1750 Hz repeater burst.
    void repeaterToneClick();
    /// The handler of message 957 (its parameter is not used). A call made
    /// while one runs returns at once; the running one then serves it too.
    void TxCallBack();

    /// Reads `SavedVolume` from the wave mapper (start-up).
    void ReadSavedVolume();
    /// Puts `SavedVolume` back (every stop, and exit).
    void RestoreSavedVolume();

    TxGenerator& Generator() { return generator_; }
    const TxGenerator& Generator() const { return generator_; }
    KvWindow MainWindow() const { return mainWindow_; }
    /// What the last PTT switch did.
    PttResult LastPtt() const { return lastPtt_; }
    /// The playback device's code when the last start could not open it (the
    /// attempt then ended, back to receiving, with the text shown); 0 when
    /// the playback opened. GETOPENERROR no longer tells it: the return to
    /// receiving opened capture since.
    uint16_t StartFailure() const { return startFailure_; }

    // Session flags and values.
    bool TestToneMode = false; ///< the running transmission is the 1200 Hz test tone
    bool RepeaterMode = false; ///< the running transmission is the 1750 Hz burst
    uint16_t RepeaterCountdown = 1; ///< page-done messages left before the burst ends
    uint32_t SavedVolume = kFullVolume; ///< wave-out volume read at start-up
    bool SoundPlaying = false; ///< a start or end sound is playing

    /// The receiver's share at the start of StopRun; by default
    /// ReceiverStopShareOfEngine. The receive session replaces it.
    std::function<void()> ReceiverStopShare;
    /// The sync-pulse start detector's reset (`SyncStartTick`(-1)) at the end
    /// of StopRun; the receive session fills it.
    std::function<void()> SyncStartReset;
    TxWindowHooks Hooks;

private:
    void Start();
    void Abort();
    void PlayStartSound(bool special);
    bool WillPlayStartSound(bool special) const;
    /// The playback did not open: back to receiving, PTT released, the device's text shown.
    void EndFailedStart(uint16_t code);
    /// The device's text for a code, with its number.
    std::string DeviceText(uint16_t code);
    void SetOutputVolume(OutputLevel level);
    void SwitchPtt(bool on);
    void PageDone();
    void FillWith(uint16_t hz);
    void SendStartNotification();
    uint16_t CountdownForRate();
    void DrawStrip(const ProgressStrip& strip);

    EngineContext& ctx_;
    PictureBuffers& pictures_;
    TxSoundPort& sound_;
    KvWindow mainWindow_;
    TxGenerator generator_;
    PttResult lastPtt_ = PttResult::NotInUse;
    bool callBackBusy_ = false;
    bool callBackAgain_ = false; ///< a page-done message came while busy
    uint16_t startFailure_ = 0;
    uint16_t lostDevice_ = 0; ///< the playback device's loss, taken by TxCallBack for StopRun
};

} // namespace tolvex

#endif
