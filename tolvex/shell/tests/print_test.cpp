// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// "&Print" into a PDF file, offscreen, with the print dialog answered by the
// test: one page, the picture on show in the fixed rectangle.
#include "receiver/tests/air_wav.h"
#include "shell/picture_files/picture_workspace.h"
#include "shell/printing/print_picture.h"
#include "shell/tests/picture_test_support.h"

#include <QAction>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTransform>
#include <memory>
#include <string>

namespace tolvex::shell {

using testing::Gradient;
using testing::QuietInput;
using testing::ShowAndActivate;

namespace {

/// The streams of a PDF file, inflated where they are compressed.
QList<QByteArray> Streams(const QByteArray& pdf)
{
    // Finds each "stream" and "endstream" pair by searching the text, without reading the PDF's
    // object table or the stream lengths. The search stops at the first start without an end.
    QList<QByteArray> streams;
    qsizetype at = 0;
    for (;;) {
        const qsizetype start = pdf.indexOf("stream\n", at);
        if (start < 0) {
            break;
        }
        const qsizetype end = pdf.indexOf("endstream", start);
        if (end < 0) {
            break;
        }
        // Skips the 7 characters of "stream" and its newline: with start at 100 and end at 150,
        // the body is the 43 bytes from 107.
        const QByteArray body = pdf.mid(start + 7, end - start - 7);
        // qUncompress wants the length first; give it room enough.
        QByteArray sized(4, '\0');
        // The length is four bytes, highest first, so 0x10 in the second one means 0x00100000, or
        // 1 MiB.
        sized[1] = 0x10;
        const QByteArray inflated = qUncompress(sized + body);
        // qUncompress returns an empty array for data that isn't in zlib format. Such a body is
        // kept as it stands, which is how a JPEG picture comes through whole.
        streams << (inflated.isEmpty() ? body : inflated);
        // Goes past the 9 letters of "endstream"; otherwise the "stream" inside that word would be
        // taken for the start of another one.
        at = end + 9;
    }
    return streams;
}

/// The device rectangle [printer units] that the content stream maps the image
/// onto: the page's own transform (points per printer unit) comes first, then
/// the drawing's, then the image's unit square.
struct Placement {
    // Stays 0 when the content holds no transform at all.
    double pointsPerUnit = 0;
    QRectF rect;
};

// Collects the "cm" operators in front of the image's "Do" and multiplies them into one transform.
// The caller passes only content that contains " Do". Saved and restored graphics states are not
// followed, so each of these transforms is taken to be still in force at the image.
Placement ImagePlacement(const QByteArray& content)
{
    static const QRegularExpression cm(
        "(-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) cm");
    const qsizetype image = content.indexOf(" Do");
    QTransform drawing;
    Placement placement;
    bool first = true;
    auto it = cm.globalMatch(QString::fromLatin1(content.left(image)));
    while (it.hasNext()) {
        const auto m = it.next();
        // The six numbers of "cm" stand in the order that this QTransform constructor takes: the
        // four of the matrix, then the two of the shift.
        const QTransform t(m.captured(1).toDouble(), m.captured(2).toDouble(),
            m.captured(3).toDouble(), m.captured(4).toDouble(), m.captured(5).toDouble(),
            m.captured(6).toDouble());
        if (first) {
            // The first transform is kept apart, so that the rectangle stays in printer units
            // instead of points.
            placement.pointsPerUnit = t.m11();
            first = false;
        } else {
            // A later "cm" acts on the coordinates before the earlier ones do, and in QTransform
            // the left factor is applied first. For a doubling followed by a shift of 5, the unit
            // square is shifted and then doubled, and covers x from 10 to 12; the other order
            // would give 5 to 7.
            drawing = t * drawing;
        }
    }
    // mapRect returns an upright rectangle even when a transform flips the image, so the result
    // can be compared directly.
    placement.rect = drawing.mapRect(QRectF(0, 0, 1, 1));
    return placement;
}

} // namespace

// Each test puts a RunPrintDialog function into the workspace, which sends the QPrinter to a PDF
// file in the test's folder and returns whether to go on. The "Print1" action is then triggered,
// and the test looks at the file, or at its absence, and at the message shown.
class PrintTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        home_ = std::make_unique<tolvex::testing::TempFolder>();
        QVERIFY(QuietInput());
    }
    void cleanup() { home_.reset(); }

    // Pages are counted by "/Type /Page" with a newline or a space after it, so the "/Type /Pages"
    // entry of the page tree is left out.
    void PrintsThePictureOnShowInTheFixedRectangle()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        PictureBuffers& p = app.Stn().Pictures();
        // Black, so that printing the wrong one of the two pictures can't pass the colour check at
        // the end.
        p.RXBox.Fill(kBlack);
        p.TXBox = Gradient(320, 256);
        app.Form().ImageTabSet()->setCurrentIndex(1); // the transmit picture

        const QString pdf = QString::fromStdString(home_->File("print.pdf"));
        int dialogs = 0;
        int resolution = 0;
        PictureWorkspace& ws = PictureWorkspace::Of(app.Services());
        ws.RunPrintDialog = [&](QPrinter& printer, QWidget*) {
            ++dialogs;
            // Read before the output is changed, so this is the resolution the program had set
            // when it opened the dialog.
            resolution = printer.resolution();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        app.Form().findChild<QAction*>("Print1")->trigger();
        QCOMPARE(dialogs, 1);
        QCOMPARE(resolution, kPrintResolution);

        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // Keeps a copy under the name given in this variable. QFile::copy doesn't replace an
        // existing file.
        if (const char* keep = std::getenv("KORVANE_KEEP_PDF")) {
            QFile::copy(pdf, keep);
        }
        // One page, with the picture's 320 x 256 pixels.
        QCOMPARE(
            bytes.count(QByteArray("/Type /Page\n")) + bytes.count(QByteArray("/Type /Page ")), 1);
        QVERIFY(bytes.contains("/Width 320") && bytes.contains("/Height 256"));
        // Drawn into (0, 0)-(1600, 1280) of the printer's units, which are 1/300 inch.
        QByteArray content;
        QImage printed;
        for (const QByteArray& s : Streams(bytes)) {
            if (s.contains(" Do")) {
                content = s;
            }
            // These two bytes begin every JPEG file.
            if (s.startsWith("\xff\xd8")) { // the picture, as a JPEG
                printed = QImage::fromData(s);
            }
        }
        // The transmit picture, not the black receive picture.
        QCOMPARE(printed.size(), QSize(320, 256));
        // The gradient has red 300 * 255 / 320 = 239 at the first pixel and green 250 * 255 / 256
        // = 249 at the second. The limit of 200 leaves room for JPEG losses, while the black
        // picture stays far below it.
        QVERIFY(qRed(printed.pixel(300, 10)) > 200 && qGreen(printed.pixel(10, 250)) > 200);
        QVERIFY(!content.isEmpty());
        const Placement placed = ImagePlacement(content);
        // A point is 1/72 inch, so at 300 units to the inch one unit is 0.24 points.
        QCOMPARE(placed.pointsPerUnit, 72.0 / kPrintResolution);
        QCOMPARE(placed.rect, QRectF(kPrintRect));
    }

    void CancelledDialogPrintsNothing()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        const QString pdf = QString::fromStdString(home_->File("none.pdf"));
        // The PDF output is set up even though the dialog is cancelled, so a print that went ahead
        // regardless would leave a file to be found.
        PictureWorkspace::Of(app.Services()).RunPrintDialog = [&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return false;
        };
        app.Form().findChild<QAction*>("Print1")->trigger();
        QVERIFY(!QFile::exists(pdf));
    }

    void PrinterThatCannotBeginIsReported()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        // These folders are never created, so the PDF can't be opened for writing although the
        // dialog was accepted.
        const QString pdf = QString::fromStdString(home_->File("no/such/folder/print.pdf"));
        PictureWorkspace::Of(app.Services()).RunPrintDialog = [&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        QSignalSpy shown(&app.Services(), &QtServices::MessageShown);
        app.Form().findChild<QAction*>("Print1")->trigger();
        QCOMPARE(shown.count(), 1);
        // The second argument of the signal is the text, which has to name the file that failed.
        QCOMPARE(
            shown[0][1].toString(), "The picture was not printed: " + pdf + " cannot be written.");
        QVERIFY(!QFile::exists(pdf));
    }

private:
    std::string Folder() const { return home_->Path() + "/"; }
    std::unique_ptr<tolvex::testing::TempFolder> home_;
};

} // namespace tolvex::shell

QTEST_MAIN(tolvex::shell::PrintTest)
#include "print_test.moc"
