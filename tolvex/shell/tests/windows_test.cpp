// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Large Screen and the Preview, offscreen, with the station behind them:
// the refusal of small modes on the Large Screen, Alt+F4, the mode pull-down,
// a large picture received onto the Large Screen, the Preview's aspect, its
// stored width, a small picture drawn in it while the main window is hidden,
// and the way back to the main window.
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "receiver/tests/air_wav.h"
#include "shell/app/station_app.h"
#include "shell/main_window/dsp_page.h"
#include "shell/main_window/main_page.h"
#include "shell/tests/shell_test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

namespace tolvex::shell {

namespace {

using test_support::QuietInput;
using test_support::ReceiveFrom;
using test_support::ShowAndActivate;
using test_support::Spin;

// Runs whole stations on file audio and checks their windows through clicks, window properties and
// grabbed pixels. The receiving tests work in two stages: `Record` sends a half-and-half picture
// into a sound file and closes that station, then a second station on the same folder plays the
// file and a pixel is read from either half. The first station leaves its settings in that folder,
// so it must be gone before the second one loads them. Signal spies are set up before the action
// they watch, as a spy misses what was emitted earlier.
constexpr uint16_t kSc1 = 0;
constexpr uint16_t kBw8 = 21; // small and short
constexpr uint16_t kPd120 = 33; // large

/// Sends a picture in the mode into a recording through a station.
bool Record(const std::string& folder, const std::string& path, uint16_t row, Colour left)
{
    // Declared ahead of the station, so it is destroyed after it and the audio devices are chosen
    // before the station starts.
    SondraPort dsp;
    if (dsp.SETAUDIODEVICES("silence", ("file:" + path).c_str(), "fast") != 0) {
        return false;
    }
    StationApp app(folder);
    if (!ShowAndActivate(app) || !SelectMode(app.Stn().Context(), row)) {
        return false;
    }
    // Large modes are sent from `Limage` and the others from `TXBox`, so the test picture goes
    // into the buffer that this mode transmits. The two differ in size, hence the half is taken
    // from the buffer's own width.
    PictureBuffer& picture
        = ModeTable[row].IsLarge() ? app.Stn().Pictures().Limage : app.Stn().Pictures().TXBox;
    picture.Fill(kBlack);
    picture.FillRect(0, 0, picture.Width() / 2, picture.Height(), left);
    app.Stn().Tx().Button3Click();
    // Auto Start for the receiving station that loads these settings.
    app.Form().Main()->AutoStartBox()->setChecked(true);
    // Returning destroys the station, so the wait must last until the picture is out. It relies on
    // `Transmitting` being set by the time `Button3Click` returns; otherwise it would end at once
    // with an unfinished recording.
    return Spin([&] { return !app.Stn().State().Transmitting; });
}

} // namespace

class WindowsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt calls this before each test slot and `cleanup` after it. A new folder per test keeps
    // stored settings, such as `PreviewWidth` or Auto Start, from reaching the next test. If a
    // check fails here, Qt skips the test slot.
    void init()
    {
        home_ = std::make_unique<testing::TempFolder>();
        QVERIFY(QuietInput("fast"));
    }
    void cleanup() { home_.reset(); }

    void LargeScreenRefusesSmallModesAndHidesOnAltF4()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        TForm2& large = app.Large();
        QVERIFY(large.isVisible());
        QCOMPARE(large.windowTitle(), QString("Large Screen"));
        QCOMPARE(large.ModeBox()->text(), QString(" SC1-S"));
        QCOMPARE(large.ModemenuList()->count(), 39);

