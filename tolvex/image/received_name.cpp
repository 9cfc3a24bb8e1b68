// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/received_name.h"

#include <array>
#include <cstdio>

namespace tolvex {

namespace {

// Builds file names for received pictures from the UTC time, the mode, the call and a mark for
// pictures cut short. ReceivedPictureName filters mode and call down to letters, digits and '-',
// and leaves out a part, with its underscore, when nothing remains. NumberedName works separately
// on a finished name to tell copies apart.
constexpr unsigned char kSlashedZero = 216; // Windows-1252
constexpr unsigned char kUtf8Lead = 0xC3; // UTF-8 of 216 is C3 98
constexpr unsigned char kUtf8SlashedZero = 0x98;

/// Letters, digits and '-' of a mode name; other bytes dropped.
std::string NamePart(std::string_view text)
{
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            out += ch;
    }
    return out;
}

} // namespace

// The two strings are joined as they stand; no separator is added here.
std::string ReceivedPicturesFolder(const std::string& programFolder)
{
    return programFolder + kReceivedFolderName;
}

std::string CallForFileName(std::string_view callText)
{
    std::string out;
    for (std::size_t i = 0; i < callText.size(); ++i) {
        // Unsigned, because a plain char may be negative and would then never equal 216 or 0xC3.
        const auto c = static_cast<unsigned char>(callText[i]);
        if (c >= 'a' && c <= 'z')
            out += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += static_cast<char>(c);
        else if (c == '/')
            out += '-';
        else if (c == kSlashedZero)
            out += '0';
        else if (c == kUtf8Lead && i + 1 < callText.size()
            && static_cast<unsigned char>(callText[i + 1]) == kUtf8SlashedZero) {
            // Both encodings of the slashed zero give one '0'. A 0xC3 without 0x98 after it is
            // dropped.
            out += '0';
            ++i;
        }
    }
    return out;
}

std::string ReceivedPictureName(
    std::time_t utc, std::string_view mode, std::string_view callText, bool cutShort)
{
    std::tm t {};
    gmtime_r(&utc, &t);
    std::array<char, 64> stamp {};
    // tm_year counts from 1900 and tm_mon from 0. The stamp stops at minutes, so two pictures with
    // equal parts in the same minute get the same name.
    std::snprintf(stamp.data(), stamp.size(), "%04d-%02d-%02d_%02d%02dZ", t.tm_year + 1900,
        t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
    std::string name = stamp.data();
    const std::string modePart = NamePart(mode);
    if (!modePart.empty())
        name += "_" + modePart;
    const std::string call = CallForFileName(callText);
    if (!call.empty())
        name += "_" + call;
    if (cutShort)
        name += kCutShortMark;
    return name + ".png";
}

std::string NumberedName(const std::string& name, int n)
{
    if (n <= 1)
        return name;
    // The number goes before the last dot, keeping the extension: "a.png" with 2 becomes
    // "a-2.png".
    const std::size_t dot = name.rfind('.');
    const std::string suffix = "-" + std::to_string(n);
    return dot == std::string::npos ? name + suffix
                                    : name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace tolvex
