/*
 * Turns a report template and one dataset into pages of placed bands. Construction first checks
 * every field and sum reference against the dataset, then totals each numeric value per field over
 * all records, then lays the bands out, using the text measurer to grow stretching objects. An
 * object's text is assembled from its expressions by ObjectText, which formats numbers and dates
 * through ValueText using the stored format settings. Each placed band records its band, top,
 * height and the record it shows.
 */
#include "app/report/ReportLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "statement/FormatMask.h"

namespace {

// "0", "000", "-0.00": a text that a report shows as a zero number.
bool ReadsAsZero(QStringView s, QStringView decimalSeparator) {
    // One leading sign is dropped, then only zeros and at most one decimal separator may remain,
    // with at least one zero. With separator ",", "-0,00" is zero, while "0.5", "," and "" are
    // not.
    s = s.trimmed();
    if (s.startsWith(u'-') || s.startsWith(u'+')) s = s.mid(1);
    bool digits = false, separator = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'0') {
            digits = true;
        } else if (!separator && s.mid(i).startsWith(decimalSeparator)) {
            separator = true;
            i += decimalSeparator.size() - 1;
        } else {
            return false;
        }
    }
    return digits;
}

// General float text (up to 15 significant digits) that never switches to an exponent: where the
// runtime's form would write "1,5E15" or "1E-5", the digits are written out in full.
std::string GeneralFloatText(double value, const FormatSettings& fs) {
    const std::string text = FloatToStr(value, fs);
    const std::size_t e = text.find('E');
    if (e == std::string::npos) return text;
    int exponent = 0;
    // The '+' after E is skipped because from_chars does not accept a leading plus sign; it does
    // accept a minus.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(),
                    exponent);
    const bool negative = text.starts_with('-');
    const std::string mantissa = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    const std::size_t separator =
        fs.DecimalSeparator.empty() ? std::string::npos : mantissa.find(fs.DecimalSeparator);
    std::string digits = mantissa;
    std::ptrdiff_t point = static_cast<std::ptrdiff_t>(mantissa.size());
    if (separator != std::string::npos) {
        digits =
            mantissa.substr(0, separator) + mantissa.substr(separator + fs.DecimalSeparator.size());
        point = static_cast<std::ptrdiff_t>(separator);
    }
    // point is where the separator falls in the digit string once the exponent is applied. For
    // "1,5E15" with separator ",": digits "15" and point 1+15=16, so 14 zeros are appended. For
    // "1E-5": point 1-5=-4, giving "0", the separator, four zeros and "1".
    point += exponent;
    const auto size = static_cast<std::ptrdiff_t>(digits.size());
    std::string out = negative ? "-" : "";
    if (point <= 0)
        out +=
            "0" + fs.DecimalSeparator + std::string(static_cast<std::size_t>(-point), '0') + digits;
    else if (point >= size)
        out += digits + std::string(static_cast<std::size_t>(point - size), '0');
    else
        out += digits.substr(0, static_cast<std::size_t>(point)) + fs.DecimalSeparator +
               digits.substr(static_cast<std::size_t>(point));
    return out;
}

// Sums of money: the binary noise that adding many amounts leaves ("36505828.9600004") is not
// printed. Half away from zero, as the amounts themselves are rounded.
double RoundedToCents(double sum) {
    // For example 36505828.9600004 times 100 rounds to 3650582896, which gives 36505828.96. When
    // sum*100 overflows to infinity, or the sum is NaN, the sum is returned unchanged.
    const double cents = std::round(sum * 100);
    return std::isfinite(cents) ? cents / 100 : sum;
}

}  // namespace

PreparedReport::PreparedReport(ReportTemplate aTemplate, QString datasetName,
                               const ReportDataset& data, FormatSettings settings, TDate printDate,
                               const ITextMeasure& measure)
    : FTemplate(std::move(aTemplate)),
      FDatasetName(std::move(datasetName)),
      FData(data),
      FSettings(std::move(settings)),
      FPrintDate(printDate),
      FSums(data.Fields().size(), 0.0) {
    // Runs first, so every Field and Sum expression names an existing field and the FieldIndex
    // results used later in ObjectText are never -1.
    Bind();
    // Each double value is added to its field's total, date fields included; text fields keep 0.
    for (std::size_t r = 0; r < FData.RecordCount(); ++r)
        for (std::size_t f = 0; f < FSums.size(); ++f)
            if (const double* v = std::get_if<double>(&FData.Record(r)[f])) FSums[f] += *v;
    Layout(measure);
}

