// The XLS and XLSX output read back by independent readers (xlrd for both, openpyxl for XLSX)
// through Debian's Python: which cells are numbers, dates and text, in which rows.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>

#include "app/SpreadsheetWriter.h"
#include "output_fixture.h"
#include "tests/support/WorkbookReadBack.h"

namespace {

using namespace output_test;

Sheet ReadBack(const QString& reader, const QString& path, const QList<int>& rows = {}) {
    // Runs the shared reader script as "script reader path [rows...]". Listing rows limits which
    // rows come back, so the 60,000-row test asks only for its last row. With no rows, the tests
    // expect rows 0 to 7 to all be present.
    QStringList args{QStringLiteral(BROVANE_TEST_DATA_DIR "/read_workbook.py"), reader, path};
    for (int r : rows) args << QString::number(r);
    return RunWorkbookReader(args);
}

// An expected cell: its kind and value (formats are checked separately).
struct Cell {
    // The kind is compared with the first element the reader reports for a cell: "text", "number",
    // "date" or "empty".
    const char* kind;
    // Left as JSON null for empty cells, whose value ExpectRow never compares.
    QJsonValue value = QJsonValue();
};

Cell T(const char* text) {
    return {"text", QString::fromUtf8(text)};
}
Cell N(double number) {
    return {"number", number};
}
Cell D(const char* iso) {
    return {"date", QString::fromLatin1(iso)};
}
// An empty cell. Only its kind is checked, since ExpectRow skips the value comparison for "empty".
const Cell E{"empty"};

// Each reported cell is a JSON array of kind, value and number format. A missing row or a wrong
// column count aborts this helper through ASSERT. Per-column mismatches are EXPECTs, so one call
// reports every bad column of the row.
void ExpectRow(const Sheet& sheet, int row, const std::vector<Cell>& expected) {
    SCOPED_TRACE("row " + std::to_string(row));
    const auto found = sheet.cells.find(row);
    ASSERT_NE(found, sheet.cells.end());
    const QJsonArray& actual = found->second;
    ASSERT_EQ(actual.size(), static_cast<qsizetype>(expected.size()))
        << QJsonDocument(actual).toJson().toStdString();
    for (std::size_t c = 0; c < expected.size(); ++c) {
        const QJsonArray cell = actual[c].toArray();
        // The trace numbers columns from 1, while the vector and the tc* indices count from 0.
        SCOPED_TRACE("column " + std::to_string(c + 1));
        EXPECT_EQ(cell[0].toString().toStdString(), expected[c].kind);
        if (std::string_view(expected[c].kind) != "empty") {
            // Values are compared as JSON: a number cell holding 12.5 differs from a text cell
            // holding "12.5", and 1 equals 1.0.
            EXPECT_EQ(cell[1], expected[c].value) << QJsonDocument(cell).toJson().toStdString();
        }
    }
}

// Returns the third element of the cell, its number format. Using at() means a missing row throws
// instead of failing softly.
QString FormatOf(const Sheet& sheet, int row, int column) {
    return sheet.cells.at(row)[column].toArray()[2].toString();
}

// One workbook per format, each read by every reader that knows it.
struct Target {
    const char* name;
    std::vector<const char*> readers;
};
// XLSX has two readers, so both must agree on every cell. The row-order test uses only
// readers.back(): xlrd for XLS and openpyxl for XLSX.
const Target kTargets[] = {{"out.xls", {"xlrd"}}, {"out.xlsx", {"xlrd", "openpyxl"}}};

// The width of every column in characters, as xlrd (XLS) or openpyxl (XLSX) reads it.
std::vector<double> ColumnWidths(const QString& path) {
    const QString script = QStringLiteral(
        "import sys\n"
        "p = sys.argv[1]\n"
        "if p.endswith('.xls'):\n"
        "    import xlrd\n"
        "    s = xlrd.open_workbook(p, formatting_info=True).sheet_by_index(0)\n"
        "    print(' '.join(str(s.colinfo_map[c].width / 256) for c in range(s.ncols)))\n"
        "else:\n"
        "    import openpyxl\n"
        "    from openpyxl.utils import get_column_letter\n"
        "    s = openpyxl.load_workbook(p).active\n"
        "    print(' '.join(str(s.column_dimensions[get_column_letter(c)].width)\n"
        "                   for c in range(1, s.max_column + 1)))\n");
    QProcess python;
    // With "-c", sys.argv[0] is "-c", so the path passed after the script arrives as sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // This is an EXPECT, so a failed run still returns. Its empty output splits into one element
    // that parses as 0, which then fails the caller's check of 23 columns.
    EXPECT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
        << python.readAllStandardError().data();
    std::vector<double> widths;
    // The script prints one width per column, separated by single spaces.
    for (const QByteArray& w : python.readAllStandardOutput().trimmed().split(' '))
        widths.push_back(w.toDouble());
    return widths;
}

// Every column is wide enough for its header and its texts (a date or an amount in a narrower
// column shows "###"), and a long text stops widening its column.
TEST(SpreadsheetOutputTest, ColumnsAreWideEnoughForTheirHeaderDatesAndAmounts) {
    OutputEnvironment environment(EnglishSettings());
    auto lists = SampleLists();
    lists->Presenter.SetDateFormat(QStringLiteral("yyyy-mm-dd"));
    // A 500-character memo checks that a long text stops widening its column rather than reaching
    // 500.
    lists->Transactions.Transaction(0)->SetMemo(std::string(500, 'm'));
    // With English settings this amount reads "123,456,789.50", 14 characters, which the Out
    // column must fit.
    lists->Transactions.Transaction(0)->SetAmountOut(123456789.5);
    for (const char* name : {"out.xls", "out.xlsx"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(name));
        // The last argument writes the header row, whose captions also set minimum widths.
        WriteXLSFile(path, lists->Presenter, lists->Transactions, true);
        const std::vector<double> widths = ColumnWidths(path);
        // 23 columns, one for each header caption listed in the next test.
        ASSERT_EQ(widths.size(), 23u);
        // Each minimum is the text length plus one character of margin, e.g. 10 + 1 for
        // "2010-01-25".
        EXPECT_GE(widths[tcDate], 10 + 1);              // "2010-01-25"
        EXPECT_GE(widths[tcOut], 14 + 1);               // "123,456,789.50"
        EXPECT_GE(widths[tcInvestmentAction], 17 + 1);  // its caption
        EXPECT_LE(widths[tcMemo], 63);
        // No column is narrower than 8 characters, even one whose contents are all empty.
        for (double w : widths) EXPECT_GE(w, 8);
    }
}

TEST(SpreadsheetOutputTest, NumericColumnsAreNumbersDatesAreDatesAndTheRestStaysText) {
    OutputEnvironment environment(EnglishSettings());
    auto lists = SampleLists();
    // A payee that looks like a formula must come back as the literal text "=1+1" (row 3), not as
    // a computed value.
    lists->Transactions.Transaction(2)->SetPayee("=1+1");
    for (const Target& target : kTargets) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(target.name));
        // An existing file at the path is overwritten. The next check shows the directory then
        // holds only that file and nothing beside it.
        WriteAll(path, "an older file");
        WriteXLSFile(path, lists->Presenter, lists->Transactions, true);
        EXPECT_EQ(Entries(dir), QStringList{QString::fromLatin1(target.name)});
        for (const char* reader : target.readers) {
            SCOPED_TRACE(std::string(target.name) + " read by " + reader);
            const Sheet sheet = ReadBack(QString::fromLatin1(reader), path);
            EXPECT_EQ(sheet.sheets, 1);
            // Only rows 0–3, 6 and 7 are checked in full below.
            EXPECT_EQ(sheet.rows, 8);  // the header and the seven checked rows
            ExpectRow(sheet, 0,
                      {T("Row #"),
                       T("Date"),
                       T("Payee"),
                       T("Amount"),
                       T("In"),
                       T("Out"),
                       T("Balance"),
                       T("Split"),
                       T("Split In"),
                       T("Split Out"),
                       T("Category"),
                       T("Memo"),
                       T("Check #"),
                       T("Investment Action"),
                       T("Security ID"),
                       T("Security Name"),
                       T("Ticker"),
                       T("Price"),
                       T("Quantity of Shares"),
                       T("Commission"),
                       T("Account Name"),
                       T("Account Type"),
                       T("FileName")});
            // The Amount carries the sign (-12.5), while Out shows the same money as a positive
            // 12.5 and In stays empty. The check number stays text.
            ExpectRow(sheet, 1,
                      {N(1),
                       D("2010-01-25T00:00:00"),
                       T("Smith, J."),
                       N(-12.5),
                       E,
                       N(12.5),
                       N(987.5),
                       E,
                       E,
                       E,
                       T("Housing:Rent"),
                       T("Rent"),
                       T("1001"),
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       T("Checking"),
                       T("Bank"),
                       T("bank.qif")});
            // UTF-8 characters, embedded quotes and a CRLF line break survive unchanged. A
            // 12-digit check number stays text rather than becoming a number.
            ExpectRow(sheet, 2,
                      {N(2),
                       D("2010-01-26T00:00:00"),
                       T("Caf\xC3\xA9 \"Z\xC3\xBCrich\""),
                       N(1234.5),
                       N(1234.5),
                       E,
                       N(2222),
                       E,
                       E,
                       E,
                       T("Food/Lunch"),
                       T("line one\r\nline two"),
                       T("123456789012"),
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       T("Checking"),
                       T("Bank"),
                       T("bank.qif")});
            // A transaction with no date and no amount leaves those cells empty but still shows a
            // numeric Balance of 0. The memo's leading and trailing spaces are kept.
            ExpectRow(sheet, 3,
                      {N(3),
                       E,
                       T("=1+1"),
                       E,
                       E,
                       E,
                       N(0),
                       E,
                       E,
                       E,
                       T("Misc"),
                       T("  Rent "),
                       T("12345678901"),
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       T("Checking"),
                       T("Bank"),
                       T("bank.qif")});
            // A split line: the amount it shows, the "Split Out" without its sign, rounded.
            ExpectRow(sheet, 6,
                      {N(6),
                       D("2010-02-01T00:00:00"),
                       T("Market"),
                       E,
                       E,
                       E,
                       E,
                       N(-10),
                       E,
                       N(10),
                       T("Home"),
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       T("Checking"),
                       T("Bank"),
                       T("bank.qif")});
            // The investment row fills the security columns. The Security ID "001234" stays text,
            // so its leading zeros survive. The price reads back as 12.3457, so the stored value
            // itself has four decimals.
            ExpectRow(sheet, 7,
                      {N(7),
                       D("2010-03-05T00:00:00"),
                       T("Buy ACME"),
                       N(-128.46),
                       E,
                       N(128.46),
                       N(0),
                       E,
                       E,
                       E,
                       E,
                       E,
                       E,
                       T("Buy"),
                       T("001234"),
                       T("Acme Corp"),
                       T("ACME"),
                       N(12.3457),
                       N(10),
                       N(5),
                       T("Brokerage"),
                       T("Invst"),
                       T("invest.qif")});
            // Formats are checked once per workbook: by xlrd for XLS and by openpyxl for XLSX,
            // which skips xlrd's pass over the XLSX file.
            if (std::string_view(reader) == "xlrd" && target.readers.size() > 1) continue;
            EXPECT_EQ(FormatOf(sheet, 7, tcRowNo), "0");
            EXPECT_EQ(FormatOf(sheet, 7, tcDate), "m/d/yyyy");
            // Money columns get two decimals and a thousands separator. Price columns get four
            // decimals.
            EXPECT_EQ(FormatOf(sheet, 7, tcAmount), "#,##0.00;-#,##0.00");
            EXPECT_EQ(FormatOf(sheet, 7, tcPrice), "#,##0.0000;-#,##0.0000");
        }
    }
}

