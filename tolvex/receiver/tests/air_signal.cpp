// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "receiver/tests/air_signal.h"

#include "engine/avt_header.h"
#include "engine/call_id.h"
#include "engine/colour_difference.h"
#include "engine/headless_services.h"
#include "engine/mode_select.h"
#include "engine/mode_table.h"
#include "engine/scottie_layout.h"
#include "engine/signal_tables.h"
#include "engine/vis_header.h"
#include "receiver/tests/tick_dsp.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvex::testing {

namespace {

/// Collects every tone.
class ToneList final : public ToneSink {
public:
    bool WriteTone(uint16_t hz) override
    {
        Tones.push_back(hz);
        return true;
    }
    std::vector<uint16_t> Tones;
};

// The components are plain ints so that the sum of two pixels, up to 510, can be formed before it
// is halved.
struct Rgb {
    int R = 0;
    int G = 0;
    int B = 0;
};

Rgb At(const PictureBuffer& p, int x, int y)
{
    const Colour c = p.Pixel(x, y);
    return { RedOf(c), GreenOf(c), BlueOf(c) };
}

// Narrows each component to a byte, so a pixel passed in must already hold values from 0 to 255;
// averages of two pixels stay in that range.
int Luma(const Rgb& p)
{
    return tolvex::Luma(
        static_cast<uint8_t>(p.R), static_cast<uint8_t>(p.G), static_cast<uint8_t>(p.B));
}

/// The luminance that the colour-difference modes send.
int Luma601(const Rgb& p)
{
    return tolvex::Luma601(
        static_cast<uint8_t>(p.R), static_cast<uint8_t>(p.G), static_cast<uint8_t>(p.B));
}

int RedDifference(int r, int y)
{
    return tolvex::RedDifference(static_cast<uint8_t>(r), static_cast<uint8_t>(y));
}

int BlueDifference(int b, int y)
{
    return tolvex::BlueDifference(static_cast<uint8_t>(b), static_cast<uint8_t>(y));
}

/// The line generator of the sender, one mode at a time.
class LineGenerator {
public:
    // The line count setting is stored before SelectMode runs, because the mode is set up from the
    // context that holds these settings. The generator keeps a reference to the picture, which
    // must outlive it.
    LineGenerator(uint16_t row, const PictureBuffer& picture, bool standardLineCount)
        : picture_(picture)
    {
        settings_.StandardLineCount = standardLineCount ? 1 : 0;
        SelectMode(ctx_, row);
    }

    EngineState& State() { return state_; }
    EngineContext& Ctx() { return ctx_; }

    // Appends the tones of the whole picture to `out`. Line() and TwoRowLine() may advance TxRow
    // themselves when they use up a second row, and the increment in the loop then steps past the
    // last row used. firstLine_ and StretchCount are not reset here, so each pass needs a fresh
    // generator.
    void Lines(std::vector<uint16_t>& out)
    {
        EngineState& s = state_;
        s.TxRow = 0;
        prev_.assign(s.LineWidth, Rgb {});
        // The number of rows comes from the engine state of the selected mode, not from the height
        // of the picture.
        while (s.LineOffset + s.TxRow <= s.ImageHeight - 1) {
            Line(out);
            ++s.TxRow;
        }
        // ScottieLine() sends the red of a line only with the line after it, so when the loop ends
        // the last red is still waiting in prev_. With no line sent, firstLine_ is still set and
        // nothing is owed.
        if (s.SyncBeforeLast && !firstLine_) {
            // The red of the last row, after one more sync.
            const ScottieGaps gaps = ScottieLineGaps(s, lastLine_);
            Tone(out, kSyncFreq, s.SyncLen);
            Tone(out, kBlackFreq, gaps.BeforeRed);
            for (const Rgb& p : prev_) {
                Emit(out, p.R);
            }
            Tone(out, kBlackFreq, gaps.AfterRed);
        }
    }

private:
    std::vector<Rgb> Row(int y) const
    {
        std::vector<Rgb> r(state_.LineWidth);
        for (int x = 0; x < state_.LineWidth; ++x) {
            r[static_cast<std::size_t>(x)] = At(picture_, x, y);
        }
        return r;
    }

