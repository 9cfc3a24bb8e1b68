// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A private PulseAudio sound server for tests that need the real sound path on
// a machine without a sound card.
//
// The server has one null sink (a sound card that plays into nothing) whose
// monitor source records what is played into it. Through ALSA's pulse plugin
// PortAudio finds it as the device "pulse": select "portaudio:pulse" for both
// directions. Playback through it lands in the sink, capture through it
// records the sink's monitor. The server lives in a temporary folder of its own
// (runtime, state and config folders, cookie and socket), so it never touches
// a user's own server or files, and it is stopped by the destructor.
//
// Typical use in a GoogleTest test:
//
//     korvane::testing::PulseServer pulse;
//     if (!pulse.Start())
//         GTEST_SKIP() << pulse.failure();
//     kv_wave_select("portaudio:pulse", "portaudio:pulse", "realtime");
//     pulse.StartRecording(dir + "/heard.wav");  // parecord on the monitor
//     pulse.WaitForStreams("source-outputs", 1);  // the recorder is connected
//     ... play through the wave API ...
//     pulse.StopRecording();                      // the WAV file is complete
//
//     pulse.StartPlaying(dir + "/tones.wav");     // paplay into the sink
//     ... capture through the wave API meanwhile ...
//     pulse.FinishPlaying();
//
// Start() points this process at the server by setting PULSE_SERVER,
// PULSE_COOKIE and PULSE_CLIENTCONFIG (autospawn off); the destructor puts the
// previous values back. One server at a time per process, used from the thread
// that started it (the test's own): the server and every program started for
// it are children that end with that thread, so a test that crashes or is
// killed leaves nothing running. Facts that matter:
//  - the null sink loses most of the audio of a client with a large latency:
//    the helpers here use 50 ms, and a wave device should ask for about as much;
//  - an idle null sink would make every new stream wait about 2 s before it
//    moves, so the server keeps one silent stream of its own playing into the
//    sink (Streams() does not count it); the monitor therefore delivers silence
//    whenever nothing else plays;
//  - PortAudio must be initialised after Start() to see the device (the wave
//    devices initialise it at every open).
// In CMake, give such a test the environment ${KORVANE_SOUND_TEST_ENV} (set in
// platform/CMakeLists.txt): it keeps a user's own sound server out of reach
// until Start(), stops JACK from starting a server, and leaves out the leak
// check that the sound libraries fail under AddressSanitizer; link
// korvane-testing-pulse.
// Needs the pulseaudio and pulseaudio-utils packages (pulseaudio, pactl,
// parecord, paplay, pacat) and libasound2-plugins; failure() says what is missing.
#ifndef KORVANE_TESTING_PULSE_SERVER_H
#define KORVANE_TESTING_PULSE_SERVER_H

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace korvane::testing {

class PulseServer {
public:
    struct Options {
        uint32_t rate = 22050; // the sink's sample rate [Hz]
        int channels = 1; // the sink's channels
        std::string sinkName = "korvane";
        int startTimeoutMs = 10000;
    };

    /** The PortAudio device name under which the server appears. */
    static constexpr const char* kPortAudioDevice = "pulse";

    PulseServer();
    explicit PulseServer(Options options);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    /**
     * Starts the server and points this process at it. False when it could
     * not, with the reason in failure() (a missing program, a server that did
     * not come up, with the end of its log).
     */
    bool Start();
    /** Stops the server and everything started for it (also done by the destructor). */
    void Stop();
    /**
     * Ends the server at once with signal (SIGTERM, SIGKILL), as a sound server
     * that crashes or is stopped under a running stream; its folder stays until
     * Stop(). False when no server was running.
     */
    bool Kill(int signal);
    /** Unloads the null sink (its streams lose their device); the server keeps running. */
    bool UnloadSink();
    /**
     * Stops the server without ending it (SIGSTOP), as a server that hangs:
     * its clients get no answer until Continue().
     */
    bool Pause();
    bool Continue();

    bool running() const { return serverPid_ > 0; }
    const std::string& failure() const { return failure_; }
    const std::string& sinkName() const { return options_.sinkName; }
    std::string monitorName() const { return options_.sinkName + ".monitor"; }
    uint32_t rate() const { return options_.rate; }
    /** The address clients use, "unix:/.../native". */
    const std::string& serverAddress() const { return address_; }
    /** The server's temporary folder (removed by Stop()). */
    const std::string& folder() const { return folder_; }

    /**
     * Records the sink's monitor with parecord into a 16-bit WAV file at the
     * sink's rate and channel count, until StopRecording(). False when parecord
     * cannot be started.
     */
    bool StartRecording(const std::string& wavPath);
    /** Ends the recording and waits for parecord to finish the file. */
    bool StopRecording();

    /** Plays an audio file into the sink with paplay, without waiting. */
    bool StartPlaying(const std::string& path);
    /** True while the file started by StartPlaying() still plays. */
    bool playing();
    /** Waits until it has played (or the timeout stops it); true when paplay ended well. */
    bool FinishPlaying(int timeoutMs = 30000);
    /** Plays a file into the sink and returns when it has played. */
    bool Play(const std::string& path, int timeoutMs = 30000);

    /**
     * Streams the server lists of a kind: "sink-inputs" (players) or
     * "source-outputs" (recorders); -1 when pactl fails.
     */
    int Streams(const std::string& kind);
    /** Waits until at least count streams of the kind exist. */
    bool WaitForStreams(const std::string& kind, int count, int timeoutMs = 5000);

    /**
     * Runs a program with this server's environment and waits for it. Returns
     * its exit status (-1 when it could not run or was stopped at the timeout)
     * and, when output is given, what it printed.
     */
    int Run(const std::vector<std::string>& argv, int timeoutMs, std::string* output = nullptr);

private:
    void SetEnvironment();
    void RestoreEnvironment();
    pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const std::string& outputPath);
    bool StartKeeper();
    std::string LogTail() const;

    Options options_;
    std::string failure_;
    std::string folder_;
    std::string address_;
    pid_t serverPid_ = -1;
    pid_t recorderPid_ = -1;
    pid_t playerPid_ = -1;
    pid_t keeperPid_ = -1; // the silent stream that keeps the sink at a low latency
    int keeperIndex_ = -1; // its sink-input number
    int playerStatus_ = -1;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
    int runs_ = 0;
};

} // namespace korvane::testing

#endif
