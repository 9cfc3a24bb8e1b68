// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The station program's parts, put together in start-up order: the audio
// library, the services, the station (engine start-up, settings, receiver
// opened), the message pump, and the main window with its creation and
// first activation. The program's main and the window tests build it alike.
#ifndef TOLVEX_SHELL_APP_STATION_APP_H
#define TOLVEX_SHELL_APP_STATION_APP_H

#include "engine/sondra_port.h"
#include "shell/common/message_pump.h"
#include "shell/common/qt_services.h"
#include "shell/common/qt_sound.h"
#include "shell/large_screen/tform2.h"
#include "shell/main_window/tform1.h"
#include "shell/preview/tpreview.h"
#include "shell/setup/setup_dialog.h"
#include "station/station.h"

#include <QObject>
#include <memory>
#include <string>

namespace tolvex::shell {

class StationApp final : public QObject {
    Q_OBJECT
public:
    /// Starts the station on TOLVEX.CFG in `programFolder` (ending in '/').
    explicit StationApp(const std::string& programFolder, QObject* parent = nullptr);
    ~StationApp() override;

    /// Shows the main window; its first activation follows.
    void Show();
    /// Brings the main window forward (a second start handed over).
    void BringForward();

    /// The first activation has run (positions restored, standby).
    bool Activated() const { return !firstActivation_; }
    Station& Stn() { return *station_; }
    QtServices& Services() { return services_; }
    TForm1& Form() { return *form_; }
    TForm2& Large() { return *large_; }
    TPreview& Preview() { return *preview_; }
    TBtnBottomDlg& Setup() { return *setup_; }

private:
    void FirstActivation();

    SondraPort dsp_;
    QtServices services_;
    QtSoundPort sound_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<MessagePump> pump_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<TBtnBottomDlg> setup_;
    std::unique_ptr<TForm2> large_;
    std::unique_ptr<TPreview> preview_;
    bool firstActivation_ = true;
};

} // namespace tolvex::shell

#endif
