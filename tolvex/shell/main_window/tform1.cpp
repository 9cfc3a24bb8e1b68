// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_window/tform1.h"

#include "engine/mode_table.h"
#include "shell/common/qt_text.h"
#include "shell/external/external_programs.h"
#include "shell/large_screen/tform2.h"
#include "shell/main_window/dsp_page.h"
#include "shell/main_window/main_page.h"
#include "shell/main_window/meters.h"
#include "shell/main_window/picture_area.h"
#include "shell/main_window/status_box.h"
#include "shell/pip/pic_in_pic.h"
#include "shell/preview/tpreview.h"
#include "shell/setup/setup_dialog.h"
#include "shell/thumbs/thumbs_page.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>

namespace tolvex::shell {

namespace {

// Builds the main window and carries control between its widgets and the station. A button click
// runs its handler, then copies the engine's state back into the controls and redraws the lamps.
// In the other direction, QtServices signals repaint changed rows, refresh the controls or react
// to a started reception. The constructor builds the notebook and meters before the menus, which
// hook into them. The Large Screen, Preview and setup dialog arrive later through AttachWindows
// and AttachSetup, so their pointers start out null. ExitClick and closeEvent share exiting_,
// which keeps the station's shutdown from running twice on a confirmed exit.
constexpr int kWidth = 639;
constexpr int kHeight = 463;
constexpr int kMaxWidth = 639; // a width of 640 or more snaps back
constexpr int kMaxHeight = 460;

} // namespace

TForm1::TForm1(Station& station, QtServices& services, QWidget* parent)
    : QMainWindow(parent)
    , station_(station)
    , services_(services)
{
    setObjectName("Form1");
    setWindowTitle(kMainCaption);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    services_.SetDialogParent(this);

    auto* area = new QWidget(this);
    setCentralWidget(area);
    PictureBuffers& pictures = station_.Pictures();
    picture_ = new PictureArea(pictures.RXBox, pictures.TXBox, area);
    picture_->move(0, 0);

    imageTabSet_ = new QTabBar(area);
    imageTabSet_->setObjectName("ImageTabSet");
    imageTabSet_->addTab("Receive Window");
    imageTabSet_->addTab("Transmit Window");
    imageTabSet_->setToolTip("Double Click for file menu");
    imageTabSet_->setGeometry(0, 257, 320, 21);
    imageTabSet_->setStyleSheet("QTabBar { background: olive; }"
                                "QTabBar::tab { background: silver; }"
                                "QTabBar::tab:selected { background: yellow; }");
    // Connected after both tabs are in place, so the index change caused by adding the first tab
    // does not reach ShowTab while the window is still being built.
    connect(imageTabSet_, &QTabBar::currentChanged, this, [this](int index) { ShowTab(index); });

    BuildButtons(area);

    status_ = new StatusBox(station_, area);
    status_->setGeometry(8, 352, 209, 49);

    auto* callLabel = new QLabel("Call Sign", area);
    callLabel->setGeometry(328, 352, 60, 14);
    callBox_ = new QLineEdit(area);
    callBox_->setObjectName("CallBox");
    callBox_->setReadOnly(true);
    callBox_->setToolTip("Displays Digital Calls ");
    callBox_->setGeometry(392, 344, 81, 20);
    auto* modeLabel = new QLabel("Mode", area);
    modeLabel->setGeometry(336, 384, 50, 14);
    modeBox_ = new QLineEdit(area);
    modeBox_->setObjectName("ModeBox");
    modeBox_->setReadOnly(true);
    modeBox_->setToolTip("Displays Current Operating Mode");
    modeBox_->setGeometry(392, 376, 81, 20);

    levelBox_ = new LevelBox(station_, area);
    levelBox_->move(480, 344);
    meter_ = new TuningMeter(station_, area);
    meter_->move(528, 344);
    auto* tuneLabel = new QLabel("1200Hz/SPEC", area);
    tuneLabel->setObjectName("TuneLabel");
    tuneLabel->setGeometry(534, 395, 90, 14);
    // The hook captures this window, so it must not be called once the window is gone.
    station_.Meters().OnRefresh = [this] {
        levelBox_->LevelUpdate();
        meter_->Refresh();
    };

    notebook_ = new QTabWidget(area);
    notebook_->setObjectName("TabbedNotebook1");
    notebook_->setGeometry(325, 0, 305, 337);
    mainPage_ = new MainPage(station_, notebook_);
    dspPage_ = new DspPage(station_, notebook_);
    notebook_->addTab(mainPage_, "MAIN");
    notebook_->addTab(dspPage_, "DSP CTRL");
    notebook_->addTab(new ThumbsPage(station_, services_, notebook_), "THUMBS");
    notebook_->addTab(new QWidget(notebook_), "TEXT");
    notebook_->setCurrentWidget(dspPage_); // the designed page
    connect(mainPage_, &MainPage::ModeSelected, this, [this] {
        UpdateFromStation();
        status_->Refresh();
    });

    BuildMenu();
    ConnectServices();
    resize(kWidth, kHeight);
}

void TForm1::BuildButtons(QWidget* area)
{
    // Name becomes the object name through which the handlers below and MainCommand find a button.
    // Changing one here means changing it there as well.
    const struct {
        const char* Name;
        const char* Caption;
        int X, Y, W, H;
        const char* Hint;
    } buttons[] = {
        { "Button1", "&Receive ", 8, 280, 73, 33, "" },
        { "Button2", "ST&OP", 80, 280, 73, 33, "" },
        { "Resync", "ReSync", 152, 280, 73, 33, "Auto Turn off Sync Lock" },
        { "ReplyButton", "Replay RX", 8, 312, 73, 33, "" },
        { "Button3", "&TX ", 80, 312, 73, 33, "" },
        { "repeaterTone", "MSC REP", 152, 312, 73, 33, "Sends 1750Hz burst Tone for Repeater" },
        { "Button4", "&Large Screen", 224, 312, 89, 33, "Bring Large Screen To Front" },
        { "PREVIEWBUT", "PREVIEW", 224, 360, 89, 41, "" },
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.Caption, area);
        button->setObjectName(b.Name);
        button->setGeometry(b.X, b.Y, b.W, b.H);
        if (*b.Hint != '\0') {
            button->setToolTip(b.Hint);
        }
    }
    xyDisplay_ = new QLineEdit(area);
    xyDisplay_->setObjectName("XYDisplay");
    xyDisplay_->setReadOnly(true);
    xyDisplay_->setGeometry(264, 280, 57, 20);

