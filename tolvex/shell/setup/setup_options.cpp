// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The setup dialog's groups beside the path panel: PTT port and line, the
// output levels and channel, colour tracking, the meter style and the two
// message switches.
#include "korvane/serial.h"
#include "receiver/sync_tracking.h"
#include "shell/setup/serial_ports.h"
#include "shell/setup/setup_dialog.h"
#include "shell/setup/setup_rules.h"
#include "transmitter/tx_session.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>

namespace tolvex::shell {

namespace {

/// The old serial ports' I/O bases, which `PttPortBase` stores.
struct ComPort {
    const char* Name;
    const char* Caption;
    uint16_t Base;
};
// The base doubles as the button id in ports_, so choosing COM 2 stores 760 with no lookup. The
// four bases must stay distinct and fit in 16 bits.
constexpr ComPort kComPorts[] = {
    { "COM1", "COM 1", 1016 },
    { "COM2", "COM 2", 760 },
    { "COM3", "COM 3", 1000 },
    { "COM4", "COM 4", 744 },
};

QGroupBox* Group(QWidget* parent, const char* name, const char* caption, const QRect& place)
{
    auto* group = new QGroupBox(caption, parent);
    // RedCaption builds its style selector from this name, so the name has to be set before
    // RedCaption runs.
    group->setObjectName(name);
    group->setGeometry(place);
    return group;
}

/// A red (and perhaps italic) group caption; the controls inside keep the
/// dialog's font and colour.
void RedCaption(QGroupBox* group, bool italic)
{
    // The selector names this one group, so a group nested inside it, such as "Channels" in
    // "Outputgroup", keeps its plain title. GroupBox3 with italic gives
    // "QGroupBox#GroupBox3::title { color: red; font-style: italic; }".
    group->setStyleSheet(QString("QGroupBox#%1::title { color: red; %2 }")
                             .arg(group->objectName(), italic ? "font-style: italic;" : ""));
}

void Italic(QGroupBox* group)
{
    // Qt hands a group's font down to its children, so the buttons inside turn italic too unless
    // Upright sets their own style.
    QFont font = group->font();
    font.setItalic(true);
    group->setFont(font);
}

/// A control in an italic group keeps the upright face.
void Upright(QWidget* control)
{
    QFont font = control->font();
    font.setItalic(false);
    control->setFont(font);
}

/// What a port choice opens here, for its hint: the device (KORVANE_PTT_DEVICE
/// when it is set), and the serial ports this machine has.
QString PortHint(uint16_t base, const std::vector<std::string>& existing)
{
    // Zero-filled and one longer than the longest name, so it reads as an empty string if nothing
    // is written to it.
    char device[KV_SERIAL_MAX_NAME + 1] = {};
    kv_serial_device_name(base, device, sizeof device);
    QStringList found;
    bool present = false;
    for (const std::string& port : existing) {
        found << QString::fromStdString(port);
        // Compares the text exactly, including case. One match among the existing ports is enough
        // for "present".
        present = present || port == device;
    }
    QString hint = QString("Opens %1 (%2).").arg(device, present ? "present" : "not found");
    // With device A and existing ports A and B, the hint reads "Opens A (present)." and then
    // "Serial ports here: A, B.".
    hint += found.isEmpty() ? QString("\nNo serial port found on this machine.")
                            : QString("\nSerial ports here: %1.").arg(found.join(", "));
    hint += "\nKORVANE_PTT_DEVICE names another device for every COM port.";
    return hint;
}

QRadioButton* NewRadio(QWidget* parent, const char* name, const char* caption, const QRect& place)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

} // namespace

void TBtnBottomDlg::BuildPttGroups()
{
    QGroupBox* ptt = Group(this, "GroupBox1", "PTT CONTROL", { 392, 8, 105, 153 });
    ptt->setToolTip("Select Comport used for PTT line.");
    RedCaption(ptt, false);
    auto* usePtt = new QCheckBox("USE PTT", ptt);
    usePtt->setObjectName("UsePTT");
    usePtt->setGeometry(10, 22, 90, 18);
    usePtt->setToolTip("Indicates to use PTT system.");
    // toggled reports a change made from code as well as a click, so setting the box while loading
    // writes the field too. The other check boxes here behave the same way.
    connect(usePtt, &QCheckBox::toggled, this,
        [this](bool on) { station_.Settings().UsePtt = on ? 1 : 0; });
    ports_ = new QButtonGroup(this);
    // Read once while the group is built and shared by the four hints, so the hints do not follow
    // a port that is plugged in later.
    const std::vector<std::string> existing = ExistingSerialPorts();
    int y = 50;
    for (const ComPort& port : kComPorts) {
        QRadioButton* button = NewRadio(ptt, port.Name, port.Caption, { 18, y, 80, 18 });
        button->setToolTip(PortHint(port.Base, existing));
        ports_->addButton(button, port.Base);
        y += 24;
    }
    // Changing the port toggles two buttons: from COM 1 to COM 2 the group reports 1016 unchecked
    // and 760 checked. Only the checked report may store its base, or the port just left could
    // overwrite the new one.
    connect(ports_, &QButtonGroup::idToggled, this, [this](int base, bool checked) {
        if (checked) {
            station_.Settings().PttPortBase = static_cast<uint16_t>(base);
        }
    });

    QGroupBox* pin = Group(this, "GroupBox3", "  SERIAL PIN", { 392, 176, 105, 89 });
    pin->setToolTip("Output Leg to use on Com Port.");
    Italic(pin);
    RedCaption(pin, true);
    pins_ = new QButtonGroup(this);
    QRadioButton* dsr = NewRadio(pin, "DSRLine", "DSR LINE", { 8, 24, 92, 18 });
    QRadioButton* rts = NewRadio(pin, "RTSLine", "RTS LINE", { 8, 56, 92, 18 });
    Upright(dsr);
    Upright(rts);
    // The ids are the values PttLine stores: 1 for DSR and 0 for RTS. Renumbering them would
    // change what existing settings mean.
    pins_->addButton(dsr, 1);
    pins_->addButton(rts, 0);
    connect(pins_, &QButtonGroup::idToggled, this, [this](int line, bool checked) {
        if (checked) {
            station_.Settings().PttLine = static_cast<uint8_t>(line);
        }
    });
}

void TBtnBottomDlg::BuildOutputGroup()
{
    QGroupBox* output = Group(this, "Outputgroup", " TX AUDIO LEVEL", { 392, 296, 201, 121 });
    RedCaption(output, false);
    const QString caption = " TV  SWAV  EWAV";
    auto* names = new QLabel(caption, output);
    // The left edge of 4 is the same 4 that starts each centre computed below; move both together.
    names->setGeometry(4, 16, 104, 14);
    // Each bar stands under its name.
    const QFontMetrics metrics(names->font());
    int centres[3] = {};
    // Finds each word in the caption and measures the text before it, so the bars follow the
    // actual font. If every character were 8 pixels wide, SWAV at index 5 would be centred at 4 +
    // 40 + 16 = 60, and its bar would span 52 to 68. Searching on from the last match keeps the
    // words in order.
    for (int k = 0, from = 0; k < 3; ++k) {
        static const char* const kNames[3] = { "TV", "SWAV", "EWAV" };
        const int at = static_cast<int>(caption.indexOf(kNames[k], from));
        const int word = metrics.horizontalAdvance(kNames[k]);
        centres[k] = 4 + metrics.horizontalAdvance(caption.left(at)) + word / 2;
        from = at + 1;
    }
    static const char* const kHints[3] = { "Adjust output level for SSTV.",
        "Adjust output level for start wav.", "Adjust output level for ending Wav." };
    for (int k = 0; k < 3; ++k) {
        auto* bar = new QScrollBar(Qt::Vertical, output);
        bar->setObjectName(QString("ScrollBar%1").arg(k + 1));
        // LevelOfPosition relies on this range: a position above 100 would take its result below
        // zero and wrap it in 16 bits.
        bar->setRange(0, 100);
        bar->setPageStep(10);
        bar->setGeometry(centres[k] - 8, 32, 16, 82);
        bar->setToolTip(kHints[k]);
        // k is captured by value, since the loop variable is gone when the bar moves. valueChanged
        // fires only on a real change, so setting a new bar to 0, where it already stands, does
        // not reach LevelChange.
        connect(bar, &QScrollBar::valueChanged, this, [this, k](int p) { LevelChange(k, p); });
        levels_[k] = bar;
    }
    auto* channels = Group(output, "Channels", "OUT PUT", { 110, 14, 86, 100 });
    channels->setToolTip("Select Your Output channel");
    channels_ = new QButtonGroup(this);
    const char* const captions[3] = { "Both", "Left", "Right" };
    for (int i = 0; i < 3; ++i) {
        QRadioButton* button
            = NewRadio(channels, captions[i], captions[i], { 8, 20 + 24 * i, 76, 18 });
        // The id is what ChannelsClick stores: 0 both, 1 left, 2 right.
        channels_->addButton(button, i);
    }
    // A user's click only: the creation chooses the stored channel silently.
    connect(channels_, &QButtonGroup::idClicked, this, [this](int id) { ChannelsClick(id); });
}

void TBtnBottomDlg::BuildOptions()
{
    auto* ycLock = new QCheckBox("YC LOCK", this);
    ycLock->setObjectName("YCLOCK");
    ycLock->setGeometry(504, 24, 97, 18);
    ycLock->setToolTip("PD Modes Color tracking only");
    connect(ycLock, &QCheckBox::toggled, this, [this](bool on) {
        // While creating_ is set the stored lock is applied directly and the AFC offset starts
        // from 0. Later changes go through YcLockClick, which works on the running station's
        // context.
        if (creating_) {
            station_.Settings().YcLock = on ? 1 : 0;
            station_.State().AfcOffset = 0;
        } else {
            YcLockClick(station_.Context(), on);
        }
    });
    auto* afcVideo = new QCheckBox("AFC VIDEO", this);
    afcVideo->setObjectName("AFCVIDEO");
    afcVideo->setGeometry(504, 64, 97, 18);
    afcVideo->setToolTip("All modes with Sync Pulse Color Track.");
    // The lambda keeps the ycLock pointer, so that box must be built first; both are children of
    // the dialog.
    connect(afcVideo, &QCheckBox::toggled, this, [this, ycLock](bool on) {
        AfcVideoClick(station_.Context(), on);
        // Disabling the box leaves its check mark alone and emits no toggled, so this line does
        // not alter the stored YcLock.
        ycLock->setEnabled(!on);
    });

    QGroupBox* meter = Group(this, "MeterGroup", "Meter style", { 504, 176, 97, 73 });
    meter->setToolTip("Type meter to be view on program start.");
    Italic(meter);
    meter_ = new QButtonGroup(this);
    QRadioButton* analog = NewRadio(meter, "Analog", "Analog", { 8, 20, 84, 18 });
    QRadioButton* graph = NewRadio(meter, "Graph", "Graph", { 8, 44, 84, 18 });
    Upright(analog);
    Upright(graph);
    // Checked before the connection below is made, so this default does not overwrite the stored
    // MeterStyle.
    analog->setChecked(true);
    meter_->addButton(analog, 0);
    meter_->addButton(graph, 1);
    // One connection covers both choices: the buttons exclude each other, so choosing Analog
    // unchecks Graph and stores 0.
    connect(graph, &QRadioButton::toggled, this,
        [this](bool on) { station_.Settings().MeterStyle = on ? 1 : 0; });

    auto* ignoreRx = new QCheckBox("Ignore RX  Msg", this);
    ignoreRx->setObjectName("RXOverWriteMessage");
    ignoreRx->setGeometry(24, 368, 140, 18);
    ignoreRx->setToolTip("Ignore  RX Over write Message");
    auto* ignoreDel = new QCheckBox("Ignore DEL Msg", this);
    ignoreDel->setObjectName("IgnoreDelMessage");
    ignoreDel->setGeometry(24, 392, 140, 18);
    // Changes one bit and keeps the others: with flags 5 and bit 4, off gives 1 and on gives 5
    // again.
    const auto messageBit = [this](uint32_t bit, bool on) {
        LeDword& flags = station_.Settings().MessageFlags;
        flags = on ? (flags | bit) : (flags & ~bit);
    };
    // Each connection holds its own copy of messageBit, so the helper outlives this function; it
    // carries nothing but the dialog pointer.
    connect(ignoreRx, &QCheckBox::toggled, this,
        [messageBit](bool on) { messageBit(kMessageSkipRxOverwrite, on); });
    connect(ignoreDel, &QCheckBox::toggled, this,
        [messageBit](bool on) { messageBit(kMessageSkipThumbDelete, on); });
}

void TBtnBottomDlg::LevelChange(int k, int position)
{
    SettingsRecord& settings = station_.Settings();
    // Position 0 gives 65535, 50 gives 32785 and 100 gives 35. The quietest position is thus still
    // not 0, the value that counts as never set.
    const uint16_t level = LevelOfPosition(position);
    switch (k) {
    case 0:
        settings.LevelTv = level;
        // OutputVolume works from the settings record, so the level must be stored first. Only the
        // TV level is sent to the sound port at once; the two wav levels are just stored here.
        sound_.SetVolume(OutputVolume(settings, 0));
        break;
    case 1:
        settings.LevelStartWav = level;
        break;
    default:
        settings.LevelEndWav = level;
        break;
    }
}

void TBtnBottomDlg::ChannelsClick(int channel)
{
    SettingsRecord& settings = station_.Settings();
    // Stored before the volume is computed, because OutputVolume takes the channel choice from the
    // record. The TV level is sent again along with it.
    settings.OutputChannels = static_cast<uint8_t>(channel);
    sound_.SetVolume(OutputVolume(settings, 0));
}

} // namespace tolvex::shell
