// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// SIGINT, SIGTERM and SIGHUP for the command line. A run that makes files of
// its own (a hidden recording beside the output, a working copy in the
// temporary folder) registers them here, and an interrupt removes them before
// the program ends with the signal's own status. Commands that end cleanly on
// an interrupt (listen, send) ask for a stop flag instead, which their loop
// polls; a second interrupt then ends them at once, with the same clean-up.
#ifndef KORVANE_TOOLS_SIGNALS_H
#define KORVANE_TOOLS_SIGNALS_H

#include <csignal>
#include <string>

namespace korvane {

/// Installs the handlers: each of the three signals removes the registered
/// files and ends the program (default action).
void RemoveFilesOnSignals();

/// Installs the handlers so that the first of the three signals only sets
/// StopRequested(); a second one removes the files and ends the program.
void StopOnSignals();

/// True once a signal asked the run to stop (after StopOnSignals).
bool StopRequested();

/// A file that is removed when the object goes, and by an interrupt while it
/// lives. The path is fixed at construction (empty: nothing is removed).
class RemovedFile {
public:
    RemovedFile() = default;
    explicit RemovedFile(std::string path);
    ~RemovedFile();
    RemovedFile(const RemovedFile&) = delete;
    RemovedFile& operator=(const RemovedFile&) = delete;

    /// Takes a new path (the old file is removed first).
    void Reset(std::string path);
    /// Keeps the file: it is neither removed nor registered any longer (it has
    /// been renamed into place, say).
    void Release();
    const std::string& Path() const { return path_; }
    bool Empty() const { return path_.empty(); }

private:
    void Unregister();
    std::string path_;
    int slot_ = -1;
};

} // namespace korvane

#endif
