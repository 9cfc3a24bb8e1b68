// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/text/text_page.h"

#include "settings/settings_record.h"
#include "shell/header/font_dialog.h"
#include "shell/main_window/picture_area.h"
#include "shell/text/mouse_buttons.h"
#include "shell/text/text_drawing.h"
#include "shell/text/text_texts.h"
#include "shell/text/text_widgets.h"
#include "shell/thumbs/busy_guard.h"
#include "shell/thumbs/thumbs_page.h"

#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>

namespace tolvex::shell {

namespace texts = text_texts;

namespace {

// Settings text is Windows-1252 and Qt text is UTF-16, so both conversions pass through UTF-8. A
// Windows-1252 character takes one UTF-16 unit, so a length limit counts the same on either side.
QString FromRecord(std::string_view text)
{
    return QString::fromStdString(Windows1252ToUtf8(text));
}

std::string ToRecord(const QString& text)
{
    return Utf8ToWindows1252(text.toStdString());
}

/// The slashed zero as the line edit holds it.
const QChar kSlashedZeroChar(static_cast<char16_t>(kSlashedZero));

// A negative height is a character height, here 13 pixels, and style bit 0 makes the face bold.
QFont SystemFont()
{
    return FontOf("System", -13, 1);
}

} // namespace

// Looks up the shared controls in the parent's window; without a parent those pointers stay null
// and the picture connections are skipped. The page's own controls are built before the picture
// signals are connected, so a click on the picture finds them in place.
TextPage::TextPage(Station& station, QtServices& services, QWidget* parent)
    : QWidget(parent)
    , station_(station)
    , services_(services)
{
    setObjectName("TextPage");
    QWidget* main = parent != nullptr ? parent->window() : nullptr;
    if (main != nullptr) {
        area_ = main->findChild<PictureArea*>();
        imageTabSet_ = main->findChild<QTabBar*>("ImageTabSet");
        xyDisplay_ = main->findChild<QLineEdit*>("XYDisplay");
        // From here on eventFilter sees the window's moves, resizes and activation, which decide
        // IgnorePictureClick.
        main->installEventFilter(this);
    }
    BuildMixer();
    BuildTextControls();
    if (area_ != nullptr) {
        // Without tracking, Qt sends move events just while a button is held down.
        area_->setMouseTracking(true);
        connect(area_, &PictureArea::Pressed, this,
            [this](Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers k, QPoint at) {
                PictureMouseDown(b, bs, k, at);
            });
        connect(area_, &PictureArea::Moved, this, [this](QPoint at) { PictureMouseMove(at); });
    }
    notebook_ = qobject_cast<QTabWidget*>(parent);
    if (notebook_ != nullptr) {
        // A change of tab drops a pending ignore, so it does not outlast the visit on which it
        // arose.
        connect(
            notebook_, &QTabWidget::currentChanged, this, [this] { IgnorePictureClick = false; });
    }
}

void TextPage::BuildMixer()
{
    auto* group = new QGroupBox(" COLOR ADJUST", this);
    group->setObjectName("GroupBox1");
    group->setGeometry(4, 112, 292, 142);
    auto* label = new QLabel("RD GN BLU  SUM   CHAR OutL BkGrd", group);
    label->setGeometry(6, 16, 280, 14);
    const auto slider = [group](const char* name, int x) {
        auto* s = new QScrollBar(Qt::Vertical, group);
        s->setObjectName(name);
        // A vertical scroll bar has its 0 at the top, so the sliders run against the channel
        // values: FormCreate puts a channel of 200 at position 55, and 255 at the very top.
        s->setRange(0, 255);
        s->setPageStep(10);
        s->setGeometry(x, 32, 16, 104);
        return s;
    };
    red_ = slider("RedScoll", 8);
    green_ = slider("greenscroll", 28);
    blue_ = slider("bluescroll", 48);
    connect(red_, &QScrollBar::valueChanged, this, [this](int p) { MixChanged(0, p); });
    connect(green_, &QScrollBar::valueChanged, this, [this](int p) { MixChanged(1, p); });
    connect(blue_, &QScrollBar::valueChanged, this, [this](int p) { MixChanged(2, p); });

    const auto box = [group](const char* name, const char* hint, int x) {
        auto* b = new ColourBox(name, hint, group);
        b->setGeometry(x, 40, 36, 36);
        return b;
    };
    mixing_ = box("MixingBox", "sample Color mix", 72);
    charBox_ = box("CharPaintBox", "Color for Charactors", 124);
    outlineBox_ = box("OutLineBox", "Color of Charactor Outline.", 164);
    backBox_ = box("CharBackColor", "back Ground Color behind charactors.", 204);
    fillBox_ = box("ClearPaintBox", "Color Used for Filling Screen,", 248);
    auto* fillLabel = new QLabel("FILL", group);
    fillLabel->setGeometry(252, 80, 36, 14);

    SettingsRecord& s = station_.Settings();
    // The handler keeps a reference into the settings record, so the record must stay in place as
    // long as the page lives. A click copies the mixed colour once; moving the sliders later does
    // not change the box.
    const auto take = [this](ColourBox* b, LeDword& field) {
        connect(b, &ColourBox::Clicked, this, [this, b, &field] {
            field = station_.Settings().MixColor;
            b->SetColour(field);
            DrawTextSample();
        });
    };
    take(charBox_, s.CharColor);
    take(outlineBox_, s.OutlineColor);
    take(backBox_, s.CharBackgroundColor);
    take(fillBox_, s.FillColor);
}

void TextPage::BuildTextControls()
{
    sample_ = new ImageView("CharWorkImage", QSize(81, 97), this);
    sample_->move(4, 6);
    sample_->setToolTip("Displays example of Charactor");

    auto* patternLabel = new QLabel("FILL PAT>", this);
    patternLabel->setGeometry(92, 8, 56, 16);
    patterns_ = new QComboBox(this);
    patterns_->setObjectName("PaternBox");
    for (const char* name : kFillPatternNames) {
        patterns_->addItem(name);
    }
    patterns_->setGeometry(150, 4, 110, 22);

    line_ = new QLineEdit(this);
    line_->setObjectName("TextEditline");
    line_->setFont(SystemFont());
    line_->setMaxLength(static_cast<int>(kTextEditLength));
    line_->setGeometry(92, 30, 180, 24);
    line_->installEventFilter(this);
    // textChanged fires for setText as well as for typing, so a recalled preset is stored and
    // sampled like typed text.
    connect(
        line_, &QLineEdit::textChanged, this, [this](const QString& t) { TextEditLineChange(t); });

    drop_ = new QToolButton(this);
    drop_->setObjectName("EditDropButton");
    drop_->setArrowType(Qt::DownArrow);
    drop_->setCheckable(true);
    drop_->setGeometry(274, 30, 22, 24);
    connect(drop_, &QToolButton::clicked, this, [this] { EditDropButtonClick(); });

    const auto check = [this](const char* name, const char* caption, int x, int y) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(name);
        c->setGeometry(x, y, 100, 18);
        return c;
    };
    useChar_ = check("UseCharColor", "Char Color", 92, 58);
    useOutline_ = check("UseCharOutline", "Out Line ", 92, 76);
    useBack_ = check("UseCharBackColor", "Back Ground", 92, 94);
    slashZero_ = check("SlashZero", "Use \u00D8 for 0", 196, 58);
    // Set before the toggled handler is connected below, so this starting state does not overwrite
    // the loaded or default settings field.
    useChar_->setChecked(true);
    SettingsRecord& s = station_.Settings();
    // Like the colour boxes, this holds a reference to the field. toggled also fires when code
    // changes the box, so RefreshSwitches can run this handler too.
    const auto flag = [this](QCheckBox* c, uint8_t& field) {
        connect(c, &QCheckBox::toggled, this, [this, &field](bool on) {
            field = on ? 1 : 0;
            DrawTextSample();
        });
    };
    flag(useChar_, s.UseCharColor);
    flag(useOutline_, s.UseCharOutline);
    flag(useBack_, s.UseCharBackColor);
    // The sample needs no redraw here, because the switch affects zeros typed later and not the
    // text already in the line.
    connect(slashZero_, &QCheckBox::toggled, this,
        [this](bool on) { station_.Settings().SlashZero = on ? 1 : 0; });

