// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// libFuzzer target: LoadSettings on arbitrary contents of TOLVEX.CFG, then the
// start-up normalisation and a save, as the station does at start-up. Checks
// that no input crashes it, that every text stays within its field and keeps
// its bytes through UTF-8, and that what was saved loads back to the same
// bytes. Its seeds (make_settings_seeds) are written into the corpus folder at
// build time.
#include "engine/settings_normalise.h"
#include "settings/settings_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

char g_folder[] = "/tmp/korvane-fuzz-XXXXXX";

void RemoveFolder()
{
    std::remove(tolvex::SettingsFilePath(std::string(g_folder) + "/").c_str());
    ::rmdir(g_folder);
}

const std::string& Folder()
{
    static const std::string folder = [] {
        if (::mkdtemp(g_folder) == nullptr) {
            std::abort();
        }
        std::atexit(RemoveFolder);
        return std::string(g_folder) + "/";
    }();
    return folder;
}

/// A text stays within its field, and survives the trip to UTF-8 and back
/// byte for byte.
template<std::size_t N> void CheckText(const tolvex::PString<N>& text)
{
    if (text.View().size() > N || text.StoredLength() > N) {
        std::abort();
    }
    if (tolvex::Utf8ToWindows1252(tolvex::Windows1252ToUtf8(text.View())) != text.View()) {
        std::abort();
    }
}

void LoadNormaliseSave(const uint8_t* data, std::size_t size)
{
    using namespace tolvex;
    const std::string path = SettingsFilePath(Folder());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        std::abort();
    }
    std::fclose(f);

    SettingsRecord record {};
    if (LoadSettings(record, Folder()) != SettingsLoad::Loaded) {
        std::abort();
    }
    CheckText(record.HeaderText);
    CheckText(record.PicDefaultPath);
    CheckText(record.CallSign);
    CheckText(record.HeaderFontName);
    CheckText(record.NotebookPage);
    CheckText(record.TextFontName);
    CheckText(record.TextLine);
    CheckText(record.HeaderBmpPath);
    for (const auto& preset : record.TextPresets) {
        CheckText(preset);
    }
    // The file holds what the bytes themselves give (a longer file is cut).
    SettingsRecord direct {};
    RecordFromBytes(direct, data, size);
    if (RecordBytes(direct) != RecordBytes(record)) {
        std::abort();
    }

    NormaliseSettings(record, Folder());
    if (SaveSettings(record, Folder()) != SettingsSave::Saved) {
        std::abort();
    }
    SettingsRecord again {};
    if (LoadSettings(again, Folder()) != SettingsLoad::Loaded
        || RecordBytes(again) != RecordBytes(record)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    LoadNormaliseSave(data, size);
    // The same bytes repeated past the record's length, so that every field
    // (and every length byte) of a whole record comes from the input.
    if (size > 0) {
        std::vector<uint8_t> tiled(1500);
        for (std::size_t i = 0; i < tiled.size(); ++i) {
            tiled[i] = data[i % size];
        }
        LoadNormaliseSave(tiled.data(), tiled.size());
    }
    return 0;
}
