// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The "Set Header Text" dialog and the header stamp through the real
// windows, offscreen: the three styles of the band (the grey wedge, the
// plain band behind a white font, a bitmap file and its failures), the
// switches, the font and colour, the 50 characters stamped and the 40 kept
// over a restart, the stretch onto the large picture, and a transmission
// whose recording, decoded by `korvane decode`, carries the band.
#include "engine/mode_select.h"
#include "engine/sondra_port.h"
#include "receiver/tests/air_wav.h"
#include "receiver/tests/cli_support.h"
#include "settings/settings_file.h"
#include "shell/app/station_app.h"
#include "shell/header/font_dialog.h"
#include "shell/header/theader.h"
#include "shell/tests/shell_test_support.h"

#include <QApplication>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace tolvex::shell {

namespace {

using test_support::QuietInput;
using test_support::ShowAndActivate;
using test_support::Spin;

// Works the header dialog as a user would and checks the outcome in pixels, settings and recorded
// sound. Choices in THeader change the settings and redraw HeaderImage, the 320 x 16 band;
// stamping then puts that band on the top rows of a picture, which a transmission does by itself.
// A modal dialog holds up its caller, so the steps to take inside it are given to OnNextModal
// before it is opened. Each test starts with a new folder, and that folder is what carries
// settings from one StationApp to the next.
constexpr uint16_t kBw8 = 21; // "BW8-S": a short picture
// A grey that is neither the black nor the white of the bands, so untouched picture can be told
// from stamped pixels.
constexpr Colour kGround = 0x00404040;

// Call this before opening the dialog: the timer fires inside the dialog's own event loop, while
// the opening call is still blocked. The action must close the dialog, or that call does not
// return. Variables it captures by reference must live until then.
void OnNextModal(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = nullptr;
        Spin([&] { return (modal = QApplication::activeModalWidget()) != nullptr; });
        act(modal);
    });
}

/// Types a line into the header edit and takes it with Enter.
void EnterLine(THeader& header, const QString& line)
{
    // Typed keys are added to the text already there, so the old line has to go first.
    header.Edit1()->clear();
    QTest::keyClicks(header.Edit1(), line);
    QTest::keyClick(header.Edit1(), Qt::Key_Return);
}

// Counts exact matches over the full width of the top rows, so on the band the counts of all its
// colours add up to 320 x 16 = 5120.
int Count(const PictureBuffer& p, Colour c, int rows)
{
    int n = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < p.Width(); ++x) {
            n += p.Pixel(x, y) == c ? 1 : 0;
        }
    }
    return n;
}

/// Mean brightness of a block of a decoded picture.
double Mean(const PictureBuffer& p, int x0, int x1, int y0, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            sum += GreenOf(p.Pixel(x, y));
        }
    }
    // The upper bounds are exclusive: columns 10 to 40 and rows 3 to 12 average 30 x 9 = 270
    // pixels. An empty block would divide by zero.
    return sum / ((x1 - x0) * (y1 - y0));
}

} // namespace

class HeaderTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new folder for each test keeps the settings saved by one from reaching the next.
        home_ = std::make_unique<testing::TempFolder>();
        QVERIFY(QuietInput());
    }
    void cleanup() { home_.reset(); }

    void OpensFromTheMenuAndHoldsTheSwitches()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        THeader& header = app.Header();
        QCOMPARE(header.windowTitle(), QString("Set Header Text"));
        QCOMPARE(header.Edit1()->text(), QString("DRAVELT FOR WINDOWS "));
        // The edit takes 50 characters, more than the 40 the settings keep.
        QCOMPARE(header.Edit1()->maxLength(), 50);
        QCOMPARE(header.CustomBmpEdit()->maxLength(), 64);
        QVERIFY(header.RadioButton(0)->isChecked()); // the first start's style
        SettingsRecord& s = app.Stn().Settings();
        QCOMPARE(s.HeaderFontName.View(), "system");

        bool shown = false;
        OnNextModal([&](QWidget* modal) {
            shown = modal == &header;
            QTest::mouseClick(header.CheckBox1(), Qt::LeftButton);
            QTest::mouseClick(header.UseInReplay(), Qt::LeftButton);
            QTest::keyClick(header.Edit1(), Qt::Key_Escape); // Escape closes
        });
        QAction* item = nullptr;
        for (QAction* a : app.Form().menuBar()->actions()) {
            // "Header" is an entry of the menu bar itself, so the search by its text does not go
            // into submenus.
            item = a->text() == "Header" ? a : item;
        }
        QVERIFY(item != nullptr);
        // The trigger returns only after the dialog has closed, so the action above has run by the
        // next line.
        item->trigger();
        QVERIFY(shown);
        QVERIFY(!header.isVisible());
        QVERIFY(header.HeaderOn());
        QCOMPARE(s.OptionFlags & (kOptionHeaderOn | kOptionHeaderForReplay),
            kOptionHeaderOn | kOptionHeaderForReplay);

        // "For Replay" shows its bit at every showing.
        s.OptionFlags &= static_cast<uint16_t>(~kOptionHeaderForReplay);
        // Starts as true so that the check below also fails if the action never runs.
        bool replayShown = true;
        OnNextModal([&](QWidget*) {
            replayShown = header.UseInReplay()->isChecked();
            header.reject();
        });
        header.ShowModal();
        QVERIFY(!replayShown);
        QTest::mouseClick(header.CheckBox1(), Qt::LeftButton);
        QVERIFY(!header.HeaderOn());
        QCOMPARE(s.OptionFlags & kOptionHeaderOn, 0);
    }

    void GreyWedgeAndTextOnlyWithAWhiteFont()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        THeader& header = app.Header();
        const PictureBuffer& band = app.Stn().Pictures().HeaderImage;
        // An empty line leaves the wedge bare; letters would cover some of the pixels read below.
        EnterLine(header, "");
        QTest::mouseClick(header.RadioButton(1), Qt::LeftButton);
        QCOMPARE(app.Stn().Settings().HeaderStyle, 1);
        // The grey reaches 254 at column 318 and full white only at the last column. Three rows
        // are read so that a band filled over part of its height fails.
        for (int y : { 0, 8, 15 }) {
            QCOMPARE(band.Pixel(0, y), kBlack);
            QCOMPARE(band.Pixel(318, y), MakeColour(254, 254, 254));
            QCOMPARE(band.Pixel(319, y), kWhite);
        }
        // The line goes over the wedge in the header font's colour (yellow).
        EnterLine(header, "DL0ABC");
        // Red is in the lowest byte, so this value is full red and green without blue. The wedge
        // holds only greys and cannot add to the count, and the low limit of 20 leaves room for
        // different letter shapes.
        QVERIFY(Count(band, 0x0000FFFF, 16) > 20);
        QCOMPARE(header.HeaderLine(), std::string("DL0ABC"));

        // A white font through "FONT/COLOR"; "Text Only": a black band behind it.
        OnNextModal([](QWidget* modal) {
            auto* dialog = qobject_cast<TFontDialog*>(modal);
            QVERIFY(dialog != nullptr);
            dialog->ColourList()->setCurrentIndex(dialog->ColourList()->findText("White"));
            QFont f("DejaVu Sans");
            f.setPointSize(9);
            f.setBold(true);
            dialog->SetChosenFont(f);
            dialog->accept();
        });
        QTest::mouseClick(header.Fonts(), Qt::LeftButton);
        const SettingsRecord& s = app.Stn().Settings();
        QCOMPARE(uint32_t(s.HeaderFontColor), kWhite);
        QCOMPARE(s.HeaderFontName.View(), "DejaVu Sans");
        // The height is kept in the Windows manner, negative for character height in pixels: 9
        // points at 96 dots per inch are 9 x 96 / 72 = 12, stored as -12.
        QCOMPARE(int32_t(s.HeaderFontHeight), -12);
        QCOMPARE(s.HeaderFontStyle, 1);
        QTest::mouseClick(header.RadioButton(2), Qt::LeftButton);
        // Saves a picture of the dialog only when the environment variable names a folder; the
        // checks do not depend on it.
        if (const char* shots = std::getenv("KORVANE_SCREENSHOTS")) {
            header.show();
            QVERIFY(QTest::qWaitForWindowExposed(&header));
            header.grab().save(QString(shots) + "/header-dialog.png");
            header.hide();
        }
        const int white = Count(band, kWhite, 16);
        QVERIFY(white > 20);
        // White and black together fill all 5120 pixels, so the letters have no smoothed edges.
        // The exact counts on the picture below rely on that.
        QCOMPARE(white + Count(band, kBlack, 16), 320 * 16);

        // On the picture the text goes straight over the top rows.
        PictureBuffer& tx = app.Stn().Pictures().TXBox;
        tx.Fill(kGround);
        header.StampHeader(PictureId::TXBox);
        // The same number of white pixels as in the band shows that no letter pixel was lost.
        QCOMPARE(Count(tx, kWhite, 16), white);
        // The rest of the top rows is still the ground colour, so the black behind the letters was
        // left out of the stamp.
        QCOMPARE(Count(tx, kWhite, 16) + Count(tx, kGround, 16), 320 * 16);
        // Over the whole picture only the letter pixels are missing from the ground, so nothing
        // below row 15 was touched.
        QCOMPARE(Count(tx, kGround, 256), 320 * 256 - white);
    }

    void BitmapBandAndItsFailures()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        THeader& header = app.Header();
        PictureBuffers& p = app.Stn().Pictures();
        QTest::mouseClick(header.RadioButton(1), Qt::LeftButton);
        // Taken while the wedge is on show, to compare with after the bitmap style has failed to
        // load.
        const PictureBuffer wedge = p.HeaderImage;

        QSignalSpy shown(&app.Services(), &QtServices::MessageShown);
        QTest::mouseClick(header.RadioButton(0), Qt::LeftButton); // no path yet
        QCOMPARE(shown.count(), 1);
        QCOMPARE(
            shown[0][1].toString(), QString("Need Full Path and File Name to Header BMP Image"));
        QCOMPARE(p.HeaderImage.Pixel(319, 15), wedge.Pixel(319, 15)); // kept

        // A file that is no bitmap: the band keeps its content.
        const std::string bad = home_->File("bad.bmp");
        {
            std::FILE* f = std::fopen(bad.c_str(), "wb");
            std::fputs("no picture", f);
            // Closing writes out the buffered text, so the dialog finds the full content when it
            // tries the file.
            std::fclose(f);
        }
        QTest::keyClicks(header.CustomBmpEdit(), QString::fromStdString(bad));
        // The path reaches the settings as it is typed, before the file has been tried.
        QCOMPARE(app.Stn().Settings().HeaderBmpPath.View(), bad);
        header.CustomBmpEditExit();
        // White at the right end and black at the left are still the wedge's own ends.
        QCOMPARE(p.HeaderImage.Pixel(319, 15), kWhite);
        QCOMPARE(p.HeaderImage.Pixel(0, 15), kBlack);

        // A 320 x 16 bitmap, chosen with the browse dialog.
        QImage picture(320, 16, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 10));
        const std::string good = home_->File("band.bmp");
        QVERIFY(picture.save(QString::fromStdString(good), "BMP"));
        OnNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->windowTitle(), QString("Custom Header Browse"));
            dialog->selectFile(QString::fromStdString(good));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept(); // as "Open" does
        });
        // The double click opens the browse dialog and returns after it has closed, so the new
        // path and band can be checked at once.
        QTest::mouseDClick(header.CustomBmpEdit(), Qt::LeftButton);
        QCOMPARE(app.Stn().Settings().HeaderBmpPath.View(), good);
        QCOMPARE(header.CustomBmpEdit()->text(), QString::fromStdString(good));
        // Opposite corners are read, so a bitmap that covered only part of the band would fail.
        QCOMPARE(p.HeaderImage.Pixel(0, 0), MakeColour(200, 30, 10));
        QCOMPARE(p.HeaderImage.Pixel(319, 15), MakeColour(200, 30, 10));

        // The band stretched across the large picture.
        p.Limage.Fill(kGround);
        // Back to the wedge, whose shades show how far each column was stretched.
        QTest::mouseClick(header.RadioButton(1), Qt::LeftButton);
        app.Services().StampHeader(PictureId::Limage);
        for (int y : { 0, 15 }) {
            QCOMPARE(p.Limage.Pixel(0, y), kBlack);
            // The large picture is 640 wide, twice the band, so column 636 comes from column 318
            // of the wedge, which is 254.
            QCOMPARE(p.Limage.Pixel(636, y), MakeColour(254, 254, 254));
            QCOMPARE(p.Limage.Pixel(639, y), kWhite);
        }
        // Only the width is stretched; the band stays 16 rows high, so row 16 keeps the ground.
        QCOMPARE(p.Limage.Pixel(639, 16), kGround);
    }

    void LongLineStampedWholeAndCutToFortyAfterARestart()
    {
        const QString line = "CQ CQ CQ de DL0ABC DL0ABC DL0ABC in JO62 k"; // 41
        const QString longLine = line + "ZZZZ"; // 45
        {
            StationApp app(Folder());
            QVERIFY(ShowAndActivate(app));
            THeader& header = app.Header();
            OnNextModal([&](QWidget*) {
                header.Edit1()->clear();
                QTest::keyClicks(header.Edit1(), longLine);
                // No Enter was typed, so the button has to take the line as well as save it.
                QTest::mouseClick(header.Button1(), Qt::LeftButton); // "&Done" saves
            });
            header.ShowModal();
            QVERIFY(!header.isVisible());
            // The running dialog keeps the whole line for stamping, while the setting holds its
            // first 40 characters, which end with "JO62".
            QCOMPARE(header.HeaderLine(), longLine.toStdString());
            QCOMPARE(app.Stn().Settings().HeaderText.View(), longLine.left(40).toStdString());
            SettingsRecord saved {};
            // Reads the file into a separate record, which shows that the line was written out and
            // not just held by the running station.
            QCOMPARE(LoadSettings(saved, Folder()), SettingsLoad::Loaded);
            QCOMPARE(saved.HeaderText.View(), longLine.left(40).toStdString());
        }
        // The first station ended with its block, so this one can get the line only from the saved
        // settings.
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        QCOMPARE(app.Header().HeaderLine(), longLine.left(40).toStdString());
        QCOMPARE(app.Header().Edit1()->text(), longLine.left(40));
    }

    void SlashedZeroInTheHeaderLine()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        app.Stn().Settings().SlashZero = 1;
        EnterLine(app.Header(), "Y0");
        // In Windows-1252 the byte D8 is the letter O with a stroke. It replaces the zero one for
        // one, so the line stays two characters long.
        QCOMPARE(app.Header().HeaderLine(), std::string("Y\xD8"));
    }

    void TransmittedPictureCarriesTheBand()
    {
        const std::string recording = home_->File("header.wav");
        {
            SondraPort dsp;
            // The output device is chosen before the station is built, so that the transmission
            // goes into the recording.
            QVERIFY(dsp.SETAUDIODEVICES("silence", ("file:" + recording).c_str(), "fast") == 0);
            StationApp app(Folder());
            QVERIFY(ShowAndActivate(app));
            THeader& header = app.Header();
            // With no text over it, the wedge gives smooth shades whose means can be foretold.
            EnterLine(header, "");
            QTest::mouseClick(header.RadioButton(1), Qt::LeftButton);
            QTest::mouseClick(header.CheckBox1(), Qt::LeftButton);
            QVERIFY(SelectMode(app.Stn().Context(), kBw8));
            PictureBuffer& tx = app.Stn().Pictures().TXBox;
            tx.Fill(kBlack);
            QTest::mouseClick(app.Form().Button("Button3"), Qt::LeftButton);
            QCOMPARE(tx.Pixel(319, 8), kWhite); // stamped before the first line
            QCOMPARE(tx.Pixel(0, 8), kBlack);
            // The recording is complete only when sending has ended; the decoder reads it after
            // this block has closed the station.
            QVERIFY(Spin([&] { return !app.Stn().State().Transmitting; }));
        }
        const std::string png = home_->File("header.png");
        const testing::RunResult r = testing::Korvane({ "decode", recording, png });
        QCOMPARE(r.Status, 0);
        const auto got = testing::LoadPicture(png);
        QVERIFY(got.has_value());
        const PictureBuffer& rx = *got;
        // The top rows run from black to white; the picture below stays black.
        const double left = Mean(rx, 10, 40, 3, 12);
        const double middle = Mean(rx, 145, 175, 3, 12);
        const double right = Mean(rx, 280, 310, 3, 12);
        // From the wedge's slope of 255 over 319 columns, the blocks should average about 20, 128
        // and 235. The wide limits allow for what sound and decoding do to the shades, yet a band
        // that is missing, even or reversed still fails.
        QVERIFY2(left < 60 && middle > 90 && middle < 170 && right > 200,
            qPrintable(QString("%1 %2 %3").arg(left).arg(middle).arg(right)));
        // The transmit picture was filled with black, so a low mean here shows that the band did
        // not spread downwards.
        QVERIFY(Mean(rx, 10, 310, 60, 200) < 30);
    }

private:
    std::string Folder() const { return home_->Path() + "/"; }
    std::unique_ptr<testing::TempFolder> home_;
};

} // namespace tolvex::shell

QTEST_MAIN(tolvex::shell::HeaderTest)
#include "header_test.moc"
