// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/header/font_dialog.h"

#include "shell/text/text_drawing.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace tolvex::shell {

namespace {

// Puts a QFontDialog and a colour list into one dialog with a single pair of buttons. The table
// fills the list; colours hold red in the lowest byte, as Red 0x000000FF shows, and travel as item
// data, which SetColour searches and ChosenColour reads back. A caller sets font and colour before
// exec and reads them once it was accepted.
const struct {
    const char* Name;
    Colour Value;
} kBasicColours[] = {
    { "Black", 0x00000000 },
    { "Maroon", 0x00000080 },
    { "Green", 0x00008000 },
    { "Olive", 0x00008080 },
    { "Navy", 0x00800000 },
    { "Purple", 0x00800080 },
    { "Teal", 0x00808000 },
    { "Gray", 0x00808080 },
    { "Silver", 0x00C0C0C0 },
    { "Red", 0x000000FF },
    { "Lime", 0x0000FF00 },
    { "Yellow", 0x0000FFFF },
    { "Blue", 0x00FF0000 },
    { "Fuchsia", 0x00FF00FF },
    { "Aqua", 0x00FFFF00 },
    { "White", 0x00FFFFFF },
};

QPixmap Swatch(Colour colour)
{
    QPixmap swatch(16, 12);
    swatch.fill(QtColour(colour));
    return swatch;
}

} // namespace

TFontDialog::TFontDialog(QWidget* parent)
    : QDialog(parent)
    , chooser_(new QFontDialog(this))
    , colours_(new QComboBox(this))
{
    setObjectName("FontDialog1");
    setWindowTitle("Font");
    // Drops the window flags so the chooser is laid out as a child here instead of opening as a
    // window.
    chooser_->setWindowFlags(Qt::Widget);
    // A native dialog cannot be embedded, and the chooser's own buttons would compete with those
    // below.
    chooser_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    colours_->setObjectName("FontColour");
    for (const auto& c : kBasicColours) {
        colours_->addItem(Swatch(c.Value), c.Name, QVariant::fromValue(c.Value));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooser_);
    auto* colourLabel = new QLabel("&Color:", this);
    colourLabel->setBuddy(colours_);
    layout->addWidget(colourLabel);
    layout->addWidget(colours_);
    layout->addWidget(buttons);
}

void TFontDialog::SetChosenFont(const QFont& font)
{
    // The chooser counts in points; the pictures' fonts are in pixels at 96
    // dots per inch.
    QFont shown = font;
    // A 16 pixel font is shown as 16 * 72 / 96 = 12 points; a font set in points has pixel size -1
    // and stays as it is.
    if (font.pixelSize() > 0) {
        shown.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    }
    chooser_->setCurrentFont(shown);
}

QFont TFontDialog::ChosenFont() const
{
    return chooser_->currentFont();
}

void TFontDialog::SetColour(Colour colour)
{
    int index = colours_->findData(QVariant::fromValue(colour));
    // An unlisted colour gets one entry; asking for it again finds that entry, so the list does
    // not fill with duplicates.
    if (index < 0) {
        colours_->addItem(Swatch(colour), "Custom", QVariant::fromValue(colour));
        index = colours_->count() - 1;
    }
    colours_->setCurrentIndex(index);
}

Colour TFontDialog::ChosenColour() const
{
    return colours_->currentData().value<Colour>();
}

} // namespace tolvex::shell
