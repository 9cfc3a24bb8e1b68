// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The THUMBS page and picture-in-picture through the real windows, offscreen:
// storing, loading, deleting and undoing thumbnails in both palettes, the
// automatic thumbnails of received pictures, the placement of a scaled-down
// picture with the mouse and the full-size mix, the Large Screen's
// "De-Thumb", and damaged or missing files.
#include "engine/sondra_port.h"
#include "image/pic_in_pic.h"
#include "image/thumb_files.h"
#include "image/thumb_pages.h"
#include "receiver/tests/air_wav.h"
#include "shell/app/station_app.h"
#include "shell/main_window/picture_area.h"
#include "shell/pip/pic_in_pic.h"
#include "shell/pip/tumbs_scale.h"
#include "shell/tests/shell_test_support.h"
#include "shell/thumbs/thumbs_page.h"

#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace tolvex::shell {

namespace {

using test_support::QuietInput;
using test_support::ShowAndActivate;

// The lowest byte is red, then green, then blue: kNew has red 0xE1, green 0xC0 and blue 0xA0. The
// screen checks with qRgb therefore list the bytes the other way round.
constexpr Colour kOld = 0x00204060;
constexpr Colour kNew = 0x00A0C0E1;

// Gives a point well inside a cell. The nine cells are numbered row by row, 96 pixels apart across
// and 77 down: cell 5 is column 2 of row 1, so its point is (232, 107).
QPoint CellPoint(int cell)
{
    return { (cell % 3) * 96 + 40, (cell / 3) * 77 + 30 };
}

/// A picture whose pixels tell their place (red, green: column; blue: row).
void PaintPlaces(PictureBuffer& p)
{
    for (int i = 0; i < p.Height(); ++i) {
        for (int j = 0; j < p.Width(); ++j) {
            // A column can exceed 255, so it is split over two channels: column 300 becomes red 44
            // and green 1. Rows of a 256-line picture fit into blue alone.
            p.SetPixel(j, i,
                MakeColour(static_cast<uint8_t>(j), static_cast<uint8_t>(j >> 8),
                    static_cast<uint8_t>(i)));
        }
    }
}

// Counts the pixels of one colour in a rectangle whose right and bottom ends are excluded. A
// negative end stands for the picture's edge, so giving only 300 and 0 counts from column 300 to
// the right side.
int CountColour(const PictureBuffer& p, Colour c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    x1 = x1 < 0 ? p.Width() : x1;
    y1 = y1 < 0 ? p.Height() : y1;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            n += p.Pixel(x, y) == c ? 1 : 0;
        }
    }
    return n;
}

// Loads a file into a buffer of the size the caller expects.
PictureBuffer Read(const std::string& name, int w = 320, int h = 256)
{
    PictureBuffer p(w, h, kBlack);
    if (LoadPictureFile(name, p) != PictureLoad::Loaded) {
        // A file that can't be loaded comes back as a single pixel, so a later comparison of sizes
        // fails instead of comparing with a black picture.
        p.Resize(1, 1);
    }
    return p;
}

