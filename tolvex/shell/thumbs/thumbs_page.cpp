// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/thumbs/thumbs_page.h"

#include "image/thumb_files.h"
#include "shell/common/picture_image.h"
#include "shell/main_window/picture_area.h"
#include "shell/pip/pic_in_pic.h"
#include "shell/thumbs/busy_guard.h"
#include "shell/thumbs/thumbs_texts.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTabWidget>

namespace tolvex::shell {

namespace texts = thumbs_texts;

// Keeps a reference to the page buffer, which must outlive the widget. The widget has exactly the
// page's size, so a click position is also a pixel position in the page and can go to ThumbCellAt
// unchanged.
ThumbsPalView::ThumbsPalView(const PictureBuffer& page, QWidget* parent)
    : QWidget(parent)
    , page_(page)
{
    setObjectName("ThumbsPal");
    // Qt then does not clear the background before a paint, which is fine because paintEvent
    // covers the whole exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(kThumbPageWidth, kThumbPageHeight);
    setToolTip("Left Click from Thumbs,  Right click To Thumbs");
}

void ThumbsPalView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect r = event->rect();
    // The exposed rectangle serves as both target and source, so only that part is copied, at its
    // own scale.
    p.drawImage(r.topLeft(), ImageOf(page_), r);
}

void ThumbsPalView::mousePressEvent(QMouseEvent* event)
{
    // The event belongs to Qt and lives only during this call; a slot must read it at once and not
    // keep the pointer.
    Q_EMIT Pressed(event);
}

ThumbPageTabs::ThumbPageTabs(QWidget* parent)
    : QTabBar(parent)
{
    QFont small = font();
    small.setPointSize(7);
    setFont(small);
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
}

// With 293 pixels and 20 tabs, each gets 14 and 13 are left over: the first 13 tabs are 15 wide,
// the other seven 14, which adds up to 293 again. The lower bound on the count avoids a division
// by zero while the bar is empty.
QSize ThumbPageTabs::tabSizeHint(int index) const
{
    // The tabs share the width; the first ones take the pixels left over.
    const int n = std::max(count(), 1);
    const int w = std::max(width(), kThumbPageWidth);
    return { w / n + (index < w % n ? 1 : 0), 18 };
}

void ThumbPageTabs::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    for (int i = 0; i < count(); ++i) {
        // drawRect puts its right and bottom lines one pixel outside the given size, so the
        // rectangle is made smaller to keep them inside the tab.
        const QRect r = tabRect(i).adjusted(0, 0, -1, -1);
        const bool current = i == currentIndex();
        p.fillRect(r, current ? pal.color(QPalette::Light) : pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Dark));
        p.drawRect(r);
        if (current) {
            p.setPen(pal.color(QPalette::Window));
            p.drawLine(r.topLeft(), r.topRight()); // open towards the page above
        }
        p.setPen(isEnabled() ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Mid));
        p.drawText(r, Qt::AlignCenter, tabText(i).trimmed());
    }
}

ThumbsPage::ThumbsPage(Station& station, QtServices& services, QWidget* parent)
    : QWidget(parent)
    , station_(station)
    , services_(services)
{
    setObjectName("ThumbsPage");
    // Without a parent both pointers stay null; the page then works without the picture area, and
    // picture-in-picture gets this page as its parent widget.
    QWidget* main = parent != nullptr ? parent->window() : nullptr;
    if (main != nullptr) {
        area_ = main->findChild<PictureArea*>();
        imageTabSet_ = main->findChild<QTabBar*>("ImageTabSet");
    }
    BuildControls();
    pip_ = new PicInPic(
        station_, services_, *this, area_ != nullptr ? area_->parentWidget() : this, imageTabSet_);
    if (area_ != nullptr) {
        connect(area_, &PictureArea::MouseDown, this, [this](Qt::MouseButton button, QPoint at) {
            PictureAreaMouseDown(button, at.x(), at.y());
        });
    }
}

ThumbsPage::~ThumbsPage() = default;

