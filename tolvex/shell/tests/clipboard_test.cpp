// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The clipboard exchange on Qt's offscreen platform (its clipboard works
// within the process): copy then paste, the placements of pasted pictures,
// the device-independent bitmap through "CLIPDIB.BMP", damaged clipboard
// data, and the refusals while a picture is received or sent.
#include "engine/mode_select.h"
#include "image/bitmap_writer.h"
#include "image/paste_placement.h"
#include "receiver/tests/air_wav.h"
#include "shell/clipboard/large_clipboard.h"
#include "shell/clipboard/main_clipboard.h"
#include "shell/tests/picture_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <memory>
#include <string>

namespace tolvex::shell {

using testing::Differences;
using testing::Gradient;
using testing::QuietInput;
using testing::ShowAndActivate;
using testing::Spin;

namespace {

constexpr uint16_t kBw8 = 21;
constexpr uint16_t kPd120 = 33;

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

/// An 8-bit bitmap block of width x height with 16 colours in its table:
/// colour k is (16 k, 255 - 16 k, 40); pixel (x, y) has index (x + y) % 16.
QByteArray Dib8(int width, int height, int cutBytes = 0)
{
    QByteArray b;
    const auto put = [&b](uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            b.append(static_cast<char>(v >> (8 * k)));
        }
    };
    const int rowBytes = (width + 3) / 4 * 4;
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(8, 2);
    put(0, 4);
    put(static_cast<uint32_t>(rowBytes * height), 4);
    put(2835, 4);
    put(2835, 4);
    put(16, 4); // colours used
    put(0, 4);
    for (uint32_t k = 0; k < 16; ++k) {
        put(40, 1); // blue
        put(255 - 16 * k, 1);
        put(16 * k, 1);
        put(0, 1);
    }
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < rowBytes; ++x) {
            put(x < width ? static_cast<uint32_t>((x + y) % 16) : 0, 1);
        }
    }
    b.chop(cutBytes);
    return b;
}

Colour Dib8Colour(int x, int y)
{
    const auto k = static_cast<uint8_t>((x + y) % 16);
    return MakeColour(static_cast<uint8_t>(16 * k), static_cast<uint8_t>(255 - 16 * k), 40);
}

void PutDib(const QByteArray& block)
{
    auto* mime = new QMimeData;
    mime->setData("image/bmp", block);
    Clipboard()->setMimeData(mime);
}

} // namespace

class ClipboardTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        home_ = std::make_unique<tolvex::testing::TempFolder>();
        QVERIFY(QuietInput());
    }
    void cleanup() { home_.reset(); }

    void CopyThenPasteGivesThePictureBack()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        PictureBuffers& p = app.Stn().Pictures();
        p.RXBox = Gradient(320, 256);
        QTest::mouseClick(app.Form().Button("ToClip"), Qt::LeftButton); // "&>": RXBox on show
        QCOMPARE(Clipboard()->image().size(), QSize(320, 256));
        QVERIFY(app.Form().Button("ToClip")->isEnabled());

        app.Form().ImageTabSet()->setCurrentIndex(1);
        p.TXBox.Fill(kBlack);
        QTest::mouseClick(app.Form().Button("FromClip"), Qt::LeftButton); // "&<" into TXBox
        QCOMPARE(Differences(p.TXBox, p.RXBox), 0);
        QVERIFY(app.Form().Button("FromClip")->isEnabled());

        // The menu items: the receive picture out, into the transmit picture.
        app.Form().ImageTabSet()->setCurrentIndex(0);
        p.RXBox.Fill(MakeColour(1, 2, 3));
        p.TXBox.Fill(kBlack);
        Trigger(app, "Copy1");
        Trigger(app, "Paste1");
        QCOMPARE(p.TXBox.Pixel(100, 100), MakeColour(1, 2, 3));

        // The Large Screen's pair, and the menu items that run them.
        p.Limage = Gradient(640, 496);
        Trigger(app, "QLCopy1");
        QCOMPARE(Clipboard()->image().size(), QSize(640, 496));
        p.Limage.Fill(kBlack);
        QTest::mouseClick(app.Large().Button("fromClip"), Qt::LeftButton);
        QCOMPARE(Differences(p.Limage, Gradient(640, 496)), 0);
        p.Limage.Fill(kBlack);
        Trigger(app, "WLPastCLP1");
        QCOMPARE(Differences(p.Limage, Gradient(640, 496)), 0);
    }

    void PastedPicturesArePlaced()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        app.Form().ImageTabSet()->setCurrentIndex(1);
        const PictureBuffer& tx = app.Stn().Pictures().TXBox;
        struct Case {
            int width, height;
            int left, top, right, bottom; // the picture's last column and row, inclusive
        };
        const Case cases[] = {
            { 640, 480, 0, 16, 319, 255 },
            { 100, 100, 110, 16, 209, 115 },
            { 1000, 256, 0, 16, 319, 97 },
        };
        for (const Case& c : cases) {
            const QString name = QString("%1 x %2").arg(c.width).arg(c.height);
            QImage image(c.width, c.height, QImage::Format_RGB32);
            image.fill(QColor(200, 10, 20));
            Clipboard()->setImage(image);
            QTest::mouseClick(app.Form().Button("FromClip"), Qt::LeftButton);
            const Colour red = MakeColour(200, 10, 20);
            QVERIFY2(tx.Pixel(c.left, c.top) == red && tx.Pixel(c.right, c.bottom) == red,
                qPrintable(name));
            QVERIFY2(tx.Pixel(c.left, c.top - 1) == kPasteGrey, qPrintable(name));
            if (c.left > 0) {
                QVERIFY2(tx.Pixel(c.left - 1, c.top) == kPasteGrey, qPrintable(name));
            }
            if (c.right < 319) {
                QVERIFY2(tx.Pixel(c.right + 1, c.top) == kPasteGrey, qPrintable(name));
            }
            if (c.bottom < 255) {
                QVERIFY2(tx.Pixel(c.left, c.bottom + 1) == kPasteGrey, qPrintable(name));
            }
        }
    }

    void DeviceIndependentBitmapGoesThroughTheBitmapFile()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        app.Form().ImageTabSet()->setCurrentIndex(1);
        const PictureBuffer& tx = app.Stn().Pictures().TXBox;
        PutDib(Dib8(64, 32));
        QVERIFY(!Clipboard()->mimeData()->hasImage());
        QTest::mouseClick(app.Form().Button("FromClip"), Qt::LeftButton);

        QFile file(QString::fromStdString(home_->File("CLIPDIB.BMP")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.left(2), QByteArray("BM"));
        QCOMPARE(static_cast<uint8_t>(bytes[10]), 118); // 14 + 40 + 16 x 4
        QCOMPARE(bytes.size(), 118 + 64 * 32);
        // Loaded as a bitmap file is: centred, below the grey band.
        QCOMPARE(tx.Pixel(127, 16), kLoadGrey);
        QCOMPARE(tx.Pixel(128, 16), Dib8Colour(0, 0));
        QCOMPARE(tx.Pixel(128 + 63, 16 + 31), Dib8Colour(63, 31));
        QCOMPARE(tx.Pixel(128 + 20, 16 + 5), Dib8Colour(20, 5));

        // The Large Screen reads it at its own size.
        QTest::mouseClick(app.Large().Button("fromClip"), Qt::LeftButton);
        const PictureBuffer& large = app.Stn().Pictures().Limage;
        QCOMPARE(large.Pixel(288, 16), Dib8Colour(0, 0));
    }

    void DamagedClipboardDataChangesNothing()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        app.Form().ImageTabSet()->setCurrentIndex(1);
        PictureBuffer& tx = app.Stn().Pictures().TXBox;
        tx = Gradient(320, 256);
        QSignalSpy shown(&app.Services(), &QtServices::MessageShown);

        // A block whose header claims one byte more than it holds, a header
        // alone, and bytes that are no picture at all.
        for (const QByteArray& data : { Dib8(64, 32, 1), Dib8(64, 32).left(40),
                 QByteArray("this is no picture at all, only words") }) {
            PutDib(data);
            QTest::mouseClick(app.Form().Button("FromClip"), Qt::LeftButton);
            QCOMPARE(Differences(tx, Gradient(320, 256)), 0);
            QVERIFY(app.Form().Button("FromClip")->isEnabled());
        }
        QVERIFY(!QFile::exists(QString::fromStdString(home_->File("CLIPDIB.BMP"))));
        // Text only: nothing to paste.
        Clipboard()->setText("K0ABC");
        QTest::mouseClick(app.Form().Button("FromClip"), Qt::LeftButton);
        QCOMPARE(Differences(tx, Gradient(320, 256)), 0);
        QCOMPARE(shown.count(), 0); // the main window only beeps

        // An image that Qt cannot read, on the Large Screen: its message, no change.
        auto* mime = new QMimeData;
        mime->setData("application/x-qt-image", "garbage");
        Clipboard()->setMimeData(mime);
        QVERIFY(Clipboard()->mimeData()->hasImage());
        PictureBuffer& large = app.Stn().Pictures().Limage;
        large = Gradient(640, 496);
        QTest::mouseClick(app.Large().Button("fromClip"), Qt::LeftButton);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown[0][1].toString(), QString(kClipFormatError));
        QCOMPARE(Differences(large, Gradient(640, 496)), 0);
    }

    void PastesAreRefusedWhileReceivingOrSending()
    {
        StationApp app(Folder());
        QVERIFY(ShowAndActivate(app));
        PictureBuffers& p = app.Stn().Pictures();
        QImage image(50, 50, QImage::Format_RGB32);
        image.fill(Qt::green);
        Clipboard()->setImage(image);
        QSignalSpy shown(&app.Services(), &QtServices::MessageShown);

        // Receiving: the receive picture is protected, the transmit one is not.
        QVERIFY(SelectMode(app.Stn().Context(), kBw8));
        QTest::mouseClick(app.Form().Button("Button1"), Qt::LeftButton);
        QVERIFY(app.Stn().State().Receiving);
        p.RXBox.Fill(kBlack);
        QTest::mouseClick(app.Form().Button("FromClip"), Qt::LeftButton);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown[0][1].toString(), QString(kRxProtected));
        QCOMPARE(p.RXBox.Pixel(160, 40), kBlack);
        Trigger(app, "Paste1");
        QCOMPARE(shown.count(), 1);
        QCOMPARE(p.TXBox.Pixel(160, 40), MakeColour(0, 255, 0));
        // A small picture leaves the large one free.
        QTest::mouseClick(app.Large().Button("fromClip"), Qt::LeftButton);
        QCOMPARE(shown.count(), 1);
        QTest::mouseClick(app.Form().Button("Button2"), Qt::LeftButton);

        // A large picture being received: the Large Screen refuses.
        QVERIFY(SelectMode(app.Stn().Context(), kPd120));
        QTest::mouseClick(app.Form().Button("Button1"), Qt::LeftButton);
        QVERIFY(app.Stn().State().Receiving);
        p.Limage.Fill(kBlack);
        QTest::mouseClick(app.Large().Button("fromClip"), Qt::LeftButton);
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown[1][1].toString(), QString(kLargeBusy));
        QCOMPARE(p.Limage.Pixel(320, 200), kBlack);
        QTest::mouseClick(app.Form().Button("Button2"), Qt::LeftButton);

        // Sending at the pace of the air: the transmit picture is protected.
        QVERIFY(QuietInput());
        QVERIFY(SelectMode(app.Stn().Context(), kBw8));
        QTest::mouseClick(app.Form().Button("Button3"), Qt::LeftButton);
        QVERIFY(app.Stn().State().Transmitting);
        p.TXBox.Fill(kBlack);
        Trigger(app, "Paste1");
        QCOMPARE(shown.count(), 3);
        QCOMPARE(shown[2][1].toString(), QString(kTxProtected));
        QCOMPARE(p.TXBox.Pixel(160, 40), kBlack);
        QTest::mouseClick(app.Form().Button("Button2"), Qt::LeftButton);
        QVERIFY(Spin([&] { return !app.Stn().State().Transmitting; }));
    }

private:
    std::string Folder() const { return home_->Path() + "/"; }
    static void Trigger(StationApp& app, const char* action)
    {
        app.Form().findChild<QAction*>(action)->trigger();
    }
    std::unique_ptr<tolvex::testing::TempFolder> home_;
};

} // namespace tolvex::shell

QTEST_MAIN(tolvex::shell::ClipboardTest)
#include "clipboard_test.moc"
