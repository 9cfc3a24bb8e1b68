// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

// Writes an output by way of a working file, so that an existing target is not touched before the
// new content is handed over. Prepare checks the name and settles the target and the way to reach
// it, Begin makes the working file, and Commit moves or copies it onto the target once it has been
// filled. They must run in that order: the later steps rely on target_, kind_ and mode_ from
// Prepare and on work_ from Begin.
std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// "a.png" gives ".", "/a.png" gives "/" and "out/a.png" gives "out".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// Follows a chain of symbolic links that ends in nothing (a dangling link) to
/// the name it would create; the name itself when it is no link.
std::string DanglingTarget(const std::string& name)
{
    std::string path = name;
    // The bound ends the walk when links lead in a circle.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st { };
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
        if (n <= 0) {
            return path;
        }
        const std::string link(buf, static_cast<std::size_t>(n));
        // A relative link counts from the folder it lies in: "out/a.png" pointing to "b.png" gives
        // "out/b.png".
        path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    return path;
}

/// A hidden file in the folder, short enough for any folder whose entries
/// may have names of 255 bytes; -1 with errno set when it cannot be made.
int MakeWorkFile(const std::string& folder, std::string& path)
{
    path = folder + "/.korvane-XXXXXX";
    return ::mkstemp(path.data());
}

} // namespace

// stat follows links, so a file has the same identity under a link or any other spelling of its
// path.
InputIdentity IdentityOf(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    return { st.st_dev, st.st_ino };
}

InputIdentity IdentityOfDescriptor(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        return {};
    }
    return { st.st_dev, st.st_ino };
}

std::string TemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    struct stat st { };
    if (tmp != nullptr && *tmp != '\0' && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode)) {
        return tmp;
    }
    return "/tmp";
}

bool OutputFile::Prepare(
    const std::string& name, const std::vector<InputIdentity>& inputs, std::string& error)
{
    name_ = name;
    // The empty name is tested first, because back() needs at least one character.
    if (name.empty() || name.back() == '/') {
        error = Quoted(name) + " is not a file name";
        return false;
    }
    struct stat st { };
    if (::stat(name.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = "cannot write " + Quoted(name) + ": " + std::strerror(errno);
            return false;
        }
        // stat also reports ENOENT for a dangling link. The rename in Commit would replace the
        // link itself, so the name it points to becomes the target.
        target_ = DanglingTarget(name);
        kind_ = Kind::Create;
        const std::string folder = FolderOf(target_);
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            error = "cannot write into " + Quoted(folder) + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    // Compares device and inode rather than names, which also finds an input reached through a
    // hard or symbolic link. An identity with inode 0 matches nothing.
    for (const InputIdentity& in : inputs) {
        if (in.Inode != 0 && in.Device == st.st_dev && in.Inode == st.st_ino) {
            error = "cannot write " + Quoted(name) + ": it is an input of this run";
            return false;
        }
    }
    if (S_ISDIR(st.st_mode)) {
        error = "cannot write " + Quoted(name) + ": it is a folder";
        return false;
    }
    if (S_ISBLK(st.st_mode)) {
        error = "cannot write " + Quoted(name) + ": it is a disk device, not a file";
        return false;
    }
    if (::access(name.c_str(), W_OK) != 0) {
        error = errno == EACCES || errno == EROFS
            ? "cannot write " + Quoted(name) + ": it is read-only"
            : "cannot write " + Quoted(name) + ": " + std::strerror(errno);
        return false;
    }
    // A pipe, terminal or character device has to be written into; a rename would put an ordinary
    // file in its place.
    if (!S_ISREG(st.st_mode)) {
        target_ = name;
        kind_ = Kind::Stream;
        return true;
    }
    char real[PATH_MAX];
    if (::realpath(name.c_str(), real) == nullptr) {
        error = "cannot write " + Quoted(name) + ": " + std::strerror(errno);
        return false;
    }
    // With the links resolved, a rename replaces the file itself and leaves a link to it standing.
    target_ = real;
    mode_ = st.st_mode & 07777;
    // A rename needs write and search permission on the folder, not just on the file. Without them
    // the content is copied into the existing file.
    kind_ = ::access(FolderOf(target_).c_str(), W_OK | X_OK) == 0 ? Kind::Replace : Kind::InPlace;
    return true;
}

bool OutputFile::Begin(std::string& error)
{
    // A rename cannot cross file systems, so the working file lies in the target's own folder. For
    // the kinds that are copied the temporary folder will do.
    const bool beside = kind_ == Kind::Create || kind_ == Kind::Replace;
    const std::string folder = beside ? FolderOf(target_) : TemporaryFolder();
    std::string path;
    const int fd = MakeWorkFile(folder, path);
    if (fd < 0) {
        error = "cannot write " + Quoted(name_) + ": no working file can be made in "
            + Quoted(folder) + " (" + std::strerror(errno) + ")";
        return false;
    }
    ::close(fd);
    work_.Reset(path);
    return true;
}

bool OutputFile::CopyInto(int flags, std::string& error)
{
    const int in = ::open(work_.Path().c_str(), O_RDONLY | O_CLOEXEC);
    // Without O_CREAT a target that has vanished since Prepare is an error. O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int out = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    bool ok = in >= 0 && out >= 0;
    char block[65536];
    while (ok) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take only part of a block: if it takes 4096 of 65536 bytes, the next turn goes
        // on at offset 4096.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, block + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    // The close calls may change errno, so the value of the first failure is kept for the message.
    const int saved = errno;
    if (in >= 0) {
        ::close(in);
    }
    // Closing can report a write error that no write call showed. It counts only if all went well
    // before, and then errno is left as close set it.
    if (out >= 0 && ::close(out) != 0 && ok) {
        ok = false;
    } else {
        errno = saved;
    }
    if (!ok) {
        error = "cannot write " + Quoted(name_) + ": " + std::strerror(errno);
    }
    return ok;
}

bool OutputFile::Commit(std::string& error)
{
    if (kind_ == Kind::InPlace || kind_ == Kind::Stream) {
        const bool ok = CopyInto(kind_ == Kind::InPlace ? O_TRUNC : 0, error);
        // The content has been copied, not moved, so the working file is given up whether or not
        // the copy succeeded.
        work_.Reset({});
        return ok;
    }
    mode_t mode = mode_;
    if (kind_ == Kind::Create) {
        // mkstemp makes it private; a new file is an ordinary one.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // The umask can only be read by setting it, hence the two calls. A mask of 022 gives 0644.
        mode = 0666 & ~mask;
    }
    ::chmod(work_.Path().c_str(), mode);
    // The permissions are set before this, so the file never appears under its final name with the
    // private ones of mkstemp.
    if (::rename(work_.Path().c_str(), target_.c_str()) != 0) {
        error = "cannot write " + Quoted(name_) + ": " + std::strerror(errno);
        return false;
    }
    // The working path no longer exists after the rename, so work_ must let go of it.
    work_.Release();
    return true;
}

} // namespace korvane
