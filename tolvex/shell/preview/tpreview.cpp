// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/preview/tpreview.h"

#include "engine/mode_table.h"
#include "shell/common/lamps.h"
#include "shell/common/picture_image.h"
#include "shell/common/qt_text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace tolvex::shell {

namespace {

// Lays out a button strip over a scaled picture and keeps the window's proportions while the
// operator resizes it. PreviewPanel paints the lamps from the station's status, PreviewBox paints
// one of two picture buffers, and TPreview handles the sizes and turns clicks into calls of its
// callbacks. New rows come in through PreviewDrawRows, which only marks the strip they cover; the
// pixels are read from the shared buffers when Qt repaints. FormCreate brings in the stored width
// and the mode in force, and resizing_ tells the program's own size changes from the operator's.
constexpr double kAspect = 1.25;
constexpr int kDesignWidth = 331;
constexpr int kDesignHeight = 310;
constexpr int kMinStoredWidth = 75; // a stored width at or below this is ignored

} // namespace

/// `Panel1`: the button strip, with the Preview's lamps beside the buttons.
class PreviewPanel final : public QWidget {
public:
    PreviewPanel(Station& station, QWidget* parent)
        : QWidget(parent)
        , station_(station)
    {
        setObjectName("Panel1");
    }
    // Both pointers must be set before the first paint, which reads their geometry without a check
    // to place the lamps.
    QWidget* Sync = nullptr;
    QWidget* TxC = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Read afresh at each paint, so an update() of the panel is enough to show a lamp change.
        const StationStatus lamps = station_.Status();
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        // QRect::right() is the last pixel inside, hence the + 1 before the gap. With Sync at 88
        // and 17 wide, right() is 104 and the lamps start at 108.
        const int x = Sync->geometry().right() + 1 + 3;
        p.drawPixmap(x, 4, LampPixmap(lamps.Rx));
        p.drawPixmap(x, 14, LampPixmap(lamps.Sync));
        p.drawPixmap(TxC->geometry().right() + 1 + 2, 4, LampPixmap(lamps.Tx));
    }

private:
    Station& station_;
};

