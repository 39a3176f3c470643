/*
 * Checks that report templates, parsed from JSON or loaded by name, are laid out by PreparedReport
 * into pages of placed bands over a ReportDataset, and that object texts resolve fields,
 * aggregates and page numbers. A grid text measure with fixed character and line sizes makes row
 * growth computable by hand against a small 100 mm template. A derived fixture sets German-like
 * separators and fills a TTransactionPrinter dataset to check the built-in transaction template's
 * bands, texts, rounded sums, pagination and real-font row heights. Further tests expect
 * ReportError from broken templates and bindings, code-point truncation of text fields, and a PDF
 * from the preview's export action.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QString>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/report/ReportDataset.h"
#include "app/report/ReportLayout.h"
#include "app/report/ReportRenderer.h"
#include "app/report/ReportTemplate.h"
#include "app/TransactionPrinter.h"
#include "statement/ParsedTransaction.h"
#include "tests/support/TestApplication.h"

namespace {

// Two millimetres per character, four per line: wrapping is easy to work out by hand.
class GridMeasure : public ITextMeasure {
public:
    // Height in millimetres of a text wrapped at width: each paragraph takes whole lines of
    // width/2 characters, at least one line each, and each line is 4 mm; the font is ignored.
    double TextHeight(const ReportFont&, const QString& full, double width) const override {
        QString text = full;  // a trailing line break adds no line
        while (text.endsWith(u'\n')) text.chop(1);
        // An empty text, or one of line breaks only, takes no room at all.
        if (text.isEmpty()) return 0;
        // A width under 2 mm still holds one character per line, so the division below never
        // divides by zero.
        const qsizetype perLine = std::max<qsizetype>(1, static_cast<qsizetype>(width / 2));
        double lines = 0;
        // Rounded-up division per paragraph; for the 40 mm stretching object, "r1" and 50 'x' give
        // 1 + ceil(50/20) = 4 lines, so 16 mm.
        for (const QString& paragraph : text.split(u'\n'))
            lines += std::max<qsizetype>(1, (paragraph.size() + perLine - 1) / perLine);
        return lines * 4;
    }
};

// A 100 mm square page with 10 mm margins: the first page's body runs from 30 to 80 mm, later
// pages' from 25 to 80 mm, so that five 10 mm rows fill a page.
const char* const kSmallTemplate = R"({
  "name": "SMALL",
  "page": {"width": 100, "height": 100, "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
  "font": {"family": "Arial", "sizePx": 11},
  "bands": [
    {"band": "reportTitle", "height": 5},
    {"band": "pageHeader", "height": 10,
     "objects": [{"left": 0, "top": 0, "width": 80, "height": 10, "text": "[ds.name]"}]},
    {"band": "columnHeader", "height": 5},
    {"band": "masterData", "dataset": "ds", "height": 10,
     "objects": [{"left": 0, "top": 0, "width": 40, "height": 10,
                  "text": "[ds.name]\n[ds.note]", "stretch": true},
                 {"left": 40, "top": 0, "width": 40, "height": 10, "text": "[ds.n]",
                  "numberMask": "0.00"}]},
    {"band": "footer", "height": 10,
     "objects": [{"left": 0, "top": 0, "width": 80, "height": 10,
                  "text": "[COUNT()] rows, [SUM(ds.n)]", "hideZeros": true}]},
    {"band": "pageFooter", "height": 10,
     "objects": [{"left": 0, "top": 0, "width": 80, "height": 10,
                  "text": "Page [PAGE#] of [TOTALPAGES#]"}]}
  ]
})";

// One record per note: the name is "r" plus the record index and n is the index itself, so three
// notes give n = 0, 1, 2 and SUM(ds.n) = 3.
std::unique_ptr<ReportDataset> SmallDataset(const std::vector<QString>& notes) {
    auto ds = std::make_unique<ReportDataset>(std::vector<ReportField>{
        {"name", ReportFieldType::Text, "Name", 0},
        {"note", ReportFieldType::Text, "Note", 0},
        {"n", ReportFieldType::Number, "N", 0},
    });
    for (std::size_t i = 0; i < notes.size(); ++i)
        ds->Append({"r" + QString::number(i), notes[i], static_cast<double>(i)});
    return ds;
}

// "h<record>:" and the page's body: record numbers, "F" for the footer.
std::vector<std::string> Bodies(const PreparedReport& report) {
    std::vector<std::string> pages;
    for (const ReportPageLayout& page : report.Pages()) {
        std::string text;
        for (const PlacedBand& b : page.Bands) {
            // The page header carries a record number: the first record on its page, the last
            // record when only the footer is left, and -1 without records.
            if (b.Band->Kind == ReportBandKind::PageHeader)
                text += "h" + std::to_string(b.Record) + ":";
            else if (b.Band->Kind == ReportBandKind::MasterData)
                text += std::to_string(b.Record) + ",";
            else if (b.Band->Kind == ReportBandKind::Footer)
                text += "F,";
        }
        // Drops the comma after the last entry; a page holding only its header ends in ':' and
        // keeps it.
        if (text.back() == ',') text.pop_back();
        pages.push_back(text);
    }
    return pages;
}

// Returns the first band of that kind on the page; record -2 matches any record, and -1 stays free
// for the record of a report without records. An unknown page index throws std::out_of_range
// through at().
const PlacedBand* Find(const PreparedReport& report, int page, ReportBandKind kind,
                       std::ptrdiff_t record = -2) {
    for (const PlacedBand& b : report.Pages().at(static_cast<std::size_t>(page)).Bands)
        if (b.Band->Kind == kind && (record == -2 || b.Record == record)) return &b;
    return nullptr;
}

// Object texts in template order, joined by '|', so the expected strings read like table cells
// left to right.
QString BandText(const PreparedReport& report, const PlacedBand& b, int page) {
    QStringList texts;
    for (const ReportObject& obj : b.Band->Objects) texts << report.ObjectText(obj, b.Record, page);
    return texts.join(u'|');
}

// fs stays default-constructed here and grid is handed to every PreparedReport so layouts do not
// depend on installed fonts.
class ReportLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }
    FormatSettings fs;
    GridMeasure grid;
};

// Page 0's body is 10 + 5 + 10 + 5 = 30 mm down to 80 mm, so 50 mm; later pages skip the title and
// start at 25 mm, so 55 mm. Five 10 mm rows fill page 0, leaving no room for the 10 mm footer; on
// page 1, four rows plus the footer take 50 mm and five rows plus the footer 60 mm, which
// overflows.
TEST_F(ReportLayoutTest, RecordsFillPagesAndTheFooterFollowsTheLastRecord) {
    const QString shortNote = "n";
    // Three 16 mm rows take 48 mm of page 0's 50 mm, so the fourth moves on, as the expected pages
    // show.
    const QString longNote(50, u'x');   // 3 lines under the name: a 16 mm row
    // 400 characters at 20 per line plus the name line are 21 lines, 84 mm, more than any page
    // body.
    const QString hugeNote(400, u'x');  // taller than any page
    struct Case {
        const char* name;
        std::vector<QString> notes;
        std::vector<std::string> pages;
    } cases[] = {
        {"no records: headers only, no footer", {}, {"h-1:"}},
        {"footer fits below four rows", std::vector<QString>(4, shortNote), {"h0:0,1,2,3,F"}},
        {"a full page sends the footer over, with the last record in the header",
         std::vector<QString>(5, shortNote),
         {"h0:0,1,2,3,4", "h4:F"}},
        {"later pages have no title and hold the same five rows",
         std::vector<QString>(9, shortNote),
         {"h0:0,1,2,3,4", "h5:5,6,7,8,F"}},
        {"ten rows", std::vector<QString>(10, shortNote), {"h0:0,1,2,3,4", "h5:5,6,7,8,9", "h9:F"}},
        {"grown rows take more room",
         {longNote, longNote, longNote, longNote},
         {"h0:0,1,2", "h3:3,F"}},
        {"a row taller than a page still gets a page of its own",
         {shortNote, hugeNote, shortNote},
         {"h0:0", "h1:1", "h2:2,F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ds = SmallDataset(c.notes);
        // The template is parsed anew for each case; the dataset is bound under the name "ds" that
        // its placeholders use.
        const PreparedReport report(ParseReportTemplate(kSmallTemplate), "ds", *ds, fs, 0, grid);
        EXPECT_EQ(Bodies(report), c.pages);
    }
}

TEST_F(ReportLayoutTest, BandsStackFromTheTopMarginAndThePageFooterSitsOnTheBottomMargin) {
    const QString longNote(50, u'x');
    const auto ds = SmallDataset({"a", longNote, "b", "c", "d", "e"});
    const PreparedReport report(ParseReportTemplate(kSmallTemplate), "ds", *ds, fs, 0, grid);
    ASSERT_EQ(report.PageCount(), 2);

    // Record 1 grows to 16 mm, so record 2 starts at 56 and record 3 at 66, ending at 76; record 4
    // would end at 86, past the 80 mm limit, and opens page 1 at 25 mm, record 5 follows at 35 and
    // the footer at 45. Footers on the bottom margin start at 100 - 10 - 10 = 80.
    struct Expect {
        int page;
        ReportBandKind kind;
        std::ptrdiff_t record;
        double top, height;
    } expected[] = {
        {0, ReportBandKind::ReportTitle, 0, 10, 5},  {0, ReportBandKind::PageHeader, 0, 15, 10},
        {0, ReportBandKind::ColumnHeader, 0, 25, 5}, {0, ReportBandKind::MasterData, 0, 30, 10},
        {0, ReportBandKind::MasterData, 1, 40, 16},  // the name line and three note lines
        {0, ReportBandKind::MasterData, 3, 66, 10},  {0, ReportBandKind::PageFooter, 0, 80, 10},
        {1, ReportBandKind::PageHeader, 4, 10, 10},  {1, ReportBandKind::ColumnHeader, 4, 20, 5},
        {1, ReportBandKind::MasterData, 4, 25, 10},  {1, ReportBandKind::Footer, 5, 45, 10},
        {1, ReportBandKind::PageFooter, 4, 80, 10},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(testing::Message()
                     << "page " << e.page << " band " << int(e.kind) << " record " << e.record);
        const PlacedBand* b = Find(report, e.page, e.kind, e.record);
        ASSERT_NE(b, nullptr);
        EXPECT_DOUBLE_EQ(b->Top, e.top);
        EXPECT_DOUBLE_EQ(b->Height, e.height);
    }
    // Only the first page carries the report title.
    EXPECT_EQ(Find(report, 1, ReportBandKind::ReportTitle), nullptr);
    // The stretching object grows with its band; its neighbour keeps its box.
    const PlacedBand* grown = Find(report, 0, ReportBandKind::MasterData, 1);
    // Only the stretching object takes the band's grown height.
    EXPECT_DOUBLE_EQ(report.ObjectHeight(grown->Band->Objects[0], *grown), 16);
    EXPECT_DOUBLE_EQ(report.ObjectHeight(grown->Band->Objects[1], *grown), 10);
}

TEST_F(ReportLayoutTest, TextsResolveFieldsAggregatesAndPageNumbers) {
    // [ds.name] in the page header is read from the header's record, so page 1 shows "r5"; the
    // footer counts all nine records and sums every n.
    const auto ds = SmallDataset(std::vector<QString>(9, "note"));  // n = 0..8, sum 36
    const PreparedReport report(ParseReportTemplate(kSmallTemplate), "ds", *ds, fs, 0, grid);
    ASSERT_EQ(report.PageCount(), 2);
    struct Case {
        int page;
        ReportBandKind kind;
        std::ptrdiff_t record;
        QString text;
    } cases[] = {
        {0, ReportBandKind::PageHeader, -2, "r0"},
        {1, ReportBandKind::PageHeader, -2, "r5"},
        {0, ReportBandKind::MasterData, 0, "r0\nnote|0.00"},
        {1, ReportBandKind::MasterData, 7, "r7\nnote|7.00"},
        {1, ReportBandKind::Footer, -2, "9 rows, 36"},
        {0, ReportBandKind::PageFooter, -2, "Page 1 of 2"},
        {1, ReportBandKind::PageFooter, -2, "Page 2 of 2"},
    };
    for (const Case& c : cases) {
        const PlacedBand* b = Find(report, c.page, c.kind, c.record);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(BandText(report, *b, c.page), c.text);
    }
}

// Without records, a field placeholder resolves to empty text while page numbers still work, and
// the empty report still has one page.
TEST_F(ReportLayoutTest, ReportsWithoutRecordsShowBlankFieldsAndOnePage) {
    const auto ds = SmallDataset({});
    const PreparedReport report(ParseReportTemplate(kSmallTemplate), "ds", *ds, fs, 0, grid);
    ASSERT_EQ(report.PageCount(), 1);
    EXPECT_EQ(BandText(report, *Find(report, 0, ReportBandKind::PageHeader), 0), "");
    EXPECT_EQ(BandText(report, *Find(report, 0, ReportBandKind::PageFooter), 0), "Page 1 of 1");
}

// ---------------------------------------------------------------------------------------------
// The transaction template

class TransactionTemplateTest : public ReportLayoutTest {
protected:
    // German-like separators: the print date in the page header comes out as 04.07.2024 and
    // amounts as 1.234,50, as the expected texts show.
    TransactionTemplateTest() {
        fs.DecimalSeparator = ",";
        fs.ThousandSeparator = ".";
        fs.DateSeparator = ".";
        fs.ShortDateFormat = "dd/mm/yyyy";
    }
    // Builds a stand-alone transaction and lets TTransactionPrinter append its values as one
    // record of the printer's dataset; zero arguments exercise the blank-value rules.
    void Add(TDate date, double in, double out, double balance, const char* payee, const char* memo,
             const char* check) {
        TParsedTransaction t;
        t.SetDate(date);
        t.SetAmountIn(in);
        t.SetAmountOut(out);
        t.SetBalance(balance);
        t.SetPayee(payee);
        t.SetMemo(memo);
        t.SetCheckNum(check);
        TTransactionPrinter::AddTransaction(*printer.GetDataset(), t);
    }
    // A fixed print date keeps the page header text predictable; the template reads its dataset
    // under the name "frDB", and the measure is the grid or real fonts depending on the test.
    std::unique_ptr<PreparedReport> Prepare(const ITextMeasure& measure) {
        TDate printDate = 0;
        TryEncodeDate(2024, 7, 4, printDate);
        return std::make_unique<PreparedReport>(LoadReportTemplate("REP_PARSED_TRANSACTIONS"),
                                                "frDB", *printer.GetDataset(), fs, printDate,
                                                measure);
    }
    TTransactionPrinter printer;
};

// Letter size in millimetres with 10 mm margins; the bands are expected in this order and with
// these heights.
TEST_F(TransactionTemplateTest, HasTheBandsOfTheTransactionListOnLetterPaper) {
    const ReportTemplate t = LoadReportTemplate("REP_PARSED_TRANSACTIONS");
    EXPECT_DOUBLE_EQ(t.PageWidth, 215.9);
    EXPECT_DOUBLE_EQ(t.PageHeight, 279.4);
    for (double m : {t.MarginLeft, t.MarginTop, t.MarginRight, t.MarginBottom})
        EXPECT_DOUBLE_EQ(m, 10);
    const std::pair<ReportBandKind, double> bands[] = {
        {ReportBandKind::ReportTitle, 6.2},   {ReportBandKind::PageHeader, 13.8},
        {ReportBandKind::ColumnHeader, 11.2}, {ReportBandKind::MasterData, 5},
        {ReportBandKind::Footer, 9.3},        {ReportBandKind::PageFooter, 5.6},
    };
    ASSERT_EQ(t.Bands.size(), std::size(bands));
    for (std::size_t i = 0; i < t.Bands.size(); ++i) {
        EXPECT_EQ(t.Bands[i].Kind, bands[i].first);
        EXPECT_DOUBLE_EQ(t.Bands[i].Height, bands[i].second);
    }
    for (const ReportBand& band : t.Bands)
        for (const ReportObject& obj : band.Objects) {
            EXPECT_EQ(obj.Font.Family, "Arial");
            // Each object fits in the 195.9 mm printable width; the 1e-9 allows for floating-point
            // rounding of the sums.
            EXPECT_LE(obj.Left + obj.Width, t.PageWidth - t.MarginLeft - t.MarginRight + 1e-9);
            // Only footer objects, and all of them, have a top frame line.
            EXPECT_EQ(obj.Frame == FrameTop, band.Kind == ReportBandKind::Footer);
        }
}

TEST_F(TransactionTemplateTest, RowsFooterAndHeadersReadTheTableInTheRegionalForm) {
    TDate d = 0;
    TryEncodeDate(2024, 3, 5, d);
    Add(d, 1234.5, 0, 1234.5, "Pay", "Memo", "101");
    Add(d + 1, 0, 0, 0, "Zero", "", "0");
    Add(d + 2, 0, 0.1, -2000000.25, "Out", "m", "");
    Add(d + 3, 0, 0.2, 7, "Out", "m", "000");
    Add(0, 0, 0, 3, "Undated", "", "");
    // Five short rows fit page 1, so every case below is looked up on page 0.
    const auto report = Prepare(grid);
    ASSERT_EQ(report->PageCount(), 1);

    struct Case {
        ReportBandKind kind;
        std::ptrdiff_t record;
        QString text;
    } cases[] = {
        {ReportBandKind::ReportTitle, -2, ""},
        {ReportBandKind::PageHeader, -2, "Transactions|04.07.2024|"},
        {ReportBandKind::ColumnHeader, -2, "Date|Payee\nMemo|Check #|In|Out|Balance"},
        {ReportBandKind::MasterData, 0, "2024-03-05|Pay\nMemo|101|1.234,50||1.234,50"},
        // Zero amounts are blank, a zero balance is not; a check number of zero is blank.
        {ReportBandKind::MasterData, 1, "2024-03-06|Zero\n||||0,00"},
        {ReportBandKind::MasterData, 2, "2024-03-07|Out\nm|||0,10|-2.000.000,25"},
        {ReportBandKind::MasterData, 3, "2024-03-08|Out\nm|||0,20|7,00"},
        // A record without a date shows a blank date, not the first day of the calendar.
        {ReportBandKind::MasterData, 4, "|Undated\n||||3,00"},
        // General float text: no binary noise, the regional separator, a zero sum blank.
        {ReportBandKind::Footer, -2, "5 transaction(s)|Total:|1234,5|0,3"},
        {ReportBandKind::PageFooter, -2, "Page 1 of 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.record);
        const PlacedBand* b = Find(*report, 0, c.kind, c.record);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(BandText(*report, *b, 0), c.text);
    }
}

// Only the In sum, object 2 of the footer, is checked; rounding -0.005 gives -0,01, so halves
// round away from zero, and 0.00001 rounds to zero and so is blank.
TEST_F(TransactionTemplateTest, SumsAreRoundedToCentsNeverExponentsAndZeroSumsStayBlank) {
    struct Case {
        std::vector<double> inflows;
        QString sum;
    } cases[] = {
        {{0, 0}, ""},
        {{1e6, 234567.25}, "1234567,25"},
        {{99999999999.99, 0.01}, "100000000000"},
        {{0.1, 0.7}, "0,8"},
        // Rounded to cents: no binary noise from many additions, nothing below a cent.
        {{36505828.96, 0.0000004}, "36505828,96"},
        {{0.00001}, ""},
        {{-0.005}, "-0,01"},
        // Where general float text would switch to an exponent, the digits are written out.
        {{1e15}, "1000000000000000"},
        {{123456789012345678.0}, "123456789012346000"},
    };
    for (const Case& c : cases) {
        // Clearing the dataset between cases keeps earlier inflows out of the sum.
        printer.GetDataset()->Clear();
        for (double v : c.inflows) Add(1, v, 0, 0, "p", "", "");
        const auto report = Prepare(grid);
        const PlacedBand* footer = Find(*report, 0, ReportBandKind::Footer);
        ASSERT_NE(footer, nullptr);
        // Footer objects run count, label, In sum, Out sum, so index 2 is the In sum.
        EXPECT_EQ(report->ObjectText(footer->Band->Objects[2], footer->Record, 0).toStdString(),
                  c.sum.toStdString());
    }
}

TEST_F(TransactionTemplateTest, ManyRecordsGiveNumberedPagesWithTheFooterOnTheLast) {
    // Dates are day serials one day apart; with 5 mm rows, 60 records need two pages.
    for (int i = 0; i < 60; ++i) Add(45000 + i, i, 0, i, "Payee", "", "");
    const auto report = Prepare(grid);
    ASSERT_EQ(report->PageCount(), 2);
    EXPECT_EQ(Find(*report, 0, ReportBandKind::Footer), nullptr);
    const PlacedBand* footer = Find(*report, 1, ReportBandKind::Footer);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(report->ObjectText(footer->Band->Objects[0], footer->Record, 1), "60 transaction(s)");
    const PlacedBand* pageFooter = Find(*report, 1, ReportBandKind::PageFooter);
    EXPECT_EQ(report->ObjectText(pageFooter->Band->Objects[0], -1, 1), "Page 2 of 2");
    // The page footer sits on the bottom margin: 279.4 - 10 - 5.6 = 263.8 mm.
    EXPECT_DOUBLE_EQ(pageFooter->Top, 279.4 - 10 - 5.6);
    // Every record is placed exactly once, in order.
    std::ptrdiff_t next = 0;
    // Walks all pages so a record skipped or placed twice at a page break is caught.
    for (const ReportPageLayout& page : report->Pages())
        for (const PlacedBand& b : page.Bands)
            if (b.Band->Kind == ReportBandKind::MasterData) {
                EXPECT_EQ(b.Record, next++);
            }
    EXPECT_EQ(next, 60);
}

TEST_F(TransactionTemplateTest, LongPayeesAndMemosGrowTheirRowWithRealFonts) {
    const std::string longText(255, 'w');
    Add(45000, 1, 0, 0, "Short payee", "", "");
    Add(45000, 1, 0, 0, "Short payee", "Short memo", "");
    Add(45000, 1, 0, 0, longText.c_str(), "", "");
    Add(45000, 1, 0, 0, longText.c_str(), longText.c_str(), "");
    const QtTextMeasure measure;
    const auto report = Prepare(measure);
    double heights[4];
    for (std::ptrdiff_t r = 0; r < 4; ++r) {
        const PlacedBand* b = nullptr;
        // Rows are looked up on every page, since long rows may push later ones onto the next
        // page.
        for (int page = 0; page < report->PageCount() && !b; ++page)
            b = Find(*report, page, ReportBandKind::MasterData, r);
        ASSERT_NE(b, nullptr);
        heights[r] = b->Height;
    }
    // An 11 px line is about 3.3 mm: one line fits the 5 mm row, two do not.
    const double line = measure.TextHeight({"Arial", 11, false}, "Wy", 100);
    EXPECT_NEAR(line, 3.3, 0.3);
    EXPECT_DOUBLE_EQ(heights[0], 5);
    // Payee and memo take one line each; the extra 0.5 mm is taken from the expectations as row
    // padding beyond the text.
    EXPECT_NEAR(heights[1], 2 * line + 0.5, 1e-9);
    EXPECT_GT(heights[2], 5 * line);  // 255 wide letters wrap over several lines
    // The long payee and long memo wrap to the same number of lines, so the text height doubles
    // while the 0.5 mm padding is counted once.
    EXPECT_NEAR(heights[3], 2 * (heights[2] - 0.5) + 0.5, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// Broken templates and bindings

TEST_F(ReportLayoutTest, BrokenTemplatesRaiseAndNameTheFault) {
    // Each case changes one spot of the good template; QString::replace changes every occurrence,
    // so the height edit hits both 5 mm bands.
    const QString good = kSmallTemplate;
    struct Case {
        const char* name;
        QString json;
        const char* mentions;
    } cases[] = {
        {"not JSON", "{\"name\": ", "report template"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"unknown key", QString(good).replace("\"stretch\"", "\"strech\""), "strech"},
        {"unclosed placeholder", QString(good).replace("[ds.n]", "[ds.n"), "without"},
        {"placeholder that is no field", QString(good).replace("[ds.n]", "[MAX(ds.n)]"),
         "MAX(ds.n)"},
        {"unknown band", QString(good).replace("\"columnHeader\"", "\"columnHead\""), "columnHead"},
        {"band twice", QString(good).replace("\"columnHeader\"", "\"pageHeader\""), "twice"},
        {"bad number mask", QString(good).replace("\"0.00\"", "\"x\""), "numberMask"},
        {"negative length", QString(good).replace("\"height\": 5}", "\"height\": -5}"), "height"},
        {"margins fill the page",
         QString(good).replace("\"left\": 10, \"top\"", "\"left\": 95, \"top\""), "margins"},
        {"data band without dataset", QString(good).replace("\"dataset\": \"ds\", ", ""),
         "dataset"},
        {"unknown alignment",
         QString(good).replace("\"numberMask\"", "\"align\": \"up\", \"numberMask\""), "up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A template that parses without throwing counts as a failure; otherwise the message must
        // name the fault.
        try {
            ParseReportTemplate(c.json.toUtf8());
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
    // Unknown and empty template names throw as well.
    EXPECT_THROW(LoadReportTemplate("NO_SUCH_REPORT"), ReportError);
    EXPECT_THROW(LoadReportTemplate(""), ReportError);
}

// These templates parse, so field, aggregate and dataset names are only checked when a report is
// prepared against a dataset.
TEST_F(ReportLayoutTest, TemplatesThatReadWhatTheDatasetLacksCannotBePrepared) {
    const auto ds = SmallDataset({"a"});
    const QString good = kSmallTemplate;
    const QString cases[] = {
        QString(good).replace("[ds.note]", "[ds.nothing]"),
        QString(good).replace("[ds.note]", "[other.note]"),
        QString(good).replace("SUM(ds.n)", "SUM(ds.note)"),
        QString(good).replace("\"dataset\": \"ds\"", "\"dataset\": \"other\""),
    };
    for (const QString& json : cases) {
        const ReportTemplate t = ParseReportTemplate(json.toUtf8());
        EXPECT_THROW(PreparedReport(t, "ds", *ds, fs, 0, grid), ReportError);
    }
    // The good template refers to "ds", so binding the dataset under "frDB" must fail too.
    EXPECT_THROW(PreparedReport(ParseReportTemplate(good.toUtf8()), "frDB", *ds, fs, 0, grid),
                 ReportError);
}

// The field size of 3 limits text by code points, not by UTF-16 units.
TEST_F(ReportLayoutTest, TextFieldsKeepTheirSizeInCodePoints) {
    ReportDataset ds(
        {{"t", ReportFieldType::Text, "T", 3}, {"n", ReportFieldType::Number, "N", 0}});
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // one code point, two UTF-16 units
    ds.Append({"ab" + clef + "cd", 1.0});
    ds.Append({clef + clef + clef + clef, 2.0});
    // "ab" plus the clef are three code points but four UTF-16 units, and the surrogate pair is
    // not split.
    EXPECT_EQ(std::get<QString>(ds.Record(0)[0]), "ab" + clef);
    EXPECT_EQ(std::get<QString>(ds.Record(1)[0]), clef + clef + clef);
    // A number in a text field, or too few values, throws std::invalid_argument.
    EXPECT_THROW(ds.Append({1.0, 1.0}), std::invalid_argument);
    EXPECT_THROW(ds.Append({"x"}), std::invalid_argument);
}

}  // namespace

// Relies on PreviewReport showing its preview as a modal dialog that blocks until closed; the
// timer acts inside that dialog's event loop.
TEST_F(TransactionTemplateTest, ThePreviewExportsThePdfItShows) {
    Add(45000, 0, 12.5, 0, "Grocer", "Weekly", "101");
    const QtTextMeasure measure;
    const std::unique_ptr<PreparedReport> report = Prepare(measure);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("report");
    bool exported = false;
    // A zero-delay timer runs once the modal loop processes events; if no modal dialog is active,
    // exported stays false and the test fails.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (preview == nullptr) return;
        if (auto* action = preview->findChild<QAction*>("ExportToPdf")) {
            action->trigger();
            exported = true;
        }
        // Rejecting the dialog ends the preview so PreviewReport returns.
        preview->reject();
    });
    // The file-name callback returns a path without extension; the export is expected to add
    // ".pdf".
    PreviewReport(*report, QString(), nullptr, [&](QWidget*) { return target; });
    EXPECT_TRUE(exported);
    QFile pdf(target + ".pdf");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF starts with the "%PDF-" header, so a written file of another kind fails here.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}
