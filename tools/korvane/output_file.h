// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// How every command commits a file it writes (a WAV recording, a PNG or BMP
// picture), one rule for all of them. The content is first written whole to a
// hidden working file, then committed:
//  - nothing of that name yet, or a regular file this user may write: the
//    working file (made beside the target) is renamed over it, so a failure
//    never leaves half a file and an earlier file stays as it was; a file
//    replaced keeps its permissions;
//  - a symbolic link: the same for the file it points to (the link stays);
//  - a regular file in a folder this user may not write into: rewritten in
//    place;
//  - something that is not a regular file (a pipe, /dev/stdout, a terminal):
//    the content is streamed into it, the working file kept in the system's
//    temporary folder meanwhile;
// and refused, with a message, when it is a folder, a block device, one of the
// inputs of the run, or a file this user may not write.
#ifndef KORVANE_TOOLS_OUTPUT_FILE_H
#define KORVANE_TOOLS_OUTPUT_FILE_H

#include "signals.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace korvane {

/// A file read by the run, by its device and inode, so an output that is the
/// same file is refused whatever name it goes by.
struct InputIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
};

/// The identity of an input file; none (all zero) when it cannot be looked at.
InputIdentity IdentityOf(const std::string& path);
/// The identity of what a descriptor reads (standard input).
InputIdentity IdentityOfDescriptor(int fd);

class OutputFile {
public:
    /// Checks the output name against the rule above; false with `error` set
    /// (a whole sentence for the operator) when it is refused.
    bool Prepare(
        const std::string& name, const std::vector<InputIdentity>& inputs, std::string& error);
    /// Makes the hidden working file (after Prepare); false with `error` set.
    bool Begin(std::string& error);
    /// Where the content is to be written (after Begin).
    const std::string& WorkPath() const { return work_.Path(); }
    /// Commits the working file as described above; false with `error` set.
    bool Commit(std::string& error);

private:
    enum class Kind { Create, Replace, InPlace, Stream };
    bool CopyInto(int flags, std::string& error);

    std::string name_; ///< the name given
    std::string target_; ///< what it names, symbolic links followed
    Kind kind_ = Kind::Create;
    mode_t mode_ = 0; ///< permissions of a file replaced
    RemovedFile work_;
};

/// The system's temporary folder (TMPDIR when it names a folder, else /tmp).
std::string TemporaryFolder();

} // namespace korvane

#endif