    fonts_ = new QPushButton("FONTS", this);
    fonts_->setObjectName("CharSettings");
    fonts_->setToolTip("Select Fonts and Sizes");
    fonts_->setGeometry(196, 80, 100, 28);
    connect(fonts_, &QPushButton::clicked, this, [this] { CharSettingsClick(); });

    oops_ = new QPushButton("OOPS!", this);
    oops_->setObjectName("CharUndo");
    oops_->setToolTip("Undo some Text writes on screen");
    oops_->setGeometry(4, 262, 80, 30);
    oops_->setEnabled(false);
    connect(oops_, &QPushButton::clicked, this, [this] { CharUndoClick(); });
    fill_ = new QPushButton("FILL", this);
    fill_->setObjectName("ClearScreen");
    fill_->setToolTip("Fill screen using selected fill Patern.");
    fill_->setGeometry(92, 262, 80, 30);
    connect(fill_, &QPushButton::clicked, this, [this] { ClearScreenClick(); });

    presets_ = new QListWidget(this);
    presets_->setObjectName("TextEditDropBox");
    presets_->setFont(SystemFont());
    presets_->setToolTip("Double Click, Right Click To Save");
    // Starts at y = 54, right under the edit line (30 + 24), and lies over the switches and the
    // font button while it is shown.
    presets_->setGeometry(92, 54, 204, 180);
    // All ten rows exist from the start, one for each preset, so ReloadPresets can use item(i)
    // without a null check.
    for (int i = 0; i < 10; ++i) {
        presets_->addItem(texts::kBlankLine);
    }
    presets_->hide();
    // An item view receives its mouse events on the viewport, so a filter on the list itself would
    // miss the right click.
    presets_->viewport()->installEventFilter(this);
    connect(presets_, &QListWidget::itemDoubleClicked, this, [this] { TextEditDropBoxDblClick(); });
}

