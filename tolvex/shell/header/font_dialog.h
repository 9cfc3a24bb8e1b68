// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// `FontDialog1`: the font dialog the header dialog and the text tool share, a
// font chooser with the sixteen basic colours beside it (the header keeps the
// colour; the text tool has colours of its own and ignores it).
#ifndef TOLVEX_SHELL_HEADER_FONT_DIALOG_H
#define TOLVEX_SHELL_HEADER_FONT_DIALOG_H

#include "image/picture_buffer.h"

#include <QComboBox>
#include <QDialog>
#include <QFontDialog>

namespace tolvex::shell {

class TFontDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFontDialog(QWidget* parent = nullptr);

    void SetChosenFont(const QFont& font);
    QFont ChosenFont() const;
    /// A colour outside the sixteen is added to the list.
    void SetColour(Colour colour);
    Colour ChosenColour() const;

    QFontDialog* Chooser() const { return chooser_; }
    QComboBox* ColourList() const { return colours_; }

private:
    QFontDialog* chooser_;
    QComboBox* colours_;
};

} // namespace tolvex::shell

#endif
