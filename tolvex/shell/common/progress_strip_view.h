// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The progress strip of a transmission, drawn on the window that shows the
// picture being sent: 16 pixels wide right of the picture, light grey with a
// red band at the row the transmission has reached. Nothing shows before the
// first transmission; afterwards the strip keeps what it was last told, as a
// drawing on the window would.
#ifndef TOLVEX_SHELL_COMMON_PROGRESS_STRIP_VIEW_H
#define TOLVEX_SHELL_COMMON_PROGRESS_STRIP_VIEW_H

#include "transmitter/progress_strip.h"

#include <QWidget>
#include <optional>

namespace tolvex::shell {

class ProgressStripView final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressStripView(QWidget* parent);

    /// Draws the strip at its place on the parent window.
    void Draw(const ProgressStrip& strip);
    const std::optional<ProgressStrip>& Shown() const { return strip_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ProgressStrip> strip_;
};

} // namespace tolvex::shell

#endif
