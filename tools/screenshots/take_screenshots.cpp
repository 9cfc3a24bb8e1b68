// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// take_screenshots RECORDING OUTDIR: the pictures of the README. A station on
// a fresh program folder receives the demonstration recording and its windows
// are grabbed as the pictures arrive: first at the pace of the air, the main
// window half way through the first picture; then, the recording read again
// as fast as it decodes, the main window with the first picture complete and
// the Large Screen with the large one. Runs on Qt's offscreen platform when no
// display is set; takes about a minute.
#include "engine/mode_table.h"
#include "engine/sondra_port.h"
#include "shell/app/station_app.h"
#include "shell/main_window/dsp_page.h"
#include "shell/main_window/main_page.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kHalfWay = 128; // [rows] of the first picture
constexpr int kTimeoutMs = 300000;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: take_screenshots RECORDING OUTDIR\n", stderr);
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    QTemporaryDir home;
    if (!home.isValid() || setenv("KORVANE_HOME", qPrintable(home.path()), 1) != 0) {
        std::fputs("take_screenshots: no temporary folder\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "take_screenshots: cannot make %s\n", argv[2]);
        return 1;
    }
    using namespace tolvex;
    using namespace tolvex::shell;
    const std::string capture = "file:" + std::string(argv[1]);
    SondraPort dsp;
    dsp.SETAUDIODEVICES("silence", "null", "realtime");
    StationApp station(home.path().toStdString() + "/");
    station.Show();
    QElapsedTimer starting;
    starting.start();
    while (!station.Activated()) {
        if (starting.elapsed() > 10000) {
            std::fputs("take_screenshots: the station did not start\n", stderr);
            return 1;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    station.Form().Main()->AutoStartBox()->setChecked(true);
    const auto listen = [&](const char* pace) {
        dsp.SETAUDIODEVICES(capture.c_str(), "null", pace);
        station.Form().Dsp()->Sample22k()->click(); // "22k" reopens the capture
    };

    int taken = 0;
    bool halfWay = false;
    bool failed = false;
    const auto save = [&](QWidget& window, const char* name) {
        const QString path = out + "/" + name;
        if (window.grab().save(path)) {
            ++taken;
        } else {
            std::fprintf(stderr, "take_screenshots: cannot write %s\n", qPrintable(path));
            failed = true;
        }
    };
    QObject::connect(&station.Services(), &QtServices::RowsChanged, &app, [&](int, int, int) {
        const EngineState& s = station.Stn().State();
        if (!halfWay && s.Receiving && s.RxRow >= kHalfWay) {
            halfWay = true;
            save(station.Form(), "main-window-receiving.png");
            QTimer::singleShot(0, &app, [&] { listen("fast"); });
        }
    });
    QObject::connect(
        &station.Services(), &QtServices::PictureEnded, &app, [&](const PictureHandOff& picture) {
            if (!halfWay || picture.RowsWritten < 200) {
                return;
            }
            if (!ModeTable[picture.Mode].IsLarge() && picture.VisCode == 44) { // "M1-S"
                save(station.Form(), "main-window-received.png");
            } else if (ModeTable[picture.Mode].IsLarge()) {
                save(station.Large(), "large-screen-received.png");
                QTimer::singleShot(0, &app, [&] { app.exit(0); });
            }
        });
    listen("realtime");
    QTimer::singleShot(kTimeoutMs, &app, [&] {
        std::fprintf(stderr, "take_screenshots: %d of 3 windows grabbed in time\n", taken);
        failed = true;
        app.exit(1);
    });
    QApplication::exec();
    return failed || taken < 3 ? 1 : 0;
}
