// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The "TEXT" page of the main window's notebook: a small paint kit for the
// picture on show. Three sliders mix a colour that the four boxes take for
// the characters, the outline, the box behind the text and the fill; a left
// click on the picture writes the text line there (`WriteText`), "FILL"
// covers the picture with a solid or hatched brush and a frame, "OOPS!" or a
// right click undoes the last of them from the copy in `workImage`. Ten lines
// can be kept for reuse. The same text is written on the Large Screen's
// picture, with the Large Screen's own undo copy.
//
// Every control writes its settings field as it changes. The page shares
// `workImage` with the thumbnail page: each gives the other's undo up.
#ifndef TOLVEX_SHELL_TEXT_TEXT_PAGE_H
#define TOLVEX_SHELL_TEXT_TEXT_PAGE_H

#include "image/text_tools.h"
#include "shell/common/qt_services.h"
#include "shell/text/text_drawing.h"
#include "station/station.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

namespace tolvex::shell {

class ColourBox;
class ImageView;
class PictureArea;
class TFontDialog;
class TForm2;

class TextPage final : public QWidget {
    Q_OBJECT
public:
    /// The parent is the main window's notebook; the main window's picture
    /// area, picture tabs and `XYDisplay` must exist already.
    TextPage(Station& station, QtServices& services, QWidget* parent);

    /// The start-up's share, after the settings are loaded: the text line,
    /// the first pattern, the sliders, boxes, switches and the sample.
    void FormCreate();
    /// The font dialog of the header dialog, which "FONTS" runs.
    void AttachFontDialog(TFontDialog* dialog) { fontDialog_ = dialog; }
    /// The Large Screen, whose picture the text is written on too.
    void AttachLargeScreen(TForm2* large);
    TFontDialog* FontDialog() const { return fontDialog_; }

    /// Writes the text line at (x, y) on the picture on show.
    void WriteText(int x, int y);
    /// Redraws the sample box.
    void DrawTextSample();
    /// "FILL".
    void ClearScreenClick();
    /// "OOPS!".
    void CharUndoClick();
    /// "FONTS".
    void CharSettingsClick();
    /// The drop button of the stored lines.
    void EditDropButtonClick();
    /// The Large Screen's picture: a click at (x, y), and its "OOP's".
    void LargeMouseDown(
        Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint at);
    void LargeUndoClick();

    /// The picture click the next left click ignores (the window was just
    /// moved, resized or activated with the pointer over the picture).
    bool IgnorePictureClick = false;
    const TextUndo& Undo() const { return undo_; }
    /// Rows the Large Screen's undo copies back.
    int LargeUndoRows() const { return largeUndoHeight_; }

    QScrollBar* RedScoll() const { return red_; }
    QScrollBar* greenscroll() const { return green_; }
    QScrollBar* bluescroll() const { return blue_; }
    ColourBox* MixingBox() const { return mixing_; }
    ColourBox* CharPaintBox() const { return charBox_; }
    ColourBox* OutLineBox() const { return outlineBox_; }
    ColourBox* CharBackColor() const { return backBox_; }
    ColourBox* ClearPaintBox() const { return fillBox_; }
    ImageView* CharWorkImage() const { return sample_; }
    QComboBox* PaternBox() const { return patterns_; }
    QLineEdit* TextEditline() const { return line_; }
    QCheckBox* UseCharColor() const { return useChar_; }
    QCheckBox* UseCharOutline() const { return useOutline_; }
    QCheckBox* UseCharBackColor() const { return useBack_; }
    QCheckBox* SlashZero() const { return slashZero_; }
    QPushButton* CharSettings() const { return fonts_; }
    QPushButton* CharUndo() const { return oops_; }
    QPushButton* ClearScreen() const { return fill_; }
    QToolButton* EditDropButton() const { return drop_; }
    QListWidget* TextEditDropBox() const { return presets_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMixer();
    void BuildTextControls();
    void MixChanged(int channel, int position);
    void ShowColours();
    void UpdateFontCaption();
    void RefreshSwitches();
    void TextEditLineChange(const QString& text);
    bool TextEditlineKeyPress(QKeyEvent* key);
    void TextEditDropBoxDblClick();
    void TextEditDropBoxMouseDown();
    void ReloadPresets();
    void PictureMouseDown(
        Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys, QPoint at);
    void PictureMouseMove(QPoint at);
    void UpdateIgnorePictureClick();
    bool PageOpen() const;
    /// The text line as the picture fonts take it, at most 100 characters.
    QString TextToWrite() const;
    QFont TextFont() const;
    TextPens Pens() const;
    /// The picture on show in the main window and its id.
    PictureId TargetOnShow() const;
    /// `workImage` at the small pictures' size.
    PictureBuffer& UndoCopy();
    void GiveUpThumbnailUndo();
    void RepaintMainWindow();

    Station& station_;
    QtServices& services_;
    PictureArea* area_ = nullptr;
    QTabBar* imageTabSet_ = nullptr;
    QLineEdit* xyDisplay_ = nullptr;
    QTabWidget* notebook_ = nullptr;
    TFontDialog* fontDialog_ = nullptr;
    TForm2* large_ = nullptr;

    QScrollBar* red_ = nullptr;
    QScrollBar* green_ = nullptr;
    QScrollBar* blue_ = nullptr;
    ColourBox* mixing_ = nullptr;
    ColourBox* charBox_ = nullptr;
    ColourBox* outlineBox_ = nullptr;
    ColourBox* backBox_ = nullptr;
    ColourBox* fillBox_ = nullptr;
    ImageView* sample_ = nullptr;
    QComboBox* patterns_ = nullptr;
    QLineEdit* line_ = nullptr;
    QCheckBox* useChar_ = nullptr;
    QCheckBox* useOutline_ = nullptr;
    QCheckBox* useBack_ = nullptr;
    QCheckBox* slashZero_ = nullptr;
    QPushButton* fonts_ = nullptr;
    QPushButton* oops_ = nullptr;
    QPushButton* fill_ = nullptr;
    QToolButton* drop_ = nullptr;
    QListWidget* presets_ = nullptr;

    TextUndo undo_;
    int largeUndoHeight_ = kLargePictureHeight;
    bool writeBusy_ = false;
    bool dropBusy_ = false;
    bool largeBusy_ = false;
};

} // namespace tolvex::shell

#endif
