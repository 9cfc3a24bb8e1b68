// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The "TEXT" page through the real windows, offscreen: the passes of a text
// write (face, outline, background box) at their places, the fills with
// their hatches and frame, "OOPS!" and the right click, the room left above
// a reception, the slashed zero, the stored lines, the mixer and its boxes,
// "FONTS" through the font dialog, the pointer position, the click that
// activated the window, and the Large Screen's own text writing and undo.
#include "engine/sondra_port.h"
#include "receiver/tests/air_wav.h"
#include "shell/app/station_app.h"
#include "shell/header/font_dialog.h"
#include "shell/main_window/picture_area.h"
#include "shell/tests/shell_test_support.h"
#include "shell/text/text_page.h"
#include "shell/text/text_widgets.h"
#include "shell/thumbs/thumbs_page.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace tolvex::shell {

namespace {

using test_support::QuietInput;
using test_support::ShowAndActivate;

// The red part is the lowest byte and the blue part the highest of the three. The ground is a grey
// that no pass draws in, so a pixel that still has it was not touched.
constexpr Colour kGround = 0x00404040;
constexpr Colour kRed = 0x000000FF;
constexpr Colour kBlue = 0x00FF0000;
constexpr Colour kGreen = 0x0000FF00;

using PixelSet = std::set<std::pair<int, int>>;

// The set is ordered by x and then by y: its first element is the topmost pixel of the leftmost
// column, which need not be the topmost pixel of the whole shape.
PixelSet PixelsOf(const PictureBuffer& p, Colour c)
{
    PixelSet s;
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = 0; x < p.Width(); ++x) {
            if (p.Pixel(x, y) == c) {
                s.insert({ x, y });
            }
        }
    }
    return s;
}

// Moves the set without clipping, so a shape pushed over the edge would no longer match what a
// picture can hold.
PixelSet Shifted(const PixelSet& s, int dx, int dy)
{
    PixelSet out;
    for (const auto& [x, y] : s) {
        out.insert({ x + dx, y + dy });
    }
    return out;
}

// Walks over the size of `a`, so `b` must be at least as large. The tests compare a picture with
// its own earlier copy.
bool Same(const PictureBuffer& a, const PictureBuffer& b)
{
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.Pixel(x, y) != b.Pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

/// Runs `act` on the modal dialog that the next `exec` opens.
void OnNextModal(std::function<void(QWidget*)> act)
{
    // The timer fires once events run again, which is inside the dialog's own event loop.
    // OnNextModal must therefore be called before the click that opens the dialog, since that
    // click does not return until the dialog is closed.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = nullptr;
        test_support::Spin([&] { return (modal = QApplication::activeModalWidget()) != nullptr; });
        act(modal);
    });
}

} // namespace