void TextPage::FormCreate()
{
    const SettingsRecord& s = station_.Settings();
    line_->setText(FromRecord(s.TextLine.View()).left(static_cast<int>(kTextEditLength)));
    patterns_->setCurrentIndex(0);
    // Each slider that moves below runs MixChanged, which rewrites MixColor; the copy keeps all
    // three positions taken from one value.
    const Colour mix = s.MixColor;
    red_->setValue(255 - RedOf(mix));
    green_->setValue(255 - GreenOf(mix));
    blue_->setValue(255 - BlueOf(mix));
    slashZero_->setChecked(s.SlashZero != 0);
    RefreshSwitches();
    // Needed even after the sliders: setValue emits nothing when the value stays the same. A white
    // mix gives 255 - 255 = 0 three times, which is where new sliders already stand, and the
    // mixing box would stay black.
    ShowColours();
    UpdateFontCaption();
    DrawTextSample();
}

// Replaces one channel (0 red, 1 green, 2 blue) and keeps the other two. The role colours stay as
// they are until their boxes are clicked.
void TextPage::MixChanged(int channel, int position)
{
    SettingsRecord& s = station_.Settings();
    s.MixColor = MixWithChannel(s.MixColor, channel, MixChannelOfSlider(position));
    mixing_->SetColour(s.MixColor);
}

void TextPage::ShowColours()
{
    const SettingsRecord& s = station_.Settings();
    mixing_->SetColour(s.MixColor);
    charBox_->SetColour(s.CharColor);
    outlineBox_->SetColour(s.OutlineColor);
    backBox_->SetColour(s.CharBackgroundColor);
    fillBox_->SetColour(s.FillColor);
}

void TextPage::RefreshSwitches()
{
    const SettingsRecord& s = station_.Settings();
    // The fields are read before any box is set, because a box that changes state writes its own
    // field back as 0 or 1. Any non-zero byte counts as on.
    const uint8_t charColor = s.UseCharColor;
    const uint8_t outline = s.UseCharOutline;
    const uint8_t back = s.UseCharBackColor;
    useChar_->setChecked(charColor != 0);
    useOutline_->setChecked(outline != 0);
    useBack_->setChecked(back != 0);
}

