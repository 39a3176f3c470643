// Preparing a report: binds a template to its dataset, works out the texts of the objects and lays
// the bands out on pages (which record goes on which page, how tall each grown band is), without
// painting anything.
#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "app/report/ReportDataset.h"
#include "app/report/ReportTemplate.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"

// Says how tall a text is when written in a font and wrapped at a width.
class ITextMeasure {
public:
    virtual ~ITextMeasure() = default;
    // Millimetres; 0 for an empty text.
    virtual double TextHeight(const ReportFont& font, const QString& text, double width) const = 0;
};

// One band on one page.
struct PlacedBand {
    const ReportBand* Band = nullptr;  // a band of the prepared report's template
    double Top = 0;                    // millimetres from the paper's top edge
    double Height = 0;                 // grown height
    std::ptrdiff_t Record = -1;        // the record whose fields the band shows; -1 none
};

struct ReportPageLayout {
    std::vector<PlacedBand> Bands;
};

// The page, in order: the report title (first page only), the page header and the column header
// from the top margin down; data bands, one per record, while they fit above the page footer,
// which sits on the bottom margin; the footer after the last record (only when there are
// records). A band that is taller than an otherwise empty page still goes there and is cut off.
// The page's header bands show the first record that goes on the page (the last record on a page
// that only holds the footer).
class PreparedReport {
public:
    // Raises ReportError when the template reads a dataset other than datasetName or a field that
    // the dataset lacks, or sums a field that is not a number.
    PreparedReport(ReportTemplate aTemplate, QString datasetName, const ReportDataset& data,
                   FormatSettings settings, TDate printDate, const ITextMeasure& measure);
    PreparedReport(const PreparedReport&) = delete;
    PreparedReport& operator=(const PreparedReport&) = delete;

    const ReportTemplate& Template() const noexcept { return FTemplate; }
    const std::vector<ReportPageLayout>& Pages() const noexcept { return FPages; }
    int PageCount() const noexcept { return static_cast<int>(FPages.size()); }

    // The text that obj shows for record (-1: none) on page (0-based).
    QString ObjectText(const ReportObject& obj, std::ptrdiff_t record, int page) const;
    // The box height of obj in its placed band: a stretching object grows with its band.
    double ObjectHeight(const ReportObject& obj, const PlacedBand& band) const;

private:
    void Bind() const;
    double BandHeight(const ReportBand& band, std::ptrdiff_t record,
                      const ITextMeasure& measure) const;
    void Layout(const ITextMeasure& measure);
    QString ValueText(const ReportObject& obj, const ReportValue& value,
                      ReportFieldType type) const;

    ReportTemplate FTemplate;
    QString FDatasetName;
    const ReportDataset& FData;
    FormatSettings FSettings;
    TDate FPrintDate;
    std::vector<double> FSums;  // per field; 0 for texts
    std::vector<ReportPageLayout> FPages;
};
