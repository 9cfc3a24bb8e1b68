// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Received pictures kept without a click, offscreen over the real audio
// library: two pictures from a recording give two PNG files with the time,
// the mode and the call sign in their names and the pictures' pixels;
// "Auto Save RX" off keeps none and is remembered in KORVANE.INI; a picture
// cut short is kept with its rows and marked; "Auto RX To CLIP" puts each
// picture on the clipboard.
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "image/received_name.h"
#include "receiver/tests/air_signal.h"
#include "receiver/tests/air_wav.h"
#include "settings/station_options.h"
#include "shell/main_window/dsp_page.h"
#include "shell/main_window/main_page.h"
#include "shell/picture_files/picture_workspace.h"
#include "shell/picture_files/received_keeper.h"
#include "shell/tests/picture_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <memory>
#include <string>
#include <vector>

namespace tolvex::shell {

using testing::Differences;
using testing::QuietInput;
using testing::ShowAndActivate;
using testing::Spin;

namespace {

constexpr uint16_t kBw8 = 21;

PictureBuffer HalfAndHalf(Colour left)
{
    PictureBuffer p(320, 256, kBlack);
    p.FillRect(0, 0, 160, 256, left);
    return p;
}

/// Two BW8-S pictures, the first with the call sign K0ABC before it.
bool RecordTwoPictures(const std::string& path)
{
    tolvex::testing::AirOptions withCall;
    withCall.CallSign = "K0ABC";
    std::vector<tolvex::testing::AirSegment> segments
        = tolvex::testing::TransmissionSegments(kBw8, HalfAndHalf(kWhite), withCall);
    const auto second = tolvex::testing::TransmissionSegments(kBw8, HalfAndHalf(kBlack));
    segments.insert(segments.end(), second.begin(), second.end());
    // Recording leaves the library at the fast pace; the station idles on
    // silence at the pace of the air until the recording is put in.
    SondraPort dsp;
    return tolvex::testing::PlayIntoWav(path, segments, 22050)
        && dsp.SETAUDIODEVICES("silence", "null", "realtime") == 0;
}

/// Switches the capture to the recording, as "22k" reopens it.
void Receive(StationApp& app, const std::string& path)
{
    SondraPort dsp;
    dsp.SETAUDIODEVICES(("file:" + path).c_str(), "null", "fast");
    QTest::mouseClick(app.Form().Dsp()->Sample22k(), Qt::LeftButton);
}

PictureBuffer FromImage(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    PictureBuffer p(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            p.SetPixel(x, y,
                MakeColour(static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                    static_cast<uint8_t>(qBlue(c))));
        }
    }
    return p;
}

} // namespace

class ReceivedPicturesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        home_ = std::make_unique<tolvex::testing::TempFolder>();
        QVERIFY(QuietInput());
    }
    void cleanup() { home_.reset(); }

    void TwoPicturesGiveTwoFilesAndGoToTheClipboard()
    {
        const std::string recording = home_->File("two.wav");
        QVERIFY(RecordTwoPictures(recording));
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        app.Stn().Settings().AutoRxToClip = 1;
        app.Form().Main()->AutoStartBox()->setChecked(true);
        auto* keeper = app.findChild<ReceivedPictureKeeper*>();
        QVERIFY(keeper != nullptr);
        keeper->Clock = [] { return std::time_t { 1798129800 }; }; // 2026-12-24 16:30 UTC
        QSignalSpy kept(keeper, &ReceivedPictureKeeper::PictureKept);
        // What each picture was when it ended, and what the clipboard got.
        std::vector<PictureBuffer> received;
        std::vector<QSize> clipped;
        connect(&app.Services(), &QtServices::PictureEnded, this, [&](const PictureHandOff&) {
            received.push_back(app.Stn().Pictures().RXBox);
            clipped.push_back(QGuiApplication::clipboard()->image().size());
        });

        Receive(app, recording);
        QVERIFY(Spin([&] { return kept.count() == 2; }));
        const QDir folder(QString::fromStdString(ReceivedPicturesFolder(Folder())));
        const QStringList files = folder.entryList(QDir::Files, QDir::Name);
        QCOMPARE(files,
            QStringList({ "2026-12-24_1630Z_BW8-S.png", "2026-12-24_1630Z_BW8-S_K0ABC.png" }));
        QCOMPARE(kept[0][0].toString(), folder.filePath("2026-12-24_1630Z_BW8-S_K0ABC.png"));
        // The setup dialog tells where they are.
        const auto* shown = app.Setup().findChild<QLineEdit*>("RxPicturesFolder");
        QVERIFY(shown != nullptr && shown->isReadOnly());
        QCOMPARE(shown->text(), QString::fromStdString(ReceivedPicturesFolder(Folder())));
        QCOMPARE(received.size(), std::size_t { 2 });
        for (int k = 0; k < 2; ++k) {
            const PictureBuffer file = FromImage(QImage(kept[k][0].toString()));
            QCOMPARE(file.Width(), 320);
            QCOMPARE(file.Height(), 256);
            QCOMPARE(Differences(file, received[static_cast<std::size_t>(k)]), 0);
        }
        QVERIFY(RedOf(received[0].Pixel(40, 100)) > 200); // the white half
        QVERIFY(RedOf(received[1].Pixel(40, 100)) < 60); // the black half
        // "Auto RX To CLIP": each picture on the clipboard as it ended.
        QCOMPARE(clipped.size(), std::size_t { 2 });
        QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(320, 256));
        QCOMPARE(FromImage(QGuiApplication::clipboard()->image()).Pixel(40, 100),
            received[1].Pixel(40, 100));
    }

    void SwitchedOffKeepsNothingAndIsRemembered()
    {
        {
            StationApp app(Folder());
            QVERIFY(ShowAndActivate(app));
            auto* item = app.Form().findChild<QAction*>("AutoSaveRX1");
            QVERIFY(item->isChecked()); // on from the first start
            item->setChecked(false);
            QVERIFY(!PictureWorkspace::Of(app.Services()).AutoSaveRx());
        }
        QVERIFY(!LoadStationOptions(Folder()).AutoSaveRx);
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        QVERIFY(!app.Form().findChild<QAction*>("AutoSaveRX1")->isChecked());
        auto* keeper = app.findChild<ReceivedPictureKeeper*>();
        QSignalSpy kept(keeper, &ReceivedPictureKeeper::PictureKept);
        PictureHandOff picture;
        picture.Mode = kBw8;
        picture.RowsWritten = 256;
        keeper->Keep(picture);
        QCOMPARE(kept.count(), 0);
        QVERIFY(!QDir(QString::fromStdString(ReceivedPicturesFolder(Folder()))).exists());
    }

    void PictureCutShortKeepsItsRowsAndIsMarked()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        QVERIFY(SelectMode(app.Stn().Context(), kBw8));
        auto* keeper = app.findChild<ReceivedPictureKeeper*>();
        keeper->Clock = [] { return std::time_t { 1798129800 }; };
        QSignalSpy kept(keeper, &ReceivedPictureKeeper::PictureKept);
        app.Stn().Pictures().RXBox = HalfAndHalf(kWhite);
        const int offset = app.Stn().State().LineOffset;
        // A fade ended the picture after 100 of its rows; twice in one minute.
        PictureHandOff picture;
        picture.Mode = kBw8;
        picture.CallText = "K0ABC     ";
        picture.RowsWritten = 100;
        keeper->Keep(picture);
        keeper->Keep(picture);
        QCOMPARE(kept.count(), 2);
        const QString folder = QString::fromStdString(ReceivedPicturesFolder(Folder()));
        QCOMPARE(kept[0][0].toString(), folder + "2026-12-24_1630Z_BW8-S_K0ABC_partial.png");
        QCOMPARE(kept[1][0].toString(), folder + "2026-12-24_1630Z_BW8-S_K0ABC_partial-2.png");
        const QImage image(kept[0][0].toString());
        QCOMPARE(image.size(), QSize(320, 100 + offset));
        QCOMPARE(qRed(image.pixel(10, 50)), 255);

        // Nothing received, nothing kept.
        picture.RowsWritten = 0;
        keeper->Keep(picture);
        QCOMPARE(kept.count(), 2);
    }

private:
    std::string Folder() const { return home_->Path() + "/"; }
    std::unique_ptr<tolvex::testing::TempFolder> home_;
};

} // namespace tolvex::shell

QTEST_MAIN(tolvex::shell::ReceivedPicturesTest)
#include "received_pictures_test.moc"