void PreparedReport::Bind() const {
    // Throws, so checking stops at the first problem found.
    const auto fail = [&](const QString& what) {
        throw ReportError(("report " + FTemplate.Name + ": " + what).toStdString());
    };
    for (const ReportBand& band : FTemplate.Bands) {
        // Only MasterData bands name a dataset; every Field and Sum expression in any band must
        // name this one.
        if (band.Kind == ReportBandKind::MasterData && band.Dataset != FDatasetName)
            fail("no dataset named " + band.Dataset);
        for (const ReportObject& obj : band.Objects)
            for (const ReportExpr& e : obj.Text) {
                if (e.What != ReportExpr::Kind::Field && e.What != ReportExpr::Kind::Sum) continue;
                if (e.Dataset != FDatasetName) fail("no dataset named " + e.Dataset);
                const int f = FData.FieldIndex(e.Text);
                if (f < 0) fail("no field named " + e.Dataset + "." + e.Text);
                if (e.What == ReportExpr::Kind::Sum &&
                    FData.Fields()[static_cast<std::size_t>(f)].Type != ReportFieldType::Number)
                    fail("the field " + e.Text + " cannot be summed");
            }
    }
}

QString PreparedReport::ValueText(const ReportObject& obj, const ReportValue& value,
                                  ReportFieldType type) const {
    // The stored kind of the value decides: a text is shown as it is, or blank when HideZeros is
    // set and it reads as zero.
    if (const QString* text = std::get_if<QString>(&value))
        return obj.HideZeros &&
                       ReadsAsZero(*text, QString::fromStdString(FSettings.DecimalSeparator))
                   ? QString()
                   : *text;
    const double v = std::get<double>(value);
    // -0.0 also compares equal to 0 and is hidden.
    if (obj.HideZeros && v == 0) return {};
    try {
        // An empty mask falls back to the short date format, or for numbers to the general float
        // text.
        if (type == ReportFieldType::Date)
            return QString::fromStdString(FormatDateTime(
                obj.DateMask.empty() ? FSettings.ShortDateFormat : obj.DateMask, v, FSettings));
        return QString::fromStdString(obj.NumberMask.empty()
                                          ? GeneralFloatText(v, FSettings)
                                          : FormatFloat(obj.NumberMask, v, FSettings));
    } catch (const FormatError&) {
        // A date outside the calendar: one blank cell is better than no report at all.
        return {};
    }
}

QString PreparedReport::ObjectText(const ReportObject& obj, std::ptrdiff_t record, int page) const {
    QString out;
    for (const ReportExpr& e : obj.Text) {
        switch (e.What) {
            case ReportExpr::Kind::Literal:
                out += e.Text;
                break;
            case ReportExpr::Kind::Field:
                // Outside a record (-1, as in headers when there are no records) a field adds
                // nothing.
                if (record >= 0) {
                    const auto f = static_cast<std::size_t>(FData.FieldIndex(e.Text));
                    out += ValueText(obj, FData.Record(static_cast<std::size_t>(record))[f],
                                     FData.Fields()[f].Type);
                }
                break;
            case ReportExpr::Kind::Count:
                // The count of the whole dataset, not of the current page.
                out += ValueText(obj, static_cast<double>(FData.RecordCount()),
                                 ReportFieldType::Number);
                break;
            case ReportExpr::Kind::Sum:
                // The total over all records, whatever page the object is on, rounded to cents.
                out += ValueText(
                    obj, RoundedToCents(FSums[static_cast<std::size_t>(FData.FieldIndex(e.Text))]),
                    ReportFieldType::Number);
                break;
            case ReportExpr::Kind::Page:
                // page counts from 0; the text counts from 1.
                out += QString::number(page + 1);
                break;
            case ReportExpr::Kind::TotalPages:
                out += QString::number(PageCount());
                break;
            case ReportExpr::Kind::Date:
                out += ValueText(obj, FPrintDate, ReportFieldType::Date);
                break;
        }
    }
    return out;
}