    // A count of zero or less adds nothing. Without the clamp a negative count would turn into a
    // huge unsigned size.
    static void Tone(std::vector<uint16_t>& out, uint16_t f, int n)
    {
        out.insert(out.end(), static_cast<std::size_t>(std::max(n, 0)), f);
    }
    // The level indexes the table without a check, so callers must pass a value from 0 to 255.
    static void Emit(std::vector<uint16_t>& out, int level)
    {
        out.push_back(FreqOfLevel[static_cast<std::size_t>(level)]);
    }

    // Builds one line in a fixed order: fetch the row, average in a second one if due, then hand
    // over to the two-row or Scottie layout or send the scans here. The luminance and reordering
    // steps overwrite the pixels, so the two-row layout, which needs true RGB, branches off before
    // them.
    void Line(std::vector<uint16_t>& out)
    {
        EngineState& s = state_;
        const int w = s.LineWidth;
        // Kept before a merge can advance TxRow, because the Scottie line number is derived from
        // the first row of the line.
        const uint16_t first = s.TxRow;
        std::vector<Rgb> line = Row(s.LineOffset + s.TxRow);
        bool merge = false;
        // Counts down to a line that takes in two rows. With the count and the period both at 16,
        // fifteen lines use one row each and the sixteenth uses two, so 17 rows fit into 16 lines.
        if (--s.StretchCount == 0) {
            merge = true;
            s.StretchCount = s.StretchPeriod;
        }
        // Both causes share one step, so a line averages two rows at most here even if both apply.
        // The division drops the fraction: 101 and 104 give 102.
        if (s.HalfHeight || merge) {
            ++s.TxRow;
            const std::vector<Rgb> second = Row(s.LineOffset + s.TxRow);
            for (int x = 0; x < w; ++x) {
                auto& a = line[static_cast<std::size_t>(x)];
                const auto& b = second[static_cast<std::size_t>(x)];
                a = { (a.R + b.R) / 2, (a.G + b.G) / 2, (a.B + b.B) / 2 };
            }
        }
        if (s.LastComponent == 3 || (s.ColourDifference && s.AltChroma)) {
            TwoRowLine(out, line);
            return;
        }
        // Only R is replaced, since scan 0 reads R. Colour-difference modes are left out because
        // they work out their own luminance from the untouched RGB further down.
        if (s.Luminance && !s.ColourDifference) {
            for (auto& p : line) {
                p.R = Luma(p);
            }
        }
        // Rotates the components so that the scan loop, which sends the fields R, G, B in that
        // order, puts out green, blue, red.
        if (s.GbrOrder) {
            for (auto& p : line) {
                p = { p.G, p.B, p.R };
            }
        }
        if (s.SyncBeforeLast) {
            ScottieLine(out, line, ScottieLineOfRow(s, first));
            return;
        }
        Tone(out, kSyncFreq, s.SyncLen);
        Tone(out, kBlackFreq, s.PorchLen);
        // Lives outside the scan loop because scan 0 fills it and the colour-difference scans
        // after it read it.
        std::vector<int> y(static_cast<std::size_t>(w));
        for (int i = 0; i <= s.LastComponent; ++i) {
            if (s.ColourDifference) {
                if (i == 0) {
                    for (int x = 0; x < w; ++x) {
                        y[static_cast<std::size_t>(x)] = Luma601(line[static_cast<std::size_t>(x)]);
                        Emit(out, y[static_cast<std::size_t>(x)]);
                    }
                    // The gap before the red difference is sent at the black tone and the one
                    // before the blue difference at the white tone, so the two differ on the air.
                    Tone(out, kBlackFreq, s.ChromaGapLen);
                } else {
                    for (int x = 1; x < w; x += 2) {
                        const auto a = static_cast<std::size_t>(x - 1);
                        const auto b = static_cast<std::size_t>(x);
                        // The colour is averaged over the same pair as the luminance, so that the
                        // difference is taken between matching values.
                        const int yy = (y[a] + y[b]) / 2;
                        Emit(out,
                            i == 1 ? RedDifference((line[a].R + line[b].R) / 2, yy)
                                   : BlueDifference((line[a].B + line[b].B) / 2, yy));
                    }
                    if (i == 1) {
                        Tone(out, kWhiteFreq, s.ChromaGapLen);
                    }
                }
                continue;
            }
            for (const Rgb& p : line) {
                Emit(out, i == 0 ? p.R : (i == 1 ? p.G : p.B));
            }
            // Follows every scan of this layout, the last one included.
            Tone(out, kBlackFreq, s.GapLen);
        }
    }

