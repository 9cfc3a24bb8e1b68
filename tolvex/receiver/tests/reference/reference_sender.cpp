// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tests/reference/reference_sender.h"

#include <algorithm>
#include <array>

namespace tolvex::reference {

namespace {

// Turns a picture into a schedule of tones, each run given by its start time and frequency, and
// also paints a test card to send. Send writes the optional VIS header, then sets the writer's
// clock to the start of each line and lets WriteLine lay out the sync, gaps and scans of the mode.
// Everything goes through ToneWriter, which joins equal neighbouring tones and tracks the time.
// Finish has to come last, because it alone records where the final tone ends.
constexpr double kSyncHz = 1200.0;
constexpr double kBlackHz = 1500.0;
constexpr double kLeaderHz = 1900.0;
constexpr double kWhiteHz = 2300.0;
constexpr double kVisOneHz = 1100.0;
constexpr double kVisZeroHz = 1300.0;
constexpr double kVisBit = 0.030; // [s]

/// Appends tones from a given time on.
class ToneWriter {
public:
    // Holds a reference, so the schedule must outlive the writer.
    explicit ToneWriter(Schedule& schedule)
        : schedule_(schedule)
    { }
    // Moves the clock without writing a tone. If that leaves a space, the last run simply lasts
    // until the next one starts.
    void At(double t) { t_ = t; }
    double Now() const { return t_; }
    void Tone(double hz, double seconds)
    {
        Add(hz);
        t_ += seconds;
    }
    /// `values` (0..255) spread over `seconds`: pixel i starts at i / count of it.
    void Scan(const std::vector<double>& values, double seconds)
    {
        const double start = t_;
        const auto count = static_cast<double>(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Each start is computed from the start of the scan, not by adding up pixel lengths,
            // so rounding does not build up over 640 pixels.
            t_ = start + seconds * static_cast<double>(i) / count;
            Add(LevelHz(values[i]));
        }
        // Sets the clock to the exact end of the scan; the loop leaves it at the start of the last
        // pixel.
        t_ = start + seconds;
    }
    void Finish() { schedule_.End = t_; }

private:
    void Add(double hz)
    {
        // Equal neighbours share one run, so a flat stretch of picture costs a single entry and
        // the two gaps in the middle of a Scottie line become one of 3 ms.
        if (!schedule_.Runs.empty() && schedule_.Runs.back().Hz == hz) {
            return; // the same tone goes on
        }
        // A tone of zero length is overwritten by the next. With a first leader of 0 s, for
        // example, the 1900 Hz run at time 0 becomes the 1200 Hz break.
        if (!schedule_.Runs.empty() && schedule_.Runs.back().Start >= t_) {
            schedule_.Runs.back().Hz = hz; // a run of no length
            return;
        }
        schedule_.Runs.push_back({ t_, hz });
    }
    Schedule& schedule_;
    double t_ = 0.0;
};

// After the first leader come 10 ms of break, 300 ms of second leader and ten slots of 30 ms:
// start, seven data bits, parity and stop. With a first leader of 0.3 s the header lasts 0.91 s.
void WriteVis(ToneWriter& w, uint8_t code, double firstLeader)
{
    w.Tone(kLeaderHz, firstLeader);
    w.Tone(kSyncHz, 0.010);
    w.Tone(kLeaderHz, 0.300);
    w.Tone(kSyncHz, kVisBit);
    int ones = 0;
    // Least significant bit first: code 44 goes out as 0, 0, 1, 1, 0, 1, 0. That is three ones, so
    // the parity bit is a one as well.
    for (int bit = 0; bit < 7; ++bit) {
        const bool one = ((code >> bit) & 1) != 0;
        ones += one ? 1 : 0;
        w.Tone(one ? kVisOneHz : kVisZeroHz, kVisBit);
    }
    w.Tone((ones & 1) != 0 ? kVisOneHz : kVisZeroHz, kVisBit); // even parity
    w.Tone(kSyncHz, kVisBit);
}

// One picture row split into both colour forms, each value on the 0 to 255 scale that Scan
// expects. Filling all six lets every layout take what it needs.
struct Components {
    std::vector<double> R, G, B, Y, Cr, Cb;
};

double Clamp255(double v)
{
    return std::clamp(v, 0.0, 255.0);
}

// Reads width pixels of row y with no bounds check of its own, so the picture has to be at least
// as large as the mode's width and height.
Components RowOf(const PictureBuffer& picture, int width, int y)
{
    Components c;
    for (auto* v : { &c.R, &c.G, &c.B, &c.Y, &c.Cr, &c.Cb }) {
        v->resize(static_cast<std::size_t>(width));
    }
    for (int x = 0; x < width; ++x) {
        const Colour p = picture.Pixel(x, y);
        const double r = RedOf(p);
        const double g = GreenOf(p);
        const double b = BlueOf(p);
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        const auto i = static_cast<std::size_t>(x);
        c.R[i] = r;
        c.G[i] = g;
        c.B[i] = b;
        c.Y[i] = luma;
        // 128 stands for no colour, so a grey pixel gives about 128 in both. Pure blue has luma
        // 29.07 and comes to 128 + 0.564 * 225.93 = 255.42, which is why the clamp is needed.
        c.Cb[i] = Clamp255(128.0 + 0.564 * (b - luma));
        c.Cr[i] = Clamp255(128.0 + 0.713 * (r - luma));
    }
    return c;
}

// The second vector must be at least as long as the first, whose size sets the loop.
std::vector<double> Average(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        out[i] = 0.5 * (a[i] + b[i]);
    }
    return out;
}

// Writes from the writer's current time on, so the caller places the line first. The tones of each
// layout must add up to the mode's Line: a shorter sum would stretch the last tone, a longer one
// would run into the next line.
void WriteLine(ToneWriter& w, const ReferenceMode& m, const PictureBuffer& picture, int line)
{
    const int width = m.Width;
    switch (m.Kind) {
    case Layout::Martin: {
        const Components c = RowOf(picture, width, line);
        w.Tone(kSyncHz, m.Sync);
        w.Tone(kBlackHz, m.Porch);
        w.Scan(c.G, m.Scan);
        w.Tone(kBlackHz, m.Gap);
        w.Scan(c.B, m.Scan);
        w.Tone(kBlackHz, m.Gap);
        w.Scan(c.R, m.Scan);
        w.Tone(kBlackHz, m.Gap);
        break;
    }
    case Layout::Scottie: {
        // A gap before and after every scan, the scan shortened to keep the
        // published line; the sync sits before the red scan, so the first
        // line starts with its green scan.
        const Components c = RowOf(picture, width, line);
        // For a published scan of 138.24 ms this leaves 136.74 ms. Three of these, six gaps of 1.5
        // ms and the 9 ms sync make the 428.22 ms line.
        const double scan = m.Scan - m.Gap;
        w.Tone(kBlackHz, m.Gap);
        w.Scan(c.G, scan);
        w.Tone(kBlackHz, m.Gap);
        w.Tone(kBlackHz, m.Gap);
        w.Scan(c.B, scan);
        w.Tone(kBlackHz, m.Gap);
        w.Tone(kSyncHz, m.Sync);
        w.Tone(kBlackHz, m.Gap);
        w.Scan(c.R, scan);
        w.Tone(kBlackHz, m.Gap);
        break;
    }
    case Layout::Robot36: {
        const Components c = RowOf(picture, width, line);
        // One colour difference goes out per line, from that line's own row: Cr on even lines, Cb
        // on odd ones.
        const bool cr = line % 2 == 0;
        w.Tone(kSyncHz, m.Sync);
        w.Tone(kBlackHz, m.Porch);
        w.Scan(c.Y, m.Scan);
        // The separator tone tells the receiver which one follows, black level for Cr and white
        // level for Cb.
        w.Tone(cr ? kBlackHz : kWhiteHz, m.Gap);
        w.Tone(kLeaderHz, m.ChromaPorch);
        w.Scan(cr ? c.Cr : c.Cb, m.ChromaScan);
        break;
    }
    case Layout::Robot72: {
        const Components c = RowOf(picture, width, line);
        w.Tone(kSyncHz, m.Sync);
        w.Tone(kBlackHz, m.Porch);
        w.Scan(c.Y, m.Scan);
        w.Tone(kBlackHz, m.Gap);
        w.Tone(kLeaderHz, m.ChromaPorch);
        w.Scan(c.Cr, m.ChromaScan);
        w.Tone(kWhiteHz, m.Gap);
        w.Tone(kLeaderHz, m.ChromaPorch);
        w.Scan(c.Cb, m.ChromaScan);
        break;
    }
    case Layout::Pd: {
        const Components even = RowOf(picture, width, 2 * line);
        const Components odd = RowOf(picture, width, 2 * line + 1);
        w.Tone(kSyncHz, m.Sync);
        w.Tone(kBlackHz, m.Porch);
        w.Scan(even.Y, m.Scan);
        // Both rows share one pair of colour scans, hence the mean, while each keeps its own
        // luminance.
        w.Scan(Average(even.Cr, odd.Cr), m.Scan);
        w.Scan(Average(even.Cb, odd.Cb), m.Scan);
        w.Scan(odd.Y, m.Scan);
        break;
    }
    case Layout::Pasokon: {
        const Components c = RowOf(picture, width, line);
        w.Tone(kSyncHz, m.Sync);
        // Gap also serves as the porch here; the mode table gives both the same length for this
        // layout.
        w.Tone(kBlackHz, m.Gap);
        w.Scan(c.R, m.Scan);
        w.Tone(kBlackHz, m.Gap);
        w.Scan(c.G, m.Scan);
        w.Tone(kBlackHz, m.Gap);
        w.Scan(c.B, m.Scan);
        w.Tone(kBlackHz, m.Gap);
        break;
    }
    case Layout::Wraase: {
        const Components c = RowOf(picture, width, line);
        w.Tone(kSyncHz, m.Sync);
        w.Tone(kBlackHz, m.Porch);
        // The three colours follow each other directly, as this layout has no separators.
        w.Scan(c.R, m.Scan);
        w.Scan(c.G, m.Scan);
        w.Scan(c.B, m.Scan);
        break;
    }
    }
}

} // namespace

