// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The picture file commands through their menu items and buttons, offscreen,
// with the file dialog answered by the test: the fitting of bitmaps and of
// PNG, JPEG, TIFF and GIF files into the transmit and the large picture, what
// each dialog asks, the remembered location, save then load, and the refusal
// of a second start.
#include "image/bitmap_reader.h"
#include "image/bitmap_writer.h"
#include "image/picture_fit.h"
#include "receiver/tests/air_wav.h"
#include "shell/picture_files/picture_workspace.h"
#include "shell/tests/picture_test_support.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tolvex::shell {

using testing::Differences;
using testing::Gradient;
using testing::QuietInput;
using testing::ShowAndActivate;

// Each test builds its own StationApp on the folder made in init, installs a ChooseFile function
// in the app's PictureWorkspace to stand in for the file dialog, and then triggers a menu item or
// clicks a button. The results are read from the station's picture buffers, or from the requests
// that the function recorded. A ChooseFile function must be in place before the trigger that needs
// it, and it stays installed until the next one replaces it.
class PictureFilesTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Folder() and the tests dereference home_, so it has to exist before any StationApp is
        // built. Qt Test runs init before each test and cleanup after it, when the test's local
        // StationApp is already destroyed, so the folder outlasts the program using it.
        home_ = std::make_unique<tolvex::testing::TempFolder>();
        QVERIFY(QuietInput());
    }
    void cleanup() { home_.reset(); }

    // Each load is checked at pixels just inside and just outside the expected edges, so a picture
    // shifted by a row or scaled by the wrong side shows up.
    void BitmapsAreFittedIntoTheTransmitPicture()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        // A reference, not a copy: after every Load it shows the station's present picture.
        const PictureBuffer& tx = app.Stn().Pictures().TXBox;

        // 320 x 256: the target exactly.
        const PictureBuffer full = Gradient(320, 256);
        // The count proves that the menu item asked exactly one dialog. The later loads leave it
        // unchecked.
        QCOMPARE(Load(app, SaveBitmap("full.bmp", full)), 1);
        QCOMPARE(Differences(tx, full), 0);

        // 320 x 240: below the 16 grey rows.
        const PictureBuffer short240 = Gradient(320, 240);
        Load(app, SaveBitmap("short.bmp", short240));
        QCOMPARE(tx.Pixel(100, 15), kLoadGrey);
        QCOMPARE(tx.Pixel(100, 16), short240.Pixel(100, 0));
        // The last row of the target is 255, and 255 - 16 = 239 is the last row of the source, so
        // nothing is cut off at the bottom.
        QCOMPARE(tx.Pixel(319, 255), short240.Pixel(319, 239));

        // 640 x 480: halved, rows 16 to 255, each pixel a blend of the four on it.
        const PictureBuffer big = Gradient(640, 480);
        Load(app, SaveBitmap("big.bmp", big));
        QCOMPARE(tx.Pixel(0, 15), kLoadGrey);
        QVERIFY(tx.Pixel(0, 16) != kLoadGrey);
        // Column 160 comes from source columns 320 and 321, row 136 from source rows (136 - 16) *
        // 2 = 240 and 241. Green there is 240 * 255 / 480 = 127 in one row and 128 in the next, so
        // a blend may be one step away from the single pixel compared; hence the tolerance of 1.
        const Colour c = tx.Pixel(160, 136);
        QVERIFY(std::abs(RedOf(c) - RedOf(big.Pixel(320, 240))) <= 1);
        QVERIFY(std::abs(GreenOf(c) - GreenOf(big.Pixel(320, 240))) <= 1);

        // Only with this variable set are pictures of the window and its menus written, into the
        // folder it names. The tests pass or fail without regard to them.
        if (const char* shots = std::getenv("KORVANE_SCREENSHOTS")) {
            app.Form().ImageTabSet()->setCurrentIndex(1);
            app.Form().grab().save(QString(shots) + "/main-window-loaded.png");
            for (QMenu* menu : app.Form().menuBar()->findChildren<QMenu*>()) {
                // The '&' marks the shortcut letter in a menu title and is taken out of the file
                // name.
                menu->grab().save(QString(shots) + "/menu-" + menu->title().remove('&') + ".png");
            }
        }

        // 800 x 256: the width decides (0.4); rows below the picture stay grey.
        Load(app, SaveBitmap("wide.bmp", Gradient(800, 256)));
        // 256 rows * 0.4 gives 102.4, so from row 16 the picture ends at about row 118. Rows 116
        // and 119 are tested, which leaves the partly covered row between them out of the check.
        QVERIFY(tx.Pixel(0, 14) == kLoadGrey);
        QVERIFY(tx.Pixel(319, 17) != kLoadGrey);
        QVERIFY(tx.Pixel(319, 116) != kLoadGrey);
        QCOMPARE(tx.Pixel(319, 119), kLoadGrey);

        // A name without an extension is read as the bitmap of that name.
        QFile::copy(QString::fromStdString(home_->File("wide.bmp")),
            QString::fromStdString(home_->File("noext.BMP")));
        // Loading the full-size picture first covers row 119 with the gradient. The grey found
        // there afterwards can then only come from the load of "noext", not from the earlier load
        // of wide.bmp.
        Load(app, SaveBitmap("full.bmp", full));
        Load(app, home_->File("noext"));
        QVERIFY(tx.Pixel(319, 119) == kLoadGrey && tx.Pixel(319, 17) != kLoadGrey);
    }

    // The bitmap load gives the reference, and the same 640 x 480 gradient in each other format
    // has to end in the same transmit picture.
    void OtherFormatsFollowTheSameRules()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        const PictureBuffer& tx = app.Stn().Pictures().TXBox;
        const PictureBuffer big = Gradient(640, 480);
        Load(app, SaveBitmap("big.bmp", big));
        // A copy is needed here, because tx changes with each of the loads that follow.
        const PictureBuffer fromBitmap = tx;

        QVERIFY(testing::ToImage(big).save(QString::fromStdString(home_->File("big.png"))));
        Load(app, home_->File("big.png"));
        // PNG keeps the pixels exactly, as does the TIFF below, so no difference is allowed.
        QCOMPARE(Differences(tx, fromBitmap), 0);

        QVERIFY(testing::ToImage(big).save(QString::fromStdString(home_->File("big.tiff"))));
        Load(app, home_->File("big.tiff"));
        QCOMPARE(Differences(tx, fromBitmap), 0);

        // The format is passed by name, with quality 95, so it doesn't depend on the extension in
        // capitals, which is there to test the load.
        QVERIFY(
            testing::ToImage(big).save(QString::fromStdString(home_->File("big.JPG")), "JPEG", 95));
        Load(app, home_->File("big.JPG"));
        QCOMPARE(tx.Pixel(10, 15), kLoadGrey);
        // JPEG changes pixel values slightly, so each channel may be off by up to 8. The grey row
        // above the picture is filled in by the load, not read from the file, and is compared
        // exactly.
        QCOMPARE(Differences(tx, fromBitmap, 8), 0);

        // A file Qt cannot read leaves the picture as it was.
        QFile junk(QString::fromStdString(home_->File("junk.png")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        Load(app, home_->File("junk.png"));
        // The picture still in place is the one from the JPEG, so the same tolerance of 8 applies.
        QCOMPARE(Differences(tx, fromBitmap, 8), 0);

        // A GIF (Qt reads them but writes none): small, so centred at row 16.
        QFile gif(QString::fromStdString(home_->File("four.gif")));
        QVERIFY(gif.open(QIODevice::WriteOnly));
        gif.write(FourColourGif());
        gif.close();
        Load(app, home_->File("four.gif"));
        // The four columns start at (320 - 4) / 2 = 158 and end at 161, and the two rows are 16
        // and 17. Column 157 and row 18 are therefore the first grey neighbours, and a GIF scaled
        // up to fill the picture would fail here.
        QCOMPARE(tx.Pixel(157, 16), kLoadGrey);
        QCOMPARE(tx.Pixel(158, 16), MakeColour(255, 0, 0));
        QCOMPARE(tx.Pixel(159, 16), MakeColour(0, 255, 0));
        QCOMPARE(tx.Pixel(161, 16), kWhite);
        QCOMPARE(tx.Pixel(158, 17), kWhite);
        QCOMPARE(tx.Pixel(161, 17), MakeColour(255, 0, 0));
        QCOMPARE(tx.Pixel(158, 18), kLoadGrey);
    }

    void LargeScreenLoadsCentredAndSaves()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        const PictureBuffer& large = app.Stn().Pictures().Limage;
        const PictureBuffer small = Gradient(160, 120);
        PictureWorkspace& ws = PictureWorkspace::Of(app.Services());
        std::vector<FileDialogRequest> asked;
        std::string answer = SaveBitmap("small.bmp", small);
        // The function reads answer by reference, so giving answer a new value later changes the
        // reply without installing another function.
        ws.ChooseFile = [&](const FileDialogRequest& r) {
            asked.push_back(r);
            return QString::fromStdString(answer);
        };
        QTest::mouseClick(app.Large().Button("Load"), Qt::LeftButton);
        QCOMPARE(asked.size(), std::size_t { 1 });
        // The button of the large screen uses a different dialog from the LOADTX1 item, one
        // without a title or a default suffix.
        QCOMPARE(asked[0].Dialog, PictureDialog::OpenBox);
        QVERIFY(asked[0].Title.isEmpty());
        QCOMPARE(asked[0].FilterIndex, 5);
        QCOMPARE(asked[0].Filters[0], QString("Microsoft (BMP) (*.bmp *.BMP)"));
        QVERIFY(asked[0].DefaultSuffix.isEmpty());
        // 160 columns centred in 640 start at (640 - 160) / 2 = 240 and end at 399; 120 rows from
        // row 16 end at 135. The four checks sit on both sides of these corners.
        QCOMPARE(large.Pixel(239, 16), kLoadGrey);
        QCOMPARE(large.Pixel(240, 16), small.Pixel(0, 0));
        QCOMPARE(large.Pixel(399, 135), small.Pixel(159, 119));
        QCOMPARE(large.Pixel(400, 135), kLoadGrey);
        if (const char* shots = std::getenv("KORVANE_SCREENSHOTS")) {
            app.Large().grab().save(QString(shots) + "/large-screen-loaded.png");
        }

        answer = home_->File("large-saved.bmp");
        QTest::mouseClick(app.Large().Button("Save"), Qt::LeftButton);
        QCOMPARE(asked.back().Dialog, PictureDialog::SaveBox);
        // Black beforehand, so pixels that the reader left untouched would differ from the grey
        // border of the large picture.
        PictureBuffer back(640, 496, kBlack);
        std::string name = answer;
        QCOMPARE(ReadBitmapFile(name, back, 640, 496), BitmapReadResult::Read);
        QCOMPARE(Differences(back, large), 0);
    }

    // The reply starts out empty, as from a dialog closed without a choice, so most steps only
    // record what was asked and neither load nor save a file.
    void DialogsAskAsDesignedAndRememberTheLocation()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        PictureWorkspace& ws = PictureWorkspace::Of(app.Services());
        std::vector<FileDialogRequest> asked;
        QString answer;
        ws.ChooseFile = [&](const FileDialogRequest& r) {
            asked.push_back(r);
            return answer;
        };
        const QString folder = QString::fromStdString(home_->Path());

        // The first load starts in the program folder (PicDefaultPath).
        Trigger(app, "LOADTX1");
        QCOMPARE(asked.back().Title, QString("LOAD TX IMAGE"));
        QCOMPARE(asked.back().Filters[asked.back().FilterIndex],
            QString("(BMP JPG TIF TGA PCX) (*.BMP *.bmp *.JPG *.jpg *.TIF *.tif *.TGA *.tga *.PCX "
                    "*.pcx)"));
        QCOMPARE(asked.back().DefaultSuffix, QString("bmp"));
        // The request gives the folder without the slash that Folder() puts at its end.
        QCOMPARE(asked.back().Folder, folder);
        QVERIFY(!asked.back().Save);

        // After a file was chosen, both loads start at it.
        answer = QString::fromStdString(SaveBitmap("sub/one.bmp", Gradient(8, 8)));
        Trigger(app, "LOADTX1");
        // Back to an empty reply: this dialog only has to show where it starts, which is the file
        // chosen through the other load.
        answer.clear();
        QTest::mouseClick(app.Large().Button("Load"), Qt::LeftButton);
        QCOMPARE(asked.back().Folder, folder + "/sub");
        QCOMPARE(asked.back().FileName, QString("one.bmp"));

        // Saves start in SavePath, with "temp" proposed.
        Trigger(app, "SAVERX");
        QCOMPARE(asked.back().Title, QString(" SAVE RX IMAGE"));
        QVERIFY(asked.back().Save && asked.back().ConfirmOverwrite);
        QCOMPARE(asked.back().DefaultSuffix, QString("BMP"));
        QCOMPARE(asked.back().Filters, QStringList { "Microsoft Bit Map(BMP) (*.BMP *.bmp)" });
        // The load from "sub" did not move the place for saving: the proposal is still in the
        // program folder until SavePath is assigned below.
        QCOMPARE(asked.back().FileName, folder + "/temp");
        app.Stn().Settings().SavePath.Assign(home_->Path() + "/sub");
        Trigger(app, "SAVERX");
        QCOMPARE(asked.back().FileName, folder + "/sub/temp");
    }

    void SavedReceivePictureLoadsBackTheSame()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        PictureBuffer& rx = app.Stn().Pictures().RXBox;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 320; ++x) {
                // Neighbouring pixels get widely different values, so swapped channels, mirrored
                // rows or a shift by one pixel can't go unnoticed as they could in a smooth
                // picture. The mask keeps the value within 24 bits.
                rx.SetPixel(x, y, static_cast<Colour>((x * 7919u + y * 104729u) & 0xFFFFFFu));
            }
        }
        PictureWorkspace& ws = PictureWorkspace::Of(app.Services());
        const QString file = QString::fromStdString(home_->File("rx.bmp"));
        // One answer serves both dialogs, so the load reads the file that the save has just
        // written. At 320 x 256 it fills the target exactly, and no scaling blurs the comparison.
        ws.ChooseFile = [&](const FileDialogRequest&) { return file; };
        Trigger(app, "SAVERX");
        Trigger(app, "LOADTX1");
        QCOMPARE(Differences(app.Stn().Pictures().TXBox, rx), 0);

        // A save that cannot be written says so.
        QSignalSpy shown(&app.Services(), &QtServices::MessageShown);
        // rx.bmp is by now an ordinary file, so no folder can exist or be created beneath it and
        // the write has to fail.
        ws.ChooseFile = [&](const FileDialogRequest&) { return file + "/no/such/place.bmp"; };
        Trigger(app, "SAVERX");
        QCOMPARE(shown.count(), 1);
        QVERIFY(shown[0][1].toString().startsWith("The picture was not saved: "));
    }

    void ASecondStartOfALoadIsRefused()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        PictureWorkspace& ws = PictureWorkspace::Of(app.Services());
        const std::string file = SaveBitmap("tall.bmp", Gradient(64, 400));
        int dialogs = 0;
        int nested = 0;
        // Counts the dialogs: a second load that got as far as asking for a file would raise the
        // number to 2.
        ws.ChooseFile = [&](const FileDialogRequest&) {
            ++dialogs;
            return QString::fromStdString(file);
        };
        // While the picture loads row by row, the item is used again.
        QTimer::singleShot(0, &app, [&] {
            // The timer can fire only when events are processed, and the test itself runs no event
            // loop before the checks. So nested == 1 also proves that the load handles events
            // while it works, without which this test would show nothing.
            ++nested;
            Trigger(app, "LOADTX1");
        });
        Trigger(app, "LOADTX1");
        QCOMPARE(nested, 1);
        QCOMPARE(dialogs, 1);
        QVERIFY(app.Stn().Pictures().TXBox.Pixel(160, 100) != kLoadGrey);
    }

