// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/station_app.h"

#include "settings/station_options.h"
#include "shell/picture_files/picture_workspace.h"
#include "shell/picture_files/received_keeper.h"
#include "shell/thumbs/thumbs_page.h"

#include <QAction>
#include <QTimer>
#include <cstdlib>

namespace tolvex::shell {

StationApp::StationApp(const std::string& programFolder, QObject* parent)
    : QObject(parent)
    , station_(std::make_unique<Station>(dsp_, services_, sound_))
{
    pump_ = std::make_unique<MessagePump>(*station_);
    services_.PlatformMessages = [this] { pump_->RunPending(); };
    sound_.PendingMessages = [this] { pump_->RunPending(); };
    form_ = std::make_unique<TForm1>(*station_, services_);
    UseChosenSoundDevices(programFolder);
    station_->StartUp(SettingsSource::File, programFolder);
    form_->FormCreate();
    header_ = std::make_unique<THeader>(*station_, services_, programFolder);
    header_->FormCreate();
    form_->AttachHeader(header_.get());
    // The setup dialog's creation sets the output volume: after the start-up
    // has read the volume to restore.
    setup_ = std::make_unique<TBtnBottomDlg>(*station_, sound_, programFolder);
    setup_->SoundDevicesChosen = [this](const std::string& capture, const std::string& playback) {
        PictureWorkspace::Of(services_).SetSoundDevices(capture, playback);
    };
    form_->AttachSetup(setup_.get());

    large_ = std::make_unique<TForm2>(*station_, services_);
    preview_ = std::make_unique<TPreview>(*station_, services_);
    form_->AttachWindows(large_.get(), preview_.get());
    const auto command = [this](uint8_t code) { form_->MainCommand(code); };
    const auto main = [this] { form_->BringForward(); };
    large_->MainCommand = command;
    large_->ShowMainWindow = main;
    large_->ModeSelected = [this] { form_->UpdateFromStation(); };
    large_->FormCreate();
    preview_->MainCommand = command;
    preview_->ShowMainWindow = main;
    preview_->SelectModeItem = [this](uint16_t item) { form_->SelectModeItem(item); };
    preview_->FormCreate();

    // Every received picture is kept as a file ("Auto Save RX") and, with
    // "Auto RX To CLIP", put on the clipboard: a large one from the Large Screen.
    PictureWorkspace::Of(services_).StartUp(programFolder, station_->Settings());
    auto* keeper = new ReceivedPictureKeeper(*station_, services_, this);
    connect(&services_, &QtServices::PictureEnded, keeper, [this, keeper](const PictureHandOff& p) {
        keeper->Keep(p);
        if (station_->AutoRxToClip()) {
            const bool small = station_->State().ImageHeight <= 257;
            if (auto* copy = form_->findChild<QAction*>(small ? "Copy1" : "QLCopy1")) {
                copy->trigger();
            }
        }
    });
    // The thumbnail pages: their start-up, the automatic thumbnails of received
    // pictures, the Large Screen's "De-Thumb".
    if (auto* thumbs = form_->findChild<ThumbsPage*>()) {
        thumbs->FormCreate(programFolder);
        connect(&services_, &QtServices::PictureEnded, thumbs,
            [thumbs](const PictureHandOff& picture) { thumbs->AutoThumbStore(picture); });
        large_->DeThumbClick = [this, thumbs] { thumbs->DeThumbClick(*large_); };
    }
}

void StationApp::UseChosenSoundDevices(const std::string& programFolder)
{
    // The environment names the devices for this run (a test, a recording
    // played in); otherwise the setup dialog's choice of the last run holds.
    const auto unset = [](const char* variable) {
        const char* v = std::getenv(variable);
        return v == nullptr || *v == '\0';
    };
    const StationOptions options = LoadStationOptions(programFolder);
    const std::string& capture = options.CaptureDevice;
    const std::string& playback = options.PlaybackDevice;
    const bool useCapture = !capture.empty() && unset("SONDRA_CAPTURE");
    const bool usePlayback = !playback.empty() && unset("SONDRA_PLAYBACK");
    if (useCapture || usePlayback) {
        dsp_.SETAUDIODEVICES(useCapture ? capture.c_str() : nullptr,
            usePlayback ? playback.c_str() : nullptr, nullptr);
    }
}

StationApp::~StationApp()
{
    preview_.reset();
    large_.reset();
    setup_.reset();
    form_.reset();
    header_.reset();
    station_->Exit();
}

void StationApp::Show()
{
    large_->showMinimized(); // created minimised
    form_->show();
    // The first activation runs once the window is up.
    QTimer::singleShot(0, this, [this] { FirstActivation(); });
}

void StationApp::FirstActivation()
{
    if (!firstActivation_) {
        return;
    }
    firstActivation_ = false;
    const SettingsRecord& settings = station_->Settings();
    large_->move(settings.LargeLeft, settings.LargeTop);
    if (settings.LargeWidth > 2 && settings.LargeHeight > 2) {
        large_->resize(settings.LargeWidth, settings.LargeHeight);
    }
    large_->BringForward();
    form_->move(settings.MainLeft, settings.MainTop);
    if (settings.MainWidth > 2 && settings.MainHeight > 2) {
        form_->resize(settings.MainWidth, settings.MainHeight);
    }
    station_->Tx().StopRun(); // standby
    form_->UpdateFromStation();
}

void StationApp::BringForward()
{
    if (form_->isMinimized()) {
        form_->showNormal();
    }
    form_->raise();
    form_->activateWindow();
}

} // namespace tolvex::shell
