// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The "SetUp" dialog, offscreen, over a station started on the first-start
// record: the creation's normalisations, the folder edits, the level scale
// and the channel, the checks and their messages, the mixer check, the call
// sign, browsing by a double click, and the meter style flip.
#include "engine/sondra_port.h"
#include "shell/setup/serial_ports.h"
#include "shell/setup/setup_dialog.h"
#include "shell/setup/setup_texts.h"
#include "transmitter/tx_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

namespace tolvex::shell {

namespace {

/// Records the message boxes and beeps, and answers each box with its first
/// button.
class RecordingServices final : public Services {
public:
    struct Message {
        MessageKind Kind;
        std::string Text;
    };
    // The list keeps the order in which the boxes were shown. Rig empties it after the station's
    // start-up, so a test finds here what the dialog's creation and its own steps said.
    std::vector<Message> Messages;
    // Rig does not reset this count, so a test that expects one beep also relies on start-up and
    // creation making none.
    int Beeps = 0;

    // The text is copied because a string_view need not outlive the call. Answering at once keeps
    // a message box from stopping a run that has nobody to press a button.
    MessageResult ShowMessage(MessageKind kind, std::string_view text, MessageButtons b) override
    {
        Messages.push_back({ kind, std::string(text) });
        return FirstButton(b);
    }
    void Beep() override { ++Beeps; }
    void ProcessPendingMessages() override { }
    PictureId PictureOnShow() override { return PictureId::RXBox; }
    void RepaintRows(PictureId, uint16_t, uint16_t) override { }
    void ControlsChanged() override { }
    void StatusHook() override { }
    void RxStartedHook() override { }
    void StampHeader(PictureId) override { }
    void EndOfPictureHandOff(const PictureHandOff&) override { }
};

/// The wave-out volume words set, in order.
class RecordingSound final : public TxSoundPort {
public:
    // One entry per SetVolume call, equal values included. The size therefore tells whether a
    // control touched the volume, and the last entry tells what it set.
    std::vector<uint32_t> Volumes;
    bool PlaySound(const std::string&) override { return true; }
    void SetVolume(uint32_t volume) override { Volumes.push_back(volume); }
    // Gives back what was set last. With nothing set yet, and again after Rig has emptied the
    // list, the volume reads as full.
    uint32_t GetVolume() override { return Volumes.empty() ? kFullVolume : Volumes.back(); }
};

// The closing separator matters: names are put straight behind it, as in "/stn/" + "TXTHUMBS/".
constexpr const char* kFolder = "/stn/";

/// A station on the first-start record; `adjust` changes the record before
/// the dialog is created from it.
struct Rig {
    // The order of the members counts. The station is built from the port, the services and the
    // sound, so these must come before it; the dialog comes last and so is destroyed first, while
    // the station it works on still exists.
    SondraPort Dsp;
    RecordingServices Ui;
    RecordingSound Sound;
    Station Stn { Dsp, Ui, Sound };
    std::unique_ptr<TBtnBottomDlg> Dlg;

