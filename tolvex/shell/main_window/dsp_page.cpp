// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_window/dsp_page.h"

#include "engine/dsp_controls.h"
#include "shell/common/lamps.h"

#include <QGroupBox>
#include <QPainter>
#include <QSignalBlocker>

namespace tolvex::shell {

namespace {

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

// Carries a station value back to the bar. With its signals blocked the bar does not emit
// `valueChanged`, so showing a value does not run the handler that would write it to the station
// again. `setValue` clamps to the bar's range.
void Show(QScrollBar* bar, int value)
{
    const QSignalBlocker quiet(bar);
    bar->setValue(value);
}

// `toggled` is also emitted when code changes the tick, so without the blocker a refresh would run
// the filter handlers as if the user had clicked.
void Show(QCheckBox* box, bool checked)
{
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
}

} // namespace

SampleRateLamps::SampleRateLamps(const SettingsRecord& settings, QWidget* parent)
    : QWidget(parent)
    , settings_(settings)
{
    setObjectName("PaintBox2");
}

// A stored rate other than 22050 or 44100 leaves both lamps off. The widget sits at y = 56 in its
// group, so the lamps start at 58 and 88, beside the buttons at 56 and 86.
void SampleRateLamps::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const uint16_t rate = settings_.SampleRateChoice;
    p.drawPixmap(QRect(0, 2, 18, 20), LampPixmap(rate == 22050));
    p.drawPixmap(QRect(0, 32, 18, 20), LampPixmap(rate == 44100));
}