bool SamePicture(const PictureBuffer& a, const PictureBuffer& b)
{
    // The sizes are compared first, so the loops below read only pixels that both pictures have.
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.Pixel(x, y) != b.Pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// The tests work the palette as a user would: a right click stores the picture of the current tab
// into a cell and selects it, a left click on another cell only selects, and a left click on the
// selected cell loads it or starts a placement. Results are checked in the picture buffers and in
// the files written.
class ThumbsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The folder must exist before the application is built, since its path is what the
        // application is given.
        home_ = std::make_unique<testing::TempFolder>();
        QVERIFY(QuietInput());
        app_ = std::make_unique<StationApp>(Folder());
        QVERIFY(ShowAndActivate(*app_));
        thumbs_ = app_->Form().findChild<ThumbsPage*>();
        QVERIFY(thumbs_ != nullptr);
        // The thumbnail page is brought to the front so that it is visible when the tests click on
        // it.
        app_->Form().TabbedNotebook1()->setCurrentWidget(thumbs_);
    }
    void cleanup()
    {
        // The application goes first, while the folder its files lie in still exists.
        app_.reset();
        home_.reset();
    }

    void StartsOnTheTxPaletteWithAGreyPage()
    {
        QVERIFY(thumbs_->TXThumbs()->isChecked());
        QVERIFY(!thumbs_->AutoThumb()->isEnabled());
        QVERIFY(!thumbs_->ThumbUndo()->isEnabled());
        QCOMPARE(thumbs_->ThumbPages()->count(), 20);
        QCOMPARE(thumbs_->ThumbPages()->tabText(0), QString(" 1"));
        QCOMPARE(thumbs_->ThumbPages()->tabText(19), QString("20"));
        const PictureBuffer& pal = Stn().Pictures().ThumbsPal;
        QCOMPARE(pal.Pixel(150, 120), kThumbGrey);
        // Cell 0 is selected from the start, so its frame has the selection colour while the
        // inside of the empty cells is grey.
        QCOMPARE(pal.Pixel(0, 0), kThumbFrameSelected);
        // The widget is grabbed as well, because a right buffer alone doesn't show that it was
        // painted.
        QCOMPARE(thumbs_->ThumbsPal()->grab().toImage().pixel(150, 120), qRgb(128, 128, 128));
        QVERIFY(std::filesystem::is_directory(Folder() + "TXTHUMBS"));
        const QStringList menus = [this] {
            QStringList l;
            for (QAction* a : app_->Form().menuBar()->actions()) {
                l << a->text();
            }
            return l;
        }();
        // indexOf gives -1 for a missing text. This check therefore also proves that "PicInPic" is
        // there, and with that the next one proves the same for "& Setup".
        QVERIFY(menus.indexOf("PicInPic") > menus.indexOf("&FILE"));
        QCOMPARE(menus.indexOf("PicInPic") + 1, menus.indexOf("& Setup"));
        // This block stands at the end because it stores thumbnails, switches on placement and
        // overwrites the transmit picture; the checks above need the untouched state.
        if (const char* shots = std::getenv("KORVANE_SCREENSHOTS")) {
            PaintPlaces(Stn().Pictures().TXBox);
            app_->Form().ImageTabSet()->setCurrentIndex(1);
            for (int cell : { 0, 4, 8 }) {
                QTest::mouseClick(thumbs_->ThumbsPal(), Qt::RightButton, {}, CellPoint(cell));
            }
            app_->Form().grab().save(QString(shots) + "/main-window-thumbs.png");
            PicInPic& pip = thumbs_->Pip();
            pip.IntoCropBox1()->trigger();
            pip.Dialog().ScrollBar1()->setValue(500);
            Stn().Pictures().TXBox.Fill(kOld);
            // The loop above stored cell 8 last and left it selected, so a single left click is
            // enough to start the placement.
            QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(8));
            Q_EMIT pip.View().Moved(60, 50);
            app_->Form().grab().save(QString(shots) + "/main-window-placement.png");
            pip.Dialog().grab().save(QString(shots) + "/scale-down-dialog.png");
            // The click below opens the dialog and returns only when it is closed. The timer has
            // to be queued beforehand, so that it fires inside the dialog's own event loop and
            // accepts it.
            QTimer::singleShot(0, &pip, [&] { pip.Dialog().accept(); });
            QTest::mouseClick(&pip.View(), Qt::LeftButton, {}, QPoint(60, 50));
            app_->Form().grab().save(QString(shots) + "/main-window-inserted.png");
        }
    }

    void StoreIntoCell4OfTxPage1()
    {
        PictureBuffer& tx = Stn().Pictures().TXBox;
        PaintPlaces(tx);
        app_->Form().ImageTabSet()->setCurrentIndex(1);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::RightButton, {}, CellPoint(4));
        QCOMPARE(thumbs_->Selected().Index(), 4);

        const std::string folder = Folder() + "TXTHUMBS/";
        // The name is made of the cell, a letter for the palette and the page counted from 00:
        // cell 4, T, first page. TUMPLT00 is the image of the whole page. TX files lie in
        // TXTHUMBS, RX files in the folder above it.
        const PictureBuffer full = Read(folder + "TUM 4T00.BMP");
        QVERIFY(SamePicture(full, tx));
        const PictureBuffer page = Read(folder + "TUMPLT00.BMP", 293, 232);
        QCOMPARE(page.Width(), 293);
        // The 96 x 77 sampling: source columns and rows 0, 4, 7, 10, ...
        const auto first = [](int k) { return static_cast<int>(std::ceil(k * 3.33 - 1e-9)); };
        for (const auto& [u, v] : { std::pair { 2, 2 }, { 3, 5 }, { 50, 40 }, { 93, 74 } }) {
            // Cell 4 begins at (96, 77), so that corner is added to each place within the
            // thumbnail.
            QCOMPARE(page.Pixel(96 + u, 77 + v), tx.Pixel(first(u), first(v)));
        }
        // Stored without the red mark: the frame is black.
        QCOMPARE(page.Pixel(96, 77), kBlack);
        // This is the cell's opposite corner: 96 + 95 and 77 + 76.
        QCOMPARE(page.Pixel(191, 153), kBlack);
        QCOMPARE(CountColour(page, kThumbFrameSelected), 0);
        // The mark is still in the palette on screen, so it was left out only of the saved page.
        QCOMPARE(Stn().Pictures().ThumbsPal.Pixel(96, 77), kThumbFrameSelected);
        QVERIFY(!thumbs_->ThumbUndo()->isEnabled()); // the cell was empty
    }

    // Undo must remember the palette, page and cell of the last overwrite, since the user may have
    // moved elsewhere before pressing it.
    void UndoAfterMovingToAnotherPageAndPalette()
    {
        PictureBuffer& tx = Stn().Pictures().TXBox;
        app_->Form().ImageTabSet()->setCurrentIndex(1);
        tx.Fill(kOld);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::RightButton, {}, CellPoint(4));
        tx.Fill(kNew);
        // The second store into the same cell replaces a picture, and that is what gives the undo
        // something to bring back.
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::RightButton, {}, CellPoint(4));
        QVERIFY(thumbs_->ThumbUndo()->isEnabled());
        const std::string name = Folder() + "TXTHUMBS/TUM 4T00.BMP";
        QCOMPARE(Read(name).Pixel(5, 5), kNew);

        // Both the page and the palette are changed, so that undo has to find its way back on its
        // own.
        thumbs_->ThumbPages()->setCurrentIndex(3);
        QTest::mouseClick(thumbs_->RXThumbs(), Qt::LeftButton);
        QVERIFY(thumbs_->RXThumbs()->isChecked());
        QTest::mouseClick(thumbs_->ThumbUndo(), Qt::LeftButton);
        QVERIFY(thumbs_->TXThumbs()->isChecked());
        QCOMPARE(thumbs_->CurrentPage(), 0);
        QCOMPARE(thumbs_->Selected().Index(), 4);
        QCOMPARE(Read(name).Pixel(5, 5), kOld);
        // The full picture and the small one on the page lie in separate files, and undo must
        // restore both. The point is the middle of cell 4.
        QCOMPARE(Read(Folder() + "TXTHUMBS/TUMPLT00.BMP", 293, 232).Pixel(96 + 40, 77 + 30), kOld);
        // Undo goes back one step only, so its button is disabled after use.
        QVERIFY(!thumbs_->ThumbUndo()->isEnabled());
    }

    void LoadNeedsASecondClickAndAsksForTheReceivePicture()
    {
        PictureBuffers& p = Stn().Pictures();
        QTest::mouseClick(thumbs_->RXThumbs(), Qt::LeftButton);
        app_->Form().ImageTabSet()->setCurrentIndex(0);
        p.RXBox.Fill(kNew);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::RightButton, {}, CellPoint(2));
        QVERIFY(PictureFileExists(Folder() + "TUM 2R00.BMP"));
        // The receive picture is changed after it was stored, so that a load can be told from no
        // load.
        p.RXBox.Fill(kOld);

        QSignalSpy shown(&Services(), &QtServices::MessageShown);
        // Storing left cell 2 selected. Selecting cell 0 first makes the next click on cell 2 a
        // mere selection again.
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(0)); // selects
        QCOMPARE(shown.count(), 0);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(2)); // selects
        QCOMPARE(p.RXBox.Pixel(0, 0), kOld);
        // An answer queued here is used up by the next question; with none queued, a question
        // counts as answered with OK.
        Services().Answers.push_back(MessageResult::Cancel);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(2));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown[0][1].toString(), QString("This will over lay RX window?"));
        QCOMPARE(p.RXBox.Pixel(0, 0), kOld); // declined

        // With this flag set the load goes ahead unasked, so the message count below stays at 1.
        Stn().Settings().MessageFlags = kMessageSkipRxOverwrite;
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(2));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(p.RXBox.Pixel(0, 0), kNew);
        // The value tells which picture was replaced: 0 for the receive picture, 1 for the
        // transmit picture, -1 for none to bring back.
        QCOMPARE(thumbs_->ReplacedPicture, 0);
        // The old content was saved to a file before the load, and the right click below depends
        // on it.
        QCOMPARE(Read(Folder() + "TMPRX.BMP").Pixel(0, 0), kOld);
        QCOMPARE(app_->Form().Picture()->grab().toImage().pixel(10, 10), qRgb(0xE1, 0xC0, 0xA0));

        // A right click on the picture brings the replaced picture back, once.
        QTest::mouseClick(app_->Form().Picture(), Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(p.RXBox.Pixel(0, 0), kOld);
        QCOMPARE(thumbs_->ReplacedPicture, -1);

        // The transmit picture is loaded without a question.
        Stn().Settings().MessageFlags = 0;
        // The RX palette is still showing, so this also proves that the current picture tab, and
        // not the palette, decides where a thumbnail is loaded.
        app_->Form().ImageTabSet()->setCurrentIndex(1);
        p.TXBox.Fill(kBlack);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(2));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(p.TXBox.Pixel(100, 100), kNew);
        QCOMPARE(thumbs_->ReplacedPicture, 1);
    }

    void DeleteAsksErasesAndKeepsGoingWhenTheFileIsGone()
    {
        app_->Form().ImageTabSet()->setCurrentIndex(1);
        Stn().Pictures().TXBox.Fill(kNew);
        // Storing also selects the cell, and the delete button works on the selected cell.
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::RightButton, {}, CellPoint(8));
        const std::string name = Folder() + "TXTHUMBS/TUM 8T00.BMP";
        QVERIFY(PictureFileExists(name));

        QSignalSpy shown(&Services(), &QtServices::MessageShown);
        Services().Answers.push_back(MessageResult::Cancel);
        QTest::mouseClick(thumbs_->THUMBDEL(), Qt::LeftButton);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown[0][1].toString(), QString(" Delete Selected Thumb ?"));
        QVERIFY(PictureFileExists(name));
        QVERIFY(thumbs_->THUMBDEL()->isEnabled());

        QTest::mouseClick(thumbs_->THUMBDEL(), Qt::LeftButton); // answered OK
        QVERIFY(!PictureFileExists(name));
        const PictureBuffer page = Read(Folder() + "TXTHUMBS/TUMPLT00.BMP", 293, 232);
        // Cell 8 begins at (192, 154). Its inside is grey again, while its frame is saved in black
        // without the selection mark.
        QCOMPARE(page.Pixel(192 + 40, 154 + 30), kThumbGrey);
        QCOMPARE(page.Pixel(192, 154), kBlack);

        // Again, without the question: the file is missing, so an error and no change.
        Stn().Settings().MessageFlags = kMessageSkipThumbDelete;
        shown.clear();
        QTest::mouseClick(thumbs_->THUMBDEL(), Qt::LeftButton);
        QCOMPARE(shown.count(), 1);
        // The first argument of the signal is the kind of message, the second its text.
        QCOMPARE(shown[0][0].toInt(), static_cast<int>(MessageKind::Error));
        QVERIFY(thumbs_->THUMBDEL()->isEnabled());
    }

    void AutoThumbsWrapOverPages2To3()
    {
        QTest::mouseClick(thumbs_->RXThumbs(), Qt::LeftButton);
        QVERIFY(thumbs_->AutoThumb()->isEnabled());
        thumbs_->AutoThumb()->setChecked(true);
        QVERIFY((Stn().Settings().OptionFlags & kOptionAutoThumbs) != 0);
        // The boxes count pages from 1 and the settings from 0, so 2 and 3 are stored as 1 and 2.
        // AutoThumbNextPage counts from 1 like the boxes.
        thumbs_->RXEndEdit()->setValue(3);
        thumbs_->RXStartEdit()->setValue(2);
        QCOMPARE(Stn().Settings().AutoThumbFirst, 1);
        QCOMPARE(Stn().Settings().AutoThumbLast, 2);
        QCOMPARE(thumbs_->AutoThumbNextPage, 2);
        QTest::mouseClick(thumbs_->TXThumbs(), Qt::LeftButton); // automatic ones still go to RX
        // A TX page other than the first is shown, so that the test can see whether the view comes
        // back to it after automatic thumbnails have gone to RX.
        thumbs_->ThumbPages()->setCurrentIndex(5);

        PictureHandOff handOff;
        for (int n = 0; n < 19; ++n) {
            // Each picture gets a red value of its own, from 10 to 28, so a file tells which
            // picture went into it. The buffer is filled before the signal, because the thumbnail
            // is taken from it.
            Stn().Pictures().RXBox.Fill(MakeColour(static_cast<uint8_t>(10 + n), 0, 0));
            Q_EMIT Services().PictureEnded(handOff);
        }
        for (int n = 0; n < 18; ++n) {
            // Nine cells make a page: n = 13 gives page 2 counted from 0, cell 4, and must hold
            // red 23.
            const std::string name
                = ThumbPictureFileName(Folder(), ThumbPalette::Rx, 1 + n / 9, n % 9);
            // Two pages have 18 cells, so the nineteenth picture, with red 28, wraps round and
            // replaces the first one.
            const Colour expected = MakeColour(static_cast<uint8_t>(n == 0 ? 28 : 10 + n), 0, 0);
            QCOMPARE(Read(name).Pixel(0, 0), expected);
        }
        // The pages just before and just after the chosen range must stay untouched.
        QVERIFY(!PictureFileExists(ThumbPictureFileName(Folder(), ThumbPalette::Rx, 0, 0)));
        QVERIFY(!PictureFileExists(ThumbPictureFileName(Folder(), ThumbPalette::Rx, 3, 0)));
        QCOMPARE(thumbs_->AutoThumbNextPage, 2);
        QCOMPARE(thumbs_->AutoThumbNext.Index(), 1);
        // The TX palette is shown again, at the page it was on.
        QVERIFY(thumbs_->TXThumbs()->isChecked());
        QCOMPARE(thumbs_->CurrentPage(), 5);

        // "SET": refused in TX, moved to the selected RX cell on OK.
        QSignalSpy shown(&Services(), &QtServices::MessageShown);
        QTest::mouseClick(thumbs_->AutoSet(), Qt::LeftButton);
        QCOMPARE(shown[0][1].toString(),
            QString(" Must be Viewing RX Thumbs To set Auto Thumbs Locations"));
        QTest::mouseClick(thumbs_->RXThumbs(), Qt::LeftButton);
        QCOMPARE(thumbs_->CurrentPage(), 1);
        QCOMPARE(thumbs_->Selected().Index(), 1); // the next automatic cell
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(7));
        QTest::mouseClick(thumbs_->AutoSet(), Qt::LeftButton);
        QCOMPARE(shown[1][1].toString(),
            QString("This Will reset your RX Auto Thumbs To Current Location!"));
        QCOMPARE(thumbs_->AutoThumbNext.Index(), 7);
        QVERIFY(!thumbs_->AutoSet()->isEnabled());

        // A large picture is not kept.
        Stn().State().ImageHeight = 496;
        Q_EMIT Services().PictureEnded(handOff);
        QCOMPARE(thumbs_->AutoThumbNext.Index(), 7);
    }

    void SecondStartsAreIgnored()
    {
        app_->Form().ImageTabSet()->setCurrentIndex(1);
        Stn().Pictures().TXBox.Fill(kNew);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::RightButton, {}, CellPoint(1));
        QTest::mouseClick(thumbs_->RXThumbs(), Qt::LeftButton);
        thumbs_->AutoThumb()->setChecked(true);
        app_->Form().ImageTabSet()->setCurrentIndex(0);
        Stn().Pictures().RXBox.Fill(kNew);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::RightButton, {}, CellPoint(1));

        // While a question is open, the same control and the end of a picture do nothing.
        int questions = 0;
        // Connects a slot that runs while the question is still being shown, tries the same action
        // again and then reports the end of a picture. The action is captured by value because the
        // parameter is gone once this function has returned.
        const auto reenter = [&](auto again) {
            return connect(&Services(), &QtServices::MessageShown, this, [&, again] {
                ++questions;
                again();
                Q_EMIT Services().PictureEnded(PictureHandOff {});
            });
        };
        // If the inner click were not ignored, it would raise a question of its own and the count
        // would go beyond 1.
        auto c = reenter([&] { QTest::mouseClick(thumbs_->THUMBDEL(), Qt::LeftButton); });
        QTest::mouseClick(thumbs_->THUMBDEL(), Qt::LeftButton); // " Delete Selected Thumb ?"
        // The first slot is removed so that the next case repeats only its own action.
        disconnect(c);
        QCOMPARE(questions, 1);
        // The outer deletion still went through: ignoring the inner start doesn't cancel the one
        // already running.
        QVERIFY(!PictureFileExists(ThumbPictureFileName(Folder(), ThumbPalette::Rx, 0, 1)));
        c = reenter(
            [&] { QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(1)); });
        // Cell 1 is still selected although its file was just deleted, so the question comes all
        // the same. The count of 2 shows that no further message follows it.
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(1)); // over lay?
        disconnect(c);
        QCOMPARE(questions, 2);
        // No automatic thumbnail was made in the middle of either.
        QVERIFY(!PictureFileExists(ThumbPictureFileName(Folder(), ThumbPalette::Rx, 0, 0)));
        QVERIFY(thumbs_->THUMBDEL()->isEnabled());
        // A busy flag left set would keep later automatic thumbnails from being made, so its
        // release is checked too.
        QVERIFY(!thumbs_->AutoThumbBusy);
    }

    void DividerTwoPlacesAHalfSizePicture()
    {
        PicInPic& pip = thumbs_->Pip();
        PictureBuffer& tx = Stn().Pictures().TXBox;
        StoreThumbOfColour(0, kNew);
        tx.Fill(kOld);
        pip.IntoCropBox1()->trigger();
        QVERIFY((Stn().Settings().PipFlags & kPipUseScaleDown) != 0);
        QVERIFY(pip.SetScaleDivider1()->isEnabled());
        pip.Dialog().ScrollBar1()->setValue(500);
        QCOMPARE(pip.Dialog().Label2()->text(), QString("Divider:2.000"));
        QCOMPARE(Stn().Settings().ScaleDivider.ToDouble(), 2.0);

        // StoreThumbOfColour left cell 0 selected, so this click starts the placement at once.
        // While it lasts the picture tabs are locked, so that the target can't change underneath
        // it.
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(0));
        QVERIFY(pip.PlacementMode);
        QVERIFY(pip.View().isVisible());
        QVERIFY(!app_->Form().ImageTabSet()->isEnabled());
        // The signal stands in for a mouse movement over the placement view and makes the frame
        // appear.
        Q_EMIT pip.View().Moved(49, 60);
        QVERIFY(pip.PlacementFrameShown);
        // In the dialog shown at the click, one nudge to the right.
        QTimer::singleShot(0, &pip, [&] {
            QTest::mouseClick(pip.Dialog().Arrow(PipNudge::Right), Qt::LeftButton);
            pip.Dialog().accept();
        });
        QTest::mouseClick(&pip.View(), Qt::LeftButton, {}, QPoint(49, 60));
        QVERIFY(!pip.PlacementMode);
        QVERIFY(!pip.View().isVisible());
        QVERIFY(app_->Form().ImageTabSet()->isEnabled());
        // Half of 320 by 256 is 160 by 128, or 20480 pixels.
        QCOMPARE(CountColour(tx, kNew), 160 * 128);
        // The same count within this rectangle proves that no pixel lies outside it. The left side
        // is 49 plus the one nudge, and the ends are 50 + 160 and 60 + 128.
        QCOMPARE(CountColour(tx, kNew, 50, 60, 210, 188), 160 * 128);
        // The replaced picture is kept for the right-click restore.
        QCOMPARE(thumbs_->ReplacedPicture, 1);
        QTest::mouseClick(app_->Form().Picture(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(CountColour(tx, kOld), 320 * 256);
    }

    void PlacementAt300CopiesTwentyColumnsAndRightClickCancels()
    {
        PicInPic& pip = thumbs_->Pip();
        PictureBuffer& tx = Stn().Pictures().TXBox;
        StoreThumbOfColour(3, kNew);
        tx.Fill(kOld);
        pip.IntoCropBox1()->trigger();

        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(3));
        Q_EMIT pip.View().Moved(300, 0);
        // The right button leaves the placement without a dialog, and the transmit picture must be
        // as it was.
        QTest::mouseClick(&pip.View(), Qt::RightButton, {}, QPoint(300, 0));
        QVERIFY(!pip.PlacementMode);
        QCOMPARE(CountColour(tx, kOld), 320 * 256);

        // The cell stays selected after the cancelled placement, so one click starts the next.
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(3));
        Q_EMIT pip.View().Moved(300, 0);
        QTimer::singleShot(0, &pip, [&] { pip.Dialog().accept(); });
        QTest::mouseClick(&pip.View(), Qt::LeftButton, {}, QPoint(300, 0));
        // At full size a picture put at column 300 has room for 320 - 300 = 20 columns, and the
        // rest is cut off. The second count shows that they are the last 20.
        QCOMPARE(CountColour(tx, kNew), 20 * 256);
        QCOMPARE(CountColour(tx, kNew, 300, 0), 20 * 256);
    }

    void FullSizeBlendAndMixFromThePalette()
    {
        PicInPic& pip = thumbs_->Pip();
        PictureBuffer& tx = Stn().Pictures().TXBox;
        app_->Form().ImageTabSet()->setCurrentIndex(1);
        tx.Fill(kBlack);
        // The right and bottom ends are excluded, so the rectangle covers 40 by 20 pixels; the
        // black around it is what the mix must leave out.
        tx.FillRect(100, 100, 140, 120, kNew);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::RightButton, {}, CellPoint(5));
        pip.Dialog().ScrollBar1()->setValue(750); // kept through the full-size mix

        // "Mix With Image": only the thumbnail's non-black pixels are copied.
        pip.MixWithImage1()->trigger();
        QVERIFY((Stn().Settings().PipFlags & kPipMixWithImage) != 0);
        tx.Fill(kOld);
        QSignalSpy shown(&Services(), &QtServices::MessageShown);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(5));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown[0][1].toString(), QString(" Use Picture in Picture settings full size?"));
        QCOMPARE(CountColour(tx, kNew), 40 * 20);
        QCOMPARE(CountColour(tx, kOld), 320 * 256 - 40 * 20);
        // The scale-down divider set above is only set aside by the full-size mix, not
        // overwritten.
        QCOMPARE(Stn().Settings().ScaleDivider.ToDouble(), 3.0);

        // "Blend Image" at divider 1.0: the average of both pictures everywhere.
        pip.MixWithImage1()->trigger();
        pip.Blend1()->trigger();
        // The mask covers the bits of both options, so this also shows that the mix is off now
        // that the blend is on.
        QCOMPARE(Stn().Settings().PipFlags & 0x6, kPipBlendImage);
        tx.Fill(kOld);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(5));
        // Outside the rectangle the thumbnail is black, so the average is half of kOld: 0x30,
        // 0x20, 0x10. Inside it, red is (0x60 + 0xE1) >> 1 = 0xA0; the sum is odd, and the shift
        // rounds it down.
        const Colour half = MakeColour(0x60 >> 1, 0x40 >> 1, 0x20 >> 1);
        const Colour both = MakeColour((0x60 + 0xE1) >> 1, (0x40 + 0xC0) >> 1, (0x20 + 0xA0) >> 1);
        QCOMPARE(CountColour(tx, both), 40 * 20);
        QCOMPARE(CountColour(tx, half), 320 * 256 - 40 * 20);

        // Cancel at the question: a plain load.
        Services().Answers.push_back(MessageResult::Cancel);
        tx.Fill(kOld);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(5));
        // Unlike the mix, a plain load copies the black pixels too, so nothing of kOld is left.
        QCOMPARE(CountColour(tx, kNew), 40 * 20);
        QCOMPARE(CountColour(tx, kBlack), 320 * 256 - 40 * 20);
    }

    void DamagedAndMissingFiles()
    {
        const std::string folder = Folder() + "TXTHUMBS/";
        // This store writes the files of the first page and leaves cell 0 selected; the damaged
        // files are made only afterwards, so the store can't replace them.
        StoreThumbOfColour(0, kNew);
        // Page 2 damaged, cell 1's picture damaged, page 3 missing.
        {
            std::ofstream page(folder + "TUMPLT01.BMP", std::ios::binary);
            // The text begins with the BMP signature, so a check of the first two bytes alone
            // would take it for a picture. The inner scope closes both streams before anything is
            // read.
            page << "BM this is no picture";
            std::ofstream full(folder + "TUM 1T00.BMP", std::ios::binary);
            full << "BM";
        }
        PictureBuffer& pal = Stn().Pictures().ThumbsPal;
        const PictureBuffer before = pal;
        thumbs_->ThumbPages()->setCurrentIndex(1);
        // The page number moves on even though the page's file can't be used.
        QCOMPARE(thumbs_->CurrentPage(), 1);
        QCOMPARE(pal.Pixel(150, 120), before.Pixel(150, 120)); // unchanged (and a beep)
        thumbs_->ThumbPages()->setCurrentIndex(2);
        QCOMPARE(pal.Pixel(150, 120), kThumbGrey);

        thumbs_->ThumbPages()->setCurrentIndex(0);
        PictureBuffer& tx = Stn().Pictures().TXBox;
        tx.Fill(kOld);
        // Cell 0 was selected, so the first click only selects cell 1 and the second one tries to
        // load it.
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(1));
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(1));
        QCOMPARE(CountColour(tx, kOld), 320 * 256);

        // "De-Thumb" of the damaged cell leaves the large picture; of a good one, enlarges it.
        PictureBuffer& large = Stn().Pictures().Limage;
        large.Fill(kOld);
        // The button uses the cell selected on the thumbnail page, which is still the damaged cell
        // 1.
        QTest::mouseClick(app_->Large().Button("DeThumb"), Qt::LeftButton);
        QCOMPARE(CountColour(large, kOld), 640 * 496);
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::LeftButton, {}, CellPoint(0));
        QTest::mouseClick(app_->Large().Button("DeThumb"), Qt::LeftButton);
        // The whole 640 by 496 area must have the new colour, so the enlarged picture leaves no
        // border although its proportions differ from 320 by 256.
        QCOMPARE(CountColour(large, kNew), 640 * 496);
        QCOMPARE(app_->Large().Button("DeThumb")->pos(), QPoint(392, 0));
    }

