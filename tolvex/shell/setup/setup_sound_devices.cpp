// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The setup dialog's sound devices: the capture and playback devices there
// are, by the names SONDRA_CAPTURE and SONDRA_PLAYBACK take, and the one in
// force. A choice takes effect at once (the receiver reopens its input; a
// transmission opens the new output at its start) and is kept for the next
// start.
#include "engine/dsp_controls.h"
#include "korvane/wave.h"
#include "shell/setup/setup_dialog.h"

#include <QLabel>
#include <string>

namespace tolvex::shell {

namespace {

/// The device names of one direction, in the platform's order.
QStringList PortAudioDevices(bool capture)
{
    const int c = capture ? 1 : 0;
    std::string list(kv_wave_device_names(c, nullptr, 0) + 1, '\0');
    list.resize(kv_wave_device_names(c, list.data(), static_cast<uint32_t>(list.size())));
    return QString::fromUtf8(list.c_str()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

void TBtnBottomDlg::BuildSoundDevices()
{
    const struct {
        bool Capture;
        const char* Name;
        const char* Label;
        int Y;
        const char* Hint;
    } lists[] = {
        { true, "CaptureDevice", "RX SOUND", 450,
            "The sound card the receiver listens to (SONDRA_CAPTURE)." },
        { false, "PlaybackDevice", "TX SOUND", 478,
            "The sound card the transmitter sends through (SONDRA_PLAYBACK)." },
    };
    for (const auto& l : lists) {
        auto* list = new QComboBox(this);
        list->setObjectName(l.Name);
        list->setGeometry(96, l.Y, 265, 22);
        list->setToolTip(l.Hint);
        auto* caption = new QLabel(l.Label, this);
        caption->setGeometry(16, l.Y + 3, 78, 16);
        caption->setBuddy(list);
        (l.Capture ? capture_ : playback_) = list;
        FillSoundDevices(list, l.Capture);
        const bool capture = l.Capture;
        connect(list, &QComboBox::activated, this, [this, capture] { SoundDeviceChosen(capture); });
    }
}

void TBtnBottomDlg::FillSoundDevices(QComboBox* list, bool capture)
{
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItem("default");
    for (const QString& name : PortAudioDevices(capture)) {
        list->addItem("portaudio:" + name);
    }
    // The selection in force stays choosable, whatever it is (a file, the
    // silence or null device of a station without a sound card).
    const QString now
        = QString::fromUtf8(capture ? kv_wave_capture_selection() : kv_wave_playback_selection());
    if (list->findText(now) < 0) {
        list->addItem(now);
    }
    list->setCurrentIndex(list->findText(now));
}

void TBtnBottomDlg::SoundDeviceChosen(bool capture)
{
    const std::string name = Devices(capture)->currentText().toStdString();
    if (station_.Context().Dsp.SETAUDIODEVICES(
            capture ? name.c_str() : nullptr, capture ? nullptr : name.c_str(), nullptr)
        != 0) {
        FillSoundDevices(Devices(capture), capture); // back to the one in force
        return;
    }
    if (capture && !station_.State().Transmitting) {
        // Reopened as the rate buttons reopen it.
        const auto startSound = [this] { station_.Rx().StartSound(); };
        switch (station_.Settings().SampleRateChoice) {
        case 44100:
            sample44kClick(station_.Context(), startSound);
            break;
        case 11025:
            sample11kClick(station_.Context(), startSound);
            break;
        default:
            Sample22kClick(station_.Context(), startSound);
            break;
        }
    }
    if (SoundDevicesChosen) {
        SoundDevicesChosen(kv_wave_capture_selection(), kv_wave_playback_selection());
    }
}

} // namespace tolvex::shell