// Each bar gets its range and starting value before its `connect`, so building the page does not
// send those values to the station. The handlers use the station through a reference, so it must
// outlive the page.
DspPage::DspPage(Station& station, QWidget* parent)
    : QWidget(parent)
    , station_(station)
{
    auto* soft = new QGroupBox("SOFT <--------------^--------------> SHARP", this);
    soft->setGeometry(4, 2, 292, 42);
    sharpness_ = new QScrollBar(Qt::Horizontal, soft);
    sharpness_->setObjectName("ScrollBar2");
    sharpness_->setRange(0, 2000);
    sharpness_->setValue(1000);
    sharpness_->setGeometry(6, 18, 280, 16);
    // The range of 0 to 2000 makes the cast to `uint16_t` lossless; the same holds for the other
    // two bars, which end at 10000 and 30000.
    connect(sharpness_, &QScrollBar::valueChanged, this,
        [this](int v) { ScrollBar2Change(station_.Context(), static_cast<uint16_t>(v)); });

    auto* offset = new QGroupBox("TX offset from PCM Timing", this);
    offset->setGeometry(4, 48, 292, 56);
    txOffsetText_ = new QLabel(offset);
    txOffsetText_->setObjectName("TxOffSetText");
    txOffsetText_->setGeometry(6, 16, 280, 14);
    txOffset_ = new QScrollBar(Qt::Horizontal, offset);
    txOffset_->setObjectName("ScrollBar3");
    txOffset_->setRange(1, 10000);
    txOffset_->setValue(5000);
    txOffset_->setGeometry(6, 34, 280, 16);
    connect(txOffset_, &QScrollBar::valueChanged, this,
        [this](int v) { ScrollBar3Change(station_.Context(), static_cast<uint16_t>(v)); });

    auto* timing = new QGroupBox("PCM RX and TX TIMING", this);
    timing->setGeometry(4, 108, 292, 118);
    timingText_ = new QLabel(timing);
    timingText_->setObjectName("TimingText");
    timingText_->setGeometry(6, 16, 280, 14);
    timing_ = new QScrollBar(Qt::Horizontal, timing);
    timing_->setObjectName("ScrollBar1");
    timing_->setRange(0, 30000);
    timing_->setValue(15000);
    timing_->setGeometry(6, 34, 280, 16);
    // The panel has the last word on the position: if the bar is dragged to 16000 and the panel
    // still holds 15000, the bar returns to 15000, and the blocked signal keeps this from calling
    // the handler again.
    connect(timing_, &QScrollBar::valueChanged, this, [this](int v) {
        ScrollBar1Change(station_.Context(), static_cast<uint16_t>(v));
        // A refused change has put the bar's stored value back in the panel.
        Show(timing_, station_.State().Panel.TimingBarPosition);
    });
    rateLamps_ = new SampleRateLamps(station_.Settings(), timing);
    rateLamps_->setGeometry(6, 56, 18, 54);
    // Both click handlers capture a copy, because this local is gone once the constructor has
    // ended.
    const auto startSound = [this] { station_.Rx().StartSound(); };
    sample22k_ = new QPushButton("22k", timing);
    sample22k_->setGeometry(28, 56, 48, 22);
    connect(sample22k_, &QPushButton::clicked, this, [this, startSound] {
        Sample22kClick(station_.Context(), startSound);
        // The handler works on the station, not on the widgets, so the bar, the labels, the lamps
        // and the state of "44k" are read back here.
        UpdateFromStation();
    });
    sample44k_ = new QPushButton("44k", timing);
    sample44k_->setGeometry(28, 86, 48, 22);
    connect(sample44k_, &QPushButton::clicked, this, [this, startSound] {
        sample44kClick(station_.Context(), startSound);
        UpdateFromStation();
    });
    auto* slow = new QLabel("Slow CPU/Noise", timing);
    slow->setGeometry(82, 60, 100, 14);
    auto* normal = new QLabel("Normal/Best OP.", timing);
    normal->setGeometry(82, 90, 100, 14);
    defaultFreq_ = new QPushButton("Default Freq", timing);
    defaultFreq_->setGeometry(190, 70, 90, 26);
    connect(defaultFreq_, &QPushButton::clicked, this, [this] {
        DefultTimeClick(station_.Context());
        UpdateFromStation();
    });

    auto* filters = new QGroupBox("DSP Filters", this);
    filters->setGeometry(4, 230, 150, 62);
    widthNoise_ = new QCheckBox("Width Noise", filters);
    widthNoise_->setObjectName("WindowFilter");
    widthNoise_->setGeometry(6, 16, 140, 18);
    connect(widthNoise_, &QCheckBox::toggled, this,
        [this](bool on) { WindowFilterClick(station_.Context(), on); });
    autoSoften_ = new QCheckBox("Auto Soften ", filters);
    autoSoften_->setObjectName("AutoSharp");
    autoSoften_->setGeometry(6, 38, 140, 18);
    connect(autoSoften_, &QCheckBox::toggled, this,
        [this](bool on) { AutoSharpClick(station_.Context(), on); });

    mixer_ = new QPushButton("Mixer", this);
    mixer_->setObjectName("BitBtn1");
    mixer_->setGeometry(164, 236, 60, 26);
    connect(mixer_, &QPushButton::clicked, this, [this] {
        if (MixerHook) {
            MixerHook();
        }
    });
    test1200_ = new QPushButton("1200 HZ", this);
    test1200_->setObjectName("Test1200Hz");
    test1200_->setGeometry(230, 236, 66, 26);
    connect(test1200_, &QPushButton::clicked, this, [this] { station_.Tx().Test1200HzClick(); });
}

// Copies from the station to the widgets and writes nothing back, so it can be repeated freely.
// The sharpness and the filter ticks come from the settings; the offset, the timing, their texts
// and the state of "44k" come from the panel.
void DspPage::UpdateFromStation()
{
    const EngineState& s = station_.State();
    const SettingsRecord& settings = station_.Settings();
    Show(sharpness_, settings.Sharpness);
    Show(txOffset_, s.Panel.TxOffsetBarPosition);
    txOffsetText_->setText(Text(s.Panel.TxOffSetText));
    Show(timing_, s.Panel.TimingBarPosition);
    timingText_->setText(Text(s.Panel.TimingText));
    sample44k_->setEnabled(s.Panel.Sample44kEnabled);
    Show(widthNoise_, (settings.DspFlags & kDspWidthNoise) != 0);
    Show(autoSoften_, (settings.DspFlags & kDspAutoSoften) != 0);
    // The lamps read the rate only while painting, so a changed rate needs this request before it
    // shows.
    rateLamps_->update();
}

} // namespace tolvex::shell