private:
    std::string Folder() const { return home_->Path() + "/"; }

    /// Writes picture as a bitmap file in the test's folder; its full name.
    std::string SaveBitmap(const std::string& name, const PictureBuffer& picture)
    {
        const std::string path = home_->File(name);
        const auto slash = path.rfind('/');
        // A name such as "sub/one.bmp" needs its folder first; for a plain name the folder is
        // already there and mkpath changes nothing.
        QDir().mkpath(QString::fromStdString(path.substr(0, slash)));
        WriteBitmapFile(path, picture);
        return path;
    }

    /// A 4 x 2 GIF of four colours: red, green, blue, white, then the same backwards.
    /// Its codes stay 3 bits wide: a clear code before the table could grow.
    static QByteArray FourColourGif()
    {
        QByteArray out("GIF89a");
        // GIF stores its 16-bit numbers low byte first, so 4 becomes 04 00.
        const auto word = [&out](int v) {
            out.append(static_cast<char>(v & 0xFF));
            out.append(static_cast<char>(v >> 8));
        };
        word(4);
        word(2);
        // The length is given because the text contains zero bytes, at which append would
        // otherwise stop.
        out.append("\x91\x00\x00", 3); // a global table of 4 entries
        out.append("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
        out.append('\x2C');
        word(0);
        word(0);
        word(4);
        word(2);
        // Passed as a char, since a string literal holding only a zero byte would append nothing.
        out.append('\x00');
        out.append('\x02'); // the smallest code size
        // With a code size of 2, codes 0 to 3 are the colours, 4 clears the table and 5 ends the
        // data, and codes start 3 bits wide.
        const int clear = 4;
        const int end = 5;
        std::vector<int> codes;
        const int pixels[] = { 0, 1, 2, 3, 3, 2, 1, 0 };
        // After each clear the first pixel adds no table entry and the second adds only code 6.
        // The width would grow to 4 bits once code 7 was taken, which never happens with a clear
        // every two pixels.
        for (int k = 0; k < 8; k += 2) {
            codes.insert(codes.end(), { clear, pixels[k], pixels[k + 1] });
        }
        codes.push_back(end);
        QByteArray data;
        unsigned bits = 0;
        int count = 0;
        for (const int code : codes) {
            // Codes are packed from the lowest bit up. The first three, 4, 0 and 1, give 4 + (0 <<
            // 3) + (1 << 6) = 0x44 as the first byte, with one bit left over for the next.
            bits |= static_cast<unsigned>(code) << count;
            count += 3;
            while (count >= 8) {
                data.append(static_cast<char>(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        }
        // 13 codes of 3 bits make 39 bits: four full bytes and 7 bits, which go out here as a
        // fifth byte padded with zeros.
        if (count > 0) {
            data.append(static_cast<char>(bits & 0xFF));
        }
        // The data goes out as one block with its length in a single byte, which holds up to 255;
        // here it is 5. The zero byte after the block ends the image data.
        out.append(static_cast<char>(data.size()));
        out.append(data);
        out.append('\x00');
        out.append('\x3B');
        return out;
    }

    static void Trigger(StationApp& app, const char* action)
    {
        // The action is found by its object name, not by its menu text. The name has to belong to
        // an action of the main window, as findChild returns null for any other.
        app.Form().findChild<QAction*>(action)->trigger();
    }

    /// "&LOAD TX" of path; the dialogs asked.
    int Load(StationApp& app, const std::string& path)
    {
        int asked = 0;
        // This function refers to asked and path of the present call, so it serves only until Load
        // returns. A test that opens a dialog later installs its own first. Any dialog other than
        // OpenDialog1 is counted too, but gets an empty name.
        PictureWorkspace::Of(app.Services()).ChooseFile = [&](const FileDialogRequest& r) {
            ++asked;
            return r.Dialog == PictureDialog::OpenDialog1 ? QString::fromStdString(path)
                                                          : QString();
        };
        Trigger(app, "LOADTX1");
        return asked;
    }

    std::unique_ptr<tolvex::testing::TempFolder> home_;
};

} // namespace tolvex::shell

QTEST_MAIN(tolvex::shell::PictureFilesTest)
#include "picture_files_test.moc"
