// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tolvex {

namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

/// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd)
    { }
    ~Fd()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    /// Closes now and reports whether the close succeeded.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t ReadUpTo(int fd, uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // end of file, or an error: what was read so far is used
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

/// Read-only in the design's sense: no write permission bit at all (which also
/// holds for root, who could open it anyway), or not writable for this user.
bool IsReadOnly(const std::string& path, const struct stat& st)
{
    return (st.st_mode & kAnyWriteBit) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

void ApplyFirstStartDefaults(SettingsRecord& record)
{
    record.ConfigVersion = 2;
    record.PcmTiming = 15000;
    record.SampleRateChoice = 11025;
    record.Sharpness = 1000;
    record.PcmTimingLow = 15000;
    record.PcmTiming22k = 15000;
    record.PcmTiming44k = 15000;
    record.Squelch = 200;
    record.DspFlags |= kDspWidthNoise;
}

std::string ProgramFolder()
{
    std::string folder;
    if (const char* home = std::getenv("KORVANE_HOME"); home != nullptr && *home != '\0') {
        folder = home;
    } else {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) {
            folder = FolderOf(std::string(buf, static_cast<std::size_t>(n)));
        } else {
            folder = "./";
        }
    }
    if (folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

std::string SettingsFilePath(const std::string& programFolder)
{
    return programFolder + kSettingsFileName;
}

namespace {

/// A save's result, with the reason told to the operator when it is not Saved.
struct SaveOutcome {
    SettingsSave result;
    std::string reason; ///< "PATH is read-only", ...; empty when saved
};

SaveOutcome NotSaved(SettingsSave result, std::string reason)
{
    return { result, std::move(reason) };
}

SaveOutcome CannotWrite(const std::string& path, int error)
{
    return { SettingsSave::Failed,
        "\"" + path + "\" cannot be written (" + std::strerror(error) + ")" };
}

/// A folder that must not be written to: no write permission bit at all
/// (which also holds for root, who could create a file in it anyway), or not
/// writable for this user.
bool IsReadOnlyFolder(const std::string& folder)
{
    struct stat st { };
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
        && ((st.st_mode & kAnyWriteBit) == 0 || ::access(folder.c_str(), W_OK | X_OK) != 0);
}

/// Writes the record over the existing file itself: the bytes from the start,
/// then the file is cut to the record's length and flushed to the disk. Not
/// atomic (a crash in the middle leaves a mixed file), so only for a folder
/// that takes no temporary file.
SaveOutcome SaveInPlace(
    const std::array<uint8_t, kSettingsRecordSize>& bytes, const std::string& target)
{
    Fd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st { };
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        return CannotWrite(target, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return NotSaved(SettingsSave::ReadOnly, "\"" + target + "\" is not a plain file");
    }
    // Writing before cutting: the file is never empty, and it keeps its inode,
    // owner and permissions.
    if (!WriteAll(fd.get(), bytes.data(), bytes.size())
        || ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd.get()) != 0) {
        return CannotWrite(target, errno);
    }
    if (!fd.Close()) {
        return CannotWrite(target, errno);
    }
    return { SettingsSave::Saved, {} };
}

SaveOutcome Save(SettingsRecord& record, const std::string& programFolder)
{
    if (record.ConfigVersion == 0) {
        ApplyFirstStartDefaults(record);
    }
    std::string target = SettingsFilePath(programFolder);
    const auto bytes = RecordBytes(record);

    struct stat st { };
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            return NotSaved(SettingsSave::ReadOnly, "\"" + target + "\" is not a plain file");
        }
        if (IsReadOnly(target, st)) {
            return NotSaved(SettingsSave::ReadOnly, "\"" + target + "\" is read-only");
        }
        // Replace the file a symbolic link points at, not the link.
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    if (IsReadOnlyFolder(FolderOf(target))) {
        // A folder that takes no new file: a writable TOLVEX.CFG in it is
        // written in place, a missing one cannot be made.
        if (exists) {
            return SaveInPlace(bytes, target);
        }
        return NotSaved(
            SettingsSave::Failed, "\"" + target + "\" cannot be created in a read-only folder");
    }

    // A temporary file beside the target, so the rename stays on one file system.
    const std::string base = target + ".tmp" + std::to_string(::getpid()) + ".";
    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = base + std::to_string(attempt);
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) {
            break;
        }
    }
    if (raw < 0) {
        const int error = errno;
        // The folder refuses new files (its permissions or ownership, which
        // the check above did not foresee): the file itself may still be written.
        if (exists && (error == EACCES || error == EPERM)) {
            return SaveInPlace(bytes, target);
        }
        return CannotWrite(target, error);
    }
    Fd fd(raw);
    if (exists) {
        // The new file keeps the old one's permissions and, where we may, its owner.
        ::fchmod(fd.get(), st.st_mode & 07777);
        if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
            // Not permitted for an ordinary user: the file then belongs to us.
        }
    }
    bool written = WriteAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0;
    int error = written ? 0 : errno;
    if (!fd.Close() && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temp.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
        // A sticky folder refuses to replace a file of another user that we
        // may still write.
        if (exists && (error == EACCES || error == EPERM)) {
            ::unlink(temp.c_str());
            return SaveInPlace(bytes, target);
        }
    }
    if (!written) {
        ::unlink(temp.c_str());
        return CannotWrite(target, error);
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    Fd dir(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
    return { SettingsSave::Saved, {} };
}

} // namespace

SettingsLoad LoadSettings(
    SettingsRecord& record, const std::string& programFolder, std::string* message)
{
    if (message != nullptr) {
        message->clear();
    }
    record = SettingsRecord {};
    const std::string path = SettingsFilePath(programFolder);

    // Read and write access, as every file open of the station asks for.
    Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    struct stat st { };
    const bool openable = fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)
        && !IsReadOnly(path, st);
    if (!openable) {
        fd.Close();
        const SaveOutcome saved = Save(record, programFolder);
        if (saved.result == SettingsSave::Saved) {
            return SettingsLoad::Created;
        }
        if (message != nullptr) {
            *message = "The station starts with the first-start settings and cannot save them: "
                + saved.reason + ".";
        }
        return SettingsLoad::DefaultsOnly;
    }
    uint8_t bytes[kSettingsRecordSize];
    const std::size_t n = ReadUpTo(fd.get(), bytes, sizeof bytes);
    RecordFromBytes(record, bytes, n);
    return SettingsLoad::Loaded;
}

SettingsSave SaveSettings(
    SettingsRecord& record, const std::string& programFolder, std::string* message)
{
    const SaveOutcome saved = Save(record, programFolder);
    if (message != nullptr) {
        message->clear();
        if (saved.result != SettingsSave::Saved) {
            *message = "The settings were not saved: " + saved.reason + ".";
        }
    }
    return saved.result;
}

} // namespace tolvex