    // Wraps each handler so that the controls and lamps are refreshed after it has run. Refreshing
    // earlier would show the state from before the click.
    const auto on = [this](const char* name, auto handler) {
        connect(Button(name), &QPushButton::clicked, this, [this, handler] {
            handler();
            UpdateFromStation();
            status_->Refresh();
        });
    };
    on("Button1", [this] { station_.Rx().StartRX(); });
    on("Button2", [this] { station_.Tx().StopRun(); });
    on("Resync", [this] { station_.Rx().ResyncClick(); });
    on("ReplyButton", [this] { station_.Rx().ReplyButtonClick(); });
    on("Button3", [this] { station_.Tx().Button3Click(); });
    on("repeaterTone", [this] { station_.Tx().repeaterToneClick(); });
    on("Button4", [this] { Button4Click(); });
    on("PREVIEWBUT", [this] { PREVIEWBUTClick(); });
}

QPushButton* TForm1::Button(const char* objectName) const
{
    // The search goes through nested children too, notebook pages included, so a name must be
    // unique among the window's push buttons. An unknown name gives null.
    return findChild<QPushButton*>(objectName);
}

void TForm1::BuildProgramMenus()
{
    // Takes a pointer to a settings member and reads that member when the action runs, not here. A
    // program setting changed later is therefore used at the next click, without rebuilding the
    // menu.
    const auto start = [this](auto field) {
        return
            [this, field] { FindOrStartProgram((station_.Settings().*field).View(), services_); };
    };
    menuBar()->addAction("&XPAINT", this, start(&SettingsRecord::PaintProgram));
    menuBar()->addAction("&USER PROG", this, start(&SettingsRecord::UserProgram));
    // The entry exists from the start but does nothing until AttachSetup has been called.
    menuBar()->addAction("& Setup", this, [this] {
        if (setup_ != nullptr) {
            setup_->ShowModal();
        }
    });
    const auto mixer = start(&SettingsRecord::MixerProgram);
    dspPage_->MixerHook = mixer;
    levelBox_->OnClick = mixer;
}