    template<typename Adjust> explicit Rig(Adjust adjust)
    {
        // Start-up comes before `adjust`, so that the values a test puts in the record are the
        // ones the dialog finds.
        Stn.StartUp(SettingsSource::FirstStart, kFolder);
        adjust(Stn.Settings());
        // Both lists are emptied between start-up and the dialog's creation. Messages and volumes
        // found afterwards come from the creation or from the test's own steps.
        Ui.Messages.clear();
        Sound.Volumes.clear();
        Dlg = std::make_unique<TBtnBottomDlg>(Stn, Sound, kFolder);
    }
    Rig()
        : Rig([](SettingsRecord&) {})
    { }
    SettingsRecord& Settings() { return Stn.Settings(); }
    /// Types text into an edit and leaves it.
    void Type(const char* edit, const QString& text)
    {
        // setText does not raise editingFinished, which Qt keeps for Return and for leaving the
        // field. The signal is raised by hand, so the edit needs no focus and the dialog need not
        // be shown.
        Dlg->Edit(edit)->setText(text);
        Q_EMIT Dlg->Edit(edit)->editingFinished();
    }
    // An empty string when nothing was shown: a comparison with an expected text then fails in the
    // ordinary way instead of reading the end of an empty list.
    std::string LastMessage() const { return Ui.Messages.empty() ? "" : Ui.Messages.back().Text; }
};

} // namespace

// Qt Test runs the private slots as tests, with initTestCase once before the first. The tests
// build their own Rig, so the record and the messages of one do not reach the next.
class SetupDialogTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        SondraPort dsp;
        // Silence in and "null" out keep the run independent of sound hardware. The port object is
        // local and the Rigs make their own, so the test counts on this choice outlasting the
        // object; 0 means that the devices were taken.
        QVERIFY(dsp.SETAUDIODEVICES("silence", "null", "fast") == 0);
        qunsetenv("KORVANE_PTT_DEVICE"); // the port hints name the standard devices
    }

    void CreationNormalisesAndShowsTheRecordSilently()
    {
        // Several values here lie outside what the dialog can show (a level of 0, channel 7, meter
        // style 3, a port base of 0). The others are set so that their controls have something to
        // show, which must happen without a message.
        Rig rig([](SettingsRecord& s) {
            s.LevelTv = 0;
            s.LevelStartWav = 65535;
            s.LevelEndWav = 35;
            s.OutputChannels = 7;
            s.PicDefaultPath.Assign("/pics/");
            s.SavePath.Assign("");
            s.RxThumbsPath.Assign("");
            s.MeterStyle = 3;
            s.PttPortBase = 0;
            s.PttLine = 1;
            s.ModeIdWav = 1;
            s.YcLock = 1;
            s.AfcVideo = 1;
            s.MessageFlags = kMessageSkipThumbDelete | 0x100;
            s.CallSign.Assign("DL0ABC");
        });
        const SettingsRecord& s = rig.Settings();
        TBtnBottomDlg& dlg = *rig.Dlg;
        QCOMPARE(dlg.windowTitle(), QString("SetUp"));
        QCOMPARE(dlg.size(), QSize(611, 447));

        // 0 becomes 65280, shown at position 1 and stored as the scale has it.
        QCOMPARE(s.LevelTv, 64880);
        // A position p is stored as 65535 - 655 * p, so position 1 gives 64880. The positions
        // checked here fit 100 - level / 655 in whole numbers: 65280 / 655 is 99, which leaves 1,
        // while 65535 gives 0 and 35 gives 100.
        QCOMPARE(dlg.Level(0)->value(), 1);
        QCOMPARE(s.LevelStartWav, 65535);
        QCOMPARE(dlg.Level(1)->value(), 0);
        QCOMPARE(s.LevelEndWav, 35);
        QCOMPARE(dlg.Level(2)->value(), 100);
        // The SSTV level's handler set the volume; the channel was not applied.
        QCOMPARE(rig.Sound.Volumes, std::vector<uint32_t> { 0xFD70FD70u });

        // Channel 7 matches no choice and falls back to 0, which is "Both".
        QCOMPARE(s.OutputChannels, 0);
        QVERIFY(dlg.Radio("Both")->isChecked());
        // Empty folders are filled from different places: the save path takes the picture folder,
        // and the received thumbnails take the station's own folder.
        QCOMPARE(s.SavePath.View(), "/pics/");
        QCOMPARE(dlg.Edit("SavePathEdit")->text(), QString("/pics/"));
        QCOMPARE(s.RxThumbsPath.View(), kFolder);
        QCOMPARE(dlg.Edit("TXTHUMBS")->text(), QString("/stn/TXTHUMBS/"));
        // An unknown style of 3 ends as 1, the "Graph" choice, and not as the 0 of "Analog".
        QCOMPARE(s.MeterStyle, 1);
        QVERIFY(dlg.Radio("Graph")->isChecked());
        // A port base of 0 belongs to none of the four choices, so none may be checked; a default
        // chosen here would claim a port the record does not name. QVERIFY2 prints the name of the
        // button that failed.
        for (const char* com : { "COM1", "COM2", "COM3", "COM4" }) {
            QVERIFY2(!dlg.Radio(com)->isChecked(), com);
        }
        QVERIFY(dlg.Radio("DSRLine")->isChecked());
        QVERIFY(dlg.Check("PerModeWav")->isChecked());
        QVERIFY(dlg.Check("YCLOCK")->isChecked());
        // The stored AFC video switch disables "YC LOCK" at creation just as a click does later,
        // and the check itself stays as the record has it.
        QVERIFY(!dlg.Check("YCLOCK")->isEnabled());
        // Of the two message switches, the record has just the one for thumbnail deletion; the
        // extra 0x100 must not make the other look checked.
        QVERIFY(!dlg.Check("RXOverWriteMessage")->isChecked());
        QVERIFY(dlg.Check("IgnoreDelMessage")->isChecked());
        QCOMPARE(dlg.Edit("Call")->text(), QString("DL0ABC"));
        QCOMPARE(dlg.Edit("Call")->maxLength(), 10);
        // Neither "Mode ID" nor "YC LOCK" spoke.
        QVERIFY(rig.Ui.Messages.empty());

        // Takes a picture of the dialog when the variable names a folder. Without the variable the
        // step is skipped, so ordinary runs write no file.
        if (const char* shots = std::getenv("KORVANE_SCREENSHOTS")) {
            dlg.grab().save(QString(shots) + "/setup-dialog.png");
        }
    }

    void StoredPortIsChecked()
    {
        Rig rig([](SettingsRecord& s) {
            s.PttPortBase = 1000;
            s.PttLine = 0;
        });
        // The record keeps the port as a number, and the clicks below show the pairs: COM1 1016
        // (0x3F8), COM2 760 (0x2F8), COM3 1000 (0x3E8) and COM4 744 (0x2E8), the customary PC port
        // bases. They do not rise with the COM number, so one cannot be computed by stepping from
        // another.
        QVERIFY(rig.Dlg->Radio("COM3")->isChecked());
        QVERIFY(rig.Dlg->Radio("RTSLine")->isChecked());
        rig.Dlg->Radio("COM2")->click();
        QCOMPARE(rig.Settings().PttPortBase, 760);
        rig.Dlg->Radio("COM1")->click();
        QCOMPARE(rig.Settings().PttPortBase, 1016);
        rig.Dlg->Radio("COM4")->click();
        QCOMPARE(rig.Settings().PttPortBase, 744);
        rig.Dlg->Radio("DSRLine")->click();
        QCOMPARE(rig.Settings().PttLine, 1);
        rig.Dlg->Check("UsePTT")->click();
        QCOMPARE(rig.Settings().UsePtt, 1);
    }

    // Qt Test finds this function by its "_data" ending and runs the test of the same name once
    // for each row.
    void FolderEditsEndInASeparator_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        const QString sixtyFour(64, 'a');
        QTest::newRow("folder") << "/home/op/pics"
                                << "/home/op/pics/";
        // A bare drive keeps its form: a text that ends in a colon gets no separator.
        QTest::newRow("drive") << "C:"
                               << "C:";
        QTest::newRow("already") << "/pics/"
                                 << "/pics/";
        // The two lengths stand on either side of the limit. 63 characters and the separator make
        // 64, which still fits; 64 typed characters leave no room, so they are stored as typed,
        // without a separator and without losing a character.
        QTest::newRow("63") << QString(63, 'b') << QString(63, 'b') + "/";
        QTest::newRow("64") << sixtyFour << sixtyFour;
        // An emptied edit stays empty. The defaults for empty folders belong to the dialog's
        // creation, not to the edit.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("Western") << "/bilder/\u00e9t\u00e9"
                                 << "/bilder/\u00e9t\u00e9/";
    }
    void FolderEditsEndInASeparator()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Rig rig;
        // The four edits have to follow the same rule, so each goes through all rows.
        for (const char* edit : { "PicDefaultPath", "SavePathEdit", "RXTHUMS", "TXTHUMBS" }) {
            rig.Type(edit, typed);
            // The edit shows the completed text as well, so what the operator sees agrees with the
            // record.
            QCOMPARE(rig.Dlg->Edit(edit)->text(), stored);
        }
        // The record holds Windows-1252 and the edit holds Unicode. In the "Western" row an
        // accented letter is one byte in the record but two in UTF-8, so comparing without this
        // conversion would fail.
        const std::string record = Utf8ToWindows1252(stored.toStdString());
        const SettingsRecord& s = rig.Settings();
        QCOMPARE(s.PicDefaultPath.View(), record);
        QCOMPARE(s.SavePath.View(), record);
        QCOMPARE(s.RxThumbsPath.View(), record);
        QCOMPARE(s.TxThumbsPath.View(), record);
    }

    void LevelScaleAndChannel()
    {
        Rig rig;
        SettingsRecord& s = rig.Settings();
        QCOMPARE(s.OutputChannels, 0);
        // "Left" as the first change of the run stores 1 and applies it.
        rig.Dlg->Radio("Left")->click();
        QCOMPARE(s.OutputChannels, 1);
        // The left channel is the low half of the word and the right channel the high half; the
        // half that is off is 0. 0xFD70 is 64880, the level at position 1.
        QCOMPARE(rig.Sound.Volumes.back(), 0x0000FD70u);

        rig.Dlg->Radio("Right")->click();
        // The scale is upside down: position 0 is the loudest, 65535. The slider stands at 1 after
        // creation, so this is a real change; Qt sends no valueChanged for an equal value.
        rig.Dlg->Level(0)->setValue(0);
        QCOMPARE(s.LevelTv, 65535);
        QCOMPARE(rig.Sound.Volumes.back(), 0xFFFF0000u);
        rig.Dlg->Level(0)->setValue(100);
        // 65535 - 655 * 100 is 35, so the quietest position is not quite zero. 35 is 0x23, found
        // below in the high half because "Right" is still chosen.
        QCOMPARE(s.LevelTv, 35);
        QCOMPARE(rig.Sound.Volumes.back(), 0x00230000u);

        // The sound levels only store.
        const std::size_t volumes = rig.Sound.Volumes.size();
        rig.Dlg->Level(1)->setValue(50);
        rig.Dlg->Level(2)->setValue(0);
        // 65535 - 32750 is 32785, the middle of the scale.
        QCOMPARE(s.LevelStartWav, 65535 - 655 * 50);
        QCOMPARE(s.LevelEndWav, 65535);
        QCOMPARE(rig.Sound.Volumes.size(), volumes);
    }

    void ChecksStoreAndSpeakOnlyWhenTheyShould()
    {
        Rig rig;
        SettingsRecord& s = rig.Settings();
        TBtnBottomDlg& dlg = *rig.Dlg;
        // "Mode ID" by hand: the note every time it is checked.
        for (int i = 0; i < 2; ++i) {
            // click() toggles the box and sends the signals a hand click would, which is what the
            // handlers answer to.
            dlg.Check("PerModeWav")->click();
            QCOMPARE(s.ModeIdWav, 1);
            QCOMPARE(rig.LastMessage(),
                std::string("NOTE: WAV Names Must Match Mode, ie \"SC1-S.WAV\" and be located in "
                            "Start Wav Directory"));
            dlg.Check("PerModeWav")->click();
            QCOMPARE(s.ModeIdWav, 0);
        }
        // Four clicks but two messages: unchecking "Mode ID" says nothing.
        QCOMPARE(rig.Ui.Messages.size(), std::size_t { 2 });

        // Any value other than 0 would do here; it makes the reset by the "YC LOCK" check visible.
        rig.Stn.State().AfcOffset = 12;
        dlg.Check("YCLOCK")->click();
        QCOMPARE(s.YcLock, 1);
        QCOMPARE(rig.Stn.State().AfcOffset, 0);
        QCOMPARE(rig.LastMessage(), std::string("YC Color Locks at Start and ReSync Cycle"));
        dlg.Check("YCLOCK")->click();
        // Unlike "Mode ID", this switch speaks in both directions, with a different text for each.
        QCOMPARE(rig.LastMessage(), std::string("YC Color is in Free Run always"));

        // "AFC VIDEO" disables "YC LOCK" without changing its check.
        dlg.Check("YCLOCK")->click();
        // "YC LOCK" was checked again just before, so a handler that cleared the check while
        // disabling the box would be noticed.
        dlg.Check("AFCVIDEO")->click();
        QCOMPARE(s.AfcVideo, 1);
        QVERIFY(!dlg.Check("YCLOCK")->isEnabled());
        QVERIFY(dlg.Check("YCLOCK")->isChecked());
        dlg.Check("AFCVIDEO")->click();
        QCOMPARE(s.AfcVideo, 0);
        QVERIFY(dlg.Check("YCLOCK")->isEnabled());

        // The message switches keep the other bits.
        s.MessageFlags = 0x100;
        dlg.Check("RXOverWriteMessage")->click();
        // 0x100 stands for bits that belong to neither switch. "RXOverWriteMessage" is bit 1 and
        // "IgnoreDelMessage" is bit 2, so the value goes 0x100, 0x101, 0x103 and then 0x102 as the
        // first is switched off again.
        QCOMPARE(s.MessageFlags, 0x101u);
        dlg.Check("IgnoreDelMessage")->click();
        QCOMPARE(s.MessageFlags, 0x103u);
        dlg.Check("RXOverWriteMessage")->click();
        QCOMPARE(s.MessageFlags, 0x102u);

        dlg.Check("StartWaveSwitch")->click();
        dlg.Check("EndWaveSwitch")->click();
        QCOMPARE(s.StartWavOn, 1);
        QCOMPARE(s.EndWavOn, 1);
    }

    void MixerPathIsCheckedButAlwaysStored()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("pavucontrol");
        QFile file(program);
        // Opening for writing creates the file. It stays empty, since its permission and not its
        // content is what counts.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The name has no ".EXE" ending, so the right to execute is what lets this path pass
        // without a message.
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));

        Rig rig;
        // A path passes with an ".EXE" ending in either case, as an executable file, or when
        // empty. The first row is none of these and gets the one message.
        const struct {
            QString typed;
            bool message;
        } cases[] = {
            { "/opt/mixer", true },
            { "C:\\WINDOWS\\MIXER.EXE", false },
            { "c:\\tools\\x.exe", false },
            { program, false },
            { "", false },
        };
        for (const auto& c : cases) {
            // Cleared for each row, so the count below belongs to that row alone.
            rig.Ui.Messages.clear();
            rig.Type("Mixer", c.typed);
            // Checked for the refused row too: the message is a warning, and the typed path is
            // stored all the same.
            QCOMPARE(rig.Settings().MixerProgram.View(), c.typed.toStdString());
            QCOMPARE(rig.Ui.Messages.size(), std::size_t(c.message ? 1 : 0));
            if (c.message) {
                QCOMPARE(rig.Ui.Messages[0].Kind, MessageKind::Error);
                QCOMPARE(rig.LastMessage(), std::string("Mixer program needs \".EXE\" extention"));
            }
        }
        // The other program and sound edits store as typed, unchecked.
        rig.Type("PaintEdit", "/usr/bin/gimp");
        rig.Type("UserProgram", "/opt/x");
        rig.Type("StartWave", "/snd/start.wav");
        rig.Type("EndWav", "/snd/end");
        QCOMPARE(rig.Settings().PaintProgram.View(), "/usr/bin/gimp");
        QCOMPARE(rig.Settings().UserProgram.View(), "/opt/x");
        QCOMPARE(rig.Settings().StartWavPath.View(), "/snd/start.wav");
        QCOMPARE(rig.Settings().EndWavPath.View(), "/snd/end");
        // The last row above cleared the list and added nothing, so an empty list here speaks for
        // the four edits just typed.
        QVERIFY(rig.Ui.Messages.empty());
    }

    void CallSignSetsTheDigitalId()
    {
        Rig rig;
        rig.Type("Call", "DL0ABC");
        QCOMPARE(rig.Settings().CallSign.View(), "DL0ABC");
        // The digital ID is the call sign with "~" in front, renewed when the edit is left.
        QCOMPARE(rig.Stn.State().DigitalIdText, std::string("~DL0ABC"));
        // The record holds Western text: the slashed zero is one byte, 216.
        rig.Type("Call", QString("DL\u00d8ABC"));
        // The literal is split because a hex escape takes every hex digit that follows it: in one
        // piece, "ABC" would be read as part of the number.
        QCOMPARE(rig.Settings().CallSign.View(),
            "DL\xd8"
            "ABC");
        QCOMPARE(rig.Stn.State().DigitalIdText,
            std::string("~DL\xd8"
                        "ABC"));
    }

    void DoubleClickBrowses()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("draw");
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));

        Rig rig;
        SettingsRecord& s = rig.Settings();
        std::vector<BrowseRequest> asked;
        std::optional<QString> answer;
        // Stands in for the file dialog. It keeps each request for the checks and gives back
        // `answer`, where no value means that the operator cancelled.
        rig.Dlg->Browser = [&](const BrowseRequest& r) {
            asked.push_back(r);
            return answer;
        };
        const auto browse = [&](const char* edit, std::optional<QString> chosen) {
            // The answer has to be in place before the double click, because the dialog calls
            // Browser while the click is being handled.
            answer = std::move(chosen);
            QTest::mouseDClick(rig.Dlg->Edit(edit), Qt::LeftButton);
        };

        browse("PicDefaultPath", QString("/home/op/pics"));
        QCOMPARE(asked.back().What, BrowseRequest::Kind::Folder);
        // A chosen folder gets its separator as a typed one does, in the record and in the edit.
        QCOMPARE(s.PicDefaultPath.View(), "/home/op/pics/");
        QCOMPARE(rig.Dlg->Edit("PicDefaultPath")->text(), QString("/home/op/pics/"));
        // Cancelled: a beep, nothing changes.
        browse("PicDefaultPath", std::nullopt);
        QCOMPARE(rig.Ui.Beeps, 1);
        QCOMPARE(s.PicDefaultPath.View(), "/home/op/pics/");

        // The old form's program, and a program as this system has them.
        s.PaintProgram.Assign("/apps/old/PAINT.EXE");
        browse("PaintEdit", QString("/apps/DRAW.EXE"));
        QCOMPARE(asked.back().What, BrowseRequest::Kind::Program);
        QCOMPARE(asked.back().StartFolder, QString("/apps/old/"));
        QCOMPARE(s.PaintProgram.View(), "/apps/DRAW.EXE");
        // This program has no ".EXE" ending and is accepted for its execute permission, as with
        // the mixer path.
        browse("PaintEdit", program);
        QCOMPARE(s.PaintProgram.View(), program.toStdString());
        QCOMPARE(rig.Dlg->Edit("PaintEdit")->text(), program);
        // A wildcard, or a file that is no program, is ignored.
        browse("PaintEdit", QString("/apps/*.EXE"));
        // The file was never created, so it is neither executable nor named like a program.
        browse("UserProgram", dir.filePath("notes.txt"));
        QCOMPARE(s.PaintProgram.View(), program.toStdString());
        QVERIFY(s.UserProgram.Empty());

        browse("StartWave", QString("/snd/Start.WAV"));
        QCOMPARE(asked.back().What, BrowseRequest::Kind::Sound);
        QCOMPARE(s.StartWavPath.View(), "/snd/Start.WAV");
        browse("EndWav", QString("/snd/end.mp3"));
        // The ending decides for sounds: "Start.WAV" was taken and "end.mp3" is dropped.
        QVERIFY(s.EndWavPath.Empty());
        // The choices ignored so far were dropped without a word, unlike the two refusals that
        // follow.
        QVERIFY(rig.Ui.Messages.empty());

        // A path the field cannot hold whole is refused with a message.
        browse("RXTHUMS", "/" + QString(64, 'x'));
        QCOMPARE(s.RxThumbsPath.View(), kFolder);
        QCOMPARE(rig.LastMessage(), std::string(texts::kPathTooLong));
        // This character has no place in Windows-1252, so the record could not give the path back
        // as chosen.
        browse("Mixer", QString("/opt/\u4e2d/MIX.EXE"));
        QVERIFY(s.MixerProgram.Empty());
        QCOMPARE(rig.LastMessage(), std::string(texts::kPathNotWestern));
    }

    void MeterStyleFlipsThroughTheChoice()
    {
        Rig rig;
        QCOMPARE(rig.Settings().MeterStyle, 0);
        QVERIFY(rig.Dlg->Radio("Analog")->isChecked());
        // The record and the checked button are looked at after each flip, so a flip that changed
        // just one of them would fail.
        rig.Dlg->ToggleMeterStyle();
        QCOMPARE(rig.Settings().MeterStyle, 1);
        QVERIFY(rig.Dlg->Radio("Graph")->isChecked());
        rig.Dlg->ToggleMeterStyle();
        QCOMPARE(rig.Settings().MeterStyle, 0);
        QVERIFY(rig.Dlg->Radio("Analog")->isChecked());
    }

    void SerialPortsThatExist()
    {
        QTemporaryDir dev;
        QTemporaryDir sys;
        // The last three names must be left out: "tty0" has another prefix, and "ttySx" and
        // "ttyUSB" carry no number. The USB ports are made out of order, to show that the result
        // is sorted.
        for (const char* node : { "ttyS0", "ttyS1", "ttyS12", "ttyUSB10", "ttyUSB2", "ttyUSB0",
                 "ttyACM1", "tty0", "ttySx", "ttyUSB" }) {
            QFile f(dev.filePath(node));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // ttyS0 and ttyS12 have a UART; ttyS1 is a node without one.
        for (const auto& [port, type] :
            { std::pair { "ttyS0", "4" }, { "ttyS1", "0" }, { "ttyS12", "4" } }) {
            // Builds the layout the function reads: a folder for each port with a file "type" in
            // it.
            QDir().mkpath(sys.filePath(port));
            QFile f(sys.filePath(port) + "/type");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(type);
        }
        const std::string d = dev.path().toStdString();
        // USB ports come first, then ACM, then the built-in ones, each group by number and not by
        // text: "ttyUSB2" stands before "ttyUSB10". "ttyS1" is missing because its type is 0.
        const std::vector<std::string> expected = { d + "/ttyUSB0", d + "/ttyUSB2", d + "/ttyUSB10",
            d + "/ttyACM1", d + "/ttyS0", d + "/ttyS12" };
        // Both folders are passed in, so the ports of the machine running the test have no
        // influence.
        QCOMPARE(ExistingSerialPorts(d, sys.path().toStdString()), expected);

        // Each port choice says what it opens.
        Rig rig;
        // The choices count from 1 and the devices from 0, so COM4 opens ttyS3. This holds with
        // the device variable unset, as initTestCase leaves it.
        QVERIFY(rig.Dlg->Radio("COM1")->toolTip().startsWith("Opens /dev/ttyS0 ("));
        QVERIFY(rig.Dlg->Radio("COM4")->toolTip().startsWith("Opens /dev/ttyS3 ("));
    }

    void OkCloses()
    {
        Rig rig;
        rig.Dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.Dlg.get()));
        QCOMPARE(QApplication::focusWidget(), rig.Dlg->findChild<QPushButton*>("OKBtn"));
        // Typed and closed without leaving the edit: the value is taken.
        rig.Dlg->Edit("Call")->setFocus();
        QTest::keyClicks(rig.Dlg->Edit("Call"), "G4XYZ");
        // click() does not move the focus as a mouse press would, so the edit still has it when
        // the dialog closes. The typed call sign must be taken on the way out.
        rig.Dlg->findChild<QPushButton*>("OKBtn")->click();
        QCOMPARE(rig.Settings().CallSign.View(), "G4XYZ");
        QVERIFY(!rig.Dlg->isVisible());
        QCOMPARE(rig.Dlg->result(), int(QDialog::Accepted));
    }
};

} // namespace tolvex::shell

// Supplies main() with the application object that widgets need.
QTEST_MAIN(tolvex::shell::SetupDialogTest)
#include "setup_dialog_test.moc"
