// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The "THUMBS" page of the main window's notebook: two palettes (RX, TX) of 20
// pages of nine thumbnails, each page a 293 x 232 picture (`ThumbsPal`) kept in
// a page file, each thumbnail backed by the full 320 x 256 picture in a file of
// its own. A right click stores the picture on show into a cell, a second
// left click on the selected cell brings it back (or starts picture-in-picture),
// "DEL" deletes, "Un-do" undoes the last store, and received pictures can go
// into the RX palette by themselves over a range of pages.
//
// The operations let pending messages run in their middle (the receiver keeps
// decoding), so each has a busy flag, and `AutoThumbBusy` keeps the palette's
// own clicks out while an automatic thumbnail is made.
#ifndef TOLVEX_SHELL_THUMBS_THUMBS_PAGE_H
#define TOLVEX_SHELL_THUMBS_THUMBS_PAGE_H

#include "image/thumb_pages.h"
#include "shell/common/qt_services.h"
#include "station/station.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QWidget>
#include <string>

namespace tolvex::shell {

class PicInPic;
class PictureArea;
class TForm2;

/// Shows `ThumbsPal` and reports clicks on it.
class ThumbsPalView final : public QWidget {
    Q_OBJECT
public:
    ThumbsPalView(const PictureBuffer& page, QWidget* parent);

Q_SIGNALS:
    void Pressed(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const PictureBuffer& page_;
};

/// The 20 page tabs in the width of a page: plain small tabs, the selected one
/// raised and lighter.
class ThumbPageTabs final : public QTabBar {
    Q_OBJECT
public:
    explicit ThumbPageTabs(QWidget* parent);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent* event) override;
};

class ThumbsPage final : public QWidget {
    Q_OBJECT
public:
    /// The parent is the main window's notebook; the main window's picture area
    /// and picture tab strip must exist already.
    ThumbsPage(Station& station, QtServices& services, QWidget* parent);
    ~ThumbsPage() override;

    /// The start-up's share, after the settings are loaded: the TX thumbnail
    /// folder made, the picture-in-picture menu set, the auto-thumb page boxes
    /// filled, the current page of the TX palette shown.
    void FormCreate(const std::string& programFolder);

    // The operations, on the palette the radio buttons choose.
    void ShowThumbPage(int page);
    void SaveThumbPage(int page);
    /// 0 the picture on show, 1 `RXBox`, 2 `TXBox`, 3 undo of the last store.
    void MakeThumb(int source);
    /// 0 `RXBox`, 1 `TXBox`, 2 `workImage` (an undo).
    void StoreFullPicture(int kind, int page, int cell);
    /// Loads the full picture of a cell of the current page into 0 `RXBox`, 1
    /// `TXBox` or 2 `workImage`; false (after the beep) when it could not be read.
    bool LoadFromThumb(int kind, int cell);
    /// The end of a received picture: into the RX palette when "CAP" is on and
    /// the picture is a small one.
    void AutoThumbStore(const PictureHandOff& picture);

    // The controls' handlers.
    void ThumbsPalMouseDown(
        Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, int x, int y);
    void ThumbPagesChange(int page);
    void RXThumbsClick();
    void TXThumbsClick();
    void THUMBDELClick();
    void ThumbUndoClick();
    void AutoThumbClick(bool checked);
    void RXStartEditChange(int start);
    void RXEndEditChange(int end);
    void AutoSetClick();
    /// A mouse-down on the main window's picture area: with the right button while
    /// this page is open, the picture replaced by the last load comes back.
    void PictureAreaMouseDown(Qt::MouseButton button, int x, int y);
    /// The Large Screen's "De-Thumb": the selected cell's picture, enlarged.
    void DeThumbClick(TForm2& large);

    // The state, for the picture-in-picture tools and the tests.
    ThumbPalette Palette() const;
    int CurrentPage() const;
    ThumbCell Selected() const { return selected_; }
    /// The folder of the palette shown, ending in '/'.
    std::string Folder() const;
    std::string Folder(ThumbPalette palette) const;
    const std::string& ProgramFolder() const { return programFolder_; }
    /// Which picture the last load replaced: -1 none, 0 receive, 1 transmit.
    int ReplacedPicture = -1;
    int AutoThumbNextPage = 1; ///< 1-based
    ThumbCell AutoThumbNext;
    bool AutoThumbBusy = false;
    const ThumbUndoSlot& UndoSlot() const { return undoSlot_; }

    /// The tab index of the picture on show: 0 receive, 1 transmit.
    int TabOnShow() const;
    /// Writes the picture on show to TMPRX.BMP or TMPTX.BMP and records it.
    bool KeepPictureOnShow();
    /// The main window's picture area and everything painted from the pictures.
    void RepaintMainWindow();
    /// The "Un-do" copy in `workImage` was given to another tool.
    void ForgetUndo();

    ThumbsPalView* ThumbsPal() const { return pal_; }
    QTabBar* ThumbPages() const { return pages_; }
    QRadioButton* RXThumbs() const { return rx_; }
    QRadioButton* TXThumbs() const { return tx_; }
    QCheckBox* AutoThumb() const { return autoThumb_; }
    QSpinBox* RXStartEdit() const { return startEdit_; }
    QSpinBox* RXEndEdit() const { return endEdit_; }
    QPushButton* THUMBDEL() const { return del_; }
    QPushButton* ThumbUndo() const { return undo_; }
    QPushButton* AutoSet() const { return set_; }
    PicInPic& Pip() const { return *pip_; }

private:
    void BuildControls();
    void Select(ThumbCell cell);
    void DrawSelection();
    void RemoveSelection();
    void ShowPageOfPalette(int page);
    /// Sets the page tab; its change handler shows the page.
    void GoToPage(int page);
    void SelectPalette(ThumbPalette palette);
    PictureBuffer& PictureOfKind(int kind);
    /// A failed write, told to the operator.
    bool Saved(const std::string& error);
    void Yield();

    Station& station_;
    QtServices& services_;
    PictureArea* area_ = nullptr;
    QTabBar* imageTabSet_ = nullptr;
    ThumbsPalView* pal_ = nullptr;
    QTabBar* pages_ = nullptr;
    QWidget* panel_ = nullptr;
    QRadioButton* rx_ = nullptr;
    QRadioButton* tx_ = nullptr;
    QCheckBox* autoThumb_ = nullptr;
    QSpinBox* startEdit_ = nullptr;
    QSpinBox* endEdit_ = nullptr;
    QPushButton* del_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* set_ = nullptr;
    PicInPic* pip_ = nullptr;
    std::string programFolder_;
    ThumbCell selected_;
    int lastRxPage_ = 0;
    int lastTxPage_ = 0;
    ThumbUndoSlot undoSlot_;
    // One busy flag per operation.
    bool showBusy_ = false;
    bool saveBusy_ = false;
    bool makeBusy_ = false;
    bool storeBusy_ = false;
    bool loadBusy_ = false;
    bool palBusy_ = false;
    bool pageBusy_ = false;
    bool paletteBusy_ = false;
    bool delBusy_ = false;
    bool restoreBusy_ = false;
    bool deThumbBusy_ = false;
};

} // namespace tolvex::shell

#endif
