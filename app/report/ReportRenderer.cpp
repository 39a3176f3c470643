/*
 * Turns a prepared report into painted pages. PaintReportPage scales the painter to 960 units per
 * inch and, for each placed band, draws every object's frame and then its text. The text is
 * wrapped by TextBlock, the same line layout through which QtTextMeasure tells the layout how tall
 * texts are. RenderReport drives a paged device page by page. ExportReportToPdf sends a
 * QPdfWriter's bytes through SafeFileDevice into a safe file and commits it only when no write
 * failed. PreviewReport repaints into the preview dialog's printer on request and adds a PDF
 * export action.
 */
#include "app/report/ReportRenderer.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QIODevice>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <exception>
#include <optional>

#include "statement/SafeFile.h"

namespace {

// The PDF writer's device: every byte goes straight into the safe file. The writer ignores
// failed writes, so the first failure is kept for the end.
class SafeFileDevice final : public QIODevice {
public:
    explicit SafeFileDevice(TSafeFile& file) : FFile(file) { open(QIODevice::WriteOnly); }

    const std::optional<std::string>& Failure() const { return FFailure; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        // After the first failure every write fails without touching the file, and the stored text
        // stays that of the first failure.
        if (FFailure) return -1;
        try {
            FFile.Write({data, static_cast<std::size_t>(size)});
            return size;
        } catch (const TSafeFileError& e) {
            FFailure = e.what();
            return -1;
        }
    }

private:
    TSafeFile& FFile;
    std::optional<std::string> FFailure;
};

// Painting units per inch: ten per pixel at 96 dpi, so that the template's pixel font sizes
// become whole numbers and text is laid out at a resolution finer than any rounding shows.
constexpr double kUnitsPerInch = 960;

// Example: 25.4 mm is one inch, so 960 units; Millimetres undoes it.
double Units(double mm) {
    return mm * kUnitsPerInch / 25.4;
}
double Millimetres(double units) {
    return units * 25.4 / kUnitsPerInch;
}

QFont PaintFont(const ReportFont& f) {
    QFont font(f.Family);
    // Example: a 12 px font gets a pixel size of 120 units.
    font.setPixelSize(qRound(f.SizePx * kUnitsPerInch / 96));
    font.setBold(f.Bold);
    // Hinting would tie glyph widths to one device's pixels; the layout must not depend on them.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

Qt::Alignment QtAlign(ReportAlign a) {
    switch (a) {
        case ReportAlign::Center:
            return Qt::AlignHCenter;
        case ReportAlign::Right:
            return Qt::AlignRight;
        case ReportAlign::Left:
            break;
    }
    return Qt::AlignLeft;
}

// A text broken into lines at a width (in painting units): line breaks in the text start new
// lines, long lines wrap at word boundaries and a word wider than the line anywhere. A trailing
// line break adds no line.
class TextBlock {
public:
    // Line breaks become Unicode line separators, which QTextLayout breaks at inside one layout;
    // each line takes the full width and sits below the previous one, so Height is the sum of the
    // line heights. Example: "a\r\nb\n" becomes "a", separator, "b", which is two lines. A text
    // that is empty or holds only breaks keeps height 0, and Draw then paints nothing.
    TextBlock(QString text, const ReportFont& font, double width, ReportAlign align) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        while (text.endsWith(u'\n')) text.chop(1);
        text.replace(u'\n', QChar::LineSeparator);
        if (text.isEmpty()) return;
        FLayout.setText(text);
        FLayout.setFont(PaintFont(font));
        QTextOption option(QtAlign(align));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        FLayout.setTextOption(option);
        FLayout.beginLayout();
        for (QTextLine line = FLayout.createLine(); line.isValid(); line = FLayout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, FHeight));
            FHeight += line.height();
        }
        FLayout.endLayout();
    }

    double Height() const { return FHeight; }
    void Draw(QPainter& painter, QPointF topLeft) const {
        if (FHeight > 0) FLayout.draw(&painter, topLeft);
    }

private:
    QTextLayout FLayout;
    double FHeight = 0;
};

// Each set bit draws one edge of the box; flat caps keep the lines from running past the corners.
void DrawFrame(QPainter& painter, const QRectF& box, std::uint8_t frame, double width) {
    if (frame == FrameNone) return;
    // Width 0 is a hairline.
    painter.setPen(QPen(Qt::black, Units(width), Qt::SolidLine, Qt::FlatCap));
    if (frame & FrameLeft) painter.drawLine(box.topLeft(), box.bottomLeft());
    if (frame & FrameTop) painter.drawLine(box.topLeft(), box.topRight());
    if (frame & FrameRight) painter.drawLine(box.topRight(), box.bottomRight());
    if (frame & FrameBottom) painter.drawLine(box.bottomLeft(), box.bottomRight());
}

}  // namespace

// Uses the very TextBlock that painting uses, so the heights the layout reserves match the text
// painted; the width goes to units and the height back to millimetres.
double QtTextMeasure::TextHeight(const ReportFont& font, const QString& text, double width) const {
    return Millimetres(TextBlock(text, font, Units(width), ReportAlign::Left).Height());
}

