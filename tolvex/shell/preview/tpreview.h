// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// TPreview, the Preview: a small stay-on-top window that shows the receive
// picture of the small modes scaled to its size (aspect 1.25 : 1), with a
// mode selector and receive, sync and stop controls. While it is shown the
// main window and the Large Screen are hidden.
#ifndef TOLVEX_SHELL_PREVIEW_TPREVIEW_H
#define TOLVEX_SHELL_PREVIEW_TPREVIEW_H

#include "shell/common/qt_services.h"
#include "station/station.h"

#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace tolvex::shell {

class PreviewBox;

class TPreview final : public QWidget {
    Q_OBJECT
public:
    TPreview(Station& station, QtServices& services, QWidget* parent = nullptr);

    /// The creation's sizing from `PreviewWidth`.
    void FormCreate();
    /// `MainCommand` of the main window.
    std::function<void(uint8_t)> MainCommand;
    /// The main window's mode selection on list item `item` (row + 1).
    std::function<void(uint16_t item)> SelectModeItem;
    /// Hiding the Preview: the main window comes back.
    std::function<void()> ShowMainWindow;

    /// "PREVIEW": shown topmost at `PreviewLeft`, `PreviewTop`.
    void Open();
    /// `PreviewDrawRows`: rows first..last of the receive picture, scaled.
    void PreviewDrawRows(int first, int last);
    void SetModeText(const QString& text);
    void RefreshLamps();

    QComboBox* ComboBox1() const { return combo_; }
    QWidget* PBox() const;
    QPushButton* Button(const char* objectName) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    /// Its close box hides it and brings the main window back.
    void closeEvent(QCloseEvent* event) override;

private:
    void ComboBox1Change(int index);
    void TxClick();
    int Extra() const;
    /// `PBox` fills the client area under the button strip.
    void PlaceBox();

    Station& station_;
    QtServices& services_;
    QWidget* panel_;
    QComboBox* combo_;
    PreviewBox* box_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    bool resizing_ = false;
};

} // namespace tolvex::shell

#endif
