// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app/station_app.h"

#include "shell/thumbs/thumbs_page.h"

#include <QTimer>

namespace tolvex::shell {

// Builds the station and its windows, wires them together, and puts the windows in their stored
// places once the event loop runs. The services and the sound port reach the message pump through
// callbacks, and the Large Screen and the preview pass their command codes to the main window.
// Show only queues the first activation, which restores the positions and goes to standby. The
// windows refer to the station and the services, so they are made after these and taken down
// before them.
StationApp::StationApp(const std::string& programFolder, QObject* parent)
    : QObject(parent)
    , station_(std::make_unique<Station>(dsp_, services_, sound_))
{
    // The pump reads the station's event descriptor when it is made, so the station must exist
    // already. The two callbacks below use pump_ and are set before StartUp, ready for any
    // pending-message run during it.
    pump_ = std::make_unique<MessagePump>(*station_);
    services_.PlatformMessages = [this] { pump_->RunPending(); };
    sound_.PendingMessages = [this] { pump_->RunPending(); };
    form_ = std::make_unique<TForm1>(*station_, services_);
    station_->StartUp(SettingsSource::File, programFolder);
    form_->FormCreate();
    // The setup dialog's creation sets the output volume: after the start-up
    // has read the volume to restore.
    setup_ = std::make_unique<TBtnBottomDlg>(*station_, sound_, programFolder);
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

    // The thumbnail pages: their start-up, the automatic thumbnails of received
    // pictures, the Large Screen's "De-Thumb".
    if (auto* thumbs = form_->findChild<ThumbsPage*>()) {
        // Without a thumbnail page in the form, all of this wiring is left out.
        thumbs->FormCreate(programFolder);
        // The page is the connection's context object: when it is destroyed with the form, Qt
        // drops the connection, and services_, which lives longer, can no longer call into it.
        connect(&services_, &QtServices::PictureEnded, thumbs,
            [thumbs](const PictureHandOff& picture) { thumbs->AutoThumbStore(picture); });
        large_->DeThumbClick = [this, thumbs] { thumbs->DeThumbClick(*large_); };
    }
}

StationApp::~StationApp()
{
    // Members are destroyed only after this body, so without these resets the windows would still
    // be alive when Exit runs. The pump is left in place until then, because the callbacks in
    // services_ and sound_ still use it.
    preview_.reset();
    large_.reset();
    setup_.reset();
    form_.reset();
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
    // Cleared before the work, so a nested call returns at once and Activated() is already true
    // while the windows move.
    firstActivation_ = false;
    const SettingsRecord& settings = station_->Settings();
    large_->move(settings.LargeLeft, settings.LargeTop);
    // Both sides must exceed 2 for a stored size to be used: with 640 x 2 the window is moved but
    // keeps its present size.
    if (settings.LargeWidth > 2 && settings.LargeHeight > 2) {
        large_->resize(settings.LargeWidth, settings.LargeHeight);
    }
    large_->BringForward();
    form_->move(settings.MainLeft, settings.MainTop);
    if (settings.MainWidth > 2 && settings.MainHeight > 2) {
        form_->resize(settings.MainWidth, settings.MainHeight);
    }
    station_->Tx().StopRun(); // standby
    // Comes after StopRun so that the main window picks up the standby state.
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
