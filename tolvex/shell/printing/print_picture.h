// SPDX-FileCopyrightText: 2026 Korvane developers
// SPDX-License-Identifier: GPL-3.0-or-later
//
// "&Print": the picture on show on one page, stretched into the fixed
// rectangle (0, 0)-(1600, 1280) of the printer's device units from the page's
// top-left printable corner, five units per picture pixel. The printer is set
// to 300 dots per inch, so the picture comes out 5.33 x 4.27 inches whatever
// the printer's own resolution; a smaller page cuts it at its edge.
#ifndef TOLVEX_SHELL_PRINTING_PRINT_PICTURE_H
#define TOLVEX_SHELL_PRINTING_PRINT_PICTURE_H

#include "image/picture_buffer.h"
#include "shell/common/qt_services.h"
#include "station/station.h"

#include <QRect>
#include <QWidget>

class QPrinter;

namespace tolvex::shell {

/// The printed rectangle [printer device units].
inline constexpr QRect kPrintRect { 0, 0, 1600, 1280 };
/// The printer resolution the rectangle is meant for [dots per inch].
inline constexpr int kPrintResolution = 300;

/// Prints picture on one page of printer, stretched into kPrintRect. False
/// when the printer could not begin the document.
bool PrintPicture(QPrinter& printer, const PictureBuffer& picture);

/// `Print1Click`: the print dialog (the workspace's), then the picture on show; a
/// printer that cannot begin the document is reported to the operator.
void Print1Click(Station& station, QtServices& services, QWidget* parent);

} // namespace tolvex::shell

#endif