// init and cleanup run around each test and around each row of a data test, so every run gets its
// own folder, program and pictures.
class TextPageTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The folder has to exist before the program is built on it.
        home_ = std::make_unique<testing::TempFolder>();
        // Set before the program is made, so that its receiver starts on silence and not on a
        // sound device.
        QVERIFY(QuietInput());
        app_ = std::make_unique<StationApp>(Folder());
        QVERIFY(ShowAndActivate(*app_));
        text_ = app_->Form().TextTool();
        QVERIFY(text_ != nullptr);
        // A click on the picture writes text while this page is the open one; the Large Screen
        // test checks the other case.
        app_->Form().TabbedNotebook1()->setCurrentWidget(text_);
        // Showing and placing the windows can leave this flag set, and the first click of a test
        // would then be swallowed.
        text_->IgnorePictureClick = false;
        SettingsRecord& s = app_->Stn().Settings();
        // Font, size and colours are fixed here because the tests count and compare pixels. The
        // face, the outline and the box get different colours, so that each pass can be found by
        // its own.
        s.TextFontName.Assign("DejaVu Sans");
        s.TextFontHeight = -16;
        s.TextFontStyle = 0;
        s.CharColor = kRed;
        s.OutlineColor = kBlue;
        s.CharBackgroundColor = kGreen;
        // Filled after the activation, so nothing from the start of the program is left in the
        // pictures the tests count.
        app_->Stn().Pictures().RXBox.Fill(kGround);
        app_->Stn().Pictures().TXBox.Fill(kGround);
        text_->UseCharColor()->setChecked(true);
    }
    void cleanup()
    {
        // The program goes first, while the folder it was given still exists. text_ belongs to the
        // form and is stale from here until the next init.
        app_.reset();
        home_.reset();
    }

    void TextPassesLieWhereTheSwitchesSay()
    {
        text_->TextEditline()->setText("Kg0");
        PictureBuffer& rx = app_->Stn().Pictures().RXBox;
        // Each call starts from a clean picture and clicks the same point, so the pixel sets of
        // different switch settings can be compared directly.
        const auto write = [&](bool face, bool outline, bool back) {
            rx.Fill(kGround);
            text_->UseCharColor()->setChecked(face);
            text_->UseCharOutline()->setChecked(outline);
            text_->UseCharBackColor()->setChecked(back);
            QTest::mouseClick(app_->Form().Picture(), Qt::LeftButton, {}, QPoint(50, 60));
        };

        write(false, true, false); // only "Out Line ": once, at (x, y)
        const PixelSet outline = PixelsOf(rx, kBlue);
        QVERIFY(outline.size() > 20);
        // Checks the first pixel of the leftmost column: the text lies to the right of and below
        // the clicked point, which is its top left corner.
        QCOMPARE(outline.begin()->first >= 50 && outline.begin()->second >= 60, true);
        // 320 * 256 is 81920 pixels, each either ground or outline. A smoothed edge would bring in
        // a third colour and break this sum.
        QCOMPARE(PixelsOf(rx, kGround).size() + outline.size(), std::size_t(320 * 256));

        write(true, false, false); // only "Char Color": once, one pixel down and right
        // The face keeps its place one pixel down and right even when no outline is drawn, so
        // switching the outline on does not move the text.
        QVERIFY(PixelsOf(rx, kRed) == Shifted(outline, 1, 1));
        QCOMPARE(PixelsOf(rx, kGround).size() + outline.size(), std::size_t(320 * 256));

        write(true, true, false); // the face ringed by the outline
        const PixelSet face = PixelsOf(rx, kRed);
        // The face is complete, so it is drawn after the outline; in the other order the outline
        // would cover part of it.
        QVERIFY(face == Shifted(outline, 1, 1));
        for (const auto& [x, y] : face) {
            // For a face pixel at (60, 70) the pixels at (59, 69), (61, 71), (61, 69) and (59, 71)
            // must be face or outline. The ring thus reaches one pixel out on all four diagonals.
            for (const auto& [dx, dy] : { std::pair { -1, -1 }, { 1, 1 }, { 1, -1 }, { -1, 1 } }) {
                const Colour c = rx.Pixel(x + dx, y + dy);
                QVERIFY(c == kRed || c == kBlue);
            }
        }

        write(false, false, true); // the box alone, with the text in black over it
        const PixelSet box = PixelsOf(rx, kGreen);
        QVERIFY(box.size() > 200);
        // The box begins exactly at the clicked point.
        QCOMPARE(*box.begin(), std::make_pair(50, 60));
        // With just the box switched on, the text is written in black and at (x, y), without the
        // one pixel shift of the face; hence the shift back by one.
        QVERIFY(PixelsOf(rx, kBlack) == Shifted(face, -1, -1));
        QCOMPARE(box.size() + PixelsOf(rx, kBlack).size() + PixelsOf(rx, kGround).size(),
            std::size_t(320 * 256));

        // On the transmit picture when its tab is shown; an empty line writes nothing.
        app_->Form().ImageTabSet()->setCurrentIndex(1);
        write(true, false, false);
        QVERIFY(PixelsOf(app_->Stn().Pictures().TXBox, kRed) == Shifted(outline, 1, 1));
        // The undo remembers which picture was written, so it can give back the right one.
        QCOMPARE(text_->Undo().UndoTarget, std::optional<PictureId>(PictureId::TXBox));
        text_->TextEditline()->clear();
        // Refilled because the write just above left red pixels that would spoil the count.
        app_->Stn().Pictures().TXBox.Fill(kGround);
        QTest::mouseClick(app_->Form().Picture(), Qt::LeftButton, {}, QPoint(50, 60));
        QCOMPARE(PixelsOf(app_->Stn().Pictures().TXBox, kGround).size(), std::size_t(320 * 256));
    }

    void FillsWithEachPatternAndItsFrame_data()
    {
        QTest::addColumn<int>("item");
        // One row per entry of the box, named after the pattern, so a failure tells which pattern
        // it was.
        for (int i = 0; i < kFillPatternCount; ++i) {
            QTest::newRow(kFillPatternNames[static_cast<std::size_t>(i)]) << i;
        }
    }
    void FillsWithEachPatternAndItsFrame()
    {
        QFETCH(int, item);
        SettingsRecord& s = app_->Stn().Settings();
        // The ground of the fill is white. The hatch and the frame take the character colour,
        // which init set to red.
        s.FillColor = kWhite;
        app_->Form().ImageTabSet()->setCurrentIndex(1);
        // The pattern must be chosen before the click, which fills at once with the current one.
        text_->PaternBox()->setCurrentIndex(item);
        QTest::mouseClick(text_->ClearScreen(), Qt::LeftButton);
        const PictureBuffer& tx = app_->Stn().Pictures().TXBox;
        // The frame is the outermost line of the picture: rows 0 and 255 here, columns 0 and 319
        // in the next loop.
        for (int i = 0; i < 320; ++i) {
            QCOMPARE(tx.Pixel(i, 0), kRed);
            QCOMPARE(tx.Pixel(i, 255), kRed);
        }
        for (int i = 0; i < 256; ++i) {
            QCOMPARE(tx.Pixel(0, i), kRed);
            QCOMPARE(tx.Pixel(319, i), kRed);
        }
        // Inside the frame: only the two colours, and the hatch's own geometry.
        const auto red = [&](int x, int y) { return tx.Pixel(x, y) == kRed; };
        // `lines` counts red pixels, not hatch lines. The four flags start true and fall at the
        // first pixel that differs from its neighbour to the right, below, down right or up right;
        // a flag still true at the end means that the pattern runs in that direction.
        int lines = 0;
        bool rowsUniform = true, columnsUniform = true, down = true, up = true;
        bool fullRow = false, fullColumn = false;
        // The bounds keep the neighbours inside the frame as well: x + 1 reaches 317, y - 1
        // reaches 1 and y + 1 reaches 253. A pixel of the frame would make every flag fall.
        for (int y = 2; y < 253; ++y) {
            bool all = true;
            for (int x = 2; x < 317; ++x) {
                QVERIFY(tx.Pixel(x, y) == kRed || tx.Pixel(x, y) == kWhite);
                lines += red(x, y) ? 1 : 0;
                rowsUniform = rowsUniform && red(x, y) == red(x + 1, y);
                columnsUniform = columnsUniform && red(x, y) == red(x, y + 1);
                down = down && red(x, y) == red(x + 1, y + 1);
                up = up && red(x, y) == red(x + 1, y - 1);
                all = all && red(x, y);
            }
            fullRow = fullRow || all;
        }
        // The loop above goes row by row and can find a full red row; finding a full red column
        // takes a second pass with the loops exchanged.
        for (int x = 2; x < 317; ++x) {
            bool all = true;
            for (int y = 2; y < 253; ++y) {
                all = all && red(x, y);
            }
            fullColumn = fullColumn || all;
        }
        switch (FillPatternOfItem(item)) {
        case FillPattern::Solid:
            QCOMPARE(lines, 0);
            break;
        // Along a horizontal line the colour does not change, so the rows are uniform. The columns
        // must not be, or the whole area would be one colour.
        case FillPattern::Horizontal:
            QVERIFY(lines > 0 && rowsUniform && !columnsUniform);
            break;
        case FillPattern::Vertical:
            QVERIFY(lines > 0 && columnsUniform && !rowsUniform);
            break;
        // y grows downwards, so a line that falls to the right has equal colours at (x, y) and (x
        // + 1, y + 1).
        case FillPattern::DownDiagonal:
            QVERIFY(lines > 0 && down && !up);
            break;
        case FillPattern::UpDiagonal:
            QVERIFY(lines > 0 && up && !down);
            break;
        // The cross is known by at least one unbroken red row and one unbroken red column, which
        // the diagonal cross must not have.
        case FillPattern::Cross:
            QVERIFY(fullRow && fullColumn && !down && !up);
            break;
        case FillPattern::DiagonalCross:
            QVERIFY(lines > 0 && !fullRow && !fullColumn && !down && !up);
            break;
        }
    }

    void OopsAndTheRightClickUndo()
    {
        PictureBuffers& p = app_->Stn().Pictures();
        for (int y = 0; y < 256; ++y) {
            // Each row gets its own green value, so an undo that gave the rows back in the wrong
            // place would not match. The lower bound y + 1 is exclusive.
            p.TXBox.FillRect(0, y, 320, y + 1, MakeColour(0, static_cast<uint8_t>(y), 9));
        }
        const PictureBuffer before = p.TXBox;
        app_->Form().ImageTabSet()->setCurrentIndex(1);
        QVERIFY(!text_->CharUndo()->isEnabled());
        QTest::mouseClick(text_->ClearScreen(), Qt::LeftButton);
        QVERIFY(!Same(p.TXBox, before));
        QVERIFY(text_->CharUndo()->isEnabled());
        QTest::mouseClick(text_->CharUndo(), Qt::LeftButton);
        QVERIFY(Same(p.TXBox, before));
        // There is one step of undo: once used, the button is off until the next write or fill.
        QVERIFY(!text_->CharUndo()->isEnabled());

        // A text write, undone with a right click on the picture.
        text_->TextEditline()->setText("OOPS");
        QTest::mouseClick(app_->Form().Picture(), Qt::LeftButton, {}, QPoint(30, 30));
        QVERIFY(!Same(p.TXBox, before));
        QTest::mouseClick(app_->Form().Picture(), Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
        QVERIFY(!Same(p.TXBox, before)); // not the right button alone
        // The place of the right click does not matter: the text was written at (30, 30) and the
        // click is at (5, 5).
        QTest::mouseClick(app_->Form().Picture(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(Same(p.TXBox, before));

        // The thumbnail palette takes workImage: "OOPS!" is given up.
        QTest::mouseClick(app_->Form().Picture(), Qt::LeftButton, {}, QPoint(30, 30));
        // Shows that an undo was on offer, so that its loss after the palette click means
        // something.
        QVERIFY(text_->CharUndo()->isEnabled());
        auto* thumbs = app_->Form().findChild<ThumbsPage*>();
        app_->Form().TabbedNotebook1()->setCurrentWidget(thumbs);
        QTest::mouseClick(thumbs->ThumbsPal(), Qt::LeftButton, {}, QPoint(40, 30));
        QVERIFY(!text_->CharUndo()->isEnabled());
    }

    void RoomAboveTheRowBeingReceived()
    {
        EngineState& s = app_->Stn().State();
        PictureBuffer& rx = app_->Stn().Pictures().RXBox;
        text_->TextEditline()->setText("W");
        QSignalSpy shown(&app_->Services(), &QtServices::MessageShown);
        // The reception is acted by setting the state directly. The row stays at 100, so the two
        // clicks below meet the same limit.
        s.Receiving = true;
        s.RxRow = 100;
        // Row 84 leaves 16 rows above the one being received, and the text is refused; row 80
        // leaves 20, and it is written.
        QTest::mouseClick(app_->Form().Picture(), Qt::LeftButton, {}, QPoint(20, 84));
        const bool refusedUntouched = PixelsOf(rx, kGround).size() == std::size_t(320 * 256);
        QTest::mouseClick(app_->Form().Picture(), Qt::LeftButton, {}, QPoint(20, 80));
        const int undoHeight = text_->Undo().UndoHeight;
        const bool written = PixelsOf(rx, kRed).size() > 10;
        // The results were kept in variables so that this flag can be cleared before the first
        // check. A failing QVERIFY leaves the function at once, and the program would then be
        // closed as if still receiving.
        s.Receiving = false;
        QVERIFY(refusedUntouched);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(
            shown[0][1].toString(), QString("Not Enough Room To Past Text At Current RX Point"));
        QVERIFY(written);
        // The undo covers the rows above the receiving row at the moment of the write, 100 here,
        // and not the whole picture.
        QCOMPARE(undoHeight, 100);

        // The undo gives back only the rows received at the write.
        rx.FillRect(0, 150, 320, 160, kWhite); // received after it
        QTest::mouseClick(text_->CharUndo(), Qt::LeftButton);
        QCOMPARE(PixelsOf(rx, kRed).size(), std::size_t(0));
        QCOMPARE(rx.Pixel(10, 155), kWhite);
    }

    void SlashedZeroForTypedZerosOnly()
    {
        QLineEdit* line = text_->TextEditline();
        line->clear();
        QTest::mouseClick(text_->SlashZero(), Qt::LeftButton);
        QCOMPARE(app_->Stn().Settings().SlashZero, 1);
        // keyClicks sends real key events, which the replacement acts on; setText would pass it
        // by.
        QTest::keyClicks(line, "A0B");
        QCOMPARE(line->text(), QString("A\u00D8B"));
        QApplication::clipboard()->setText("100");
        line->paste();
        // The pasted zeros stay plain, so the change belongs to the key and not to the text.
        QCOMPARE(line->text(), QString("A\u00D8B100"));
        // The record holds the slashed zero as the one byte 0xD8. The literal is split because the
        // "B" and the digits after it would otherwise be read as part of the hex number.
        QCOMPARE(app_->Stn().Settings().TextLine.View(),
            std::string("A\xD8"
                        "B100"));
        QTest::mouseClick(text_->SlashZero(), Qt::LeftButton);
        QTest::keyClicks(line, "0");
        // Switching off affects later keys alone: the slashed zero already in the line stays.
        QCOMPARE(line->text(), QString("A\u00D8B1000"));
        QCOMPARE(line->maxLength(), 40);
    }

    void StoredLines()
    {
        QListWidget* list = text_->TextEditDropBox();
        QVERIFY(!list->isVisible());
        QTest::mouseClick(text_->EditDropButton(), Qt::LeftButton);
        QVERIFY(list->isVisible());
        QVERIFY(text_->EditDropButton()->isChecked());
        // An empty stored line is shown as "blank", so that the row can be seen and clicked.
        QCOMPARE(list->item(0)->text(), QString("blank"));

        QSignalSpy shown(&app_->Services(), &QtServices::MessageShown);
        // Taken after the list is open, since the position of a row is known once the list is laid
        // out. The third row is index 2 and belongs to TextPresets[2].
        const QPoint third = list->visualItemRect(list->item(2)).center();
        // A right click stores the line, but needs a selected row first. Without one there is a
        // message and nothing is stored.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, third);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown[0][1].toString(), QString(" You Must Select a line"));

        text_->TextEditline()->setText("CQ CQ de DL0ABC");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
        // Queues an answer for the next box. Later boxes find the queue empty and get their first
        // button again, which is why the second right click stores the line.
        app_->Services().Answers.push_back(MessageResult::Cancel);
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, third);
        QVERIFY(app_->Stn().Settings().TextPresets[2].Empty());
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, third);
        // One refusal without a selection and two questions, of which the first was cancelled.
        QCOMPARE(shown.count(), 3);
        QCOMPARE(shown[2][1].toString(), QString(" This will over write Current Entry?"));
        QCOMPARE(app_->Stn().Settings().TextPresets[2].View(), "CQ CQ de DL0ABC");
        QCOMPARE(list->item(2)->text(), QString("CQ CQ de DL0ABC"));
        QCOMPARE(list->currentRow(), 2);

        text_->TextEditline()->setText("other");
        // The way back: a double click takes the stored line into the edit, over what was there.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third);
        QCOMPARE(text_->TextEditline()->text(), QString("CQ CQ de DL0ABC"));
        QTest::mouseClick(text_->EditDropButton(), Qt::LeftButton);
        QVERIFY(!list->isVisible());
    }

    void MixerBoxesAndFonts()
    {
        SettingsRecord& s = app_->Stn().Settings();
        // The scales are upside down, 255 minus the position: 0 gives 255, 255 gives 0 and 55
        // gives 200, so the mix is (255, 0, 200).
        text_->RedScoll()->setValue(0); // top: 255
        text_->greenscroll()->setValue(255);
        text_->bluescroll()->setValue(55);
        QCOMPARE(uint32_t(s.MixColor), MakeColour(255, 0, 200));
        QCOMPARE(text_->MixingBox()->CurrentColour(), MakeColour(255, 0, 200));
        // A click on a role's box gives that role the mixed colour. Moving the scales alone
        // changes the mix and no role.
        QTest::mouseClick(text_->ClearPaintBox(), Qt::LeftButton);
        QCOMPARE(uint32_t(s.FillColor), MakeColour(255, 0, 200));
        QCOMPARE(text_->ClearPaintBox()->CurrentColour(), MakeColour(255, 0, 200));
        QCOMPARE(uint32_t(s.CharColor), kRed); // the other roles keep theirs
        QTest::mouseClick(text_->CharPaintBox(), Qt::LeftButton);
        QCOMPARE(uint32_t(s.CharColor), MakeColour(255, 0, 200));

        // The sample shows the last character of the line in the face colour.
        text_->UseCharColor()->setChecked(true);
        text_->UseCharOutline()->setChecked(false);
        text_->UseCharBackColor()->setChecked(false);
        text_->TextEditline()->setText("AB");
        int ink = 0;
        const QImage& sample = text_->CharWorkImage()->Image();
        for (int y = 0; y < sample.height(); ++y) {
            for (int x = 0; x < sample.width(); ++x) {
                // An exact match is asked for, so only ink in the pure face colour counts.
                ink += sample.pixelColor(x, y) == QColor(255, 0, 200) ? 1 : 0;
            }
        }
        QVERIFY(ink > 10);

        // "FONTS": the dialog's font becomes the text font and the caption.
        OnNextModal([](QWidget* modal) {
            auto* dialog = qobject_cast<TFontDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QFont f("DejaVu Serif");
            f.setPointSize(18);
            f.setItalic(true);
            dialog->SetChosenFont(f);
            dialog->accept();
        });
        QTest::mouseClick(text_->CharSettings(), Qt::LeftButton);
        QCOMPARE(s.TextFontName.View(), "DejaVu Serif");
        // 18 points at 96 dots per inch are 18 * 96 / 72 = 24 pixels. The minus sign follows the
        // Windows way of giving the height of the characters without the extra space above them.
        QCOMPARE(int32_t(s.TextFontHeight), -24);
        // 2 is the style value for italic, the one style set on the chosen font.
        QCOMPARE(s.TextFontStyle, 2);
        QCOMPARE(text_->CharSettings()->text(), QString("DejaVu Serif"));
        // Cancelled: the font stays.
        OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QTest::mouseClick(text_->CharSettings(), Qt::LeftButton);
        QCOMPARE(int32_t(s.TextFontHeight), -24);
        // Writes some text and takes a picture of the window when the variable names a folder;
        // otherwise the step is skipped.
        if (const char* shots = std::getenv("KORVANE_SCREENSHOTS")) {
            QTest::mouseClick(app_->Form().Picture(), Qt::LeftButton, {}, QPoint(40, 120));
            app_->Form().grab().save(QString(shots) + "/main-window-text-page.png");
        }
    }

    void PointerPositionAndTheActivatingClick()
    {
        PictureArea* area = app_->Form().Picture();
        auto* xy = app_->Form().findChild<QLineEdit*>("XYDisplay");
        // Without tracking, Qt reports moves only while a button is held, and the position display
        // would stand still.
        QVERIFY(area->hasMouseTracking());
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 20), area->mapToGlobal(QPointF(10, 20)),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        // The display counts from 1, so the pixel (10, 20) reads "11,21".
        QCOMPARE(xy->text(), QString("11,21"));

        // The window moved with the pointer over the picture: the next click
        // is the one that brought it there, and writes nothing.
        text_->TextEditline()->setText("X");
        // The pointer must be over the picture before the window moves, as this is what makes the
        // next click count as the activating one.
        QCursor::setPos(area->mapToGlobal(QPoint(40, 40)));
        app_->Form().move(app_->Form().pos() + QPoint(3, 0));
        // The move is reported through the event loop, so the flag is waited for and not read at
        // once.
        QVERIFY(test_support::Spin([&] { return text_->IgnorePictureClick; }));
        PictureBuffer& rx = app_->Stn().Pictures().RXBox;
        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(PixelsOf(rx, kGround).size(), std::size_t(320 * 256));
        // The click before this one used the flag up, so the second click at the same place
        // writes.
        QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(40, 40));
        QVERIFY(PixelsOf(rx, kRed).size() > 10);
    }

    void LargeScreenWritesWithItsOwnUndo()
    {
        TForm2& large = app_->Large();
        PictureBuffer& limage = app_->Stn().Pictures().Limage;
        limage.Fill(kGround);
        const PictureBuffer before = limage;
        auto* picture = large.findChild<QWidget*>("Limage");
        QPushButton* oops = large.Button("CharUndo");
        QVERIFY(picture != nullptr && oops != nullptr);
        QCOMPARE(oops->text(), QString("OOP's"));
        QVERIFY(!oops->isEnabled());

        text_->TextEditline()->setText("DX");
        text_->UseCharColor()->setChecked(true);
        // The point lies outside 320 by 256, so the write must go to the large picture in its own
        // size and not through the smaller ones.
        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(500, 400));
        const PixelSet face = PixelsOf(limage, kRed);
        QVERIFY(face.size() > 10);
        // Greater and not equal, because the face is shifted by one pixel here as in the main
        // window.
        QVERIFY(face.begin()->first > 500 && face.begin()->second > 400);
        QVERIFY(oops->isEnabled());
        QVERIFY(!text_->CharUndo()->isEnabled()); // the main window's undo is apart
        QTest::mouseClick(picture, Qt::RightButton, {}, QPoint(5, 5));
        // The right click undoes here too, wherever it falls, and the button goes off with it.
        QVERIFY(Same(limage, before));
        QVERIFY(!oops->isEnabled());

        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(oops, Qt::LeftButton);
        QVERIFY(Same(limage, before));

        // Only with the TEXT page open.
        app_->Form().TabbedNotebook1()->setCurrentIndex(0);
        QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(Same(limage, before));
    }

private:
    // The slash is added because the folder is used as a prefix, with file names put straight
    // behind it.
    std::string Folder() const { return home_->Path() + "/"; }
    // Declared before app_, so that the program is also destroyed first if cleanup has not run.
    std::unique_ptr<testing::TempFolder> home_;
    std::unique_ptr<StationApp> app_;
    // Not owned: it points into the form of app_ and is set anew by each init.
    TextPage* text_ = nullptr;
};

} // namespace tolvex::shell

QTEST_MAIN(tolvex::shell::TextPageTest)
#include "text_page_test.moc"
