// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_window/main_page.h"

#include "engine/dsp_controls.h"
#include "engine/mode_table.h"
#include "receiver/start_detection.h"
#include "shell/common/qt_text.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>

namespace tolvex::shell {

namespace {

// Sets the tick without emitting `toggled`, so a refresh from the station does not run the box's
// handler as though the user had clicked.
void Show(QCheckBox* box, bool checked)
{
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
}

} // namespace

MainPage::MainPage(Station& station, QWidget* parent)
    : QWidget(parent)
    , station_(station)
{
    modesBox_ = new QListWidget(this);
    modesBox_->setObjectName("ModesBox");
    modesBox_->setToolTip("Double Click Mode / Enter");
    modesBox_->setGeometry(4, 4, 97, 288);
    // Row and item number are the same in this list, so `currentRow` can be handed to the engine
    // unchanged, whereas the Large Screen's list has to add 1.
    for (uint16_t item = 0; item < kModeListItemCount; ++item) {
        modesBox_->addItem(Text(ModeListText(item)));
    }
    modesBox_->installEventFilter(this);
    connect(modesBox_, &QListWidget::itemDoubleClicked, this, [this] { ModesBoxClick(); });

    syncLock_ = new QCheckBox("Sync Lock", this);
    syncLock_->setObjectName("CheckBox1");
    syncLock_->setToolTip("Tracks Sync Pulse evey line.");
    syncLock_->setGeometry(108, 2, 120, 18);
    // `clicked` is used because `setChecked` does not emit it. Qt has already flipped the tick by
    // then; `CheckBox1Click` returns the state to show, and that replaces the flipped one.
    connect(syncLock_, &QCheckBox::clicked, this,
        [this] { Show(syncLock_, CheckBox1Click(station_.State())); });

    auto* startParms = new QGroupBox("RX Start Parms", this);
    startParms->setGeometry(108, 22, 190, 108);
    auto* squelch = new QLabel("Squelch", startParms);
    squelch->setGeometry(6, 16, 60, 14);
    sencebar_ = new QScrollBar(Qt::Horizontal, startParms);
    sencebar_->setObjectName("Sencebar");
    sencebar_->setRange(0, 300);
    sencebar_->setPageStep(20);
    sencebar_->setGeometry(6, 32, 176, 16);
    connect(sencebar_, &QScrollBar::valueChanged, this,
        [this](int v) { SencebarChange(station_.Context(), static_cast<uint16_t>(v)); });
    autoStart_ = new QCheckBox("Auto Start", startParms);
    autoStart_->setGeometry(6, 52, 170, 18);
    // `includeVis_` is created only further down, but the lambda reads the member when it runs,
    // after the constructor has set it. Disabling that box leaves its tick as it is.
    connect(autoStart_, &QCheckBox::toggled, this, [this](bool on) {
        SyncStartClick(station_.Context(), on);
        includeVis_->setEnabled(on);
    });
    includeVis_ = new QCheckBox("INCLUDE VIS", startParms);
    includeVis_->setGeometry(6, 70, 170, 18);
    connect(includeVis_, &QCheckBox::toggled, this,
        [this](bool on) { VisStartClick(station_.Context(), on); });
    visParity_ = new QCheckBox("VIS PARITY", startParms);
    visParity_->setGeometry(6, 88, 170, 18);
    connect(visParity_, &QCheckBox::toggled, this,
        [this](bool on) { VisParityClick(station_.Context(), on); });

    lineCount_ = new QCheckBox("Use Standard Line Count", this);
    lineCount_->setObjectName("LineCapatable");
    lineCount_->setGeometry(108, 134, 190, 18);
    connect(lineCount_, &QCheckBox::toggled, this,
        [this](bool on) { LineCapatableClick(station_.Context(), on); });
    autoRxView_ = new QCheckBox("View (RX) On RX Start", this);
    autoRxView_->setObjectName("AutoRXView");
    autoRxView_->setToolTip("Show Rx Window when RX starts");
    autoRxView_->setGeometry(108, 154, 190, 18);
    // This box changes its bit in the settings directly; the other start options go through an
    // engine handler.
    connect(autoRxView_, &QCheckBox::toggled, this,
        [this](bool on) { SetOption(kOptionViewRxOnStart, on); });

    auto* visNumber = new QGroupBox("Vis Number", this);
    visNumber->setGeometry(108, 176, 90, 42);
    visDisplay_ = new QLineEdit(visNumber);
    visDisplay_->setObjectName("VisDisplayBox");
    visDisplay_->setReadOnly(true);
    visDisplay_->setGeometry(6, 16, 78, 20);

    auto* replay = new QGroupBox("Replay Mode", this);
    replay->setGeometry(108, 222, 190, 70);
    useReplay_ = new QCheckBox("Use Replay Mode", replay);
    useReplay_->setObjectName("CheckBox2");
    useReplay_->setGeometry(6, 16, 170, 18);
    connect(useReplay_, &QCheckBox::toggled, this,
        [this](bool on) { station_.Rx().CheckBox2Click(on); });
    replayBox_ = new QLineEdit(replay);
    replayBox_->setObjectName("ReplayDisplay");
    replayBox_->setReadOnly(true);
    replayBox_->setGeometry(6, 40, 78, 20);
    // The read-only box serves as a button: the filter turns a mouse press on it into "apply".
    replayBox_->installEventFilter(this);
    auto* apply = new QLabel("< Click To Apply", replay);
    apply->setGeometry(90, 42, 96, 16);
}

bool MainPage::eventFilter(QObject* watched, QEvent* event)
{
    // Enter does the same as a double click. Other keys go on to the list, so the arrows move the
    // highlight without selecting a mode.
    if (watched == modesBox_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ModesBoxClick();
            return true;
        }
    }
    if (watched == replayBox_ && event->type() == QEvent::MouseButtonPress) {
        // Passes the item recorded in the panel, not the list's current row; the two can differ
        // once the arrow keys have moved the highlight.
        station_.Rx().ReplayDisplayChange(station_.State().Panel.ModesBoxItem);
        UpdateFromStation();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainPage::ModesBoxClick()
{
    const int item = modesBox_->currentRow();
    // `currentRow` is -1 when no row is current; the cast below would turn that into item 65535.
    if (item < 0) {
        return;
    }
    // The `string_view` passed on refers to this array's bytes, so the array must be a named local
    // that outlives the call.
    const QByteArray text = modesBox_->item(item)->text().toUtf8();
    // The `tolvex::` is required: inside the class the plain name finds this method, which takes
    // no arguments, and the call would not compile.
    tolvex::ModesBoxClick(station_.Context(), static_cast<uint16_t>(item),
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    // Refreshing before the signal means that whoever receives `ModeSelected` finds the page's
    // widgets already up to date.
    UpdateFromStation();
    Q_EMIT ModeSelected();
}

void MainPage::SelectItem(uint16_t item)
{
    // The highlight has to move first, because `ModesBoxClick` takes its item from the current
    // row; the rest then runs as for a double click.
    modesBox_->setCurrentRow(item);
    ModesBoxClick();
}

void MainPage::SetOption(uint16_t bit, bool on)
{
    SettingsRecord& settings = station_.Settings();
    if (on) {
        settings.OptionFlags |= bit;
    } else {
        // `~` widens the value to `int`, and the cast brings the mask back to 16 bits: for bit
        // 0x0004 the mask is 0xFFFB, so flags of 0x0006 become 0x0002.
        settings.OptionFlags &= static_cast<uint16_t>(~bit);
    }
}

void MainPage::UpdateFromStation()
{
    const EngineState& s = station_.State();
    const SettingsRecord& settings = station_.Settings();
    {
        // The braces end the blocking right after the row is set, so the list emits its signals
        // again for the user's next action.
        const QSignalBlocker quiet(modesBox_);
        modesBox_->setCurrentRow(s.Panel.ModesBoxItem);
    }
    Show(syncLock_, CheckBox1Enter(s));
    {
        const QSignalBlocker quiet(sencebar_);
        sencebar_->setValue(settings.Squelch);
    }
    const uint16_t options = settings.OptionFlags;
    Show(autoStart_, (options & kOptionAutoStart) != 0);
    // `Show` kept `toggled` silent, so the lambda that otherwise enables this box did not run. It
    // is done by hand here, and after the "Auto Start" tick is set, because that tick is what it
    // reads.
    includeVis_->setEnabled(autoStart_->isChecked());
    Show(includeVis_, (options & kOptionIncludeVis) != 0);
    Show(visParity_, (options & kOptionVisParity) != 0);
    Show(lineCount_, settings.StandardLineCount != 0);
    Show(autoRxView_, (options & kOptionViewRxOnStart) != 0);
    Show(useReplay_, settings.ReplayModeOn != 0);
    visDisplay_->setText(Text(s.Panel.VisDisplayText));
    // The replay text is asked of the receiver, unlike the VIS text, which the panel holds.
    replayBox_->setText(Text(station_.Rx().ReplayDisplayText()));
}

} // namespace tolvex::shell
