// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The questions and messages of the thumbnail pages, exactly as shown.
#ifndef TOLVEX_SHELL_THUMBS_THUMBS_TEXTS_H
#define TOLVEX_SHELL_THUMBS_THUMBS_TEXTS_H

namespace tolvex::shell::thumbs_texts {

inline constexpr const char* kDeleteQuestion = " Delete Selected Thumb ?";
inline constexpr const char* kOverlayQuestion = "This will over lay RX window?";
inline constexpr const char* kFullSizeQuestion = " Use Picture in Picture settings full size?";
inline constexpr const char* kSetNeedsRx
    = " Must be Viewing RX Thumbs To set Auto Thumbs Locations";
inline constexpr const char* kSetOutOfRange = "Current Page Not In Range, Start Page will Be used";
inline constexpr const char* kSetQuestion
    = "This Will reset your RX Auto Thumbs To Current Location!";

/// The pictures a load from a thumbnail replaced, in the program folder.
inline constexpr const char* kKeptReceivePicture = "TMPRX.BMP";
inline constexpr const char* kKeptTransmitPicture = "TMPTX.BMP";
/// The TX palette's folder in the program folder.
inline constexpr const char* kTxThumbsFolder = "TXTHUMBS";

} // namespace tolvex::shell::thumbs_texts

#endif