    /// Scottie: (after the first line) sync, gap and the red of the row
    /// before, then the gaps, G, the gaps, B of line n of the picture and the
    /// gap before the next sync.
    void ScottieLine(std::vector<uint16_t>& out, const std::vector<Rgb>& line, uint32_t n)
    {
        EngineState& s = state_;
        if (!firstLine_) {
            Tone(out, kSyncFreq, s.SyncLen);
            // Uses the gaps of line n - 1, because the red sent here belongs to the line before.
            Tone(out, kBlackFreq, ScottieLineGaps(s, n - 1).BeforeRed);
            for (const Rgb& p : prev_) {
                Emit(out, p.R);
            }
        }
        const ScottieGaps gaps = ScottieLineGaps(s, n);
        Tone(out, kBlackFreq, gaps.BeforeGreen);
        for (const Rgb& p : line) {
            Emit(out, p.G);
        }
        Tone(out, kBlackFreq, gaps.BeforeBlue);
        for (const Rgb& p : line) {
            Emit(out, p.B);
        }
        Tone(out, kBlackFreq, gaps.BeforeSync);
        // Saved only after the old prev_ has been sent. The next call, or the end of Lines(),
        // sends the red from it with the gaps that belong to lastLine_.
        prev_ = line;
        lastLine_ = n;
        firstLine_ = false;
    }

    // Sends two picture rows that share one pair of colour differences. `first` is already
    // fetched; the second row is read here. With AltChroma the rows go out as two lines with a
    // sync each, otherwise as four scans after a single sync.
    void TwoRowLine(std::vector<uint16_t>& out, const std::vector<Rgb>& first)
    {
        EngineState& s = state_;
        const int w = s.LineWidth;
        Tone(out, kSyncFreq, s.SyncLen);
        Tone(out, kBlackFreq, s.PorchLen);
        // Together with the increment in Lines() this moves on by two rows per call.
        ++s.TxRow;
        const std::vector<Rgb> second = Row(s.LineOffset + s.TxRow);
        std::vector<int> y1(static_cast<std::size_t>(w)), y2(y1), ry(y1), by(y1);
        for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
            y1[x] = Luma601(first[x]);
            y2[x] = Luma601(second[x]);
            // The colour is averaged down the two rows, and its luminance likewise, so both rows
            // get the same differences while keeping their own luminance.
            const int r = (first[x].R + second[x].R) / 2;
            const int b = (first[x].B + second[x].B) / 2;
            const int yy = (y1[x] + y2[x]) / 2;
            ry[x] = RedDifference(r, yy);
            by[x] = BlueDifference(b, yy);
        }
        for (int v : y1) {
            Emit(out, v);
        }
        // Here the red difference follows the first row and the blue difference the second, each
        // at half width. Averaging neighbours as well makes one tone stand for a block of two by
        // two pixels.
        if (s.AltChroma) {
            Tone(out, kBlackFreq, s.ChromaGapLen);
            for (std::size_t k = 0; k < static_cast<std::size_t>(w / 2); ++k) {
                Emit(out, (ry[2 * k] + ry[2 * k + 1]) / 2);
            }
            Tone(out, kSyncFreq, s.SyncLen);
            Tone(out, kBlackFreq, s.PorchLen);
            for (int v : y2) {
                Emit(out, v);
            }
            Tone(out, kWhiteFreq, s.ChromaGapLen);
            for (std::size_t k = 0; k < static_cast<std::size_t>(w / 2); ++k) {
                Emit(out, (by[2 * k] + by[2 * k + 1]) / 2);
            }
            return;
        }
        // Without AltChroma the order is first luminance, red difference, blue difference, second
        // luminance, all at full width and with no gaps: 4 x w tones for two rows.
        for (int v : ry) {
            Emit(out, v);
        }
        for (int v : by) {
            Emit(out, v);
        }
        for (int v : y2) {
            Emit(out, v);
        }
    }