TEST(SpreadsheetOutputTest, TheDateColumnFollowsTheDateMask) {
    // german picks the locale settings, mask is the presenter's date format, date is the expected
    // cell, and format is the expected number format of that cell.
    struct Case {
        bool german;
        const char* mask;
        Cell date;
        const char* format;  // empty: a text cell
    } cases[] = {
        {false, "yyyy-mm-dd hh:nn", D("2010-01-25T13:00:00"), "yyyy-mm-dd hh:mm"},
        {true, "dd/mm/yyyy", D("2010-01-25T00:00:00"), "dd\\.mm\\.yyyy"},
        {false, "#YYYY-MM-DD#", T("#2010-01-25#"), ""},
        {false, "dd mmm 'of' yyyy", T("25 Jan of 2010"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        OutputEnvironment environment(c.german ? GermanSettings() : EnglishSettings());
        auto lists = SampleLists();
        lists->Presenter.SetDateFormat(QString::fromLatin1(c.mask));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xls"));
        // No header, so row 0 is the first transaction and the only row read back.
        WriteXLSFile(path, lists->Presenter, lists->Transactions, false);
        const Sheet sheet = ReadBack(QStringLiteral("xlrd"), path, {0});
        const QJsonArray cell = sheet.cells.at(0)[tcDate].toArray();
        EXPECT_EQ(cell[0].toString().toStdString(), c.date.kind);
        EXPECT_EQ(cell[1], c.date.value);
        // An empty format string marks a text cell, whose format is not checked.
        if (*c.format) {
            EXPECT_EQ(cell[2].toString().toStdString(), c.format);
        }
    }
}

// Unchecked rows leave no gap, and the rows follow the list's display order.
TEST(SpreadsheetOutputTest, CheckedRowsFollowTheDisplayOrder) {
    OutputEnvironment environment(EnglishSettings());
    struct Case {
        bool header;
        bool sorted;
        std::vector<double> rowNumbers;
    } cases[] = {
        {true, false, {1, 3, 5}},
        {false, true, {5, 3, 1}},
    };
    for (const Case& c : cases) {
        // Five transactions with the second and fourth unchecked leave Row # values 1, 3 and 5.
        // The Row # column keeps each transaction's own number, not its position in the sheet.
        auto lists = ManyTransactions(5);
        lists->Transactions.SetChecked(1, false);
        lists->Transactions.SetChecked(3, false);
        // Sorting by date descending reverses the order, so the rows come out as 5, 3, 1.
        if (c.sorted) lists->Transactions.sort(tcDate, Qt::DescendingOrder);
        for (const Target& target : kTargets) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QString::fromLatin1(target.name));
            WriteXLSFile(path, lists->Presenter, lists->Transactions, c.header);
            const Sheet sheet = ReadBack(QString::fromLatin1(target.readers.back()), path);
            SCOPED_TRACE(target.name);
            // The bool header adds one row when true.
            ASSERT_EQ(sheet.rows, static_cast<int>(c.rowNumbers.size()) + c.header);
            if (c.header) {
                EXPECT_EQ(sheet.cells.at(0)[0].toArray()[1].toString(), "Row #");
            }
            for (std::size_t i = 0; i < c.rowNumbers.size(); ++i) {
                // Data rows start after the header row, if there is one.
                const int row = static_cast<int>(i) + c.header;
                EXPECT_EQ(sheet.cells.at(row)[0].toArray()[1].toDouble(), c.rowNumbers[i]);
            }
        }
    }
}

