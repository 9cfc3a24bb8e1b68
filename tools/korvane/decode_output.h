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
#include "output_file.h"
#include "receive_run.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

enum class PictureFormat { Png, Bmp };

/// The format an output name asks for (".png" or ".bmp", in any case).
std::optional<PictureFormat> PictureFormatOf(const std::string& name);

/// The name of the n-th picture (1-based) of a recording: the name itself for
/// the first, "NAME-n.EXT" for the others.
std::string PictureName(const std::string& name, int n);

/// True when the output rule (output_file.h) lets a picture be written under
/// that name; otherwise `error` says why.
bool CanWrite(
    const std::string& name, const std::vector<InputIdentity>& inputs, std::string& error);

/// Writes rows 0..rows-1 of the picture (all of it when rows is its height)
/// under name in the format, by the output rule. False, with `error` set,
/// when it cannot be written; a file of that name is then as it was.
bool WritePicture(const std::string& name, PictureFormat format,
    const tolvex::PictureBuffer& picture, int rows, const std::vector<InputIdentity>& inputs,
    std::string& error);

/// The call sign of a decoded ID text ("~" and the call, padded with spaces),
/// in UTF-8; empty for an empty text.
std::string CallSignOf(const std::string& callText);

/// The line printed for a picture written: the file, the mode, the VIS code,
/// the rows received and the call sign when there is one, e.g.
/// "out.png: M1-S, VIS 44, 256 rows, call DL0ABC".
std::string PictureLine(const std::string& file, const tolvex::PictureHandOff& picture);

/// Writes the pictures of a recording under the output name (the second and
/// later ones numbered) and prints a line for each on standard output.
class PictureWriter final : public ReceiveSink {
public:
    PictureWriter(std::string output, PictureFormat format, std::vector<InputIdentity> inputs)
        : output_(std::move(output))
        , format_(format)
        , inputs_(std::move(inputs))
    { }

    /// Writes the picture handed off (or cut off): the first `rows` rows of
    /// its buffer (the rows left free above it included). After a failure
    /// (reported on standard error) nothing more is written.
    void PictureEnded(const tolvex::PictureHandOff& picture, const tolvex::PictureBuffer& buffer,
        int rows, bool complete) override;
    bool Failed() const override { return failed_; }

    int Written() const { return written_; }

private:
    std::string output_;
    PictureFormat format_;
    std::vector<InputIdentity> inputs_;
    int written_ = 0;
    bool failed_ = false;
};

} // namespace korvane

#endif