    const PictureBuffer& picture_;
    EngineState state_;
    SettingsRecord settings_ {};
    TickDsp dsp_;
    HeadlessServices ui_ { nullptr };
    // Must stay declared after the four members it is built from, since members are initialised in
    // the order of declaration.
    EngineContext ctx_ { state_, settings_, dsp_, ui_ };
    std::vector<Rgb> prev_;
    bool firstLine_ = true;
    uint32_t lastLine_ = 0; ///< Scottie: the line the red in prev_ belongs to
};

} // namespace

std::vector<uint16_t> PictureLines(
    uint16_t row, const PictureBuffer& picture, bool standardLineCount)
{
    LineGenerator gen(row, picture, standardLineCount);
    std::vector<uint16_t> out;
    gen.Lines(out);
    return out;
}

// Gathers tones in one list and closes a segment only where the pixel clock changes. An AVT mode
// with headers thus gives three segments: call-sign ID and VIS, AVT header, lines with tail.
// Otherwise there is a single segment with everything in it.
std::vector<AirSegment> TransmissionSegments(
    uint16_t row, const PictureBuffer& source, const AirOptions& options)
{
    const ModeInfo& mode = ModeTable[row];
    // A copy, because the top rows may be painted over and the caller's picture must stay as it
    // is.
    PictureBuffer picture = source;
    const bool fax480 = mode.VisCount == 1 && mode.VisCode == 0;
    if (fax480) {
        picture.FillRect(0, 0, picture.Width(), 16, kWhite);
    }
    // Created before the headers, because selecting the mode sets the state and context that the
    // header encoders work with. It refers to the local copy, so it sees the painted rows.
    LineGenerator gen(row, picture, options.StandardLineCount);
    EngineState& s = gen.State();
    std::vector<AirSegment> segments;
    ToneList tones;
    if (!options.CallSign.empty()) {
        CallIdEncoder id;
        BeginCallId(id, gen.Ctx(), MakeDigitalIdText(options.CallSign));
        SendCallId(id, gen.Ctx(), tones);
    }
    if (options.Headers && fax480) {
        // Ticks per half wave, cut to a whole number. With a pixel time of 0.5 ms, 0.00205 /
        // 0.0005 = 4.1 becomes 4, and the 2440 halves take 9760 ticks, white first.
        const int h = static_cast<int>(std::trunc(0.00205 / mode.PixelTime));
        for (int half = 0; half < 2440; ++half) {
            tones.Tones.insert(tones.Tones.end(), static_cast<std::size_t>(h),
                half % 2 == 0 ? kWhiteFreq : kBlackFreq);
        }
    } else if (options.Headers && mode.VisCount != 0) {
        VisEncoder vis;
        BeginVisHeaders(vis, s, mode.VisCode, mode.VisCount);
        SendVisHeaders(vis, tones, gen.Ctx().Ui);
        if (mode.IsAvt()) {
            segments.push_back({ mode.PixelTime, std::move(tones.Tones) });
            // A vector that has been moved from has unspecified contents, so it is cleared before
            // the next encoder adds to it.
            tones.Tones.clear();
            AvtHeaderEncoder avt;
            BeginAvtHeader(avt, mode.VisCode);
            SendAvtHeader(avt, tones, gen.Ctx().Ui);
            segments.push_back({ kAvtHeaderPixelTime, std::move(tones.Tones) });
            tones.Tones.clear();
        }
    }
    gen.Lines(tones.Tones);
    // The tail: 1600 Hz for 20 VIS bits.
    tones.Tones.insert(tones.Tones.end(), static_cast<std::size_t>(20 * s.VisBitTicks), 1600);
    segments.push_back({ mode.PixelTime, std::move(tones.Tones) });
    return segments;
}

