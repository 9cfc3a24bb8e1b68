// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The notebook's "DSP CTRL" page: the SOFT..SHARP bar, the TX offset, the
// PCM timing with the base-rate buttons and their lamps, the DSP filters
// ("Width Noise" switches the noise-robust estimator), "Mixer" and
// "1200 HZ".
#ifndef TOLVEX_SHELL_MAIN_WINDOW_DSP_PAGE_H
#define TOLVEX_SHELL_MAIN_WINDOW_DSP_PAGE_H

#include "station/station.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>
#include <functional>

namespace tolvex::shell {

/// The two lamps beside "22k" and "44k" (`PaintBox2`).
class SampleRateLamps final : public QWidget {
    Q_OBJECT
public:
    SampleRateLamps(const SettingsRecord& settings, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SettingsRecord& settings_;
};

class DspPage final : public QWidget {
    Q_OBJECT
public:
    DspPage(Station& station, QWidget* parent);
    void UpdateFromStation();

    /// Runs for "Mixer" (the mixer program); unset: nothing.
    std::function<void()> MixerHook;

    QScrollBar* ScrollBar1() const { return timing_; }
    QScrollBar* ScrollBar2() const { return sharpness_; }
    QScrollBar* ScrollBar3() const { return txOffset_; }
    QLabel* TimingText() const { return timingText_; }
    QLabel* TxOffSetText() const { return txOffsetText_; }
    QPushButton* Sample22k() const { return sample22k_; }
    QPushButton* Sample44k() const { return sample44k_; }
    QPushButton* DefaultFreq() const { return defaultFreq_; }
    QCheckBox* WidthNoise() const { return widthNoise_; }
    QCheckBox* AutoSoften() const { return autoSoften_; }
    QPushButton* Test1200Hz() const { return test1200_; }

private:
    Station& station_;
    QScrollBar* sharpness_;
    QLabel* txOffsetText_;
    QScrollBar* txOffset_;
    QLabel* timingText_;
    QScrollBar* timing_;
    QPushButton* sample22k_;
    QPushButton* sample44k_;
    QPushButton* defaultFreq_;
    SampleRateLamps* rateLamps_;
    QCheckBox* widthNoise_;
    QCheckBox* autoSoften_;
    QPushButton* mixer_;
    QPushButton* test1200_;
};

} // namespace tolvex::shell

#endif
