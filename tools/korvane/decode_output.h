// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The pictures `korvane decode` writes: PNG or BMP by the extension of the
// name given, the second and later pictures of a recording as NAME-2.EXT,
// NAME-3.EXT, ...
#ifndef KORVANE_TOOLS_DECODE_OUTPUT_H
#define KORVANE_TOOLS_DECODE_OUTPUT_H

#include "engine/services.h"
#include "image/picture_buffer.h"

#include <optional>
#include <string>
#include <utility>

namespace korvane {

enum class PictureFormat { Png, Bmp };

/// The format an output name asks for (".png" or ".bmp", in any case).
std::optional<PictureFormat> PictureFormatOf(const std::string& name);

/// The name of the n-th picture (1-based) of a recording: the name itself for
/// the first, "NAME-n.EXT" for the others.
std::string PictureName(const std::string& name, int n);

/// True when a file of that name can be created (its folder exists and is
/// writable); otherwise `error` says why.
bool CanCreate(const std::string& name, std::string& error);

/// Writes rows 0..rows-1 of the picture (all of it when rows is its height)
/// under name in the format. False, with `error` set, when it cannot be
/// written; a file of that name is then not left half-written.
bool WritePicture(const std::string& name, PictureFormat format,
    const tolvex::PictureBuffer& picture, int rows, std::string& error);

/// The call sign of a decoded ID text ("~" and the call, padded with spaces),
/// in UTF-8; empty for an empty text.
std::string CallSignOf(const std::string& callText);

/// The line printed for a picture written: the file, the mode, the VIS code,
/// the rows received and the call sign when there is one, e.g.
/// "out.png: M1-S, VIS 44, 256 rows, call DL0ABC".
std::string PictureLine(const std::string& file, const tolvex::PictureHandOff& picture);

/// Writes the pictures of a recording under the output name (the second and
/// later ones numbered) and prints a line for each on standard output.
class PictureWriter {
public:
    PictureWriter(std::string output, PictureFormat format, const tolvex::PictureBuffers& pictures)
        : output_(std::move(output))
        , format_(format)
        , pictures_(pictures)
    { }

    /// Writes the picture handed off (or cut off): the first `rows` rows of
    /// its buffer (the rows left free above it included). After a failure
    /// (reported on standard error) nothing more is written.
    void Write(const tolvex::PictureHandOff& picture, int rows);

    int Written() const { return written_; }
    bool Failed() const { return failed_; }

private:
    std::string output_;
    PictureFormat format_;
    const tolvex::PictureBuffers& pictures_;
    int written_ = 0;
    bool failed_ = false;
};

} // namespace korvane

#endif
