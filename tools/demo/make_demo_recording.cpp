// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// make_demo_recording OUT.wav: the demonstration recording that `make run`
// plays into a station without a sound card. Three pictures of our own, each
// sent by the station's own transmitter with the call-sign ID and its VIS
// header: a test card in "M1-S", a colour study in "RC36-S" and a large card
// in "PD120-L", with a few seconds of silence before and between them.
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/sondra_port.h"
#include "station/station.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>
#include <memory>
#include <sndfile.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace tolvex;

constexpr int kRate = 22050; // [Hz]
constexpr double kGapSeconds = 3.0;
constexpr const char* kCallSign = "KV0DEM";

/// A painter on a picture buffer's own pixels.
QImage ImageOf(PictureBuffer& picture)
{
    return QImage(picture.Bits(), picture.Width(), picture.Height(), picture.BytesPerLine(),
        QImage::Format_RGBX8888);
}

/// Colour bars, a grey wedge, a grid and the station's name.
void DrawTestCard(PictureBuffer& picture, const QString& title)
{
    QImage image = ImageOf(picture);
    QPainter p(&image);
    const int w = picture.Width();
    const int h = picture.Height();
    p.fillRect(0, 0, w, h, Qt::black);
    const QColor bars[]
        = { Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black };
    const int top = h / 8;
    for (int i = 0; i < 8; ++i) {
        p.fillRect(i * w / 8, top, w / 8 + 1, h / 2, bars[i]);
    }
    for (int x = 0; x < w; ++x) {
        const int v = 255 * x / (w - 1);
        p.fillRect(x, top + h / 2, 1, h / 8, QColor(v, v, v));
    }
    p.setPen(QPen(QColor(200, 200, 200), 1));
    for (int x = 0; x < w; x += w / 16) {
        p.drawLine(x, top + h / 2 + h / 8, x, h - 1);
    }
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(h / 10);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, h - h / 4, w, h / 4), Qt::AlignCenter, title);
    f.setPixelSize(h / 14);
    p.setFont(f);
    p.drawText(QRect(0, 0, w, top), Qt::AlignCenter, kCallSign);
}

/// Soft colour fields: what colour-difference modes show well.
void DrawColourStudy(PictureBuffer& picture)
{
    QImage image = ImageOf(picture);
    QPainter p(&image);
    const int w = picture.Width();
    const int h = picture.Height();
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(20, 60, 160));
    sky.setColorAt(0.6, QColor(250, 170, 90));
    sky.setColorAt(1.0, QColor(40, 120, 40));
    p.fillRect(0, 0, w, h, sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 230, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.72, h * 0.45), h * 0.14, h * 0.14);
    p.setBrush(QColor(200, 30, 40));
    p.drawRect(QRectF(w * 0.12, h * 0.55, w * 0.22, h * 0.3));
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(h / 9);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, w, h / 4), Qt::AlignCenter, "KORVANE");
}

/// Sends the picture in the mode through the station into a WAV file.
bool Transmit(uint16_t row, const std::string& path, void (*draw)(PictureBuffer&))
{
    SondraPort dsp;
    if (dsp.SETAUDIODEVICES("silence", ("file:" + path).c_str(), "fast") != 0) {
        return false;
    }
    HeadlessServices ui;
    PlatformSoundPort sound;
    Station station(dsp, ui, sound);
    if (!station.Ready()) {
        return false;
    }
    station.StartUp(SettingsSource::FirstStart, "/nonexistent/",
        [](SettingsRecord& settings) { settings.CallSign.Assign(kCallSign); });
    if (!SelectMode(station.Context(), row)) {
        return false;
    }
    const ModeInfo& mode = ModeTable[row];
    draw(mode.IsLarge() ? station.Pictures().Limage : station.Pictures().TXBox);
    station.Tx().Button3Click();
    while (station.State().Transmitting) {
        if (!station.WaitAndProcess(5000)) {
            return false;
        }
    }
    return true;
}

std::vector<short> ReadSamples(const std::string& path)
{
    SF_INFO info {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) {
        return {};
    }
    std::vector<short> samples(static_cast<std::size_t>(info.frames));
    sf_read_short(f, samples.data(), info.frames);
    sf_close(f);
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_demo_recording OUT.wav\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string out = argv[1];
    const std::string part = out + ".part.wav";

    struct Picture {
        std::string_view Mode;
        void (*Draw)(PictureBuffer&);
    };
    const Picture pictures[] = {
        { "M1-S", [](PictureBuffer& p) { DrawTestCard(p, "Martin 1"); } },
        { "RC36-S", [](PictureBuffer& p) { DrawColourStudy(p); } },
        { "PD120-L", [](PictureBuffer& p) { DrawTestCard(p, "PD 120"); } },
    };
    const std::vector<short> gap(static_cast<std::size_t>(kGapSeconds * kRate), 0);
    std::vector<short> all = gap;
    for (const Picture& picture : pictures) {
        uint16_t row = 0;
        while (row < kModeCount && ModeTable[row].Name != picture.Mode) {
            ++row;
        }
        if (row == kModeCount || !Transmit(row, part, picture.Draw)) {
            std::fprintf(
                stderr, "make_demo_recording: cannot send %s\n", std::string(picture.Mode).c_str());
            return 1;
        }
        const std::vector<short> samples = ReadSamples(part);
        all.insert(all.end(), samples.begin(), samples.end());
        all.insert(all.end(), gap.begin(), gap.end());
    }
    ::unlink(part.c_str());

    SF_INFO info {};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(out.c_str(), SFM_WRITE, &info);
    if (f == nullptr
        || sf_write_short(f, all.data(), static_cast<sf_count_t>(all.size()))
            != static_cast<sf_count_t>(all.size())) {
        std::fprintf(stderr, "make_demo_recording: cannot write %s\n", out.c_str());
        if (f != nullptr) {
            sf_close(f);
        }
        return 1;
    }
    sf_close(f);
    return 0;
}
