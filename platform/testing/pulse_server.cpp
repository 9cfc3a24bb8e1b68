// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "pulse_server.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a throwaway PulseAudio daemon and its command line tools as child processes, all launched
// through Spawn(). Start() makes a temporary folder, launches the daemon, points the process
// environment at it, polls with pactl until the sink is listed and then connects the keeper
// stream. Run() adds waiting and output capture to Spawn(), and Streams() and WaitForStreams()
// read pactl listings through it. A pid member is positive only while a child is held and not yet
// collected, and an empty folder_ means that there is no server to talk to. Stop() ends the
// clients before the server, then restores the environment and deletes the folder.
extern char** environ;

namespace korvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The variables a pulse client (libpulse, so also ALSA's pulse plugin) reads.
const char* const kClientVariables[] = { "PULSE_SERVER", "PULSE_COOKIE", "PULSE_CLIENTCONFIG" };

// The full path of a program on PATH; empty when there is none.
std::string FindProgram(const std::string& name)
{
    // A name with a slash is taken as a path and is not searched for, as in a shell.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Waits for a child; the exit status, or -1 when it did not end in time (it is then killed).
int WaitChild(pid_t pid, int timeoutMs, int killSignal = SIGKILL)
{
    // waitpid has no timeout of its own, so the child is polled every 5 ms until the deadline.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // A child ended by a signal has no exit status and gives -1, the same as a timeout.
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        if (Clock::now() >= deadline) {
            // With the default SIGKILL the child is collected right below. With SIGTERM, as
            // FinishPlaying() passes, the nested call allows 2 s more and uses SIGKILL itself
            // after that.
            kill(pid, killSignal);
            // After a gentle signal, a second chance to end cleanly; then no more.
            if (killSignal == SIGKILL || WaitChild(pid, 2000) < 0) {
                kill(pid, SIGKILL);
                // This wait blocks, but SIGKILL cannot be caught; it collects the child so that no
                // zombie stays behind.
                waitpid(pid, &status, 0);
            }
            // A timeout is reported as -1 even when the child then ended cleanly within its second
            // chance.
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

PulseServer::PulseServer()
    : PulseServer(Options {})
{ }

PulseServer::PulseServer(Options options)
    : options_(std::move(options))
{ }

// Stop() passes over whatever is not running, so this also works when Start() failed or was never
// called.
PulseServer::~PulseServer()
{
    Stop();
}

// Every program runs as our child and receives SIGTERM when the thread that
// started it ends, however it ends: a test that crashes or is killed leaves no
// server behind. After the fork the child makes only async-signal-safe calls,
// so everything it needs is prepared before.
pid_t PulseServer::Spawn(const std::vector<std::string>& argv,
    const std::vector<std::string>& environment, const std::string& outputPath)
{
    const std::string program = FindProgram(argv.at(0));
    if (program.empty())
        return -1;
    // These pointers refer to the strings in argv, which outlive the fork; execve needs the array
    // to end with a null pointer.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    // An empty list means the environment of this process as it is now. Tools started after
    // SetEnvironment() therefore find the private server without further arguments.
    char* const* envp = environment.empty() ? environ : env.data();
    const pid_t parent = getpid();

    const pid_t pid = fork();
    // A positive pid only says that the fork worked. If the program cannot be executed, the child
    // ends with status 127, which the caller sees when it waits.
    if (pid != 0)
        return pid; // the child, or -1
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended between fork and prctl, in which case the signal would never come.
    // A changed parent pid reveals that.
    if (getppid() != parent)
        _exit(127); // the parent is already gone
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0)
        _exit(127);
    // Standard output and error share one file, so a tool's error messages are captured along with
    // its results.
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    // Returns only on failure, and then the child must leave by _exit: exit would run the parent's
    // exit handlers and flush its copied buffers.
    execve(program.c_str(), args.data(), envp);
    _exit(127);
}

bool PulseServer::Start()
{
    if (running())
        return true;
    failure_.clear();
    // All the tools are looked for up front, so a missing one gives a clear reason here instead of
    // a failure in the middle of a test.
    for (const char* program : { "pulseaudio", "pactl", "parecord", "paplay", "pacat" }) {
        if (FindProgram(program).empty()) {
            failure_ = std::string("PulseAudio test server: '") + program
                + "' is not installed (Debian packages pulseaudio and pulseaudio-utils)";
            return false;
        }
    }
    // mkdtemp replaces the X characters in place, so the name must be a writable array.
    char name[] = "/tmp/korvane-pulse-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        failure_
            = std::string("PulseAudio test server: no temporary folder: ") + std::strerror(errno);
        return false;
    }
    folder_ = name;
    for (const char* sub : { "/home", "/runtime", "/state", "/config", "/xdg" })
        mkdir((folder_ + sub).c_str(), 0700);
    // Socket paths are limited to 108 bytes on Linux. This one has 40 characters: 25 for the
    // folder and 15 for "/runtime/native".
    const std::string socket = folder_ + "/runtime/native";
    address_ = "unix:" + socket;
    {
        // The inner block closes the stream, so the file is complete before a client reads it.
        std::ofstream client(folder_ + "/client.conf");
        client << "autospawn = no\n";
    }

    // The server's own environment: every folder it may write to is ours.
    std::vector<std::string> environment;
    // Inherited values are dropped rather than overridden, since a list with the same name twice
    // leaves it open which one counts. PULSE_SERVER, PULSE_COOKIE and PULSE_CLIENTCONFIG get no
    // replacement below.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key == "HOME" || key == "XDG_RUNTIME_DIR" || key == "XDG_CONFIG_HOME"
            || key == "PULSE_RUNTIME_PATH" || key == "PULSE_STATE_PATH" || key == "PULSE_SERVER"
            || key == "PULSE_COOKIE" || key == "PULSE_CLIENTCONFIG")
            continue;
        environment.push_back(entry);
    }
    environment.push_back("HOME=" + folder_ + "/home");
    environment.push_back("XDG_RUNTIME_DIR=" + folder_ + "/xdg");
    environment.push_back("XDG_CONFIG_HOME=" + folder_ + "/config");
    environment.push_back("PULSE_RUNTIME_PATH=" + folder_ + "/runtime");
    environment.push_back("PULSE_STATE_PATH=" + folder_ + "/state");

    // "-n" keeps the default startup script out, so only the two modules named here are loaded.
    // Without daemonizing, the server stays our direct child and serverPid_ remains its pid; the
    // idle time of -1 stops it from exiting while no client is connected.
    const std::vector<std::string> argv = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--use-pid-file=no",
        "--exit-idle-time=-1",
        "--high-priority=no",
        "--realtime=no",
        "--log-target=file:" + folder_ + "/server.log",
        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
        "--load=module-null-sink sink_name=" + options_.sinkName + " rate="
            + std::to_string(options_.rate) + " channels=" + std::to_string(options_.channels),
    };
    serverPid_ = Spawn(argv, environment, folder_ + "/start.log");
    if (serverPid_ < 0) {
        failure_ = "PulseAudio test server: pulseaudio could not be started";
        // The environment has not been changed at this point, so removing the folder is the only
        // cleanup needed.
        std::filesystem::remove_all(folder_);
        folder_.clear();
        return false;
    }
    // Must come before the loop below: the pactl started there inherits these variables to find
    // the server.
    SetEnvironment();

    // Ready once it answers with its sink.
    const auto deadline = Clock::now() + std::chrono::milliseconds(options_.startTimeoutMs);
    std::string info;
    bool ready = false;
    while (!ready && Clock::now() < deadline) {
        int status = 0;
        // This waitpid also collects the child, so the pid is given up at once; Stop() must not
        // signal a number that the system may hand to another process.
        if (waitpid(serverPid_, &status, WNOHANG) == serverPid_) {
            serverPid_ = -1;
            break; // it ended: the log says why
        }
        // The cheap socket check comes first and avoids starting pactl too early. One pactl call
        // may take up to 5 s, so the loop can run past its deadline by that much.
        ready = access(socket.c_str(), F_OK) == 0 && Run({ "pactl", "info" }, 5000, &info) == 0
            && info.find(options_.sinkName) != std::string::npos;
        if (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ready) {
        // The log must be read before Stop(), which deletes the folder it is in.
        failure_ = "PulseAudio test server did not start: " + LogTail();
        Stop();
        return false;
    }
    if (!StartKeeper()) {
        failure_ = "PulseAudio test server: the sink does not run at a low latency: " + LogTail();
        Stop();
        return false;
    }
    return true;
}