private:
    /// Stores a picture of one colour from the transmit picture into a TX cell.
    void StoreThumbOfColour(int cell, Colour colour)
    {
        app_->Form().ImageTabSet()->setCurrentIndex(1);
        Stn().Pictures().TXBox.Fill(colour);
        // The cell stays selected afterwards, and the tests rely on that when they start a
        // placement with one left click. The check below expects page 0, so the first TX page must
        // be showing.
        QTest::mouseClick(thumbs_->ThumbsPal(), Qt::RightButton, {}, CellPoint(cell));
        QVERIFY(PictureFileExists(
            ThumbPictureFileName(Folder() + "TXTHUMBS/", ThumbPalette::Tx, 0, cell)));
    }
    Station& Stn() { return app_->Stn(); }
    QtServices& Services() { return app_->Services(); }
    std::string Folder() const { return home_->Path() + "/"; }

    std::unique_ptr<testing::TempFolder> home_;
    // Declared after home_, so that it is destroyed before the folder even without cleanup.
    std::unique_ptr<StationApp> app_;
    // It belongs to the window of app_ and is valid only as long as app_ is, so init looks it up
    // anew for each test.
    ThumbsPage* thumbs_ = nullptr;
};

} // namespace tolvex::shell

QTEST_MAIN(tolvex::shell::ThumbsTest)
#include "thumbs_test.moc"
