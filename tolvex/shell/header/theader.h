// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// THeader, the "Set Header Text" dialog: composes the 16-row header band in
// its 320 x 16 preview (`HeaderImage`) from the header settings (a grey
// wedge or a plain band with the header line on it, or a bitmap file) and
// holds the switches. The transmission start stamps the band, or in the
// "Text Only" style the line alone, onto the top of the picture about to go
// out (`StampHeader`, through the services' request).
//
// Created once at start-up and shown modally from the main menu's "Header";
// its controls write the settings at once, "&Done" saves them.
#ifndef TOLVEX_SHELL_HEADER_THEADER_H
#define TOLVEX_SHELL_HEADER_THEADER_H

#include "engine/picture_id.h"
#include "shell/common/qt_services.h"
#include "station/station.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>

namespace tolvex::shell {

class ImageView;
class TFontDialog;

/// Shows `HeaderImage`.
class HeaderView final : public QWidget {
    Q_OBJECT
public:
    HeaderView(const PictureBuffer& band, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PictureBuffer& band_;
};

class THeader final : public QDialog {
    Q_OBJECT
public:
    /// `programFolder` (ending in '/') is where "&Done" saves the settings.
    THeader(Station& station, QtServices& services, std::string programFolder,
        QWidget* parent = nullptr);

    /// The creation's steps, after the settings are loaded: the header line,
    /// the switches, the band composed.
    void FormCreate();
    /// Shows the dialog modally ("Header").
    void ShowModal();

    /// Builds the band in `HeaderImage` from the settings.
    void ComposeHeader();
    /// Puts the band, or the line in the "Text Only" style, on the top rows
    /// of a picture about to be sent.
    void StampHeader(PictureId target);

    /// The line stamped (Windows-1252, at most 50 characters).
    const std::string& HeaderLine() const { return headerLine_; }
    bool HeaderOn() const { return headerOn_; }

    // The handlers.
    void Button1Click();
    void CheckBox1Click(bool checked);
    void UseInReplayClick(bool checked);
    void StyleClick(uint8_t style);
    void FontsClick();
    void CustomBmpEditChange(const QString& text);
    void CustomBmpEditExit();
    void CustomBmpEditDblClick();

    TFontDialog* FontDialog1() const { return fontDialog_; }
    QFileDialog* FindBmp() const { return findBmp_; }
    QLineEdit* CustomBmpEdit() const { return bmpEdit_; }
    QLineEdit* Edit1() const { return edit1_; }
    QCheckBox* CheckBox1() const { return headerOnBox_; }
    QCheckBox* UseInReplay() const { return replayBox_; }
    QRadioButton* RadioButton(int style) const;
    QPushButton* Button1() const { return done_; }
    QPushButton* Fonts() const { return fonts_; }
    HeaderView* HeaderImage() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeEditedLine();
    QFont HeaderFont() const;
    bool LoadHeaderBitmap();

    Station& station_;
    QtServices& services_;
    std::string programFolder_;
    std::string headerLine_;
    bool headerOn_ = false;
    TFontDialog* fontDialog_;
    QFileDialog* findBmp_;
    QLineEdit* bmpEdit_;
    QLineEdit* edit1_;
    QCheckBox* headerOnBox_;
    QCheckBox* replayBox_;
    QRadioButton* styles_[3];
    QPushButton* done_;
    QPushButton* fonts_;
    HeaderView* view_;
};

} // namespace tolvex::shell

#endif
