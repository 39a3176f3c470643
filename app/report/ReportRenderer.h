// Paints a prepared report with QPainter: onto a PDF file without asking anything, or onto a
// printer inside the print preview window. Text is measured and painted through the same line
// layout, so a page looks the same on every device.
#pragma once

#include <QString>
#include <functional>

#include "app/report/ReportLayout.h"

class QPagedPaintDevice;
class QPainter;
class QWidget;

// Measures with the fonts that painting uses (Arial and the like through fontconfig).
class QtTextMeasure : public ITextMeasure {
public:
    double TextHeight(const ReportFont& font, const QString& text, double width) const override;
};

// The template's paper, portrait, without device margins where the device allows: painting
// places everything itself.
void SetReportPage(QPagedPaintDevice& device, const ReportTemplate& aTemplate);

// Paints one page (0-based) with painter's origin on the paper's top-left corner and its
// coordinates in device pixels.
void PaintReportPage(QPainter& painter, const PreparedReport& report, int page);

// Paints every page; raises ReportError when the device cannot be painted on.
void RenderReport(QPagedPaintDevice& device, const PreparedReport& report);

// Writes the report to aFileName as PDF; an existing file is replaced only when the whole
// report was written. Raises ReportError on failure.
void ExportReportToPdf(const PreparedReport& report, const QString& aFileName,
                       const QString& aTitle);

// Asks where the preview's "Export to PDF" writes; an empty name cancels.
using TPdfFileChooser = std::function<QString(QWidget* parent)>;

// Shows the print preview window (modal) until the user closes it. Its tool bar also exports the
// report to a PDF file named by choose (by default a save dialog).
void PreviewReport(const PreparedReport& report, const QString& aTitle, QWidget* parent,
                   TPdfFileChooser choose = {});
