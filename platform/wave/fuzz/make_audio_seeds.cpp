// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Writes a few short audio files of the kinds the file capture reads (WAV of
// several sample formats, FLAC, OGG Vorbis, MP3 where libsndfile writes it; mono
// and stereo; low and high rates) into the folder named by the argument, as the
// first inputs of the file capture's fuzz target.
#include <cmath>
#include <cstdio>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

bool Write(const std::string& path, int format, int rate, int channels, double seconds)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<float> data(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] = static_cast<float>(
                0.5 * std::sin(2.0 * M_PI * (1200.0 + 400.0 * c) * static_cast<double>(i) / rate));
    sf_writef_float(file, data.data(), static_cast<sf_count_t>(frames));
    return sf_close(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_audio_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    struct Seed {
        const char* name;
        int format;
        int rate;
        int channels;
    };
    const Seed seeds[] = {
        { "pcm16-22050-mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1 },
        { "pcm24-48000-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2 },
        { "float-8000-mono.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1 },
        { "ulaw-11025-mono.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 11025, 1 },
        { "pcm16-44100-stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2 },
        { "vorbis-22050-mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 22050, 1 },
        { "mp3-44100-mono.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 1 },
    };
    int written = 0;
    for (const Seed& s : seeds)
        written += Write(folder + s.name, s.format, s.rate, s.channels, 0.05) ? 1 : 0;
    // A format this libsndfile cannot write is left out; the WAV seeds must be there.
    return written >= 4 ? 0 : 1;
}
