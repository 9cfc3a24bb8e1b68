// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as a picture file for the command line's loader (the station's
// bitmap reader, then Qt's readers, any format, any size), into the small
// and the large target; and any sizes for the fitting itself. The loader
// must end, never touch pixels outside the area it was given, and either
// succeed or leave that area grey.
#include "image/picture_fit.h"
#include "picture_load.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr tolvex::Colour kMargin = 0x00123456;

void Check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

/// Loads into (0, 0)-(width, height) of a buffer two pixels larger each way.
void LoadInto(const std::string& path, int width, int height)
{
    tolvex::PictureBuffer target(width + 2, height + 2);
    target.FillRect(0, 0, width + 2, height + 2, kMargin);
    const korvane::PictureLoadResult r = korvane::LoadPicture(path, target, width, height);
    Check(r.Loaded || !r.Error.empty());
    for (int y = 0; y < height + 2; ++y) {
        for (int x = y < height ? width : 0; x < width + 2; ++x) {
            Check(target.Pixel(x, y) == kMargin);
        }
    }
    if (!r.Loaded) {
        Check(target.Pixel(0, 0) == tolvex::kLoadGrey);
    }
}

/// The fit of a small source of the sizes the first bytes give.
void Fit(const uint8_t* data, size_t size)
{
    if (size < 4) {
        return;
    }
    const int sw = 1 + data[0] % 160, sh = 1 + data[1] % 160;
    const int tw = 1 + data[2] % 64, th = 1 + data[3] % 64;
    std::vector<tolvex::Colour> pixels(static_cast<size_t>(sw) * static_cast<size_t>(sh));
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = 4 + i < size ? data[4 + i] : 0;
    }
    tolvex::PictureBuffer target(tw + 2, th + 2);
    target.FillRect(0, 0, tw + 2, th + 2, kMargin);
    tolvex::FitPicture(target, tw, th, pixels.data(), sw, sh, static_cast<size_t>(sw));
    for (int y = 0; y < th + 2; ++y) {
        for (int x = y < th ? tw : 0; x < tw + 2; ++x) {
            Check(target.Pixel(x, y) == kMargin);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string path = [] {
        std::string p = "/tmp/korvane-fuzz-picture-XXXXXX";
        const int fd = ::mkstemp(p.data());
        if (fd >= 0) {
            ::close(fd);
        }
        return p;
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    LoadInto(path, 320, 256);
    LoadInto(path, 640, 496);
    Fit(data, size);
    return 0;
}