        QSignalSpy shown(&app.Services(), &QtServices::MessageShown);
        // The mode is set directly in the engine, so it is the Large Screen's buttons that have to
        // refuse it.
        QVERIFY(SelectMode(app.Stn().Context(), kSc1));
        QTest::mouseClick(large.Button("RXButton"), Qt::LeftButton);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown[0][1].toString(), QString("No SC1-S In Large Screen."));
        QVERIFY(!app.Stn().State().Receiving);
        QTest::mouseClick(large.Button("LsTXbutton"), Qt::LeftButton);
        QVERIFY(!app.Stn().State().Transmitting);

        // Alt and F4 go out as two separate clicks, and the F4 event carries no Alt modifier.
        // Hiding therefore must not depend on that event's modifier flags.
        QTest::keyClick(&large, Qt::Key_Alt);
        QTest::keyClick(&large, Qt::Key_F4);
        QVERIFY(!large.isVisible());
        // The window was hidden and not destroyed, so the reference `large` still holds when this
        // button brings it back.
        QTest::mouseClick(app.Form().Button("Button4"), Qt::LeftButton);
        QVERIFY(large.isVisible());
    }

    void LargeScreenPullDownSelectsTheMode()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        TForm2& large = app.Large();
        QTest::mouseClick(large.ModeBox(), Qt::LeftButton);
        QVERIFY(large.ModemenuList()->isVisible());
        // The row is made current before the signal is sent by hand, as in a real double click, so
        // a handler may read either the current row or the item.
        large.ModemenuList()->setCurrentRow(kPd120);
        Q_EMIT large.ModemenuList()->itemDoubleClicked(large.ModemenuList()->item(kPd120));
        QVERIFY(!large.ModemenuList()->isVisible());
        QCOMPARE(app.Stn().State().CurrentMode, kPd120);
        // The main window's list has one row ahead of the modes: mode 33 is row 34 there, but row
        // 33 in the Large Screen's list.
        QCOMPARE(app.Form().Main()->ModesBox()->currentRow(), kPd120 + 1);
        QCOMPARE(large.ModeBox()->text(), QString(" PD120-L"));
    }

    void LargePictureArrivesOnTheLargeScreen()
    {
        const std::string recording = home_->File("pd120.wav");
        QVERIFY(Record(Folder(), recording, kPd120, kWhite));
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        QSignalSpy ended(&app.Services(), &QtServices::PictureEnded);
        ReceiveFrom(app, recording);
        QVERIFY(Spin([&] { return ended.count() == 1; }));
        const QImage shot = app.Large().grab().toImage();
        // The grab covers the whole window, so these are window coordinates and not picture
        // coordinates. Column 40 lies in the white half and column 600 in the black one; the wide
        // limits, 200 and 60, leave room for what the trip through sound does to the colours.
        QVERIFY(qRed(shot.pixel(40, 48 + 200)) > 200);
        QVERIFY(qRed(shot.pixel(600, 48 + 200)) < 60);
    }

    void PreviewKeepsItsAspectAndItsStoredWidth()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        TPreview& preview = app.Preview();
        QCOMPARE(preview.windowTitle(), QString("Korvane Preview"));
        QCOMPARE(preview.width(), 331); // PreviewWidth 0: the designed width
        // 331 / 1.25 is 264.8, cut to 264, and with 46 more rows the height is 310.
        QCOMPARE(preview.height(), static_cast<int>(331 / 1.25) + 22 + 24);
        QCOMPARE(preview.ComboBox1()->count(), 39);

        QTest::mouseClick(app.Form().Button("PREVIEWBUT"), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY(!app.Form().isVisible());
        QVERIFY(!app.Large().isVisible());
        preview.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        const int h = preview.height();
        // The old height is passed on purpose: the window itself has to correct it to suit the new
        // width.
        preview.resize(preview.width() + 50, h);
        // The height follows the width: int(381 / 1.25) + the 47 rows of the
        // button and its strip.
        QCOMPARE(preview.height(), 304 + 47);
        // From 310 to 351: 40 more picture rows, 264 to 304, and one more row below, 47 against
        // 46.
        QCOMPARE(preview.height() - h, 41);
        QCOMPARE(app.Stn().Settings().PreviewWidth, 381);

        preview.close();
        QVERIFY(app.Form().isVisible());
    }

    void PreviewWidthOfSixtyKeepsTheDesign()
    {
        {
            // The inner scope ends the first station before the second opens, so the 60 can reach
            // the second only through the stored settings. Like a stored 0, it gives the designed
            // width.
            StationApp app(Folder());
            QVERIFY(ShowAndActivate(app));
            app.Stn().Settings().PreviewWidth = 60;
        }
        StationApp app(Folder());
        QCOMPARE(app.Preview().width(), 331);
    }

    void SmallPictureIsDrawnInThePreview()
    {
        const std::string recording = home_->File("bw8.wav");
        QVERIFY(Record(Folder(), recording, kBw8, kWhite));
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        QTest::mouseClick(app.Form().Button("PREVIEWBUT"), Qt::LeftButton);
        QSignalSpy ended(&app.Services(), &QtServices::PictureEnded);
        ReceiveFrom(app, recording);
        QVERIFY(Spin([&] { return ended.count() == 1; }));
        // The main window must still be hidden once the picture has ended: reception may not bring
        // it back.
        QVERIFY(!app.Form().isVisible());
        // Only the picture box is grabbed, and the points are measured from its sides, so the
        // check holds for any Preview width that leaves them in opposite halves.
        const QImage shot = app.Preview().PBox()->grab().toImage();
        QVERIFY(qRed(shot.pixel(20, shot.height() / 2)) > 200);
        QVERIFY(qRed(shot.pixel(shot.width() - 20, shot.height() / 2)) < 60);
    }

private:
    std::string Folder() const { return home_->Path() + "/"; }
    std::unique_ptr<testing::TempFolder> home_;
};

} // namespace tolvex::shell

QTEST_MAIN(tolvex::shell::WindowsTest)
#include "windows_test.moc"