Schedule VisHeader(uint8_t code, double firstLeader)
{
    Schedule s;
    ToneWriter w(s);
    WriteVis(w, code, firstLeader);
    w.Finish();
    // With no picture to follow, the picture start is simply the end of the header.
    s.PictureStart = s.End;
    return s;
}

Schedule Send(const ReferenceMode& mode, const PictureBuffer& picture, const SendOptions& options)
{
    Schedule s;
    ToneWriter w(s);
    if (options.Vis) {
        WriteVis(w, mode.Vis, options.FirstLeader);
    }
    // Without a header this is 0, and line times are counted from here in either case.
    s.PictureStart = w.Now();
    const int all = LinesFor(mode, mode.Height);
    // A negative count means the whole picture and a larger one is cut to it, so PD120 never
    // exceeds 248 lines. Zero sends the header alone, if there is one.
    const int lines = options.Lines < 0 ? all : std::min(options.Lines, all);
    for (int line = 0; line < lines; ++line) {
        // Every line from its own multiple of the period: no sum of rounded parts.
        w.At(s.PictureStart + mode.Line * line);
        WriteLine(w, mode, picture, line);
    }
    w.Finish();
    return s;
}

PictureBuffer ReferenceCard(int width, int height)
{
    struct Bar {
        Colour Paint;
        int Weight;
    };
    // Bars of unequal width let a sideways shift be told apart from a regular pattern. The weights
    // add up to 64, so at 320 pixels the white bar is 25 wide.
    const std::array<Bar, 8> bars { { { MakeColour(255, 255, 255), 5 },
        { MakeColour(255, 255, 0), 6 }, { MakeColour(0, 255, 255), 7 },
        { MakeColour(0, 255, 0), 8 }, { MakeColour(255, 0, 255), 9 }, { MakeColour(255, 0, 0), 10 },
        { MakeColour(0, 0, 255), 11 }, { MakeColour(0, 0, 0), 8 } } };
    int total = 0;
    for (const Bar& b : bars) {
        total += b.Weight;
    }
    PictureBuffer p(width, height, kBlack);
    const int third = height / 3;
    // Edges come from the running sum of weights, so rounding does not build up, neighbours meet
    // without a gap and the last bar ends exactly at width.
    auto paintBars = [&](int top, int bottom, bool reverse) {
        int left = 0;
        int sum = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const Bar& b = bars[reverse ? bars.size() - 1 - i : i];
            sum += b.Weight;
            const int right = width * sum / total;
            p.FillRect(left, top, right, bottom, b.Paint);
            left = right;
        }
    };
    paintBars(0, third, false);
    // The reversed order puts different colours above and below each other at the two ends of the
    // card.
    paintBars(height - third, height, true);
    // Thin black lines across the bars, every 16 rows, to place rows by.
    for (int y = 8; y < third; y += 16) {
        p.FillRect(0, y, width, y + 2, kBlack);
    }
    for (int y = height - third + 8; y < height; y += 16) {
        p.FillRect(0, y, width, y + 2, kBlack);
    }
    // Middle: a grey ramp on the left, stripes of 1, 2, 3, 4, 6, 8 pixels on the right.
    const int half = width / 2;
    for (int x = 0; x < half; ++x) {
        // Dividing by half - 1 makes the last column exactly 255; the lower bound of 1 covers a
        // ramp one column wide.
        const auto v = static_cast<uint8_t>(255 * x / std::max(1, half - 1));
        p.FillRect(x, third, x + 1, height - third, MakeColour(v, v, v));
    }
    const std::array<int, 6> widths { 1, 2, 3, 4, 6, 8 };
    // Rounds down: at width 320 each band is 26 pixels, and the 4 columns left over at the right
    // stay black from the initial fill.
    const int band = (width - half) / static_cast<int>(widths.size());
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int left = half + band * static_cast<int>(i);
        for (int x = left; x < left + band; ++x) {
            // Each band starts with white: at stripe width 3, columns 0 to 2 are white and 3 to 5
            // black.
            const bool white = ((x - left) / widths[i]) % 2 == 0;
            p.FillRect(x, third, x + 1, height - third, white ? kWhite : kBlack);
        }
    }
    return p;
}

} // namespace tolvex::reference