// With no stored font name the button keeps the caption it already has, at first "FONTS".
void TextPage::UpdateFontCaption()
{
    const SettingsRecord& s = station_.Settings();
    if (!s.TextFontName.Empty()) {
        fonts_->setText(
            FromRecord(s.TextFontName.View()).left(static_cast<int>(kTextFontNameLength)));
    }
}

QFont TextPage::TextFont() const
{
    const SettingsRecord& s = station_.Settings();
    return FontOf(s.TextFontName.View(), s.TextFontHeight, s.TextFontStyle);
}

// Returns a copy, so settings changed afterwards do not reach pens already taken.
TextPens TextPage::Pens() const
{
    const SettingsRecord& s = station_.Settings();
    TextPens pens;
    pens.UseCharColor = s.UseCharColor != 0;
    pens.UseCharOutline = s.UseCharOutline != 0;
    pens.UseCharBackColor = s.UseCharBackColor != 0;
    pens.CharColor = s.CharColor;
    pens.OutlineColor = s.OutlineColor;
    pens.CharBackgroundColor = s.CharBackgroundColor;
    return pens;
}

// Shows the last character of the line with the current font, switches and colours. The order
// matters: the box goes first, then the outline, then the face, each covering what lies beneath.
// An empty line leaves just the black ground and, if switched on, the box.
void TextPage::DrawTextSample()
{
    const SettingsRecord& s = station_.Settings();
    QImage& image = sample_->Image();
    image.fill(Qt::black);
    const QString text = line_->text();
    if (s.UseCharBackColor != 0) {
        // Sizes the box from the font height, three wide to four high: an effective height of -33
        // gives w = 32 and a box of 32 x 42 pixels, the fraction being cut off.
        const int w = -1 - EffectiveTextFontHeight(s.TextFontHeight);
        // The temporary painter ends with this statement, which frees the image for the painters
        // that follow; Qt allows one active painter on an image.
        QPainter(&image).fillRect(
            QRect(0, 0, static_cast<int>(w / 1.0), static_cast<int>(w / 0.75)),
            QtColour(s.CharBackgroundColor));
    }
    if (!text.isEmpty()) {
        const QString c = text.right(1);
        const QFont font = TextFont();
        if (s.UseCharOutline != 0) {
            DrawTextAt(image, QPoint(0, 0), c, font, s.OutlineColor);
            // The second outline pass is needed just with a face: the face at (1, 1) then lies
            // between the two copies, with an edge showing on both sides. Without a face the
            // outline colour draws a single plain character.
            if (s.UseCharColor != 0) {
                DrawTextAt(image, QPoint(2, 2), c, font, s.OutlineColor);
            }
        }
        if (s.UseCharColor != 0) {
            DrawTextAt(image, QPoint(1, 1), c, font, s.CharColor);
        }
    }
    sample_->update();
}

void TextPage::CharSettingsClick()
{
    SettingsRecord& s = station_.Settings();
    if (fontDialog_ != nullptr) {
        // With no stored name the dialog keeps the font it already holds.
        if (!s.TextFontName.Empty()) {
            fontDialog_->SetChosenFont(TextFont());
        }
        if (fontDialog_->exec() == QDialog::Accepted) {
            const QFont font = fontDialog_->ChosenFont();
            // Cut after the conversion, so the limit counts the bytes that the record stores. A
            // cancelled dialog leaves all three font fields unchanged.
            s.TextFontName.Assign(ToRecord(font.family()).substr(0, kTextFontNameLength));
            s.TextFontHeight = StoredFontHeight(font);
            s.TextFontStyle = StoredFontStyle(font);
        }
    }
    UpdateFontCaption();
    RefreshSwitches();
    DrawTextSample();
}

void TextPage::TextEditLineChange(const QString& text)
{
    station_.Settings().TextLine.Assign(ToRecord(text));
    DrawTextSample();
}