void TForm1::AttachSetup(TBtnBottomDlg* setup)
{
    // Once attached, clicks on the tuning meter go through the dialog in place of flipping the
    // settings field directly. The pointer is kept for later clicks, so setup must not be null and
    // must outlive them.
    setup_ = setup;
    meter_->ToggleStyle = [setup] { setup->ToggleMeterStyle(); };
}

void TForm1::BuildMenu()
{
    QMenu* file = menuBar()->addMenu("&FILE");
    file->addAction("&Exit", this, [this] { ExitClick(); });
    BuildProgramMenus();

    // The thumbnail page has no member of its own and is found by type, which works only once the
    // notebook has been filled.
    if (auto* thumbs = findChild<ThumbsPage*>()) {
        thumbs->Pip().BuildMenu(*menuBar());
    }
    menuBar()->addAction("About", this, [this] {
        QMessageBox::about(this, "About",
            QString("%1\nSlow-scan television for radio amateurs.").arg(kMainCaption));
    });
}

void TForm1::ConnectServices()
{
    connect(&services_, &QtServices::RowsChanged, this, [this](int picture, int first, int last) {
        // The picture area repaints only for the picture on show. If TXBox changes while the
        // receive tab is in front, nothing is drawn there, since ShowTab repaints the whole area
        // when the tab changes.
        const int shown = picture_->Tab() == 0 ? static_cast<int>(PictureId::RXBox)
                                               : static_cast<int>(PictureId::TXBox);
        if (picture == shown) {
            picture_->RepaintRows(first, last);
        }
        if (picture == static_cast<int>(PictureId::Limage) && large_ != nullptr) {
            large_->RepaintRows(first, last);
        }
        if (picture == static_cast<int>(PictureId::RXBox) && preview_ != nullptr
            && preview_->isVisible()) {
            preview_->PreviewDrawRows(first, last);
        }
    });
    connect(&services_, &QtServices::ControlsNeedUpdate, this, [this] { UpdateFromStation(); });
    connect(&services_, &QtServices::StatusNeedsRefresh, this, [this] {
        if (preview_ != nullptr && preview_->isVisible()) {
            preview_->RefreshLamps();
        }
        status_->Refresh();
        if (large_ != nullptr) {
            large_->RefreshLamps();
        }
    });
    connect(&services_, &QtServices::ReceptionStarted, this, [this] { RxStartedHook(); });
    station_.Tx().Hooks.ShowPicture = [this](PictureId picture) {
        // Changing the tab index fires currentChanged, so ShowTab runs and updates both the area
        // and OnShow. Other pictures leave the tab alone.
        if (picture == PictureId::TXBox) {
            imageTabSet_->setCurrentIndex(1);
        } else if (picture == PictureId::RXBox) {
            imageTabSet_->setCurrentIndex(0);
        }
    };
}

void TForm1::ShowTab(int index)
{
    picture_->ShowTab(index);
    services_.OnShow = index == 0 ? PictureId::RXBox : PictureId::TXBox;
}

void TForm1::FormCreate()
{
    // The stored page is matched by its tab title, which is what ExitClick saves. Without an exact
    // match the constructor's choice, DSP CTRL, stays. Retitling a tab therefore makes an old
    // stored choice miss.
    const QString page = Text(station_.Settings().NotebookPage.View());
    for (int i = 0; i < notebook_->count(); ++i) {
        if (notebook_->tabText(i) == page) {
            notebook_->setCurrentIndex(i);
        }
    }
    UpdateFromStation();
}

void TForm1::UpdateFromStation()
{
    const EngineState& s = station_.State();
    mainPage_->UpdateFromStation();
    dspPage_->UpdateFromStation();
    const QString mode = Text(s.Panel.ModeBoxText);
    // The text is passed on only when it differs, so a mode that changes before the Large Screen
    // is ready is not sent again from here. MainCommand with code 100 hands over the current text
    // on request.
    if (modeBox_->text() != mode) {
        modeBox_->setText(mode);
        // `ModeBoxChange`: the other windows' mode boxes follow.
        if (large_ != nullptr && large_->LargeScreenReady()) {
            large_->SetModeText(mode);
            preview_->SetModeText(mode);
        }
    }
    callBox_->setText(Text(s.Panel.CallBoxText));
}

