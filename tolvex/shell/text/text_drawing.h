// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The drawing of the text and fill tools and of the header stamp with
// QPainter: fonts from the settings' name, height and style fields, the text
// passes (background box, outline, face), the fills with their frame.
// Text is drawn without smoothing, so every pixel is one of the tool's
// colours and the outline rings the face exactly.
#ifndef TOLVEX_SHELL_TEXT_TEXT_DRAWING_H
#define TOLVEX_SHELL_TEXT_TEXT_DRAWING_H

#include "image/picture_buffer.h"
#include "image/text_tools.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <string_view>

namespace tolvex::shell {

/// A picture buffer as a QImage that paints into the buffer's own pixels;
/// valid while the buffer keeps its size.
inline QImage PaintableImageOf(PictureBuffer& picture)
{
    return QImage(picture.Bits(), picture.Width(), picture.Height(), picture.BytesPerLine(),
        QImage::Format_RGBX8888);
}

/// A settings colour (0x00BBGGRR) for Qt, and back.
QColor QtColour(Colour colour);
Colour ColourOf(const QColor& colour);

/// The font of a stored name (Windows-1252), height (negative: character
/// height, positive: cell height [pixels]; 0: the default) and style bits
/// (0 bold, 1 italic, 2 underline, 3 strike-out). "System" is a bold sans
/// face, "MS Sans Serif" the sans-serif face.
QFont FontOf(std::string_view name, int32_t height, uint8_t style);
/// The stored fields of a font: its height [negative pixels] and style bits.
int32_t StoredFontHeight(const QFont& font);
uint8_t StoredFontStyle(const QFont& font);

/// What a text write draws and in which colours.
struct TextPens {
    bool UseCharColor = false;
    bool UseCharOutline = false;
    bool UseCharBackColor = false;
    Colour CharColor = kBlack;
    Colour OutlineColor = kBlack;
    Colour CharBackgroundColor = kBlack;
};

/// Draws a text with the top left of its cell at `at`.
void DrawTextAt(QImage& target, QPoint at, const QString& text, const QFont& font, Colour colour);
/// A text write at (x, y): the background box (with the text in black over
/// it), then the outline at (x, y) and, with a face, at (x + 2, y + 2),
/// (x + 2, y) and (x, y + 2), then the face at (x + 1, y + 1).
void WriteTextPasses(
    QImage& target, QPoint at, const QString& text, const QFont& font, const TextPens& pens);

/// Fills the whole picture with the pattern in `lines` on `ground` (the solid
/// brush is `ground` alone) and draws a one-pixel frame in `lines`.
void FillPicture(QImage& target, FillPattern pattern, Colour ground, Colour lines);

} // namespace tolvex::shell

#endif