// Initial values are set before the matching signals are connected, so no handler runs while the
// page is half built: pip_ does not exist yet and the program folder is unknown. Keep that order
// when adding controls.
void ThumbsPage::BuildControls()
{
    pal_ = new ThumbsPalView(station_.Pictures().ThumbsPal, this);
    pal_->move(4, 2);
    connect(pal_, &ThumbsPalView::Pressed, this, [this](QMouseEvent* e) {
        const QPoint at = e->position().toPoint();
        ThumbsPalMouseDown(e->button(), e->buttons(), e->modifiers(), at.x(), at.y());
    });

    pages_ = new ThumbPageTabs(this);
    pages_->setObjectName("ThumbPages");
    pages_->setToolTip("Tabs for multiple pages(20 max)");
    // The first tab added becomes current and emits currentChanged; connecting after the loop
    // keeps ThumbPagesChange from loading a page this early.
    for (int i = 1; i <= kThumbPageCount; ++i) {
        pages_->addTab(i < 10 ? QString(" %1").arg(i) : QString::number(i));
    }
    pages_->setGeometry(4, 236, kThumbPageWidth, 18);
    connect(pages_, &QTabBar::currentChanged, this, [this](int page) { ThumbPagesChange(page); });

    auto* panel = new QFrame(this);
    panel->setObjectName("ThumbsPanel");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(4, 257, 160, 46);
    panel_ = panel;
    rx_ = new QRadioButton("RX", panel);
    rx_->setObjectName("RXThumbs");
    rx_->setToolTip("Select Rx Thumb palettes");
    rx_->setGeometry(4, 3, 40, 18);
    tx_ = new QRadioButton("TX", panel);
    tx_->setObjectName("TXThumbs");
    tx_->setToolTip("Select the TX Thumb Palette.");
    tx_->setGeometry(4, 24, 40, 18);
    // Checked before the connections below, so TXThumbsClick does not run here; FormCreate shows
    // the first page.
    tx_->setChecked(true);
    // A switch makes both buttons emit toggled, one off and one on. Only the one turned on acts,
    // so the palette is loaded once.
    connect(rx_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            RXThumbsClick();
        }
    });
    connect(tx_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            TXThumbsClick();
        }
    });
    autoThumb_ = new QCheckBox("CAP | Start  End", panel);
    autoThumb_->setObjectName("AutoThumb");
    autoThumb_->setToolTip("Activate Auto Thumbs.");
    autoThumb_->setGeometry(46, 3, 112, 18);
    autoThumb_->setEnabled(false); // only while the RX palette is shown
    // toggled also fires when code changes the box, as FormCreate does from the settings, not only
    // on a click.
    connect(autoThumb_, &QCheckBox::toggled, this, [this](bool on) { AutoThumbClick(on); });
    const auto spin = [panel](const char* name, const char* hint, int x) {
        auto* box = new QSpinBox(panel);
        box->setObjectName(name);
        box->setToolTip(hint);
        box->setRange(1, kThumbPageCount);
        box->setGeometry(x, 23, 48, 20);
        return box;
    };
    startEdit_ = spin("RXStartEdit", "Auto Thumb Start page", 58);
    endEdit_ = spin("RXEndEdit", "Auto Thumb End page", 108);
    connect(startEdit_, &QSpinBox::valueChanged, this, [this](int v) { RXStartEditChange(v); });
    connect(endEdit_, &QSpinBox::valueChanged, this, [this](int v) { RXEndEditChange(v); });

    const auto button = [this](const char* name, const char* caption, const char* hint, int x) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        if (*hint != '\0') {
            b->setToolTip(hint);
        }
        b->setGeometry(x, 259, 42, 42);
        return b;
    };
    del_ = button("THUMBDEL", "DEL", "Delete Selected Thumb", 168);
    undo_ = button("ThumbUndo", "Un-do", "", 212);
    undo_->setEnabled(false);
    set_ = button("AutoSet", "SET", "Set Next AutoThumb To selected.", 256);
    connect(del_, &QPushButton::clicked, this, [this] { THUMBDELClick(); });
    connect(undo_, &QPushButton::clicked, this, [this] { ThumbUndoClick(); });
    connect(set_, &QPushButton::clicked, this, [this] { AutoSetClick(); });
}

ThumbPalette ThumbsPage::Palette() const
{
    return rx_->isChecked() ? ThumbPalette::Rx : ThumbPalette::Tx;
}

// The tab bar reports -1 when it has no tabs; that counts as page 0.
int ThumbsPage::CurrentPage() const
{
    return std::max(pages_->currentIndex(), 0);
}

std::string ThumbsPage::Folder() const
{
    return Folder(Palette());
}

std::string ThumbsPage::Folder(ThumbPalette palette) const
{
    const SettingsRecord& s = station_.Settings();
    return ThumbFolder(palette == ThumbPalette::Rx ? s.RxThumbsPath.View() : s.TxThumbsPath.View(),
        programFolder_);
}

// Anything other than TXBox on show counts as receive.
int ThumbsPage::TabOnShow() const
{
    return services_.OnShow == PictureId::TXBox ? 1 : 0;
}

// Other handlers can run inside this call and change the page, the palette or the selection.
// Values that must stay the same across it are read beforehand, and the busy flags stop an
// operation from starting inside itself.
void ThumbsPage::Yield()
{
    services_.ProcessPendingMessages();
}