// An idle null sink renders in blocks of 2 s, and a stream that connects then
// waits for the block in progress before the sink takes its latency: every
// stream would start about 2 s late. A silent stream of our own keeps the sink
// at a low latency; suspending and resuming the sink once it is connected ends
// the long block at once.
bool PulseServer::StartKeeper()
{
    // /dev/zero never ends, so the stream plays silence until Stop() ends the process.
    keeperPid_
        = Spawn({ "pacat", "--playback", "--device=" + options_.sinkName, "--latency-msec=50",
                    "--raw", "--format=s16le", "--rate=" + std::to_string(options_.rate),
                    "--channels=" + std::to_string(options_.channels), "/dev/zero" },
            {}, folder_ + "/keeper.log");
    if (keeperPid_ < 0)
        return false;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // No other player has been started on this server yet, so the first sink input listed is the
    // keeper. atoi reads the number that begins the line; 0 is a valid index, which is why -1
    // stands for unknown.
    while (keeperIndex_ < 0 && Clock::now() < deadline) {
        std::string listing;
        if (Run({ "pactl", "list", "short", "sink-inputs" }, 5000, &listing) == 0
            && !listing.empty())
            keeperIndex_ = std::atoi(listing.c_str());
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (keeperIndex_ < 0)
        return false;
    return Run({ "pactl", "suspend-sink", options_.sinkName, "1" }, 5000) == 0
        && Run({ "pactl", "suspend-sink", options_.sinkName, "0" }, 5000) == 0;
}

void PulseServer::Stop()
{
    if (recorderPid_ > 0)
        StopRecording();
    for (pid_t* child : { &playerPid_, &keeperPid_ }) {
        if (*child > 0) {
            kill(*child, SIGTERM);
            WaitChild(*child, 2000);
            *child = -1;
        }
    }
    keeperIndex_ = -1;
    if (serverPid_ > 0) {
        kill(serverPid_, SIGCONT); // a paused server could not end
        kill(serverPid_, SIGTERM);
        WaitChild(serverPid_, 3000);
        serverPid_ = -1;
    }
    RestoreEnvironment();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

bool PulseServer::Kill(int signal)
{
    if (serverPid_ <= 0)
        return false;
    kill(serverPid_, signal);
    WaitChild(serverPid_, 3000); // killed outright if it lingers
    serverPid_ = -1;
    return true;
}

bool PulseServer::Pause()
{
    return serverPid_ > 0 && kill(serverPid_, SIGSTOP) == 0;
}

bool PulseServer::Continue()
{
    return serverPid_ > 0 && kill(serverPid_, SIGCONT) == 0;
}

bool PulseServer::UnloadSink()
{
    return running() && Run({ "pactl", "unload-module", "module-null-sink" }, 5000) == 0;
}

void PulseServer::SetEnvironment()
{
    savedEnvironment_.clear();
    for (const char* name : kClientVariables) {
        const char* value = std::getenv(name);
        // The optional keeps a variable that was not set apart from one set to an empty value, so
        // that the first is removed again and the second put back.
        savedEnvironment_.emplace_back(
            name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("PULSE_SERVER", address_.c_str(), 1);
    // The server made its cookie in one of these; anonymous clients are let in
    // anyway, but a client must not go looking in the user's own folders.
    std::string cookie = folder_ + "/config/pulse/cookie";
    if (access(cookie.c_str(), R_OK) != 0)
        cookie = folder_ + "/home/.config/pulse/cookie";
    setenv("PULSE_COOKIE", cookie.c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", (folder_ + "/client.conf").c_str(), 1);
}

void PulseServer::RestoreEnvironment()
{
    for (const auto& [name, value] : savedEnvironment_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // Once cleared, a second Stop() changes nothing, even if the test has set these variables
    // itself in the meantime.
    savedEnvironment_.clear();
}

std::string PulseServer::LogTail() const
{
    std::string text;
    // The server log is added last, so it is what survives when the text is shortened. A file that
    // does not exist adds nothing.
    for (const char* log : { "/start.log", "/server.log" }) {
        std::ifstream in(folder_ + log);
        std::stringstream all;
        all << in.rdbuf();
        text += all.str();
    }
    constexpr size_t kTail = 1500;
    // A text of 2000 characters becomes "..." and its last 1500.
    return text.size() > kTail ? "..." + text.substr(text.size() - kTail) : text;
}

int PulseServer::Run(const std::vector<std::string>& argv, int timeoutMs, std::string* output)
{
    if (folder_.empty())
        return -1;
    // The counter gives each run a file of its own: run1.log, run2.log and so on.
    const std::string outputPath = folder_ + "/run" + std::to_string(++runs_) + ".log";
    const pid_t pid = Spawn(argv, {}, outputPath);
    if (pid < 0)
        return -1;
    const int status = WaitChild(pid, timeoutMs);
    // The output is read whatever the status, so after a failure or a timeout the caller gets what
    // was printed up to then.
    if (output != nullptr) {
        std::ifstream in(outputPath);
        std::stringstream all;
        all << in.rdbuf();
        *output = all.str();
    }
    unlink(outputPath.c_str());
    return status;
}

bool PulseServer::StartRecording(const std::string& wavPath)
{
    if (!running() || recorderPid_ > 0)
        return false;
    recorderPid_ = Spawn(
        { "parecord", "--device=" + monitorName(), "--rate=" + std::to_string(options_.rate),
            "--channels=" + std::to_string(options_.channels), "--format=s16le",
            "--file-format=wav", "--latency-msec=50", wavPath },
        {}, folder_ + "/parecord.log");
    // True means that the process was started, not that it is recording yet;
    // WaitForStreams("source-outputs", 1) tells when it is connected.
    return recorderPid_ > 0;
}

bool PulseServer::StopRecording()
{
    if (recorderPid_ <= 0)
        return false;
    // parecord finishes its file on an interrupt.
    kill(recorderPid_, SIGINT);
    const int status = WaitChild(recorderPid_, 5000);
    recorderPid_ = -1;
    // A recorder that had to be killed after 5 s gives -1 and so false, as its file may be
    // incomplete.
    return status == 0;
}

bool PulseServer::StartPlaying(const std::string& path)
{
    if (!running() || playerPid_ > 0)
        return false;
    playerPid_ = Spawn({ "paplay", "--device=" + options_.sinkName, "--latency-msec=50", path }, {},
        folder_ + "/paplay.log");
    // Forgets the result of the file before, so that FinishPlaying() cannot report an old success.
    playerStatus_ = -1;
    return playerPid_ > 0;
}

bool PulseServer::playing()
{
    if (playerPid_ <= 0)
        return false;
    int status = 0;
    // Asking also collects a player that has ended, and its status can be fetched only once. It is
    // kept in playerStatus_ for a later FinishPlaying().
    if (waitpid(playerPid_, &status, WNOHANG) == playerPid_) {
        playerStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        playerPid_ = -1;
        return false;
    }
    return true;
}

bool PulseServer::FinishPlaying(int timeoutMs)
{
    // When playing() has already seen the end, there is nothing to wait for and the kept status
    // decides. A repeated call gives the same answer.
    if (playerPid_ > 0) {
        playerStatus_ = WaitChild(playerPid_, timeoutMs, SIGTERM);
        playerPid_ = -1;
    }
    return playerStatus_ == 0;
}

bool PulseServer::Play(const std::string& path, int timeoutMs)
{
    return StartPlaying(path) && FinishPlaying(timeoutMs);
}

int PulseServer::Streams(const std::string& kind)
{
    std::string listing;
    // The kind goes to pactl unchanged, and each line listed is one stream. With the keeper at
    // index 0 and one player at index 1, "sink-inputs" gives 1.
    if (Run({ "pactl", "list", "short", kind }, 5000, &listing) != 0)
        return -1;
    int count = 0;
    std::stringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        // The keeper is ours, not the test's.
        if (line.empty() || (kind == "sink-inputs" && std::atoi(line.c_str()) == keeperIndex_))
            continue;
        ++count;
    }
    return count;
}

bool PulseServer::WaitForStreams(const std::string& kind, int count, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The streams are checked at least once, even with a timeout of 0. A failed listing gives -1,
    // which is below any count of 0 or more, so it is simply tried again.
    do {
        if (Streams(kind) >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < deadline);
    return false;
}

} // namespace korvane::testing
