// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/large_screen/tform2.h"

#include "engine/dsp_controls.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "shell/common/lamps.h"
#include "shell/common/picture_image.h"
#include "shell/common/qt_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

namespace tolvex::shell {

namespace {

// Leaves the top of the window to the mode box, the lamps and the two rows of buttons; the
// picture's 496 rows then end at 48 + 496 = 544, within the window's 572.
constexpr int kPictureTop = 48;

} // namespace

/// `Limage` on show at 0,48.
class LargePicture final : public QWidget {
public:
    // Keeps a reference, not a copy, so the station's buffer must outlive the widget. Changed
    // pixels do not show by themselves: whoever writes to the buffer has to ask for a repaint, as
    // `RepaintRows` does.
    LargePicture(const PictureBuffer& picture, QWidget* parent)
        : QWidget(parent)
        , picture_(picture)
    {
        setObjectName("Limage");
        // Qt no longer clears the background before a paint, so `paintEvent` has to fill the whole
        // exposed rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(kLargePictureWidth, kLargePictureHeight);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // A paint that arrives while another is still running is dropped, so a second painter is
        // not opened on the widget.
        if (painting_) {
            return;
        }
        painting_ = true;
        QPainter p(this);
        const QRect r = event->rect();
        // Widget and picture share their coordinates, so the exposed rectangle serves as both
        // source and target.
        p.drawImage(r.topLeft(), ImageOf(picture_), r);
        painting_ = false;
    }

private:
    const PictureBuffer& picture_;
    bool painting_ = false;
};

LargeStatBox::LargeStatBox(Station& station, QWidget* parent)
    : QWidget(parent)
    , station_(station)
{
    setObjectName("StatBox");
}

void LargeStatBox::paintEvent(QPaintEvent*)
{
    const StationStatus lamps = station_.Status();
    QPainter p(this);
    p.drawPixmap(2, 14, LampPixmap(lamps.Rx));
    p.drawPixmap(35, 14, LampPixmap(lamps.Sync));
    // `drawText` takes the baseline, not the top: with an ascent of 11 the baseline is at 10,
    // which lifts the text by one pixel.
    p.drawText(2, -1 + p.fontMetrics().ascent(), "RX  SYNC");
}

// The window flags name no close button. The callbacks are tested when a button is clicked, not
// here, so the main window can set them after construction.
TForm2::TForm2(Station& station, QtServices& services, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint)
    , station_(station)
    , services_(services)
{
    setObjectName("Form2");
    setWindowTitle("Large Screen");
    resize(684, 572);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);

    picture_ = new LargePicture(station_.Pictures().Limage, this);
    picture_->move(0, kPictureTop);
    auto* eof = new QLabel("EOF", this);
    eof->setObjectName("Label1");
    eof->move(640, 528);

    modeBox_ = new QLineEdit(this);
    modeBox_->setObjectName("ModeBox");
    modeBox_->setReadOnly(true);
    modeBox_->setFrame(false);
    modeBox_->setToolTip("Click for Pull down Mode list");
    modeBox_->setGeometry(0, 0, 57, 20);
    modeBox_->installEventFilter(this);
    statBox_ = new LargeStatBox(station_, this);
    statBox_->setGeometry(56, 0, 65, 25);

    const struct {
        const char* Name;
        const char* Caption;
        int X, Y;
    } buttons[] = {
        { "SmallScreen", "&Small Scrn", 120, 0 },
        { "RXButton", "&RX", 0, 24 },
        { "LsStop", "ST&OP", 72, 24 },
        { "LsTXbutton", "&TX", 152, 24 },
        { "BitBtn1", "Resync", 232, 24 },
        { "DeThumb", "De-Thumb", 392, 0 },
    };
    // The `connect` calls below find each button again by its object name, so a name changed in
    // the table must be changed there too.
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.Caption, this);
        button->setObjectName(b.Name);
        button->setGeometry(b.X, b.Y, 75, 25);
    }
    connect(Button("SmallScreen"), &QPushButton::clicked, this, [this] {
        if (ShowMainWindow) {
            ShowMainWindow();
        }
    });
    // Receive and transmit pass the large-mode check in `LargeOnly`; stop and resync go straight
    // to `MainCommand`, whatever the mode.
    connect(Button("RXButton"), &QPushButton::clicked, this, [this] { LargeOnly(1); });
    connect(Button("LsTXbutton"), &QPushButton::clicked, this, [this] { LargeOnly(5); });
    connect(Button("LsStop"), &QPushButton::clicked, this, [this] {
        if (MainCommand) {
            MainCommand(2);
        }
    });
    connect(Button("BitBtn1"), &QPushButton::clicked, this, [this] {
        if (MainCommand) {
            MainCommand(3);
        }
    });
    connect(Button("DeThumb"), &QPushButton::clicked, this, [this] {
        if (DeThumbClick) {
            DeThumbClick();
        }
    });

    modeMenu_ = new QListWidget(this);
    modeMenu_->setObjectName("ModemenuList");
    modeMenu_->setToolTip("Double Click Mode to Select, ESC or Click On First Mode Box to abort.");
    modeMenu_->setGeometry(8, 48, 89, 178);
    modeMenu_->setUniformItemSizes(true);
    modeMenu_->setStyleSheet("QListWidget::item { height: 16px; }");
    // Item 0 of the main mode list is left out: row 0 shows item 1, so the item number is the row
    // + 1.
    for (uint16_t row = 0; row < kModeCount; ++row) {
        modeMenu_->addItem(Text(ModeListText(static_cast<uint16_t>(row + 1))));
    }
    modeMenu_->hide();
    modeMenu_->installEventFilter(this);
    connect(modeMenu_, &QListWidget::itemDoubleClicked, this, [this] { ModemenuListDblClick(); });
}

