// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/header/theader.h"

#include "engine/settings_normalise.h"
#include "image/file_names.h"
#include "image/header_band.h"
#include "image/text_tools.h"
#include "settings/settings_record.h"
#include "shell/header/font_dialog.h"
#include "shell/header/header_texts.h"
#include "shell/text/text_drawing.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace tolvex::shell {

namespace texts = header_texts;

namespace {

// Edits the header settings and draws the header band into the station's HeaderImage, from where
// it goes onto pictures. The handlers write straight to the live settings record, ComposeHeader
// redraws the band from that record and headerLine_, and Done saves the record. StampHeader runs
// on a signal from QtServices and relies on the band and headerLine_ being current, so FormCreate
// has to run first. Record texts are Windows-1252 and are converted on their way to and from Qt.
QString FromRecord(std::string_view text)
{
    return QString::fromStdString(Windows1252ToUtf8(text));
}

// Gives one byte per character, so sizes and cuts applied to the result are in the record's own
// units.
std::string ToRecord(const QString& text)
{
    return Utf8ToWindows1252(text.toStdString());
}

} // namespace

HeaderView::HeaderView(const PictureBuffer& band, QWidget* parent)
    : QWidget(parent)
    , band_(band)
{
    setObjectName("HeaderImage");
    setFixedSize(kHeaderBandWidth, kHeaderBandHeight);
}

void HeaderView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The QImage wraps the band's memory without copying it, so the row length must be the
    // buffer's own.
    p.drawImage(0, 0,
        QImage(band_.Bits(), band_.Width(), band_.Height(), band_.BytesPerLine(),
            QImage::Format_RGBX8888));
}

// Builds and connects the controls but leaves them unfilled; FormCreate brings in the settings.
THeader::THeader(Station& station, QtServices& services, std::string programFolder, QWidget* parent)
    : QDialog(parent)
    , station_(station)
    , services_(services)
    , programFolder_(std::move(programFolder))
    , fontDialog_(new TFontDialog(this))
    , findBmp_(new QFileDialog(this, "Custom Header Browse"))
    , bmpEdit_(new QLineEdit(this))
    , edit1_(new QLineEdit(this))
    , headerOnBox_(new QCheckBox("Header ON", this))
    , replayBox_(new QCheckBox("For Replay", this))
    , styles_ { new QRadioButton("Use BMP Image", this), new QRadioButton("Use \"GRAY \"", this),
        new QRadioButton("Text Only", this) }
    , done_(new QPushButton("&Done", this))
    , fonts_(new QPushButton("FONT/COLOR", this))
    , view_(new HeaderView(station.Pictures().HeaderImage, this))
{
    setObjectName("Header");
    setWindowTitle("Set Header Text");
    setModal(true);
    setFixedSize(412, 217);
    setFont(QFont("Arial"));

    auto* label = new QLabel("BMP PATH", this);
    label->setObjectName("Label1");
    label->setGeometry(8, 10, 60, 16);
    bmpEdit_->setObjectName("CustomBmpEdit");
    bmpEdit_->setMaxLength(64);
    bmpEdit_->setGeometry(72, 6, 332, 22);
    bmpEdit_->installEventFilter(this);
    // textEdited comes from typing and not from setText, so filling the field from the record does
    // not write back to it.
    connect(bmpEdit_, &QLineEdit::textEdited, this,
        [this](const QString& t) { CustomBmpEditChange(t); });

    headerOnBox_->setObjectName("CheckBox1");
    headerOnBox_->setGeometry(8, 38, 100, 18);
    // clicked is not emitted by setChecked, so FormCreate and showEvent can set the boxes without
    // running the handlers.
    connect(headerOnBox_, &QCheckBox::clicked, this, [this](bool on) { CheckBox1Click(on); });
    replayBox_->setObjectName("UseInReplay");
    replayBox_->setGeometry(120, 38, 100, 18);
    connect(replayBox_, &QCheckBox::clicked, this, [this](bool on) { UseInReplayClick(on); });

    const char* names[] = { "RadioButton1", "RadioButton2", "RadioButton3" };
    // The index is both the button's place and the value StyleClick stores as HeaderStyle.
    for (uint8_t i = 0; i < 3; ++i) {
        styles_[i]->setObjectName(names[i]);
        styles_[i]->setGeometry(8 + 124 * i, 62, 120, 18);
        connect(styles_[i], &QRadioButton::clicked, this, [this, i] { StyleClick(i); });
    }

    edit1_->setObjectName("Edit1");
    edit1_->setGeometry(8, 90, 320, 24);
    edit1_->setMaxLength(static_cast<int>(kHeaderLineLength));
    edit1_->setFont(FontOf("System", -13, 1));
    edit1_->setStyleSheet("QLineEdit { background: olive; color: yellow; }");
    edit1_->installEventFilter(this);
    view_->move(8, 124);

    fonts_->setObjectName("Fonts");
    fonts_->setGeometry(332, 90, 76, 24);
    // An auto-default button could be pressed by Enter in a line edit.
    fonts_->setAutoDefault(false);
    connect(fonts_, &QPushButton::clicked, this, [this] { FontsClick(); });
    done_->setObjectName("Button1");
    done_->setGeometry(336, 180, 70, 28);
    done_->setAutoDefault(false);
    connect(done_, &QPushButton::clicked, this, [this] { Button1Click(); });

    findBmp_->setObjectName("FindBmp");
    findBmp_->setNameFilter("(Microsoft BMP) (*.BMP *.bmp)");
    findBmp_->setFileMode(QFileDialog::ExistingFile);
    findBmp_->setOption(QFileDialog::DontUseNativeDialog);

    connect(&services_, &QtServices::HeaderStampRequested, this,
        [this](int picture) { StampHeader(static_cast<PictureId>(picture)); });
}

