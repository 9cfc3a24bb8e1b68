// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Runs a program for the command line's tests and collects what it said.
#ifndef KORVANE_TOOLS_TESTS_RUN_COMMAND_H
#define KORVANE_TOOLS_TESTS_RUN_COMMAND_H

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace korvane::test {

struct CommandResult {
    int Status = -1; ///< exit status; -1 when it did not exit normally
    std::string Out; ///< standard output
    std::string Err; ///< standard error
};

/// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "korvane-cli-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    /// Names of the entries in the folder.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

/// How RunCommand starts the program.
struct CommandOptions {
    /// Variables set (NAME=VALUE) in the program's environment.
    std::vector<std::string> Environment;
    /// Largest file the program may write [bytes]; 0: no limit. Writing past
    /// it fails as on a full disk.
    long FileSizeLimit = 0;
    /// A file given to the program as its standard input; empty: /dev/null.
    std::string Stdin;
};

/// Starts the program in the background (standard output and error to
/// /dev/null) and returns its process id; -1 when it cannot be started.
inline pid_t StartCommand(const std::string& program, const std::vector<std::string>& args,
    const CommandOptions& options = {})
{
    std::vector<std::string> all { program };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env = options.Environment;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        for (std::string& v : env) {
            ::putenv(v.data());
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

/// Waits for a program started by StartCommand: its exit status, or 128 + the
/// signal that ended it.
inline int WaitCommand(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Runs the program with the arguments (no shell), waits for it, and returns
/// its exit status and output.
inline CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
    const CommandOptions& options = {})
{
    CommandResult r;
    TempDir io;
    const std::string out = io / "out", err = io / "err";
    std::vector<std::string> all { program };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> env = options.Environment;
    const pid_t pid = ::fork();
    if (pid < 0) {
        r.Err = "cannot start " + program;
        return r;
    }
    if (pid == 0) {
        const int in
            = ::open(options.Stdin.empty() ? "/dev/null" : options.Stdin.c_str(), O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0) {
            ::_exit(127);
        }
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) {
            ::_exit(127);
        }
        for (std::string& v : env) {
            ::putenv(v.data());
        }
        if (options.FileSizeLimit > 0) {
            const rlimit limit { static_cast<rlim_t>(options.FileSizeLimit),
                static_cast<rlim_t>(options.FileSizeLimit) };
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the program
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) { }
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = ReadFile(out);
    r.Err = ReadFile(err);
    return r;
}

} // namespace korvane::test

#endif
