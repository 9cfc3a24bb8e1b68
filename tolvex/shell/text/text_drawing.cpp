// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/text/text_drawing.h"

#include "settings/settings_record.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdlib>

namespace tolvex::shell {

namespace {

// Converts between stored text settings and Qt's fonts and colours, and paints text and fills into
// a picture's image. `FontOf` and the two `Stored` functions are counterparts: one builds a font
// from a name, height and style bits, the others read height and bits back. `WriteTextPasses`
// builds lettering from several `DrawTextAt` calls, where later passes cover earlier ones.
constexpr uint8_t kStyleBold = 0x01;
constexpr uint8_t kStyleItalic = 0x02;
constexpr uint8_t kStyleUnderline = 0x04;
constexpr uint8_t kStyleStrikeOut = 0x08;

Qt::BrushStyle HatchOf(FillPattern pattern)
{
    switch (pattern) {
    case FillPattern::Solid:
        return Qt::SolidPattern;
    case FillPattern::Horizontal:
        return Qt::HorPattern;
    case FillPattern::Vertical:
        return Qt::VerPattern;
    case FillPattern::DownDiagonal:
        return Qt::FDiagPattern;
    case FillPattern::UpDiagonal:
        return Qt::BDiagPattern;
    case FillPattern::Cross:
        return Qt::CrossPattern;
    case FillPattern::DiagonalCross:
        return Qt::DiagCrossPattern;
    }
    // Reached only by a value outside the enumeration, which then fills solid.
    return Qt::SolidPattern;
}

} // namespace

QColor QtColour(Colour colour)
{
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

Colour ColourOf(const QColor& colour)
{
    return MakeColour(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
        static_cast<uint8_t>(colour.blue()));
}

// An empty name, "System" and "MS Sans Serif" keep the platform's general font; "System" is also
// made bold whatever the style bits say.
QFont FontOf(std::string_view name, int32_t height, uint8_t style)
{
    const QString family = QString::fromStdString(Windows1252ToUtf8(name)).trimmed();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const bool system = family.compare("System", Qt::CaseInsensitive) == 0;
    if (!family.isEmpty() && !system && family.compare("MS Sans Serif", Qt::CaseInsensitive) != 0) {
        font.setFamily(family);
    }
    const int h = EffectiveTextFontHeight(height);
    // Qt takes pixel sizes above 0 only, so the sign is dropped and 0 becomes 1: a height of -16
    // gives 16 pixels.
    font.setPixelSize(std::max(1, std::abs(h)));
    font.setBold(system || (style & kStyleBold) != 0);
    font.setItalic((style & kStyleItalic) != 0);
    font.setUnderline((style & kStyleUnderline) != 0);
    font.setStrikeOut((style & kStyleStrikeOut) != 0);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The result is negative for a font with a size. 12 points give 12 * 96 / 72 = 16, stored as -16,
// which `FontOf` turns into 16 pixels.
int32_t StoredFontHeight(const QFont& font)
{
    if (font.pixelSize() > 0) {
        return -font.pixelSize();
    }
    // A size in points, at the 96 dots per inch of the pictures' design.
    return -static_cast<int32_t>(std::lround(font.pointSizeF() * 96.0 / 72.0));
}

uint8_t StoredFontStyle(const QFont& font)
{
    uint8_t style = 0;
    style |= font.bold() ? kStyleBold : 0;
    style |= font.italic() ? kStyleItalic : 0;
    style |= font.underline() ? kStyleUnderline : 0;
    style |= font.strikeOut() ? kStyleStrikeOut : 0;
    return style;
}

void DrawTextAt(QImage& target, QPoint at, const QString& text, const QFont& font, Colour colour)
{
    QPainter p(&target);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(QtColour(colour));
    // Qt places text by its baseline. Adding the ascent makes `at` the top left corner: at y 40
    // with an ascent of 13, the baseline is 53.
    p.drawText(QPoint(at.x(), at.y() + QFontMetrics(font).ascent()), text);
}

// The order matters. The background box with black text comes first, then the outline at offsets
// (0,0), (2,2), (2,0) and (0,2), and last the character colour at (1,1), in the middle of those
// four, so the outline shows around it. Without a character colour the outline is drawn once. With
// all three switches off nothing is painted.
void WriteTextPasses(
    QImage& target, QPoint at, const QString& text, const QFont& font, const TextPens& pens)
{
    const int x = at.x();
    const int y = at.y();
    if (pens.UseCharBackColor) {
        const QFontMetrics m(font);
        // This temporary painter ends with the statement. It must, as `DrawTextAt` opens its own
        // and an image takes one painter at a time.
        QPainter(&target).fillRect(
            QRect(x, y, m.horizontalAdvance(text), m.height()), QtColour(pens.CharBackgroundColor));
        DrawTextAt(target, at, text, font, kBlack);
    }
    if (pens.UseCharOutline) {
        DrawTextAt(target, at, text, font, pens.OutlineColor);
        if (pens.UseCharColor) {
            for (const QPoint d : { QPoint(2, 2), QPoint(2, 0), QPoint(0, 2) }) {
                DrawTextAt(target, at + d, text, font, pens.OutlineColor);
            }
        }
    }
    if (pens.UseCharColor) {
        DrawTextAt(target, at + QPoint(1, 1), text, font, pens.CharColor);
    }
}

void FillPicture(QImage& target, FillPattern pattern, Colour ground, Colour lines)
{
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect all(0, 0, target.width(), target.height());
    p.fillRect(all, QtColour(ground));
    if (pattern != FillPattern::Solid) {
        // A hatch brush paints just its lines, so the ground laid down before shows between them.
        p.fillRect(all, QBrush(QtColour(lines), HatchOf(pattern)));
    }
    QPen pen(QtColour(lines));
    pen.setWidth(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one column and row beyond the given size, hence the -1: for a width of
    // 320, the frame runs from column 0 to 319. A solid fill gets this frame too.
    p.drawRect(0, 0, target.width() - 1, target.height() - 1);
}

} // namespace tolvex::shell