QRadioButton* THeader::RadioButton(int style) const
{
    return style >= 0 && style < 3 ? styles_[style] : nullptr;
}

void THeader::FormCreate()
{
    const SettingsRecord& s = station_.Settings();
    bmpEdit_->setText(FromRecord(s.HeaderBmpPath.View()));
    // The header font's first-start values come with the settings' start-up.
    headerLine_ = InitialHeaderLine(s);
    edit1_->setText(FromRecord(headerLine_));
    headerOn_ = (s.OptionFlags & kOptionHeaderOn) != 0;
    headerOnBox_->setChecked(headerOn_);
    // The style's number picks the button, so styles_ must keep the order of HeaderStyle.
    styles_[static_cast<int>(HeaderStyleOf(s.HeaderStyle))]->setChecked(true);
    replayBox_->setChecked((s.OptionFlags & kOptionHeaderForReplay) != 0);
    // The bitmap style without a file at start-up leaves the band as it is:
    // the operator hears of the missing path when choosing the style.
    if (HeaderStyleOf(s.HeaderStyle) != HeaderStyle::Bitmap || !s.HeaderBmpPath.Empty()) {
        ComposeHeader();
    }
}

void THeader::ShowModal()
{
    exec();
}

void THeader::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Read again at each showing, as the flag may have changed since FormCreate ran.
    replayBox_->setChecked((station_.Settings().OptionFlags & kOptionHeaderForReplay) != 0);
}

QFont THeader::HeaderFont() const
{
    const SettingsRecord& s = station_.Settings();
    return FontOf(s.HeaderFontName.View(), s.HeaderFontHeight, s.HeaderFontStyle);
}

// Fills the band from the BMP file and returns true, or beeps and leaves the band untouched. A 400
// x 10 file gives columns 0 to 319 and rows 0 to 9; rows 10 to 15 stay black.
bool THeader::LoadHeaderBitmap()
{
    const std::string path
        = ResolveFileName(Windows1252ToUtf8(station_.Settings().HeaderBmpPath.View()));
    QImage file;
    if (path.empty() || !file.load(QString::fromStdString(path), "BMP")) {
        services_.Beep();
        return false;
    }
    // The band is the file's top left 320 x 16; what the file does not cover is black.
    PictureBuffer& band = station_.Pictures().HeaderImage;
    band.Fill(kBlack);
    const QImage rgb = file.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < std::min(rgb.height(), kHeaderBandHeight); ++y) {
        for (int x = 0; x < std::min(rgb.width(), kHeaderBandWidth); ++x) {
            band.SetPixel(x, y, ColourOf(QColor(rgb.pixel(x, y))));
        }
    }
    return true;
}

// Redraws the band by style. Grey and text only prepare the background and go on to draw
// headerLine_ over it; the bitmap style returns early, so no text covers the image. With an empty
// bitmap path the user gets a message and the band keeps its last content.
void THeader::ComposeHeader()
{
    SettingsRecord& s = station_.Settings();
    PictureBuffer& band = station_.Pictures().HeaderImage;
    switch (HeaderStyleOf(s.HeaderStyle)) {
    case HeaderStyle::Grey:
        DrawGreyWedge(band);
        break;
    case HeaderStyle::TextOnly:
        DrawTextOnlyBand(band, s.HeaderFontColor);
        break;
    case HeaderStyle::Bitmap:
        if (s.HeaderBmpPath.Empty()) {
            services_.ShowMessage(MessageKind::Error, texts::kNeedBmpPath, MessageButtons::Ok);
            return;
        }
        // The result is not needed here: after a failed load the band is unchanged and the beep
        // has been given.
        LoadHeaderBitmap();
        view_->update();
        return;
    }
    QImage image = PaintableImageOf(band);
    DrawTextAt(image, QPoint(0, 0), FromRecord(headerLine_), HeaderFont(), s.HeaderFontColor);
    view_->update();
}

