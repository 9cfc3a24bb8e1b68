// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A picture buffer seen as a QImage without a copy: the buffers keep their
// pixels as R, G, B, pad, which is Qt's RGBX8888.
#ifndef TOLVEX_SHELL_COMMON_PICTURE_IMAGE_H
#define TOLVEX_SHELL_COMMON_PICTURE_IMAGE_H

#include "image/picture_buffer.h"

#include <QImage>

namespace tolvex::shell {

/// Valid while the buffer keeps its size; shares the buffer's pixels.
inline QImage ImageOf(const PictureBuffer& picture)
{
    return QImage(picture.Bits(), picture.Width(), picture.Height(), picture.BytesPerLine(),
        QImage::Format_RGBX8888);
}

} // namespace tolvex::shell

#endif
