// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The thumbnail pages' files: pages shown and saved, thumbnails made, full
// pictures stored and loaded, the start-up, and the Large Screen's "De-Thumb".
#include "image/pic_in_pic.h"
#include "image/thumb_files.h"
#include "shell/large_screen/tform2.h"
#include "shell/pip/pic_in_pic.h"
#include "shell/thumbs/busy_guard.h"
#include "shell/thumbs/thumbs_page.h"
#include "shell/thumbs/thumbs_texts.h"

#include <filesystem>
#include <system_error>

namespace tolvex::shell {

namespace texts = thumbs_texts;

// Expects the settings to be loaded and BuildControls to have run, since it fills the controls.
// The folder gets its closing slash first because file names are later made by plain joining:
// "app" becomes "app/", then "app/TXTHUMBS". A folder that cannot be made only beeps, and the
// start-up goes on.
void ThumbsPage::FormCreate(const std::string& programFolder)
{
    programFolder_ = programFolder;
    if (!programFolder_.empty() && programFolder_.back() != '/') {
        programFolder_ += '/';
    }
    // The TX palette's folder. One that is already there is no failure.
    std::error_code ec;
    const std::filesystem::path txFolder = programFolder_ + texts::kTxThumbsFolder;
    std::filesystem::create_directory(txFolder, ec);
    if (ec || !std::filesystem::is_directory(txFolder, ec)) {
        services_.Beep();
    }

    pip_->FormCreate();

    SettingsRecord& s = station_.Settings();
    // Both numbers are copied before a box is touched, because setValue runs RXStartEditChange or
    // RXEndEditChange at once when the value changes. The settings count pages from 0 and the
    // boxes from 1, so a stored 0 shows as 1.
    const int first = s.AutoThumbFirst;
    const int last = s.AutoThumbLast;
    startEdit_->setValue(first + 1);
    endEdit_->setValue(last + 1);
    AutoThumbNextPage = s.AutoThumbFirst + 1;
    AutoThumbNext = {};
    autoThumb_->setChecked((s.OptionFlags & kOptionAutoThumbs) != 0);

    RemoveSelection();
    ShowPageOfPalette(CurrentPage());
}

// Returns the shared buffer itself, not a copy. Any kind other than 0 and 1 gives workImage,
// brought to the small picture size first, so loading into kind 2 replaces the undo copy held
// there.
PictureBuffer& ThumbsPage::PictureOfKind(int kind)
{
    PictureBuffers& p = station_.Pictures();
    if (kind == 0) {
        return p.RXBox;
    }
    if (kind == 1) {
        return p.TXBox;
    }
    if (p.workImage.Width() != kSmallPictureWidth || p.workImage.Height() != kSmallPictureHeight) {
        p.workImage.Resize(kSmallPictureWidth, kSmallPictureHeight);
    }
    return p.workImage;
}

// An empty string means the write succeeded; any other text is the error to show.
bool ThumbsPage::Saved(const std::string& error)
{
    if (error.empty()) {
        return true;
    }
    services_.ShowMessage(MessageKind::Error, error, MessageButtons::Ok);
    return false;
}

void ThumbsPage::ShowThumbPage(int page)
{
    BusyGuard busy(showBusy_);
    if (!busy.Entered()) {
        return;
    }
    // The name is settled before pending messages run, so a palette change handled there cannot
    // turn this load to another file.
    const std::string name = ThumbPageFileName(Folder(), Palette(), page);
    Yield();
    PictureBuffer& pal = station_.Pictures().ThumbsPal;
    switch (LoadPictureFile(name, pal)) {
    case PictureLoad::Loaded:
        break;
    case PictureLoad::Missing:
        FillEmptyThumbPage(pal); // a page never saved
        break;
    case PictureLoad::Invalid:
        services_.Beep();
        break;
    }
    // Back to the default cell; ShowPageOfPalette then moves the frame to where the palette wants
    // it.
    selected_ = {};
    DrawSelection();
    Yield();
}

// Leaves the frame off the page: a caller that wants it back calls DrawSelection afterwards, as
// THUMBDELClick and ThumbUndoClick do.
void ThumbsPage::SaveThumbPage(int page)
{
    BusyGuard busy(saveBusy_);
    if (!busy.Entered()) {
        return;
    }
    RemoveSelection(); // a stored page never carries the red mark
    Yield();
    Saved(SavePictureFile(
        ThumbPageFileName(Folder(), Palette(), page), station_.Pictures().ThumbsPal));
    Yield();
}

// Draws into the cell in selected_, so the caller must set that first; only the undo picks its own
// cell. Sources 1 and 2 become kinds 0 and 1 by taking one off.
void ThumbsPage::MakeThumb(int source)
{
    BusyGuard busy(makeBusy_);
    if (!busy.Entered()) {
        return;
    }
    PictureBuffers& p = station_.Pictures();
    const PictureBuffer* picture = nullptr;
    int kind = source - 1;
    switch (source) {
    case 0:
        kind = TabOnShow();
        picture = kind == 0 ? &p.RXBox : &p.TXBox;
        break;
    case 1:
        picture = &p.RXBox;
        break;
    case 2:
        picture = &p.TXBox;
        break;
    default: {
        if (!undoSlot_.Valid) {
            return;
        }
        // A copy, because the calls below run handlers and pending messages that may store again
        // and change undoSlot_. Changing palette or page resets the selection, so the cell is
        // chosen last. With three columns, cell 5 becomes column 2, row 1.
        const ThumbUndoSlot slot = undoSlot_;
        SelectPalette(slot.Palette);
        GoToPage(slot.Page);
        Select({ slot.Cell % kThumbColumns, slot.Cell / kThumbColumns });
        picture = &PictureOfKind(2);
        kind = 2;
        break;
    }
    }
    DrawThumbnail(*picture, p.ThumbsPal, selected_);
    pal_->update();
    SaveThumbPage(CurrentPage());
    StoreFullPicture(kind, CurrentPage(), selected_.Index());
}

// For kinds 0 and 1 the old file must be read into workImage before the save below overwrites it.
// Kind 2 writes that copy back and records no new slot, so there is one step of undo.
void ThumbsPage::StoreFullPicture(int kind, int page, int cell)
{
    BusyGuard busy(storeBusy_);
    if (!busy.Entered()) {
        return;
    }
    ThumbPalette palette = Palette();
    if (kind == 0 || kind == 1) {
        undoSlot_ = { true, palette, kind, page, cell };
        const std::string old = ThumbPictureFileName(Folder(palette), palette, page, cell);
        // The picture the store replaces is the undo copy; only one read whole counts.
        const bool kept = PictureFileExists(old)
            && LoadPictureFile(old, PictureOfKind(2)) == PictureLoad::Loaded;
        undo_->setEnabled(kept);
        if (kept) {
            if (QWidget* main = window()) {
                // workImage now holds the cell's old picture, so the text tool can no longer undo
                // from it.
                if (auto* oops = main->findChild<QPushButton*>("CharUndo")) {
                    oops->setEnabled(false);
                }
            }
        } else {
            undoSlot_.Valid = false;
        }
    } else {
        palette = undoSlot_.Palette;
    }
    const std::string name = ThumbPictureFileName(Folder(palette), palette, page, cell);
    Yield();
    Saved(SavePictureFile(name, PictureOfKind(kind)));
    Yield();
}

// Also returns false, without a beep, when another load is still running.
bool ThumbsPage::LoadFromThumb(int kind, int cell)
{
    BusyGuard busy(loadBusy_);
    if (!busy.Entered()) {
        return false;
    }
    const std::string name = ThumbPictureFileName(Folder(), Palette(), CurrentPage(), cell);
    Yield();
    const bool loaded = LoadPictureFile(name, PictureOfKind(kind)) == PictureLoad::Loaded;
    if (!loaded) {
        services_.Beep(); // the picture stays as it was
    }
    Yield();
    RepaintMainWindow();
    return loaded;
}

// Must run before the load that overwrites the picture. After a failed write ReplacedPicture is
// -1, so a right click on the picture does not bring back an older file.
bool ThumbsPage::KeepPictureOnShow()
{
    const int tab = TabOnShow();
    const std::string name
        = programFolder_ + (tab == 0 ? texts::kKeptReceivePicture : texts::kKeptTransmitPicture);
    if (!Saved(SavePictureFile(name, PictureOfKind(tab)))) {
        ReplacedPicture = -1; // nothing to bring back
        return false;
    }
    ReplacedPicture = tab;
    return true;
}

void ThumbsPage::DeThumbClick(TForm2& large)
{
    BusyGuard busy(deThumbBusy_);
    if (!busy.Entered()) {
        return;
    }
    const std::string name
        = ThumbPictureFileName(Folder(), Palette(), CurrentPage(), selected_.Index());
    Yield();
    // Read into a buffer of its own, so a failed read leaves WorkImage and Limage untouched.
    PictureBuffer picture(kSmallPictureWidth, kSmallPictureHeight);
    if (LoadPictureFile(name, picture) == PictureLoad::Loaded) {
        PictureBuffers& p = station_.Pictures();
        p.WorkImage.FillRect(0, 0, kSmallPictureWidth, kSmallPictureHeight, kBlack);
        StretchColourOnColour(picture, p.WorkImage, 0, 0, kSmallPictureWidth, kSmallPictureHeight);
        StretchColourOnColour(picture, p.Limage, 0, 0, kLargePictureWidth, kLargePictureHeight);
    } else {
        services_.Beep();
    }
    Yield();
    large.RepaintRows(0, kLargePictureHeight - 1);
}

} // namespace tolvex::shell