// The frame is painted into ThumbsPal itself, not laid over it, so it would end up in the page
// file if it were not removed before a save.
void ThumbsPage::DrawSelection()
{
    DrawThumbFrame(station_.Pictures().ThumbsPal, selected_, kThumbFrameSelected);
    pal_->update();
}

// Works on the cell in selected_, so it has to run before selected_ changes; otherwise the old
// frame stays in the picture.
void ThumbsPage::RemoveSelection()
{
    DrawThumbFrame(station_.Pictures().ThumbsPal, selected_, kThumbFrameCleared);
    pal_->update();
}

// Takes the old frame away but draws no new one; the caller finishes with DrawSelection.
void ThumbsPage::Select(ThumbCell cell)
{
    RemoveSelection();
    selected_ = cell;
}

void ThumbsPage::RepaintMainWindow()
{
    if (area_ != nullptr) {
        area_->update();
    }
    if (QWidget* main = window()) {
        main->update();
    }
}

// Both go together: the invalid slot makes MakeThumb(3) return at once, and the button shows that
// nothing can be undone.
void ThumbsPage::ForgetUndo()
{
    undoSlot_.Valid = false;
    undo_->setEnabled(false);
}

void ThumbsPage::ThumbsPalMouseDown(
    Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, int x, int y)
{
    if (AutoThumbBusy) {
        return;
    }
    BusyGuard busy(palBusy_);
    if (!busy.Entered()) {
        return;
    }
    if (QWidget* main = window()) {
        // The text tool's undo copy lives in workImage too: it is given up.
        if (auto* oops = main->findChild<QPushButton*>("CharUndo")) {
            oops->setEnabled(false);
        }
    }
    RemoveSelection();
    const ThumbCell old = selected_;
    const ThumbCell cell = ThumbCellAt(x, y);
    // True only when no other mouse button is held and Shift is up. Every other press, such as
    // Shift with the right button, takes the selecting and loading branches below.
    const bool rightAlone
        = button == Qt::RightButton && buttons == Qt::RightButton && !(keys & Qt::ShiftModifier);
    if (rightAlone) {
        // While a picture-in-picture is being placed, a right click stores nothing and the
        // selection stays.
        if (!pip_->PlacementMode) {
            selected_ = cell;
            MakeThumb(0);
        }
    } else if (!(cell == old)) {
        // The first click on a cell only selects it; a second click on the same cell reaches the
        // branches below.
        selected_ = cell;
        set_->setEnabled(true); // "SET" is usable again for the new cell
    } else if (pip_->UseScaleDown()) {
        // The tests run in order and stop early: the overwrite question appears only when the
        // receive picture is on show and its skip flag is clear. Cancel there leads to the beep.
        pip_->EnterPlacementMode();
    } else if (TabOnShow() == 1 || (station_.Settings().MessageFlags & kMessageSkipRxOverwrite) != 0
        || services_.ShowMessage(
               MessageKind::Warning, texts::kOverlayQuestion, MessageButtons::OkCancel)
            == MessageResult::Ok) {
        // Cancelling the full-size question does not end the click; the thumbnail's picture is
        // then loaded in the ordinary way.
        if (pip_->Mixing()
            && services_.ShowMessage(
                   MessageKind::Confirmation, texts::kFullSizeQuestion, MessageButtons::OkCancel)
                == MessageResult::Ok) {
            pip_->FullSizeMix();
        } else {
            // Read after the questions, since the picture on show may have changed while they were
            // open. The old picture is kept first, because the load overwrites it.
            const int tab = TabOnShow();
            KeepPictureOnShow();
            LoadFromThumb(tab, cell.Index());
        }
    } else {
        services_.Beep();
    }
    // The frame was removed at the start, so every branch ends here to put it back, on the old or
    // the new cell.
    DrawSelection();
}

// A negative index comes from a bar without tabs and is ignored. The tabs are disabled during the
// load because it lets pending messages run, among them further clicks on the tabs.
void ThumbsPage::ThumbPagesChange(int page)
{
    BusyGuard busy(pageBusy_);
    if (!busy.Entered() || page < 0) {
        return;
    }
    pages_->setEnabled(false);
    RemoveSelection();
    ShowPageOfPalette(page);
    pages_->setEnabled(true);
}

// ShowThumbPage resets the selection, so the cell is chosen after it. On the RX palette the frame
// goes to the cell of the next automatic thumbnail if that is on this page. Pages count from 0
// here but from 1 in AutoThumbNextPage, so page 4 matches a value of 5.
void ThumbsPage::ShowPageOfPalette(int page)
{
    ShowThumbPage(page);
    if (Palette() == ThumbPalette::Rx) {
        lastRxPage_ = page;
        Select(page + 1 == AutoThumbNextPage ? AutoThumbNext : ThumbCell {});
    } else {
        lastTxPage_ = page;
        Select({});
    }
    DrawSelection();
}