QPushButton* TForm2::Button(const char* objectName) const
{
    return findChild<QPushButton*>(objectName);
}

void TForm2::FormCreate()
{
    PictureBuffer& large = station_.Pictures().Limage;
    for (int y = 0; y < kHeaderBandHeight; ++y) {
        for (int x = 0; x < kLargePictureWidth; ++x) {
            // Runs from dark to light and stays within a byte: x = 0 gives 0, x = 320 gives 127
            // and x = 639 gives 254.
            const auto g = static_cast<uint8_t>(x * 255 / kLargePictureWidth);
            large.SetPixel(x, y, MakeColour(g, g, g));
        }
    }
    SelectMode(station_.Context(), station_.State().CurrentMode);
    if (MainCommand) {
        MainCommand(100);
    }
    ready_ = true;
    update();
}

void TForm2::SetModeText(const QString& text)
{
    modeBox_->setText(text);
}

void TForm2::BringForward()
{
    // `show` alone would leave a minimised window minimised.
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

void TForm2::RepaintRows(int first, int last)
{
    // Both ends count, hence the + 1: rows 10 to 12 are 3 rows. They are the picture's own rows,
    // without the 48 above it. `update` only queues the paint, so Qt can merge a run of calls.
    picture_->update(0, first, kLargePictureWidth, last - first + 1);
}

void TForm2::RefreshLamps()
{
    // `repaint` draws at once instead of waiting for the event loop, so the lamps change even
    // while the caller keeps that loop busy.
    statBox_->repaint();
}

// Unless the current mode is a large one, the user gets an error message and `MainCommand` is not
// called.
void TForm2::LargeOnly(uint8_t command)
{
    const ModeInfo& mode = ModeTable[station_.State().CurrentMode];
    if (!mode.IsLarge()) {
        services_.ShowMessage(MessageKind::Error,
            "No " + std::string(mode.Name) + " In Large Screen.", MessageButtons::Ok);
        return;
    }
    if (MainCommand) {
        MainCommand(command);
    }
}

void TForm2::ModemenuListDblClick()
{
    const int row = modeMenu_->currentRow();
    modeMenu_->hide();
    if (row < 0) {
        return;
    }
    // The `string_view` below points into this array, which therefore has to live until
    // `ModesBoxClick` returns.
    const QByteArray text = modeMenu_->item(row)->text().toUtf8();
    // The main mode list's own selection, on row + 1 of that list.
    ModesBoxClick(station_.Context(), static_cast<uint16_t>(row + 1),
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (ModeSelected) {
        ModeSelected();
    }
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == modeBox_) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The pull-down list the box's hint offers.
            services_.Beep();
            modeMenu_->setVisible(!modeMenu_->isVisible());
            if (modeMenu_->isVisible()) {
                modeMenu_->raise();
                // The current mode's index is also its row: in mode 3, row 3 is highlighted, and
                // choosing it sends item 4.
                modeMenu_->setCurrentRow(station_.State().CurrentMode);
                // Key presses go to the widget with the focus, so Escape and Enter reach the
                // list's branch below only after this.
                modeMenu_->setFocus();
            }
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            modeMenu_->hide();
        }
    }
    if (watched == modeMenu_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            modeMenu_->hide();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ModemenuListDblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // The two keys arrive as separate presses, so the previous one is remembered: Alt then F4
    // hides the window, Alt, X, F4 does not. Clearing it keeps a following F4 from counting again.
    if (prevKey_ == Qt::Key_Alt && event->key() == Qt::Key_F4) {
        hide();
        prevKey_ = 0;
        event->accept();
        return;
    }
    prevKey_ = event->key();
    QWidget::keyPressEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event)
{
    // An ignored close event makes Qt abandon the close, so the window and its children remain for
    // the next `BringForward`.
    event->ignore();
    hide();
}

void TForm2::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A child that was not hidden explicitly comes back with its parent, so an open list would
    // reappear when the window is next shown.
    modeMenu_->hide();
}

} // namespace tolvex::shell
