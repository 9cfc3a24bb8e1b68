// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_window/meters.h"

#include <QPainter>

namespace tolvex::shell {

namespace {

// Paints the input level bar and the tuning meter. Backgrounds are prepared in the constructors,
// and each paint lays them down before the moving part. LevelUpdate and Refresh fetch fresh values
// from the station, store them in the widget and repaint at once; paintEvent then works from what
// was stored, apart from asking the meter model whether the needle or the graph is on show. Until
// the first refresh it paints the members' initial values.
constexpr int kLevelW = 41;
constexpr int kLevelH = 67;
constexpr int kMeterW = 102;
constexpr int kMeterH = 49;
const QColor kGraphGreen(0x00, 0x40, 0x00);
const QColor kLegendGrey(0x40, 0x40, 0x40);

/// The analog face: a scale 40-20-0-20-40 around the pivot at (50, 45), with
/// the signs minus and plus.
QPixmap DrawFace()
{
    QPixmap face(103, 49);
    face.fill(QColor(0xF4, 0xEE, 0xD8));
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    // Qt counts arc angles in sixteenths of a degree, so this runs from 30 to 150 degrees,
    // anticlockwise from three o'clock.
    p.drawArc(QRectF(3, 5, 94, 80), 30 * 16, 120 * 16);
    QFont f = p.font();
    f.setPixelSize(8);
    p.setFont(f);
    const struct {
        int X;
        const char* Text;
    } marks[] = { { 4, "40" }, { 25, "20" }, { 48, "0" }, { 68, "20" }, { 88, "40" } };
    for (const auto& m : marks) {
        p.drawText(QRect(m.X, 12, 14, 9), Qt::AlignCenter, m.Text);
    }
    p.setPen(QPen(QColor(0xB0, 0x00, 0x00), 1));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(6, 30, 12, 12), Qt::AlignCenter, "-");
    p.drawText(QRect(84, 30, 12, 12), Qt::AlignCenter, "+");
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(0, 0, 102, 48);
    return face;
}

/// The graph's background, prepared once: the legend strip with the sync
/// marker and the black and white tone letters under the graph area.
QImage DrawGraphBackground()
{
    QImage g(kMeterW, 50, QImage::Format_RGB32);
    g.fill(Qt::black);
    QPainter p(&g);
    QFont f("Arial");
    f.setPointSize(9);
    p.setFont(f);
    p.setBrush(kLegendGrey);
    p.setPen(kLegendGrey);
    p.drawRect(0, 32, 102, 18);
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(15, 33, 15, 45); // bin 15 holds 1195..1207 Hz
    p.setPen(Qt::white);
    p.drawText(38, 33 + p.fontMetrics().ascent(), "B");
    p.drawText(89, 33 + p.fontMetrics().ascent(), "W");
    p.setPen(Qt::black);
    p.setBrush(kGraphGreen);
    // Painted last, because its outline reaches row 33 and covers the top of the legend strip.
    // Refresh repaints this same rectangle, which leaves the legend below it intact.
    p.drawRect(0, 0, 102, 33);
    return g;
}

} // namespace

LevelBox::LevelBox(Station& station, QWidget* parent)
    : QWidget(parent)
    , station_(station)
{
    setObjectName("LevelBox");
    setToolTip("Audio input level.,Click for Mixer");
    setFixedSize(kLevelW, kLevelH);
    scale_ = QPixmap(kLevelW, kLevelH);
    QPainter p(&scale_);
    p.fillRect(scale_.rect(), QColor(0xB0, 0xB0, 0xB0));
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
    p.drawLine(0, 0, kLevelW, 0);
    p.drawLine(0, 0, 0, kLevelH);
    p.setPen(QPen(Qt::black, 1));
    for (int i = 1; i < kLevelH; ++i) {
        // Long ticks fall on rows 1, 33 and 65. Every fourth step gives a short tick one row
        // higher, so steps 4 to 64 mark rows 3 to 63.
        if (i == 1 || i == kLevelH - 2 || i == (kLevelH - 1) >> 1) {
            p.drawLine(10, i, 20, i);
        } else if (i % 4 == 0) {
            p.drawLine(15, i - 1, 20, i - 1);
        }
    }
    QFont f = p.font();
    f.setPointSize(8);
    p.setFont(f);
    p.drawText(1, kLevelH / 2 - 8 + p.fontMetrics().ascent(), ">");
}

void LevelBox::LevelUpdate()
{
    const uint8_t v = station_.Context().Dsp.GETINPUTDRIVE();
    station_.State().InputLevel = v;
    bar_ = station_.Meters().UpdateLevel(v);
    repaint();
}

void LevelBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, scale_);
    const int t = bar_.Top;
    p.setPen(Qt::black);
    p.setBrush(QColor(bar_.Red, bar_.Green, 0));
    // Top counts upwards from the bottom edge. With 10, the bar's corners span rows 56 to 64 and
    // the white part above it rows 1 to 55.
    p.drawRect(QRect(QPoint(24, kLevelH - t - 1), QPoint(kLevelW - 2, kLevelH - 3)));
    if (t < 64) {
        p.setBrush(Qt::white);
        p.drawRect(QRect(QPoint(24, 1), QPoint(kLevelW - 2, kLevelH - t - 2)));
    }
}

void LevelBox::mousePressEvent(QMouseEvent*)
{
    if (OnClick) {
        OnClick();
    }
}

TuningMeter::TuningMeter(Station& station, QWidget* parent)
    : QWidget(parent)
    , station_(station)
    , face_(DrawFace())
    , graph_(DrawGraphBackground())
{
    setObjectName("PaintBox1");
    setToolTip("Click To toggle Meter.");
    setFixedSize(kMeterW, kMeterH);
}

void TuningMeter::Refresh()
{
    MeterModel& m = station_.Meters();
    if (m.Graph()) {
        const std::array<int, 100> y = m.TakeGraph();
        QPainter p(&graph_);
        p.setPen(Qt::black);
        p.setBrush(kGraphGreen);
        p.drawRect(0, 0, 102, 33);
        p.setPen(QColor(0xFF, 0xFF, 0x00));
        // The trace starts on the baseline at row 32, so element 0 of the array is not drawn. A
        // value of 10 at index 5 puts a point at (5, 22).
        QPoint at(0, 32);
        for (int i = 1; i <= 99; ++i) {
            const QPoint next(i, 32 - y[static_cast<std::size_t>(i)]);
            p.drawLine(at, next);
            at = next;
        }
    } else {
        tip_ = m.MoveNeedle();
    }
    repaint();
}

void TuningMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (station_.Meters().Graph()) {
        // The image has 50 rows and the widget 49, so Qt scales it slightly to fit.
        p.drawImage(rect(), graph_, QRect(0, 0, 102, 50));
        return;
    }
    p.drawPixmap(0, 0, face_, 0, 0, 102, 50);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(50, 45, tip_.X, tip_.Y);
}

void TuningMeter::mousePressEvent(QMouseEvent*)
{
    if (ToggleStyle) {
        ToggleStyle();
    } else {
        SettingsRecord& settings = station_.Settings();
        // Any style other than 1 becomes 1, so repeated clicks alternate between 1 and 0.
        settings.MeterStyle = settings.MeterStyle == 1 ? 0 : 1;
    }
    station_.Meters().MeterRefresh();
}

} // namespace tolvex::shell