TEST(SpreadsheetOutputTest, AnXlsSheetTakesSixtyThousandRowsButNotSeventyThousand) {
    OutputEnvironment environment(EnglishSettings());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xls"));
    {
        auto lists = ManyTransactions(60000);
        WriteXLSFile(path, lists->Presenter, lists->Transactions, true);
        const Sheet sheet = ReadBack(QStringLiteral("xlrd"), path, {60000});
        // 60,000 transactions plus the header make 60,001 rows, within the XLS limit of 65,536
        // quoted below.
        EXPECT_EQ(sheet.rows, 60001);
        ExpectRow(sheet, 60000,
                  {N(60000),
                   D("2164-04-10T00:00:00"),
                   T("Payee 60000"),
                   N(15000),
                   N(15000),
                   E,
                   N(0),
                   E,
                   E,
                   E,
                   E,
                   E,
                   E,
                   E,
                   E,
                   E,
                   E,
                   E,
                   E,
                   E,
                   T("Checking"),
                   T("Bank"),
                   T("bank.qif")});
    }
    // The earlier workbook's bytes, used to show that a refused save leaves the file untouched.
    const QByteArray before = ReadAll(path);
    auto lists = ManyTransactions(70000);
    // 70,000 rows exceed the XLS limit, so the save returns false. The user sees exactly one
    // message box.
    EXPECT_FALSE(SaveXLSFile(path, lists->Source(), TOutputOptions{TOutputKind::XLS}));
    ASSERT_EQ(environment.Desktop.Boxes.size(), 1u);
    EXPECT_EQ(environment.Desktop.Boxes[0].Text,
              QStringLiteral("Cannot save to this file\n\nAn XLS sheet holds at most 65,536 rows"));
    // The existing file is byte-for-byte unchanged, and no other file is left in the directory.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("big.xls")});
}

}  // namespace
