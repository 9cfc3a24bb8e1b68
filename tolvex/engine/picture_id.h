// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#ifndef TOLVEX_ENGINE_PICTURE_ID_H
#define TOLVEX_ENGINE_PICTURE_ID_H

#include <cstdint>

namespace tolvex {

/// The station's picture buffers, by the names of their image controls. The
/// engine refers to pictures by these; the buffers live in tolvex/image/.
enum class PictureId : uint8_t {
    RXBox, ///< receive picture, 320 x 256
    TXBox, ///< transmit picture, 320 x 256
    workImage, ///< work picture of the main window, 320 x 256
    Limage, ///< large-screen picture, 640 x 496 (modes above 256 lines)
    WorkImage, ///< work picture of the Large Screen, 640 x 496
    ThumbsPal, ///< thumbnail page, 293 x 232
    HeaderImage, ///< header band, 320 x 16
};

} // namespace tolvex

#endif
