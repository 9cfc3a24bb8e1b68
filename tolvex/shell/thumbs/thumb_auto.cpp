// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Automatic thumbnails of received pictures: into the RX palette, cell by cell
// over the pages "Start" .. "End", and round again; "SET" moves the next one
// to the selected cell.
#include "shell/thumbs/thumbs_page.h"
#include "shell/thumbs/thumbs_texts.h"

#include <algorithm>

namespace tolvex::shell {

namespace texts = thumbs_texts;

namespace {

/// The most rows a picture may have to be kept as a thumbnail (the 256-row modes).
constexpr uint16_t kMaxThumbRows = 257;

} // namespace

void ThumbsPage::AutoThumbStore(const PictureHandOff& picture)
{
    if (!autoThumb_->isChecked() || AutoThumbBusy || picture.Picture != PictureId::RXBox
        || station_.State().ImageHeight > kMaxThumbRows) {
        return;
    }
    if (palBusy_ || pageBusy_ || paletteBusy_ || makeBusy_ || delBusy_ || loadBusy_) {
        // Another thumbnail operation is half done (it let this picture's end in):
        // storing now would work on its page.
        return;
    }
    AutoThumbBusy = true;
    const ThumbCell remembered = selected_;
    bool switched = false;
    if (Palette() == ThumbPalette::Tx) {
        rx_->setChecked(true);
        switched = true;
        if (Palette() != ThumbPalette::Rx) {
            AutoThumbBusy = false;
            return;
        }
    }
    const SettingsRecord& s = station_.Settings();
    const int first = std::min<int>(s.AutoThumbFirst, kThumbPageCount - 1);
    const int last = std::clamp<int>(s.AutoThumbLast, first, kThumbPageCount - 1);
    GoToPage(std::clamp(AutoThumbNextPage - 1, 0, kThumbPageCount - 1));
    Select(AutoThumbNext);
    MakeThumb(1);

    const AutoThumbPlace next = NextAutoThumbPlace({ CurrentPage(), selected_ }, first, last);
    GoToPage(next.Page);
    Select(next.Cell); // also on a range of one page, where the tab does not change
    AutoThumbNext = selected_;
    AutoThumbNextPage = CurrentPage() + 1;
    if (switched) {
        tx_->setChecked(true);
        Select(remembered);
    }
    DrawSelection();
    AutoThumbBusy = false;
}

void ThumbsPage::AutoThumbClick(bool checked)
{
    SettingsRecord& s = station_.Settings();
    if (checked) {
        s.OptionFlags |= kOptionAutoThumbs;
    } else {
        s.OptionFlags &= static_cast<uint16_t>(~kOptionAutoThumbs);
    }
}

void ThumbsPage::RXStartEditChange(int start)
{
    if (endEdit_->value() < start) {
        endEdit_->setValue(start);
    }
    station_.Settings().AutoThumbFirst = static_cast<uint8_t>(start - 1);
    if (start > AutoThumbNextPage) {
        AutoThumbNextPage = start;
        AutoThumbNext = {};
    }
}

void ThumbsPage::RXEndEditChange(int end)
{
    if (end < startEdit_->value()) {
        startEdit_->setValue(end);
    }
    station_.Settings().AutoThumbLast = static_cast<uint8_t>(end - 1);
    if (end < AutoThumbNextPage) {
        AutoThumbNextPage = end;
        AutoThumbNext = {};
    }
}

void ThumbsPage::AutoSetClick()
{
    if (Palette() == ThumbPalette::Tx) {
        services_.ShowMessage(MessageKind::Error, texts::kSetNeedsRx, MessageButtons::Ok);
        return;
    }
    const int page = lastRxPage_ + 1;
    if (page < startEdit_->value() || page > endEdit_->value()) {
        services_.ShowMessage(MessageKind::Warning, texts::kSetOutOfRange, MessageButtons::Ok);
        AutoThumbNextPage = startEdit_->value();
        AutoThumbNext = {};
    } else if (services_.ShowMessage(
                   MessageKind::Confirmation, texts::kSetQuestion, MessageButtons::OkCancel)
        == MessageResult::Ok) {
        AutoThumbNextPage = page;
        AutoThumbNext = selected_;
    } else {
        services_.Beep();
    }
    set_->setEnabled(false);
}

} // namespace tolvex::shell