// Joins the segments and drops their pixel times. For an AVT mode with headers the ticks therefore
// no longer stand for equal times.
std::vector<uint16_t> Transmission(
    uint16_t row, const PictureBuffer& picture, const AirOptions& options)
{
    std::vector<uint16_t> all;
    for (const AirSegment& segment : TransmissionSegments(row, picture, options)) {
        all.insert(all.end(), segment.Tones.begin(), segment.Tones.end());
    }
    return all;
}

// Builds a full transmission and keeps what comes before the lines. For AVT modes that means
// leaving out the last segment; for the others the only segment is cut by length.
std::vector<uint16_t> HeaderTones(uint16_t row, const std::string& callSign)
{
    const ModeInfo& mode = ModeTable[row];
    AirOptions options;
    options.CallSign = callSign;
    // A transmission of a picture of one row has the headers and one line.
    PictureBuffer tiny(mode.IsLarge() ? 640 : 320, 1);
    std::vector<uint16_t> all;
    const auto segments = TransmissionSegments(row, tiny, options);
    // Written as i + 1 < size so that the last segment is left out without subtracting from an
    // unsigned size.
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        all.insert(all.end(), segments[i].Tones.begin(), segments[i].Tones.end());
    }
    if (!mode.IsAvt()) {
        // The last segment holds the headers and the lines: cut before the lines.
        LineGenerator gen(row, tiny, false);
        // Generated a second time just to measure their length, so the cut doesn't depend on the
        // number of rows. The line count setting must be the same as in `options`, where it
        // defaults to false. With 10000 tones, 9000 of them lines and 600 tail, the first 400 are
        // kept.
        std::vector<uint16_t> lines;
        gen.Lines(lines);
        const auto& last = segments.back().Tones;
        const std::size_t tail = static_cast<std::size_t>(20 * gen.State().VisBitTicks);
        all.insert(
            all.end(), last.begin(), last.end() - static_cast<std::ptrdiff_t>(lines.size() + tail));
    }
    return all;
}

PictureBuffer ColourTestPicture(int width, int height)
{
    PictureBuffer p(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // u and v map each pixel onto a 320 x 256 grid, so the pattern scales with the size.
            // At width 640, x = 100 gives u = 50.
            const int u = x * 320 / width;
            const int v = y * 256 / height;
            int r = 0;
            int g = 0;
            int b = 0;
            if (v < 64) {
                // Eight colour bars, 40 columns each.
                const int bar = u / 40;
                // The three bits of the bar number switch red, green and blue. Bar 5 is binary
                // 101: red and blue at 230, green at 20.
                r = (bar & 4) != 0 ? 230 : 20;
                g = (bar & 2) != 0 ? 230 : 20;
                b = (bar & 1) != 0 ? 230 : 20;
            } else if (v < 128) {
                // Ramps: red across, green down, blue against red.
                r = u * 255 / 319;
                // v runs from 64 to 127 here, so green goes from 0 to 252.
                g = (v - 64) * 4;
                b = 255 - r;
            } else if (v < 192) {
                // Vertical stripes of growing width in alternating colours.
                const int stripe = (u / (2 + u / 64)) % 2;
                // The stripe width is 2 + u / 64: two columns at the left edge, growing to six
                // from u = 256 on.
                r = stripe != 0 ? 220 : 40;
                g = stripe != 0 ? 60 : 200;
                b = stripe != 0 ? 200 : 90;
            } else {
                // A grid on a soft background: horizontal and vertical edges.
                const bool line = (u % 16) < 2 || (v % 8) < 2;
                // Grid lines are two columns wide every 16 columns and two rows high every 8 rows.
                // The background red rises to the right and its blue downwards, so a shift shows
                // between the lines too.
                r = line ? 250 : 90 + u / 4;
                g = line ? 250 : 60;
                b = line ? 30 : 140 + (v - 192);
            }
            p.SetPixel(x, y,
                MakeColour(static_cast<uint8_t>(std::clamp(r, 0, 255)),
                    static_cast<uint8_t>(std::clamp(g, 0, 255)),
                    static_cast<uint8_t>(std::clamp(b, 0, 255))));
        }
    }
    return p;
}

