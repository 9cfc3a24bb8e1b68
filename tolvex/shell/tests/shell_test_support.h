// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the window tests share: running Qt's events until a condition holds,
// the station program shown and through its first activation, and silence
// or a recording switched in as the receiver's input.
#ifndef TOLVEX_SHELL_TESTS_SHELL_TEST_SUPPORT_H
#define TOLVEX_SHELL_TESTS_SHELL_TEST_SUPPORT_H

#include "engine/sondra_port.h"
#include "shell/app/station_app.h"
#include "shell/main_window/dsp_page.h"

#include <QElapsedTimer>
#include <QTest>
#include <string>

namespace tolvex::shell::test_support {

/// Runs Qt's events until `done` holds; false after ten seconds.
template<typename Done> bool Spin(Done done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) {
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

/// Shows the windows and waits for the first activation (the standby it ends
/// with would stop a transmission started before it). Message boxes are
/// answered with their first button, unseen.
inline bool ShowAndActivate(StationApp& app)
{
    app.Services().AnswerWithoutShowing = true;
    app.Show();
    return QTest::qWaitForWindowExposed(&app.Form()) && Spin([&] { return app.Activated(); });
}

/// Makes silence the receiver's input, at the pace of the air unless `pace`
/// says otherwise: the receive loop idles as on a quiet band. True when the
/// devices were taken.
inline bool QuietInput(const char* pace = "realtime")
{
    SondraPort dsp;
    return dsp.SETAUDIODEVICES("silence", "null", pace) == 0;
}

/// Makes the recording the receiver's input, as "22k" reopens it. (At fast
/// pace a recording given before the start would be through before the
/// windows are up.)
inline void ReceiveFrom(StationApp& app, const std::string& path)
{
    SondraPort dsp;
    dsp.SETAUDIODEVICES(("file:" + path).c_str(), "null", "fast");
    QTest::mouseClick(app.Form().Dsp()->Sample22k(), Qt::LeftButton);
}

} // namespace tolvex::shell::test_support

#endif
