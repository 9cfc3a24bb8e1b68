// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The station program's main window, offscreen, over the real audio library
// and its file devices: the first start, the controls of MAIN and DSP CTRL,
// a reception that builds up in the picture area, a transmission from
// "&TX ", the refusal of a receive-only mode, and the single-instance
// hand-over.
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "korvane/wave.h"
#include "receiver/tests/air_wav.h"
#include "settings/settings_file.h"
#include "shell/app/station_app.h"
#include "shell/common/progress_strip_view.h"
#include "shell/common/single_instance.h"
#include "shell/main_window/dsp_page.h"
#include "shell/main_window/main_page.h"
#include "shell/main_window/status_box.h"
#include "shell/tests/shell_test_support.h"

#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tolvex::shell {

namespace {

using test_support::QuietInput;
using test_support::ReceiveFrom;
using test_support::ShowAndActivate;
using test_support::Spin;

constexpr uint16_t kBw8 = 21; // "BW8-S": a short picture
constexpr uint16_t kFax120 = 35; // receive only

} // namespace

// Qt Test calls init, one slot and cleanup in turn, so each case builds its own StationApp over an
// empty folder. Because the application is a local of the slot, it is gone before cleanup removes
// the folder.
class TForm1Test final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Settings and recordings of one test can't reach the next, because each test gets a
        // folder of its own.
        home_ = std::make_unique<testing::TempFolder>();
        QVERIFY(QuietInput("fast"));
    }
    void cleanup() { home_.reset(); }

    void FirstStartCreatesTheSettingsAndShowsTheFirstMode()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));

        struct stat st { };
        QCOMPARE(::stat(SettingsFilePath(Folder()).c_str(), &st), 0);
        // The exact size ties the test to the saved layout: a field that changes the length of the
        // file fails here.
        QCOMPARE(st.st_size, 1423);
        QListWidget* modes = app.Form().Main()->ModesBox();
        QCOMPARE(modes->count(), 40);
        QCOMPARE(modes->item(0)->text(), QString("~MODES"));
        QCOMPARE(modes->item(12)->text(), QString("*****"));
        QCOMPARE(modes->item(13)->text(), QString("*****"));
        // Row 0 holds the heading, so the first mode stands in row 1 and that row is the one
        // highlighted at the start.
        QCOMPARE(modes->currentRow(), 1);
        QCOMPARE(app.Form().ModeBox()->text(), QString(" SC1-S"));
        QCOMPARE(app.Stn().Settings().SampleRateChoice, 22050);
        QCOMPARE(app.Form().Dsp()->TxOffSetText()->text(), QString("Tx_Offset(DFLT= 0)   0"));
        QCOMPARE(
            app.Form().TabbedNotebook1()->tabText(app.Form().TabbedNotebook1()->currentIndex()),
            QString("DSP CTRL"));
        // The lamp may be lit already or only after some events have run, so both cases pass.
        QVERIFY(app.Form().Status()->Lamps()->Shown().Standby
            || Spin([&] { return app.Form().Status()->Lamps()->Shown().Standby; }));
        // Screenshots are written only when the variable names a folder, and they come last
        // because turning to another tab would upset the tab check above.
        if (const char* shots = std::getenv("KORVANE_SCREENSHOTS")) {
            app.Form().grab().save(QString(shots) + "/main-window.png");
            app.Form().TabbedNotebook1()->setCurrentIndex(0);
            app.Form().grab().save(QString(shots) + "/main-window-main-page.png");
        }
    }

    void ControlsReachTheEngine()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        MainPage* main = app.Form().Main();
        // A double click on "M1-S" selects it; on a placeholder row the mode
        // in force stays.
        QListWidget* modes = main->ModesBox();
        // The signal is sent by hand, so the row has to be made current first, as a real click
        // would do. Row 8 gives mode 7, since the heading takes row 0.
        modes->setCurrentRow(8);
        Q_EMIT modes->itemDoubleClicked(modes->item(8));
        QCOMPARE(app.Stn().State().CurrentMode, 7);
        QCOMPARE(app.Form().ModeBox()->text(), QString(" M1-S"));
        // Row 12 is one of the "*****" rows. The double click must leave mode 7 in force and also
        // move the highlight back from row 12 to row 8.
        modes->setCurrentRow(12);
        Q_EMIT modes->itemDoubleClicked(modes->item(12));
        QCOMPARE(app.Stn().State().CurrentMode, 7);
        QCOMPARE(modes->currentRow(), 8);

        // The box is switched off and on again, so both the flag bit and the dependent VIS box are
        // seen to follow it in each direction.
        main->AutoStartBox()->setChecked(false);
        QVERIFY((app.Stn().Settings().OptionFlags & kOptionAutoStart) == 0);
        QVERIFY(!main->IncludeVisBox()->isEnabled());
        main->AutoStartBox()->setChecked(true);
        QVERIFY((app.Stn().Settings().OptionFlags & kOptionAutoStart) != 0);
        QVERIFY(main->IncludeVisBox()->isEnabled());
        main->Sencebar()->setValue(250);
        QCOMPARE(app.Stn().Settings().Squelch, 250);

        DspPage* dsp = app.Form().Dsp();
        // The bar's position lies 5000 above the offset shown: 5100 reads as 100, and the 0 of a
        // first start belongs to 5000.
        dsp->ScrollBar3()->setValue(5100);
        QCOMPARE(dsp->TxOffSetText()->text(), QString("Tx_Offset(DFLT= 0)   100"));
        // Inverting the box makes sure that it changes, and so sends its signal, whatever state it
        // started in. The flag is then compared with the new state rather than with a fixed value.
        dsp->WidthNoise()->setChecked(!dsp->WidthNoise()->isChecked());
        const bool on = dsp->WidthNoise()->isChecked();
        QCOMPARE((app.Stn().Settings().DspFlags & kDspWidthNoise) != 0, on);
        // The first start already has 22050, so 44100 is chosen first; otherwise the click on the
        // lower rate could pass without doing anything.
        QTest::mouseClick(dsp->Sample44k(), Qt::LeftButton);
        QCOMPARE(app.Stn().Settings().SampleRateChoice, 44100);
        QTest::mouseClick(dsp->Sample22k(), Qt::LeftButton);
        QCOMPARE(app.Stn().Settings().SampleRateChoice, 22050);
    }

    // The test runs two applications over one folder. The first, in the inner scope, sends a
    // picture into a sound file and leaves its settings behind; the second reads those settings
    // and receives that file.
    void TransmitsAndReceivesThroughTheWindow()
    {
        const std::string recording = home_->File("bw8.wav");
        {
            SondraPort dsp;
            // Silence is the input and the recording is the output. The devices are named before
            // the application is built, so its sound goes to the file from the start.
            QVERIFY(dsp.SETAUDIODEVICES("silence", ("file:" + recording).c_str(), "fast") == 0);
            StationApp app(Folder());
            QVERIFY(ShowAndActivate(app));
            QVERIFY(SelectMode(app.Stn().Context(), kBw8));
            PictureBuffer& tx = app.Stn().Pictures().TXBox;
            // A white left half on black gives the received picture two areas that are easy to
            // tell apart, and would show a picture that was mirrored or badly out of step.
            tx.Fill(kBlack);
            tx.FillRect(0, 0, tx.Width() / 2, tx.Height(), kWhite);
            // Sent as the digital ID, as the setup dialog's "&Done" makes it.
            app.Stn().Settings().CallSign.Assign("KV0TST");
            app.Stn().State().DigitalIdText = MakeDigitalIdText("KV0TST");
            QTest::mouseClick(app.Form().Button("Button3"), Qt::LeftButton);
            QCOMPARE(app.Form().ImageTabSet()->currentIndex(), 1); // the picture sent
            // The click returns while the transmission can still be running, so the test waits
            // first for its end and then for the standby lamp.
            QVERIFY(Spin([&] { return !app.Stn().State().Transmitting; }));
            QVERIFY(Spin([&] { return app.Form().Status()->Lamps()->Shown().Standby; }));
            // The progress strip right of the picture, cleared at the end.
            const auto& strip = app.Form().Strip()->Shown();
            QVERIFY(strip.has_value());
            QVERIFY(!strip->Marked);
            // The strip begins at column 320, right beside a picture 320 wide, and ends at column
            // 335. Column 321, sampled below, therefore lies in the strip and must show its plain
            // grey.
            QCOMPARE(app.Form().Strip()->geometry(), QRect(320, 0, 16, 256));
            const QImage sent = app.Form().grab().toImage();
            QCOMPARE(sent.pixel(321, 100), qRgb(192, 192, 192));

            // A receive-only mode is refused with its message and nothing else.
            QSignalSpy shown(&app.Services(), &QtServices::MessageShown);
            // Choosing the mode has to succeed, because only the attempt to transmit in it is
            // refused.
            QVERIFY(SelectMode(app.Stn().Context(), kFax120));
            QTest::mouseClick(app.Form().Button("Button3"), Qt::LeftButton);
            QVERIFY(!app.Stn().State().Transmitting);
            QCOMPARE(shown.count(), 1);
            QCOMPARE(shown[0][1].toString(), QString(" No Transmission in FAX120-L"));
            // Kept in TOLVEX.CFG for the next start.
            app.Form().Main()->AutoStartBox()->setChecked(true);
        }
        // Eight seconds at 11025 samples a second are 88200 samples. An empty or cut-off recording
        // fails here, before it could look like a fault of the receiver. The file is read only
        // after the first application is gone.
        QVERIFY(testing::ReadWav(recording).size() > 8 * 11025);

        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        ReceiveFrom(app, recording);
        QString callAtStart;
        connect(&app.Services(), &QtServices::ReceptionStarted, this,
            [&] { callAtStart = QString::fromStdString(app.Stn().State().Panel.CallBoxText); });
        // The spies and the connection above must be in place before Spin lets the reception run,
        // or its signals would be missed.
        QSignalSpy ended(&app.Services(), &QtServices::PictureEnded);
        QSignalSpy rows(&app.Services(), &QtServices::RowsChanged);
        QVERIFY(Spin([&] { return ended.count() == 1; }));
        QVERIFY(rows.count() >= 1); // changed rows reach the picture area
        QCOMPARE(app.Form().ModeBox()->text(), QString("BW8-S")); // set by the VIS, no blank
        QCOMPARE(app.Form().Main()->VisDisplayBox()->text(), QString("1-  2"));
        // The ID heard before the picture is shown while it arrives (and
        // cleared at its end).
        QCOMPARE(callAtStart.trimmed(), QString("~KV0TST"));
        QVERIFY(app.Form().CallBox()->text().isEmpty());
        QCOMPARE(app.Form().ImageTabSet()->currentIndex(), 0);
        // The sender's clock as measured on the picture, in the caption.
        QVERIFY(app.Stn().State().RxClockMeasured);
        QVERIFY2(
            app.Form().windowTitle().contains(QRegularExpression(" clock [+-][0-9]+\\.[0-9] ppm$")),
            qPrintable(app.Form().windowTitle()));
        const PictureBuffer& rx = app.Stn().Pictures().RXBox;
        // The samples lie 20 columns in from either side, far from the edge in the middle. The
        // limits 200 and 60 leave room for what the way through sound does to pure white and
        // black.
        QVERIFY(RedOf(rx.Pixel(20, 60)) > 200);
        QVERIFY(RedOf(rx.Pixel(rx.Width() - 20, 60)) < 60);
        const QImage shot = app.Form().grab().toImage();
        // The same spot is read from the window itself, which shows that the buffer's content was
        // also painted.
        QVERIFY(qRed(shot.pixel(20, 60)) > 200);
        if (const char* shots = std::getenv("KORVANE_SCREENSHOTS")) {
            shot.save(QString(shots) + "/main-window-received.png");
        }
    }

    // In an empty folder no external program has been set up, so the menu entry and the button on
    // the DSP page must each end in a message instead of a start.
    void ProgramMenusAskForTheirPath()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        QStringList menus;
        for (QAction* a : app.Form().menuBar()->actions()) {
            menus << a->text();
        }
        QCOMPARE(menus,
            QStringList({ "&FILE", "&EDIT", "&XPAINT", "&USER PROG", "Header", "PicInPic",
                "& Setup", "About" }));
        QSignalSpy shown(&app.Services(), &QtServices::MessageShown);
        for (QAction* a : app.Form().menuBar()->actions()) {
            if (a->text() == "&XPAINT") {
                a->trigger();
            }
        }
        // This click brings the second of the two messages counted below; the menu entry brought
        // the first.
        QTest::mouseClick(app.Form().Dsp()->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown[0][1].toString(), QString("Set Up Does not have the Path&&program Name"));
    }

    void StartSoundLetsTheWindowRunAndStopCutsItOff()
    {
        // The input is set again without "fast", since the timings below need the sound to last
        // its real five seconds.
        QVERIFY(QuietInput());
        const std::string wav = home_->File("start.wav");
        std::vector<int16_t> tone(5 * 22050);
        for (std::size_t i = 0; i < tone.size(); ++i) {
            // An amplitude of 8000 stays well inside the 16-bit range, so the cast can't overflow.
            tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * double(i) / 22050));
        }
        QVERIFY(testing::WriteWav(wav, tone, 22050));
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        QVERIFY(SelectMode(app.Stn().Context(), kBw8));
        app.Stn().Settings().StartWavOn = 1;
        app.Stn().Settings().StartWavPath.Assign(wav);

        bool stopped = false;
        // The timer is armed before the click on Button3, because that click doesn't return until
        // the sound has ended or been cut off. It can fire in between only if the window goes on
        // handling events.
        QTimer::singleShot(300, &app, [&] {
            // The state is noted before Button2 is pressed, so it is true only if the sound was
            // really playing at that moment.
            stopped = app.Stn().State().Transmitting && app.Stn().Tx().SoundPlaying;
            QTest::mouseClick(app.Form().Button("Button2"), Qt::LeftButton);
        });
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(app.Form().Button("Button3"), Qt::LeftButton);
        QVERIFY(stopped); // "ST&OP" ran while the five-second sound played
        // The limit lies between the stop at 300 ms and the sound's full 5000 ms, so a sound
        // played to its end fails.
        QVERIFY(t.elapsed() < 3000);
        QVERIFY(Spin([&] { return !app.Stn().State().Transmitting; }));
    }

    void ChosenSoundDevicesHoldAtTheNextStart()
    {
        const std::string wav = home_->File("chosen.wav");
        {
            // The inner scope closes the stream, so the line is on disk before the application
            // reads the file.
            std::ofstream ini(Folder() + "KORVANE.INI");
            ini << "PlaybackDevice=file:" << wav << "\n";
        }
        // A device named in the environment wins over the one in the file, so the variable must be
        // unset to see the file's choice.
        qunsetenv("SONDRA_PLAYBACK");
        {
            StationApp app(Folder());
            QCOMPARE(QString(kv_wave_playback_selection()), QString::fromStdString("file:" + wav));
            QCOMPARE(QString(kv_wave_capture_selection()), QString("silence")); // none chosen
        }
        // The environment names the device for this run.
        SondraPort dsp;
        QVERIFY(dsp.SETAUDIODEVICES(nullptr, "null", nullptr) == 0);
        qputenv("SONDRA_PLAYBACK", "null");
        {
            StationApp app(Folder());
            // KORVANE.INI still names the sound file, yet the variable's "null" is the selection
            // in force.
            QCOMPARE(QString(kv_wave_playback_selection()), QString("null"));
        }
        // The variable belongs to the whole process and would otherwise reach the tests that
        // follow.
        qunsetenv("SONDRA_PLAYBACK");
    }

    void SecondStartHandsOver()
    {
        // A name of this process's own: tests run side by side.
        const QString name = "Korvane test " + QString::number(QCoreApplication::applicationPid());
        SingleInstance first(name);
        QVERIFY(first.Listen());
        QSignalSpy handed(&first, &SingleInstance::HandedOver);
        SingleInstance second(name);
        // Both ends live in this process, so the call returns first and the signal arrives when
        // wait runs the event loop.
        QVERIFY(second.HandOverToRunning());
        QVERIFY(handed.wait(2000));
        SingleInstance lone(name + " nobody listens");
        QVERIFY(!lone.HandOverToRunning(200));
    }

private:
    // The slash at the end is needed because callers append bare file names, as in Folder() +
    // "KORVANE.INI".
    std::string Folder() const { return home_->Path() + "/"; }
    std::unique_ptr<testing::TempFolder> home_;
};

} // namespace tolvex::shell

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(tolvex::shell::TForm1Test)
#include "tform1_test.moc"