PictureBuffer AsReceivable(uint16_t row, const PictureBuffer& picture)
{
    const ModeInfo& mode = ModeTable[row];
    PictureBuffer p = picture;
    if (mode.ComponentCount() == 1) {
        // Grey modes send the luminance, or (FAX120..240) the red component.
        const bool luminance = (mode.ModeFlags & kLuminance) != 0;
        for (int y = 0; y < p.Height(); ++y) {
            for (int x = 0; x < p.Width(); ++x) {
                const Rgb c = At(p, x, y);
                // Mirrors the line generator, which puts the luminance into R for such modes and
                // otherwise sends R as it is.
                const auto v = static_cast<uint8_t>(luminance ? Luma(c) : c.R);
                p.SetPixel(x, y, MakeColour(v, v, v));
            }
        }
    }
    // The same test and the same rows as in TransmissionSegments(); the two must stay in step or
    // the expected picture differs from the sent one.
    if (mode.VisCount == 1 && mode.VisCode == 0) {
        p.FillRect(0, 0, p.Width(), 16, kWhite);
    }
    return p;
}

PictureBuffer ReadLate(const PictureBuffer& picture, double lag)
{
    return ReadLate(picture, { lag, lag, lag });
}

// Each output value is a linear blend of two neighbouring source pixels. It reads from `picture`
// and writes to the copy, so pixels already shifted never feed into later ones.
PictureBuffer ReadLate(const PictureBuffer& picture, const std::array<double, 3>& lags)
{
    PictureBuffer p = picture;
    const int w = p.Width();
    // Beyond either end of a line lies the porch or a gap: black.
    const auto at = [&](int x, int y) { return x >= 0 && x < w ? At(picture, x, y) : Rgb {}; };
    const auto channel = [](const Rgb& c, int k) { return k == 0 ? c.R : (k == 1 ? c.G : c.B); };
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t out[3];
            for (int k = 0; k < 3; ++k) {
                const double lag = lags[static_cast<std::size_t>(k)];
                // Rounding down keeps `part` from 0 up to 1 for negative lags too: -0.25 gives
                // whole = -1 and part = 0.75.
                const int whole = static_cast<int>(std::floor(lag));
                const double part = lag - whole;
                const int a = channel(at(x + whole, y), k);
                const int b = channel(at(x + whole + 1, y), k);
                // With a lag of 0.25, neighbours of 100 and 200 give 0.75 x 100 + 0.25 x 200 =
                // 125. The weights add up to 1, so the result stays within a byte.
                out[k] = static_cast<uint8_t>(std::lround((1.0 - part) * a + part * b));
            }
            p.SetPixel(x, y, MakeColour(out[0], out[1], out[2]));
        }
    }
    return p;
}

double PsnrReadLate(
    const PictureBuffer& sent, const PictureBuffer& received, int first, int last, double lag)
{
    return PsnrReadLate(sent, received, first, last, { lag, lag, lag });
}

double PsnrReadLate(const PictureBuffer& sent, const PictureBuffer& received, int first, int last,
    const std::array<double, 3>& lags)
{
    const PictureBuffer expect = ReadLate(sent, lags);
    // Without a lag nothing from beyond the line's ends is mixed in, so the edge columns are
    // compared like the rest.
    if (lags[0] == 0.0 && lags[1] == 0.0 && lags[2] == 0.0) {
        return Psnr(expect, received, first, last);
    }
    PictureBuffer got = received;
    const int w = std::min(expect.Width(), got.Width());
    for (int y = 0; y < std::min(expect.Height(), got.Height()); ++y) {
        // Copying the expected edge pixels into the received picture makes their error zero. They
        // still count in the mean.
        got.SetPixel(0, y, expect.Pixel(0, y));
        got.SetPixel(w - 1, y, expect.Pixel(w - 1, y));
    }
    return Psnr(expect, got, first, last);
}