void SetReportPage(QPagedPaintDevice& device, const ReportTemplate& aTemplate) {
    device.setPageSize(
        QPageSize(QSizeF(aTemplate.PageWidth, aTemplate.PageHeight), QPageSize::Millimeter));
    device.setPageOrientation(QPageLayout::Portrait);
    // A printer may keep margins of its own; that moves nothing, since painting starts at the
    // paper's corner (full-page mode) either way.
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void PaintReportPage(QPainter& painter, const PreparedReport& report, int page) {
    const ReportTemplate& t = report.Template();
    painter.save();
    // Maps painting units to the device's pixels: at 600 dpi one unit is 600/960 = 0.625 pixels,
    // so the same coordinates fit any resolution.
    painter.scale(painter.device()->logicalDpiX() / kUnitsPerInch,
                  painter.device()->logicalDpiY() / kUnitsPerInch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    for (const PlacedBand& band : report.Pages().at(static_cast<std::size_t>(page)).Bands) {
        for (const ReportObject& obj : band.Band->Objects) {
            // Objects sit at the left margin plus their offset and at the band's top plus theirs;
            // the height comes from the report, so stretching objects follow their grown band.
            const QRectF box(Units(t.MarginLeft + obj.Left), Units(band.Top + obj.Top),
                             Units(obj.Width), Units(report.ObjectHeight(obj, band)));
            DrawFrame(painter, box, obj.Frame, t.FrameWidth);
            const QString text = report.ObjectText(obj, band.Record, page);
            if (text.isEmpty()) continue;
            // The text wraps within the box less GapX on each side and starts GapX, GapY in from
            // its corner; the clip cuts off whatever overflows the box.
            const TextBlock block(text, obj.Font, box.width() - Units(2 * t.GapX), obj.Align);
            painter.save();
            painter.setClipRect(box, Qt::IntersectClip);
            // DrawFrame may have left a wide pen; text is drawn with a plain black one.
            painter.setPen(Qt::black);
            block.Draw(painter, box.topLeft() + QPointF(Units(t.GapX), Units(t.GapY)));
            painter.restore();
        }
    }
    painter.restore();
}

void RenderReport(QPagedPaintDevice& device, const PreparedReport& report) {
    QPainter painter;
    if (!painter.begin(&device)) throw ReportError("The report cannot be painted on this device");
    for (int page = 0; page < report.PageCount(); ++page) {
        // begin already opened the first page, so newPage comes only between pages; any failure
        // aborts the whole rendering.
        if (page > 0 && !device.newPage()) throw ReportError("The report cannot start a new page");
        PaintReportPage(painter, report, page);
    }
    if (!painter.end()) throw ReportError("The report could not be finished");
}

void ExportReportToPdf(const PreparedReport& report, const QString& aFileName,
                       const QString& aTitle) {
    try {
        TSafeFile file(QFile::encodeName(aFileName).toStdString());
        SafeFileDevice device(file);
        {
            QPdfWriter writer(&device);
            writer.setTitle(aTitle);
            SetReportPage(writer, report.Template());
            RenderReport(writer, report);
        }
        if (device.Failure()) throw TSafeFileError(*device.Failure());
        file.Commit();
    } catch (const TSafeFileError& e) {
        throw ReportError(e.what());
    }
}

void PreviewReport(const PreparedReport& report, const QString& aTitle, QWidget* parent,
                   TPdfFileChooser choose) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(aTitle);
    // Full-page mode puts the painter's origin on the paper's corner, as PaintReportPage expects.
    printer.setFullPage(true);
    SetReportPage(printer, report.Template());
    QPrintPreviewDialog dialog(&printer, parent);
    std::exception_ptr failure;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        // Exceptions must not cross the dialog's event loop: keep the first one
        // and close the window.
        try {
            RenderReport(*target, report);
        } catch (...) {
            if (!failure) failure = std::current_exception();
            // Rejecting through a zero timer closes the dialog after the paint handler has
            // returned.
            QTimer::singleShot(0, &dialog, &QDialog::reject);
        }
    });
    if (!choose) {
        choose = [](QWidget* owner) {
            return QFileDialog::getSaveFileName(owner, QStringLiteral("Export to PDF"), QString(),
                                                QStringLiteral("PDF (*.pdf)"));
        };
    }
    // Without a tool bar in the dialog there is no export action.
    if (auto* tools = dialog.findChild<QToolBar*>()) {
        tools->addSeparator();
        QAction* exportPdf = tools->addAction(QStringLiteral("Export to PDF"));
        exportPdf->setObjectName(QStringLiteral("ExportToPdf"));
        QObject::connect(exportPdf, &QAction::triggered, &dialog, [&] {
            QString fileName = choose(&dialog);
            if (fileName.isEmpty()) return;
            // Example: "report" becomes "report.pdf"; "report.txt" stays as it is.
            if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".pdf");
            try {
                ExportReportToPdf(report, fileName, aTitle);
            } catch (const std::exception& e) {
                // Export failures are shown and the preview stays open, unlike painting failures,
                // which close it.
                QMessageBox::warning(&dialog, dialog.windowTitle(), QString::fromUtf8(e.what()));
            }
        });
    }
    dialog.exec();
    // The first painting failure is raised here, once the dialog is closed.
    if (failure) std::rethrow_exception(failure);
}