void TForm1::RxStartedHook()
{
    status_->Refresh();
    switch (station_.ViewOnRxStart(imageTabSet_->currentIndex() == 0)) {
    case RxViewAction::ShowReceiveTab:
        imageTabSet_->setCurrentIndex(0);
        update();
        break;
    case RxViewAction::ShowLargeScreen:
        // A minimised Large Screen is left that way when a reception starts; Button4Click itself
        // makes no such test.
        if (large_ != nullptr && !large_->isMinimized()) {
            Button4Click();
        }
        break;
    case RxViewAction::None:
        break;
    }
}

// Pass both windows: UpdateFromStation tests only the Large Screen before it writes to the two
// mode boxes.
void TForm1::AttachWindows(TForm2* large, TPreview* preview)
{
    large_ = large;
    preview_ = preview;
}

void TForm1::SelectModeItem(uint16_t item)
{
    mainPage_->SelectItem(item);
}

void TForm1::Button4Click()
{
    if (large_ != nullptr) {
        large_->BringForward();
    }
}

void TForm1::PREVIEWBUTClick()
{
    // Returning here keeps the main window visible when there is no preview to replace it.
    if (preview_ == nullptr) {
        return;
    }
    preview_->Open();
    hide();
    if (large_ != nullptr) {
        large_->hide();
    }
}

void TForm1::BringForward()
{
    show();
    raise();
    activateWindow();
}

void TForm1::MainCommand(uint8_t code)
{
    // Commands press the real buttons, so they take the same path as a user's click, refresh
    // included. Code 5, for example, reaches Button3Click through Button3. Codes not listed are
    // ignored.
    switch (code) {
    case 1:
        Button("Button1")->click();
        break;
    case 2:
        Button("Button2")->click();
        break;
    case 3:
        Button("Resync")->click();
        break;
    case 5:
        Button("Button3")->click();
        break;
    case 100:
        if (large_ != nullptr) {
            large_->SetModeText(modeBox_->text());
        }
        break;
    default:
        break;
    }
}

void TForm1::ExitClick()
{
    if (services_.ShowMessage(
            MessageKind::Confirmation, "You Really Want to Quit", MessageButtons::YesNo)
        != MessageResult::Yes) {
        return;
    }
    // The page and the window places must be stored before station_.Exit, because that call saves
    // the settings.
    SettingsRecord& settings = station_.Settings();
    settings.NotebookPage.Assign(notebook_->tabText(notebook_->currentIndex()).toStdString());
    const QRect g = geometry();
    settings.MainLeft = Word(g.left());
    settings.MainTop = Word(g.top());
    settings.MainWidth = Word(g.width());
    settings.MainHeight = Word(g.height());
    if (large_ != nullptr) {
        const QRect l = large_->geometry();
        settings.LargeLeft = Word(l.left());
        settings.LargeTop = Word(l.top());
        settings.LargeWidth = Word(l.width());
        settings.LargeHeight = Word(l.height());
    }
    // Set before close, whose closeEvent would otherwise run station_.Exit a second time.
    exiting_ = true;
    station_.Exit(); // a save that fails has said why
    Q_EMIT ExitRequested();
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closed from the system menu: nothing is asked and the window's place is
    // not stored, but the settings are saved and the volume restored.
    if (!exiting_) {
        station_.Exit();
    }
    event->accept();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const QSize s = event->size();
    // The new resize raises another event, which passes this test and ends the chain. The
    // constructor's 639 x 463, for example, comes out as 639 x 460.
    if (s.width() > kMaxWidth || s.height() > kMaxHeight) {
        resize(std::min(s.width(), kMaxWidth), std::min(s.height(), kMaxHeight));
    }
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        // Clearing the flag raises a further state change, but the maximised bit is then gone and
        // the branch is not taken again. The window ends at the largest allowed size.
        setWindowState(windowState() & ~Qt::WindowMaximized);
        resize(kMaxWidth, kMaxHeight);
    }
}

} // namespace tolvex::shell
