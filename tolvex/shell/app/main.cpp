// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// TOLVEX, the station program: one instance per user, the station started on
// TOLVEX.CFG in the program folder, the main window, Qt's event loop.
#include "settings/settings_file.h"
#include "shell/app/station_app.h"
#include "shell/common/single_instance.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

/// Qt aborts without a platform to draw on: say so instead.
bool HaveDisplay()
{
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv)
{
    if (!HaveDisplay()) {
        std::fputs("tolvex: no display found (DISPLAY and WAYLAND_DISPLAY are empty); "
                   "set QT_QPA_PLATFORM=offscreen to run without one\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("tolvex");
    QApplication::setApplicationDisplayName("Korvane For Windows");

    tolvex::shell::SingleInstance instance(tolvex::shell::kMainCaption);
    if (instance.HandOverToRunning()) {
        return 0;
    }
    instance.Listen();

    tolvex::shell::StationApp station(tolvex::ProgramFolder());
    QObject::connect(&instance, &tolvex::shell::SingleInstance::HandedOver, &station,
        [&station] { station.BringForward(); });
    QObject::connect(
        &station.Form(), &tolvex::shell::TForm1::ExitRequested, &app, &QApplication::quit);
    station.Show();
    return QApplication::exec();
}
