// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Small widgets of the "TEXT" page: a box filled with one colour that reports
// clicks (the mixer's sample and the four role boxes), and a view of a
// picture (the character sample).
#ifndef TOLVEX_SHELL_TEXT_TEXT_WIDGETS_H
#define TOLVEX_SHELL_TEXT_TEXT_WIDGETS_H

#include "image/picture_buffer.h"

#include <QImage>
#include <QWidget>

namespace tolvex::shell {

class ColourBox final : public QWidget {
    Q_OBJECT
public:
    ColourBox(const char* name, const char* hint, QWidget* parent);

    void SetColour(Colour colour);
    Colour CurrentColour() const { return colour_; }

Q_SIGNALS:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Colour colour_ = kBlack;
};

/// Shows an image at its own size, clipped to the widget.
class ImageView final : public QWidget {
    Q_OBJECT
public:
    ImageView(const char* name, QSize size, QWidget* parent);

    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

} // namespace tolvex::shell

#endif