// Puts the header on the picture buffer the engine named. Text only draws the line on the picture
// itself, while the other styles hand the composed band to StampBand. The Header ON option is not
// consulted, so a request is carried out whatever it says.
void THeader::StampHeader(PictureId target)
{
    PictureBuffers& p = station_.Pictures();
    PictureBuffer* picture = nullptr;
    switch (target) {
    case PictureId::RXBox:
        picture = &p.RXBox;
        break;
    case PictureId::TXBox:
        picture = &p.TXBox;
        break;
    case PictureId::Limage:
        picture = &p.Limage;
        break;
    default:
        return; // only pictures that are sent take a header
    }
    const SettingsRecord& s = station_.Settings();
    if (HeaderStyleOf(s.HeaderStyle) == HeaderStyle::TextOnly) {
        QImage image = PaintableImageOf(*picture);
        DrawTextAt(image, QPoint(0, 0), FromRecord(headerLine_), HeaderFont(), s.HeaderFontColor);
    } else {
        StampBand(p.HeaderImage, *picture);
    }
}

// Typing in Edit1 does not touch headerLine_ until this runs, on Enter or Done; it then takes what
// TakeHeaderLine returns, not the raw text.
void THeader::TakeEditedLine()
{
    headerLine_ = TakeHeaderLine(station_.Settings(), ToRecord(edit1_->text()));
}

void THeader::Button1Click()
{
    // Must come before the save, or a line typed without Enter would be left out.
    TakeEditedLine();
    SaveStationSettings(station_.Settings(), programFolder_, services_);
    accept();
}

void THeader::CheckBox1Click(bool checked)
{
    headerOn_ = checked;
    SettingsRecord& s = station_.Settings();
    if (checked) {
        s.OptionFlags |= kOptionHeaderOn;
    } else {
        // The complement is an int after promotion; the cast brings it back to 16 bits, and the
        // other flags keep their state.
        s.OptionFlags &= static_cast<uint16_t>(~kOptionHeaderOn);
    }
}

void THeader::UseInReplayClick(bool checked)
{
    SettingsRecord& s = station_.Settings();
    if (checked) {
        s.OptionFlags |= kOptionHeaderForReplay;
    } else {
        s.OptionFlags &= static_cast<uint16_t>(~kOptionHeaderForReplay);
    }
}

void THeader::StyleClick(uint8_t style)
{
    // Stored first, because ComposeHeader reads the style from the record.
    station_.Settings().HeaderStyle = style;
    ComposeHeader();
}

void THeader::FontsClick()
{
    SettingsRecord& s = station_.Settings();
    // With no stored font name the chooser keeps its present font and colour.
    if (!s.HeaderFontName.Empty()) {
        fontDialog_->SetChosenFont(HeaderFont());
        fontDialog_->SetColour(s.HeaderFontColor);
    }
    if (fontDialog_->exec() != QDialog::Accepted) {
        return;
    }
    const QFont font = fontDialog_->ChosenFont();
    // Converted before the cut, so the 16 counts bytes of the record's text.
    s.HeaderFontName.Assign(ToRecord(font.family()).substr(0, 16));
    s.HeaderFontHeight = StoredFontHeight(font);
    s.HeaderFontColor = fontDialog_->ChosenColour();
    s.HeaderFontStyle = StoredFontStyle(font);
    ComposeHeader();
}

void THeader::CustomBmpEditChange(const QString& text)
{
    // The record follows the typing, while loading waits for CustomBmpEditExit, so a half-typed
    // path does not beep at each key.
    station_.Settings().HeaderBmpPath.Assign(ToRecord(text));
}

void THeader::CustomBmpEditExit()
{
    ComposeHeader();
}

void THeader::CustomBmpEditDblClick()
{
    if (findBmp_->exec() != QDialog::Accepted || findBmp_->selectedFiles().isEmpty()) {
        return;
    }
    const std::string chosen = ToRecord(findBmp_->selectedFiles().front());
    SettingsRecord& s = station_.Settings();
    if (chosen.size() > decltype(s.HeaderBmpPath)::kCapacity) {
        // A cut name would name another file.
        services_.ShowMessage(MessageKind::Error, texts::kBmpPathTooLong, MessageButtons::Ok);
        return;
    }
    // setText does not trigger CustomBmpEditChange, so the record is set here.
    s.HeaderBmpPath.Assign(chosen);
    bmpEdit_->setText(FromRecord(chosen));
    ComposeHeader();
}

// Sees the events of both edits before they do. Returning true consumes an event: Enter then
// reaches neither the edit nor the dialog, and a typed 0 is not entered beside its slashed form.
bool THeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit1_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            TakeEditedLine();
            ComposeHeader();
            return true;
        }
        if (station_.Settings().SlashZero != 0 && key->text() == "0") {
            // insert replaces a selection and respects the maximum length, as typing the character
            // would.
            edit1_->insert(QString(QChar(static_cast<char16_t>(kSlashedZero))));
            return true;
        }
    } else if (watched == bmpEdit_) {
        if (event->type() == QEvent::FocusOut) {
            // Leaving the edit for another control; not the dialog closing.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            // A file dialog or message box taking the focus gives another reason, so ComposeHeader
            // does not run behind it.
            if (why == Qt::TabFocusReason || why == Qt::BacktabFocusReason
                || why == Qt::MouseFocusReason) {
                CustomBmpEditExit();
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            CustomBmpEditDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tolvex::shell
