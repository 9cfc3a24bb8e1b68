// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A file name in the temporary folder, unique to this test process, removed
// again when the guard goes out of scope (also after a failed assertion).
#ifndef SONDRA_TESTING_TEMP_FILE_H
#define SONDRA_TESTING_TEMP_FILE_H

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace sondra::testing {

class TempFile {
public:
    explicit TempFile(const std::string& name)
    {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/sondra-"
            + std::to_string(getpid()) + "-" + name;
    }
    ~TempFile() { unlink(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace sondra::testing

#endif