/// `PBox`: the receive picture scaled to the box, or the transmit picture
/// after "TX/C" until the next received rows.
class PreviewBox final : public QWidget {
public:
    PreviewBox(PictureBuffers& pictures, QWidget* parent)
        : QWidget(parent)
        , pictures_(pictures)
    {
        setObjectName("PBox");
        // The picture covers the whole box, so Qt need not clear the background before each paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::function<void()> OnDoubleClick;
    bool ShowTx = false;

    /// The box rows that picture rows first..last land on.
    QRect RowsRect(int first, int last) const
    {
        // One strip's bottom is computed just as the next strip's top, so successive calls leave
        // no gap. At a scale of 1.5, row 3 alone covers box rows 4 and 5; at 0.5, row 2 alone
        // gives top 1 and bottom 1, and the height is raised to 1 so that something is repainted.
        const double s = height() / double(kSmallPictureHeight);
        const int top = static_cast<int>(s * first);
        const int bottom = static_cast<int>(s * (last + 1));
        return QRect(0, top, width(), std::max(1, bottom - top));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // A paint that comes in while one is running is dropped.
        if (painting_) {
            return;
        }
        painting_ = true;
        QPainter p(this);
        // The whole picture is scaled to the whole box each time and the clip limits what is
        // written, so a partial repaint lines up with the pixels around it.
        p.setClipRect(event->rect());
        const PictureBuffer& picture = ShowTx ? pictures_.TXBox : pictures_.RXBox;
        p.drawImage(rect(), ImageOf(picture));
        painting_ = false;
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (OnDoubleClick) {
            OnDoubleClick();
        }
    }

private:
    PictureBuffers& pictures_;
    bool painting_ = false;
};

TPreview::TPreview(Station& station, QtServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , station_(station)
    , services_(services)
{
    setObjectName("Preview");
    setWindowTitle("Korvane Preview");
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
    resize(kDesignWidth, kDesignHeight);

    auto* panel = new PreviewPanel(station_, this);
    panel_ = panel;
    panel_->setGeometry(0, 0, 321, 25);
    auto* rx = new QPushButton("RX", panel_);
    rx->setObjectName("RX");
    rx->setToolTip("Force Receive");
    rx->setGeometry(1, 1, 21, 22);
    connect(rx, &QPushButton::clicked, this, [this] {
        if (MainCommand) {
            MainCommand(1);
        }
    });
    combo_ = new QComboBox(panel_);
    combo_->setObjectName("ComboBox1");
    combo_->setGeometry(24, 0, 65, 24);
    for (uint16_t row = 0; row < kModeCount; ++row) {
        const std::string_view name = ModeTable[row].Name;
        // Modes whose name starts with "?" still get an entry, so that the combo index stays equal
        // to the row in ModeTable.
        combo_->addItem(name.substr(0, 1) == "?" ? QString("***") : Text(name));
    }
    // activated comes from the user's choice only; the setCurrentIndex calls in this class
    // therefore do not start a mode selection.
    connect(combo_, &QComboBox::activated, this, [this](int index) { ComboBox1Change(index); });
    auto* sync = new QPushButton("S", panel_);
    sync->setObjectName("Sync");
    sync->setToolTip("Sync Lock");
    sync->setGeometry(88, 1, 17, 21);
    connect(sync, &QPushButton::clicked, this, [this] {
        if (MainCommand) {
            MainCommand(3);
        }
    });
    auto* txc = new QPushButton("TX/C", panel_);
    txc->setObjectName("SpeedButton1");
    txc->setFlat(true);
    txc->setGeometry(127, 1, 44, 22);
    connect(txc, &QPushButton::clicked, this, [this] { TxClick(); });
    panel->Sync = sync;
    panel->TxC = txc;

    box_ = new PreviewBox(station_.Pictures(), this);
    box_->setGeometry(0, 24, 320, 257);
    box_->OnDoubleClick = [this] {
        if (MainCommand) {
            MainCommand(1);
        }
    };
}

QWidget* TPreview::PBox() const
{
    return box_;
}

QPushButton* TPreview::Button(const char* objectName) const
{
    // Null when no push button has that name. Extra and FormCreate use the "RX" button unchecked,
    // so its object name must stay.
    return findChild<QPushButton*>(objectName);
}

int TPreview::Extra() const
{
    // E: the button's height and the strip above the picture.
    return Button("RX")->height() + panel_->y() + panel_->height();
}

void TPreview::FormCreate()
{
    combo_->setCurrentIndex(station_.State().CurrentMode);
    int w = width();
    if (station_.Settings().PreviewWidth > kMinStoredWidth) {
        w = station_.Settings().PreviewWidth;
    }
    // At the design width, 331 / 1.25 is cut to 264, and 264 + 22 + 24 gives the design height of
    // 310.
    const int h = static_cast<int>(w / kAspect) + Button("RX")->height() + 24;
    // While this is set, resizeEvent stops after placing the box, so this size is not stored as
    // the operator's.
    resizing_ = true;
    resize(w, h);
    resizing_ = false;
    lastWidth_ = w;
    lastHeight_ = h;
    // Placed explicitly because Qt holds back the resize event of a hidden window until it is
    // shown.
    PlaceBox();
}

void TPreview::Open()
{
    const SettingsRecord& settings = station_.Settings();
    show();
    move(settings.PreviewLeft, settings.PreviewTop);
    raise();
    activateWindow();
    RefreshLamps();
}

void TPreview::SetModeText(const QString& text)
{
    const int index = combo_->findText(text.trimmed());
    // Text that matches no entry leaves the selection alone.
    if (index >= 0) {
        combo_->setCurrentIndex(index);
    }
}

void TPreview::RefreshLamps()
{
    panel_->update();
}

void TPreview::PreviewDrawRows(int first, int last)
{
    box_->ShowTx = false;
    box_->update(box_->RowsRect(first, last));
    // Only a large redraw brings the window to the front: rows 0..200 do not, rows 0..201 do.
    if (last - first > 200) {
        raise();
    }
}

void TPreview::ComboBox1Change(int index)
{
    if (SelectModeItem) {
        // The list items count from 1 and the combo from 0, so index 4 selects item 5.
        SelectModeItem(static_cast<uint16_t>(index + 1));
    }
    // Lets events queued by the selection run before the mode in force is read back.
    QCoreApplication::processEvents();
    // The selection may have been refused: show the mode in force.
    combo_->setCurrentIndex(station_.State().CurrentMode);
}

void TPreview::TxClick()
{
    const EngineState& s = station_.State();
    // While the engine receives or transmits, the click is passed on as command 2 and ShowTx keeps
    // its value. Otherwise no command goes out and the box turns to the transmit picture.
    if (s.Receiving || s.Transmitting) {
        box_->update();
        if (MainCommand) {
            MainCommand(2);
        }
        return;
    }
    box_->ShowTx = true;
    box_->update();
}

void TPreview::PlaceBox()
{
    const int top = panel_->y() + panel_->height();
    box_->setGeometry(0, top, width(), height() - top);
}

void TPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceBox();
    // Only a resize by the operator keeps the aspect and is stored.
    if (resizing_ || !isActiveWindow()) {
        return;
    }
    // The resize() below comes back into this method; the flag makes that inner call stop after
    // PlaceBox.
    resizing_ = true;
    raise();
    int w = width();
    int h = height();
    const int e = Extra();
    // Width wins when both sides changed. With an Extra() of 47, a width of 400 gives a height of
    // 320 + 47 = 367; a change of height alone to 367 gives a width of (367 - 47) * 1.25 = 400.
    if (w != lastWidth_) {
        h = static_cast<int>(w / kAspect) + e;
    } else if (h != lastHeight_) {
        w = static_cast<int>((h - e) * kAspect);
    }
    if (w != width() || h != height()) {
        resize(w, h);
    }
    panel_->resize(width(), panel_->height());
    PlaceBox();
    box_->update();
    // The corrected size is kept, so that the next event can tell which side was dragged.
    lastWidth_ = w;
    lastHeight_ = h;
    SettingsRecord& settings = station_.Settings();
    settings.PreviewLeft = Word(x());
    settings.PreviewTop = Word(y());
    settings.PreviewWidth = Word(w);
    settings.PreviewHeight = Word(h);
    resizing_ = false;
}

void TPreview::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Hidden before the callback, so the Preview is already gone when the main window is asked
    // back.
    hide();
    if (ShowMainWindow) {
        ShowMainWindow();
    }
}

} // namespace tolvex::shell