void ThumbsPage::GoToPage(int page)
{
    if (pages_->currentIndex() != page) {
        pages_->setCurrentIndex(page); // the change handler shows it
    }
}

// If this changes the palette, the click handler runs inside setChecked and shows that palette's
// last page before the call returns. If the palette is already chosen, nothing is reloaded.
void ThumbsPage::SelectPalette(ThumbPalette palette)
{
    (palette == ThumbPalette::Rx ? rx_ : tx_)->setChecked(true);
}

// Returns to the page last shown in this palette. The panel is disabled meanwhile so that the
// palette cannot be switched back during the load.
void ThumbsPage::RXThumbsClick()
{
    BusyGuard busy(paletteBusy_);
    if (!busy.Entered()) {
        return;
    }
    panel_->setEnabled(false);
    autoThumb_->setEnabled(true);
    Yield();
    // With the tab's signal blocked the page is shown once, by the call below. The signal alone
    // would not do: if both palettes were on the same page number, the index would not change and
    // the other palette's page would stay on show.
    const QSignalBlocker quiet(pages_);
    pages_->setCurrentIndex(lastRxPage_);
    RemoveSelection();
    ShowPageOfPalette(lastRxPage_);
    panel_->setEnabled(true);
}

void ThumbsPage::TXThumbsClick()
{
    BusyGuard busy(paletteBusy_);
    if (!busy.Entered()) {
        return;
    }
    panel_->setEnabled(false);
    autoThumb_->setEnabled(false); // automatic thumbnails go to the RX palette only
    Yield();
    const QSignalBlocker quiet(pages_);
    pages_->setCurrentIndex(lastTxPage_);
    RemoveSelection();
    ShowPageOfPalette(lastTxPage_);
    panel_->setEnabled(true);
}

// The cell is blanked on screen first, then its picture file is erased, and the page file is saved
// only if that worked. Each way out enables the button again.
void ThumbsPage::THUMBDELClick()
{
    if (AutoThumbBusy) {
        return;
    }
    BusyGuard busy(delBusy_);
    if (!busy.Entered()) {
        return;
    }
    del_->setEnabled(false);
    if ((station_.Settings().MessageFlags & kMessageSkipThumbDelete) == 0
        && services_.ShowMessage(
               MessageKind::Confirmation, texts::kDeleteQuestion, MessageButtons::OkCancel)
            != MessageResult::Ok) {
        del_->setEnabled(true);
        return;
    }
    RemoveSelection();
    FillDeletedThumb(station_.Pictures().ThumbsPal, selected_);
    pal_->update();
    Yield();
    const std::string error = ErasePictureFile(
        ThumbPictureFileName(Folder(), Palette(), CurrentPage(), selected_.Index()));
    if (!error.empty()) {
        // The page file is not rewritten: the cell comes back when the page is shown.
        services_.ShowMessage(MessageKind::Error, error, MessageButtons::Ok);
        DrawSelection();
        del_->setEnabled(true);
        return;
    }
    Yield();
    DrawSelection();
    RepaintMainWindow();
    Yield();
    SaveThumbPage(CurrentPage());
    // SaveThumbPage took the frame off, so it is drawn again.
    DrawSelection();
    del_->setEnabled(true);
}

// MakeThumb(3) goes to the stored cell itself, even on another page or palette, but leaves the
// frame off. The button then goes dark until the next store that replaces a readable picture.
void ThumbsPage::ThumbUndoClick()
{
    MakeThumb(3);
    DrawSelection();
    undo_->setEnabled(false);
}

void ThumbsPage::PictureAreaMouseDown(Qt::MouseButton button, int x, int y)
{
    auto* notebook = qobject_cast<QTabWidget*>(parentWidget());
    const bool open = notebook == nullptr || notebook->currentWidget() == this;
    if (button != Qt::RightButton || !open || x < 0 || y < 0 || x >= kSmallPictureWidth
        || y >= kSmallPictureHeight) {
        return;
    }
    BusyGuard busy(restoreBusy_);
    if (!busy.Entered()) {
        return;
    }
    const int tab = TabOnShow();
    // Restores only when the picture on show is the one that was replaced. After a receive picture
    // was replaced, for example, a click while the transmit picture shows changes nothing and the
    // kept copy stays available.
    if (ReplacedPicture == tab) {
        const char* kept = tab == 0 ? texts::kKeptReceivePicture : texts::kKeptTransmitPicture;
        if (LoadPictureFile(programFolder_ + kept, PictureOfKind(tab)) != PictureLoad::Loaded) {
            services_.Beep();
        }
        // Cleared after a failed read too, so each kept picture gets one attempt.
        ReplacedPicture = -1;
    }
    RepaintMainWindow();
}

} // namespace tolvex::shell