// Returns true when the key has been dealt with, so that eventFilter keeps it from the line edit;
// otherwise a plain 0 would be typed as well. Pasted text and presets do not pass through here and
// keep their zeros.
bool TextPage::TextEditlineKeyPress(QKeyEvent* key)
{
    if (station_.Settings().SlashZero == 0 || key->text() != "0") {
        return false;
    }
    // insert() replaces a selection and emits textChanged, as typing does, so the settings and the
    // sample follow.
    line_->insert(QString(kSlashedZeroChar));
    return true;
}

// Shows or hides the preset list. Pending messages run in the middle, so another click can arrive
// before the first is finished; dropBusy_ makes that one return at once.
void TextPage::EditDropButtonClick()
{
    BusyGuard busy(dropBusy_);
    if (!busy.Entered()) {
        return;
    }
    presets_->setVisible(!presets_->isVisible());
    // The click has already toggled the checkable button; this ties its state to the list's real
    // visibility.
    drop_->setChecked(presets_->isVisible());
    if (presets_->isVisible()) {
        presets_->raise();
    }
    services_.ProcessPendingMessages();
    ReloadPresets();
}

// An empty preset is shown as "blank", but that word is only a label and is not stored.
void TextPage::ReloadPresets()
{
    const SettingsRecord& s = station_.Settings();
    for (int i = 0; i < 10; ++i) {
        const auto& stored = s.TextPresets[i];
        presets_->item(i)->setText(stored.Empty() ? texts::kBlankLine : FromRecord(stored.View()));
    }
}

void TextPage::TextEditDropBoxDblClick()
{
    const int row = presets_->currentRow();
    if (row < 0 || row >= 10) {
        return;
    }
    const auto& stored = station_.Settings().TextPresets[row];
    // Tests the record and not the row's text, so double-clicking a "blank" row leaves the line
    // alone.
    if (!stored.Empty()) {
        line_->setText(FromRecord(stored.View()));
    }
}

// Saves the current line into the selected row, wherever in the list the right click fell.
void TextPage::TextEditDropBoxMouseDown()
{
    const int row = presets_->currentRow();
    // A list can have a current row without a selected one, so both are checked before anything is
    // overwritten.
    if (row < 0 || row >= 10 || presets_->selectedItems().isEmpty()) {
        services_.ShowMessage(MessageKind::Information, texts::kSelectALine, MessageButtons::Ok);
        return;
    }
    if (services_.ShowMessage(
            MessageKind::Confirmation, texts::kOverwriteEntry, MessageButtons::OkCancel)
        != MessageResult::Ok) {
        return;
    }
    // An empty line is allowed: it clears the preset, and the row shows "blank" again.
    const std::string line = ToRecord(line_->text()).substr(0, kTextEditLength);
    station_.Settings().TextPresets[row].Assign(line);
    presets_->item(row)->setText(line.empty() ? texts::kBlankLine : FromRecord(line));
}

// Serves three watched objects: the text line, the preset list's viewport and the main window.
// Returning true swallows the event, which happens just for a replaced zero and for the saving
// right click; window events are noted and passed on.
bool TextPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == line_ && event->type() == QEvent::KeyPress) {
        if (TextEditlineKeyPress(static_cast<QKeyEvent*>(event))) {
            return true;
        }
    } else if (watched == presets_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (ButtonAlone(mouse->button(), mouse->buttons(), mouse->modifiers(), Qt::RightButton)) {
            TextEditDropBoxMouseDown();
            return true; // a right click does not move the selection
        }
    } else if (watched == window()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize
            || event->type() == QEvent::WindowActivate)) {
        UpdateIgnorePictureClick();
    }
    return QWidget::eventFilter(watched, event);
}

// Worked out afresh from the pointer's position each time, so a later window event with the
// pointer off the picture clears the flag again.
void TextPage::UpdateIgnorePictureClick()
{
    if (area_ == nullptr) {
        return;
    }
    IgnorePictureClick = area_->rect().contains(area_->mapFromGlobal(QCursor::pos()));
}

bool TextPage::PageOpen() const
{
    return notebook_ != nullptr && notebook_->currentWidget() == this;
}

} // namespace tolvex::shell
