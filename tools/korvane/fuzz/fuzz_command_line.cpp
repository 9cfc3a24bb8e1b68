// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any argument list for the parsers of decode, encode, listen and send (the
// input split at zero bytes): a parser must end, and what it accepts must be
// within the ranges the commands rely on.
#include "command_options.h"
#include "decode_options.h"
#include "engine/mode_table.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Turns the input into one argument array, hands it to the parsers of four commands in turn and
// tests what each accepts against fixed ranges. A failed test aborts, which the fuzzer records as
// a crash. The decode parser returns its options when it accepts; the other three return something
// only on an error, so there an empty result means accepted.
void Check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

bool PrintableCall(const std::string& call)
{
    if (call.size() > 10) {
        return false;
    }
    for (const char c : call) {
        // A byte of 0x80 or more is negative where char is signed and above 0x7E where it is not,
        // so it is refused either way.
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One argument exists from the start, so empty input still gives argc 1. The bytes a, 0, b
    // give the two arguments "a" and "b".
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    // The pointers lead into the strings of args, so args must not change while argv is in use.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    std::string error;
    if (const auto d = korvane::ParseDecodeOptions(argc, argv.data(), error)) {
        Check(d->Rate == 22050 || d->Rate == 44100);
        Check(d->PcmTiming <= 30000);
        Check(!d->Mode || *d->Mode < tolvex::kModeCount);
    } else {
        Check(!error.empty());
    }

    korvane::EncodeOptions e;
    bool help = false;
    if (!korvane::ParseEncodeOptions(argc, argv.data(), e, help) && !help) {
        Check(e.Rate == 22050 || e.Rate == 44100);
        Check(std::fabs(e.Timing) <= 500.0);
        Check(PrintableCall(e.Call));
    }

    korvane::ListenOptions l;
    if (!korvane::ParseListenOptions(argc, argv.data(), l) && !l.Help) {
        Check(korvane::RateUsable(l.Rate));
        // NaN fails the comparison and infinity fails isfinite.
        Check(l.Minutes >= 0.0 && std::isfinite(l.Minutes));
    }

    korvane::SendOptions s;
    if (!korvane::ParseSendOptions(argc, argv.data(), s) && !s.Help) {
        Check(PrintableCall(s.Call));
        Check(s.PttLine == tolvex::kPttLineRts || s.PttLine == tolvex::kPttLineDtr);
        std::string device;
        if (const auto base = korvane::PttBase(s.Ptt, device)) {
            Check(*base == 1016 || *base == 760 || *base == 1000 || *base == 744);
        }
    }
    for (const std::string& a : args) {
        if (const auto row = korvane::FindSelectableMode(a)) {
            Check(*row < tolvex::kModeCount && tolvex::ModeTable[*row].Selectable());
        }
    }
    return 0;
}
