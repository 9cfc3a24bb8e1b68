// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/printing/print_picture.h"

#include "shell/common/picture_image.h"
#include "shell/picture_files/picture_workspace.h"

#include <QPainter>
#include <QPrinter>

namespace tolvex::shell {

bool PrintPicture(QPrinter& printer, const PictureBuffer& picture)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    painter.drawImage(kPrintRect, ImageOf(picture));
    return painter.end();
}

void Print1Click(Station& station, QtServices& services, QWidget* parent)
{
    // Chosen before the dialog: a reception may go on meanwhile, but the
    // picture on show is the one asked for.
    const PictureBuffers& pictures = station.Pictures();
    const PictureBuffer& picture
        = services.PictureOnShow() == PictureId::TXBox ? pictures.TXBox : pictures.RXBox;
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(kPrintResolution);
    PictureWorkspace& workspace = PictureWorkspace::Of(services);
    if (!workspace.RunPrintDialog || !workspace.RunPrintDialog(printer, parent)) {
        return;
    }
    // The printer system here tells nobody when a document cannot begin.
    if (!PrintPicture(printer, picture)) {
        const QString where
            = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        services.ShowMessage(MessageKind::Error,
            "The picture was not printed: " + where.toLocal8Bit().toStdString()
                + " cannot be written.",
            MessageButtons::Ok);
    }
}

} // namespace tolvex::shell