double PreparedReport::BandHeight(const ReportBand& band, std::ptrdiff_t record,
                                  const ITextMeasure& measure) const {
    double growth = 0;
    for (const ReportObject& obj : band.Objects) {
        if (!obj.Stretch) continue;
        const QString text = ObjectText(obj, record, 0);
        if (text.isEmpty()) continue;
        // GapX is padding on both sides; the width is never negative.
        const double width = std::max(0.0, obj.Width - 2 * FTemplate.GapX);
        const double needed = measure.TextHeight(obj.Font, text, width) + 2 * FTemplate.GapY;
        // Bands only grow. For example an object 20 high whose text measures 35 with GapY 2 needs
        // 39, so the band grows by 19; shorter text leaves the growth at 0.
        growth = std::max(growth, needed - obj.Height);
    }
    return band.Height + growth;
}

double PreparedReport::ObjectHeight(const ReportObject& obj, const PlacedBand& band) const {
    // A stretching object grows by exactly as much as its band grew beyond the template's height.
    return obj.Stretch ? obj.Height + (band.Height - band.Band->Height) : obj.Height;
}

void PreparedReport::Layout(const ITextMeasure& measure) {
    const ReportBand* title = FTemplate.Band(ReportBandKind::ReportTitle);
    const ReportBand* pageHeader = FTemplate.Band(ReportBandKind::PageHeader);
    const ReportBand* columnHeader = FTemplate.Band(ReportBandKind::ColumnHeader);
    const ReportBand* data = FTemplate.Band(ReportBandKind::MasterData);
    const ReportBand* footer = FTemplate.Band(ReportBandKind::Footer);
    const ReportBand* pageFooter = FTemplate.Band(ReportBandKind::PageFooter);

    const double bottom = FTemplate.PageHeight - FTemplate.MarginBottom;
    // Without a MasterData band no record is placed, though the title, headers and page footer
    // still make one page.
    const std::ptrdiff_t records = data ? static_cast<std::ptrdiff_t>(FData.RecordCount()) : 0;
    double y = 0, limit = 0;
    bool pageHasBody = false;

    // Appends to the current page, which is always the last one, and moves y down past the band.
    const auto place = [&](const ReportBand* band, double height, std::ptrdiff_t record) {
        FPages.back().Bands.push_back({band, y, height, record});
        y += height;
    };
    const auto closePage = [&](std::ptrdiff_t record) {
        if (!pageFooter) return;
        // The page footer sits at limit, the bottom of the body area, not right below the last
        // body band.
        y = limit;
        place(pageFooter, BandHeight(*pageFooter, record, measure), record);
    };
    const auto openPage = [&](std::ptrdiff_t record) {
        FPages.emplace_back();
        y = FTemplate.MarginTop;
        pageHasBody = false;
        // The report title appears on the first page only.
        if (title && FPages.size() == 1) place(title, BandHeight(*title, record, measure), record);
        if (pageHeader) place(pageHeader, BandHeight(*pageHeader, record, measure), record);
        if (columnHeader) place(columnHeader, BandHeight(*columnHeader, record, measure), record);
        // The footer is measured with the same record that closePage later uses for it, so the
        // space reserved here matches the height it gets.
        limit = bottom - (pageFooter ? BandHeight(*pageFooter, record, measure) : 0);
    };
    // Each page's header and footer read the record that was current when the page began.
    std::ptrdiff_t pageRecord = records > 0 ? 0 : -1;
    const auto body = [&](const ReportBand* band, std::ptrdiff_t record) {
        const double height = BandHeight(*band, record, measure);
        // pageHasBody makes a band taller than the body area go alone on its page instead of
        // opening empty pages without end.
        if (pageHasBody && y + height > limit) {
            closePage(pageRecord);
            pageRecord = record;
            openPage(pageRecord);
        }
        place(band, height, record);
        pageHasBody = true;
    };

    openPage(pageRecord);
    for (std::ptrdiff_t r = 0; r < records; ++r) body(data, r);
    // The footer shows the last record and is placed like a body band, so it can move to a new
    // page; it is left out when there are no records.
    if (footer && records > 0) body(footer, records - 1);
    // The last page is closed with the record that was current when it began.
    closePage(pageRecord);
}