// Columns are limited to the narrower picture, but rows are not checked, so first..last must lie
// within both.
double Psnr(const PictureBuffer& sent, const PictureBuffer& received, int first, int last)
{
    double sum = 0.0;
    long n = 0;
    const int w = std::min(sent.Width(), received.Width());
    for (int y = first; y <= last; ++y) {
        for (int x = 0; x < w; ++x) {
            const Colour a = sent.Pixel(x, y);
            const Colour b = received.Pixel(x, y);
            for (int k = 0; k < 3; ++k) {
                // Both bytes become signed ints before the subtraction, since an unsigned
                // difference would wrap when the received value is larger.
                const int d = static_cast<int>((a >> (8 * k)) & 0xFF)
                    - static_cast<int>((b >> (8 * k)) & 0xFF);
                sum += d * d;
                ++n;
            }
        }
    }
    // An empty range of rows or a width of zero gives 0 dB, the result of a very bad match, rather
    // than a division by zero.
    if (n == 0) {
        return 0.0;
    }
    const double mse = sum / static_cast<double>(n);
    // Equal pictures would give an infinite ratio, so 99 is returned instead. If every byte is off
    // by 5, the mean square is 25 and the result about 34.15 dB.
    return mse <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

namespace {

// Mean squared error between sent (x, y) and received (x + dx, y + dy), so a positive dx fits a
// received picture that lies to the right. A negative `channel` counts all three colours.
double ShiftError(const PictureBuffer& sent, const PictureBuffer& received, int channel, int first,
    int last, int dx, int dy)
{
    double sum = 0.0;
    long n = 0;
    const int w = std::min(sent.Width(), received.Width());
    // Keeps x + dx inside the row for shifts of up to 8 columns, and makes every dx compare the
    // same sent columns. A wider search range needs a wider margin.
    const int margin = 8;
    for (int y = first; y <= last; ++y) {
        // Rows shifted outside the received picture are skipped, which is why the error is a mean
        // and not a sum: shifts that compare fewer rows gain nothing by it.
        if (y + dy < 0 || y + dy >= received.Height()) {
            continue;
        }
        for (int x = margin; x < w - margin; ++x) {
            const Colour a = sent.Pixel(x, y);
            const Colour b = received.Pixel(x + dx, y + dy);
            for (int k = 0; k < 3; ++k) {
                if (channel >= 0 && k != channel) {
                    continue;
                }
                const int d = static_cast<int>((a >> (8 * k)) & 0xFF)
                    - static_cast<int>((b >> (8 * k)) & 0xFF);
                sum += d * d;
                ++n;
            }
        }
    }
    // With nothing compared the largest double is returned, which can't pass the strict comparison
    // in the searches.
    return n == 0 ? std::numeric_limits<double>::max() : sum / static_cast<double>(n);
}

} // namespace

int BestShift(const PictureBuffer& sent, const PictureBuffer& received, int channel, int first,
    int last, int range)
{
    int best = 0;
    double bestError = std::numeric_limits<double>::max();
    for (int dx = -range; dx <= range; ++dx) {
        const double e = ShiftError(sent, received, channel, first, last, dx, 0);
        // On a tie the first shift tried wins, the one furthest to the left. A flat picture, with
        // equal errors throughout, would give -range, so the rows compared need horizontal detail.
        if (e < bestError) {
            bestError = e;
            best = dx;
        }
    }
    return best;
}

int BestRowShift(
    const PictureBuffer& sent, const PictureBuffer& received, int first, int last, int range)
{
    int best = 0;
    double bestError = std::numeric_limits<double>::max();
    for (int dy = -range; dy <= range; ++dy) {
        // All channels are compared with no horizontal shift. As in BestShift(), ties go to the
        // lowest shift, and 0 is returned if no shift had any pixels to compare.
        const double e = ShiftError(sent, received, -1, first, last, 0, dy);
        if (e < bestError) {
            bestError = e;
            best = dy;
        }
    }
    return best;
}

} // namespace tolvex::testing
