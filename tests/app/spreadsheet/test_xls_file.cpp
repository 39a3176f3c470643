// Workbooks written by TXlsFile, read back by independent readers (xlrd for XLS, openpyxl for
// XLSX) through Debian's Python.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <vector>

#include "app/spreadsheet/XlsFile.h"
#include "tests/support/WorkbookReadBack.h"

namespace {

// Prints {"sheets": n, "rows": n, "cells": {"row": [[kind, value, number format], ...]}} with
// 0-based rows (only the rows named after the path, or all) and trailing empty cells dropped.
constexpr const char* ReaderScript = R"PY(
import json, sys
path, wanted = sys.argv[1], {int(a) for a in sys.argv[2:]}
cells = {}
if path.lower().endswith(".xlsx"):
    import openpyxl, datetime
    book = openpyxl.load_workbook(path, read_only=True)
    sheet = book.worksheets[0]
    rows = 0
    for r, row in enumerate(sheet.iter_rows()):
        rows = r + 1
        if wanted and r not in wanted: continue
        out = []
        for c in row:
            fmt = getattr(c, "number_format", "General")
            if c.value is None: out.append(["empty", None, fmt])
            elif c.data_type == "s": out.append(["text", c.value, fmt])
            elif isinstance(c.value, datetime.datetime): out.append(["date", c.value.isoformat(), fmt])
            elif c.data_type == "n": out.append(["number", c.value, fmt])
            else: out.append([c.data_type, str(c.value), fmt])
        cells[r] = out
    sheets = len(book.worksheets)
else:
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheet = book.sheet_by_index(0)
    rows = sheet.nrows
    for r in range(rows):
        if wanted and r not in wanted: continue
        out = []
        for c in sheet.row(r):
            fmt = book.format_map[book.xf_list[c.xf_index].format_key].format_str
            if c.ctype == xlrd.XL_CELL_TEXT: out.append(["text", c.value, fmt])
            elif c.ctype == xlrd.XL_CELL_NUMBER: out.append(["number", c.value, fmt])
            elif c.ctype == xlrd.XL_CELL_DATE:
                out.append(["date", xlrd.xldate_as_datetime(c.value, book.datemode).isoformat(), fmt])
            elif c.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK): out.append(["empty", None, fmt])
            else: out.append(["other", repr(c.value), fmt])
        cells[r] = out
    sheets = book.nsheets
for out in cells.values():
    while out and out[-1][0] == "empty": out.pop()
print(json.dumps({"sheets": sheets, "rows": rows, "cells": cells}))
)PY";

// The script goes to the interpreter with -c, then the path, then the wanted 0-based rows. An
// empty list asks for every row. RunWorkbookReader turns the printed JSON into a Sheet.
Sheet ReadBack(const QString& path, const QList<int>& rows = {}) {
    QStringList args{QStringLiteral("-c"), QString::fromUtf8(ReaderScript), path};
    for (int r : rows) args << QString::number(r);
    return RunWorkbookReader(args);
}

// An expected cell: kind "text", "number", "date" (ISO text) or "empty"; value; number format.
struct Expected {
    QString kind;
    QJsonValue value;
    // Defaults to "General", so a text cell needs only its kind and value.
    QString format = QStringLiteral("General");
};

// The size is asserted first so the loop never indexes past the reader's cells. row is only used
// in messages, 1-based like the columns it reports. An empty cell has only its kind checked.
void ExpectRow(const QJsonArray& actual, const std::vector<Expected>& expected, int row) {
    ASSERT_EQ(actual.size(), static_cast<qsizetype>(expected.size())) << "row " << row;
    for (std::size_t c = 0; c < expected.size(); ++c) {
        const QJsonArray cell = actual[c].toArray();
        SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(c + 1));
        EXPECT_EQ(cell[0].toString(), expected[c].kind);
        if (expected[c].kind == "empty") continue;
        EXPECT_EQ(cell[1], expected[c].value) << QJsonDocument(cell).toJson().toStdString();
        EXPECT_EQ(cell[2].toString(), expected[c].format);
    }
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // An unreadable or missing file yields an empty array, which then compares unequal to any
    // expected contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate replaces whatever an earlier case left at the path.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Parameterised by the extension "xls" or "xlsx". Each test gets its own temporary folder, and
// Target is out.<extension> inside it.
class XlsFileTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Target() const { return Path(QStringLiteral("out.") + GetParam()); }
    // Everything in the folder, hidden files included: temporary files must not stay behind.
    QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir_;
};

// These equal the codes the spreadsheet format conversions produce for ",0.00;-0.00"-style amounts
// and plain dates, so the tests write cells the way the application does.
const QString Amount = QStringLiteral("#,##0.00;-#,##0.00");
const QString Day = QStringLiteral("dd/mm/yyyy");
const QString Stamp = QStringLiteral("yyyy-mm-dd hh:mm");

// TXlsFile counts rows and columns from 1, while the reader counts from 0. Text that looks like a
// formula, a boolean, a number or a zero-padded code must still come back as text.
TEST_P(XlsFileTest, CellsKeepTheirKindsAndTextStaysText) {
    {
        TXlsFile xls(Target());
        const QStringList header{"Row #", "Date", "Payee", "Amount", "Memo", "Check #"};
        for (int c = 0; c < header.size(); ++c) xls.SetCellText(1, c + 1, header[c]);

        xls.SetCellNumber(2, 1, 1, "0");
        // Day serials count from 1899-12-30, so 40203 is 2010-01-25, and the fraction .75 in row 4
        // adds 18 hours.
        EXPECT_TRUE(xls.SetCellDate(2, 2, 40203, Day));
        xls.SetCellText(2, 3, "Café € 日本 Ωmega");
        xls.SetCellNumber(2, 4, -1234.5, Amount);
        xls.SetCellText(2, 5, "=1+1");
        xls.SetCellText(2, 6, "001234");

        xls.SetCellNumber(3, 1, 2, "0");
        // Serial 0 is accepted, yet the cell reads back empty, the same as the empty text beside
        // it.
        EXPECT_TRUE(xls.SetCellDate(3, 2, 0, Day));  // no date
        xls.SetCellText(3, 3, "");
        xls.SetCellNumber(3, 4, 0.5, Amount);
        xls.SetCellText(3, 5, "TRUE");
        xls.SetCellText(3, 6, "123456789012345678");

        // Right to left, one cell twice, and the first and last days a spreadsheet can hold.
        xls.SetCellText(4, 6, "  padded\ttext\nline two  ");
        xls.SetCellText(4, 3, "first");
        // Setting the same cell again replaces the earlier text.
        xls.SetCellText(4, 3, "second");
        EXPECT_TRUE(xls.SetCellDate(4, 2, 40203.75, Stamp));
        xls.SetCellNumber(4, 1, 3, "General");
        // Serial 61 is 1900-03-01, the first day accepted here. Serial 2958465 is 9999-12-31, the
        // last.
        EXPECT_TRUE(xls.SetCellDate(4, 4, 61, Day));
        EXPECT_TRUE(xls.SetCellDate(4, 5, 2958465, Day));

        // Dates that spreadsheets number differently or not at all are refused, not shifted.
        for (TDate refused : {60.0, -1.0, 2958466.0})
            EXPECT_FALSE(xls.SetCellDate(5, 2, refused, Day)) << refused;
        // An empty format string reads back as "General".
        xls.SetCellNumber(5, 1, 4, "");
        xls.SetCellText(5, 3, "1/2/2010");
        xls.SetCellText(5, 4, "1e5");
        xls.SetCellText(5, 5, "-12.50");
        // Save runs inside the block, so the writer is gone before the file is read back.
        xls.Save();
    }

    const Sheet sheet = ReadBack(Target());
    EXPECT_EQ(sheet.sheets, 1);
    ASSERT_EQ(sheet.rows, 5);
    ExpectRow(sheet.cells.at(0),
              {{"text", "Row #"},
               {"text", "Date"},
               {"text", "Payee"},
               {"text", "Amount"},
               {"text", "Memo"},
               {"text", "Check #"}},
              1);
    ExpectRow(sheet.cells.at(1),
              {{"number", 1, "0"},
               {"date", "2010-01-25T00:00:00", Day},
               {"text", "Café € 日本 Ωmega"},
               {"number", -1234.5, Amount},
               {"text", "=1+1"},
               {"text", "001234"}},
              2);
    ExpectRow(sheet.cells.at(2),
              {{"number", 2, "0"},
               {"empty", {}},
               {"empty", {}},
               {"number", 0.5, Amount},
               {"text", "TRUE"},
               {"text", "123456789012345678"}},
              3);
    ExpectRow(sheet.cells.at(3),
              {{"number", 3},
               {"date", "2010-01-25T18:00:00", Stamp},
               {"text", "second"},
               {"date", "1900-03-01T00:00:00", Day},
               {"date", "9999-12-31T00:00:00", Day},
               {"text", "  padded\ttext\nline two  "}},
              4);
    ExpectRow(
        sheet.cells.at(4),
        {{"number", 4}, {"empty", {}}, {"text", "1/2/2010"}, {"text", "1e5"}, {"text", "-12.50"}},
        5);
    // Only the saved workbook remains in the folder.
    EXPECT_EQ(Entries(), QStringList{QFileInfo(Target()).fileName()});
}

// Enough distinct strings, of every length and of both one-byte and two-byte text, that the
// shared string table runs through many CONTINUE records and strings break across them.
QString Distinct(int i) {
    // i % 23 pieces follow the "i:" prefix, starting at piece i % 6. The prefix alone keeps each
    // string distinct, and the pieces mix one-byte and two-byte characters.
    static const QString pieces[] = {"a", "é", "€", "日本", "Zürich ", "x"};
    QString s = QString::number(i) + QLatin1Char(':');
    for (int k = 0; k < i % 23; ++k) s += pieces[(i + k) % 6];
    return s;
}

TEST_P(XlsFileTest, ManyAndLongStringsSurvive) {
    std::vector<QString> texts;
    // Four cells per row, so 20,005 texts fill (20005 + 3) / 4 = 5,002 rows, and the last row is
    // full.
    for (int i = 0; i < 20000; ++i) texts.push_back(Distinct(i));
    texts.push_back(QString(8300, QLatin1Char('x')));  // longer than a record
    texts.push_back(QString(9000, QChar(0xE9)));       // é: one byte each
    texts.push_back(QString(5000, QChar(0x65E5)));     // 日: two bytes each
    texts.push_back(QString(32767, QChar(0x20AC)));    // €: the longest cell text
    texts.push_back(Distinct(7));                      // repeats share one entry
    {
        TXlsFile xls(Target());
        for (std::size_t i = 0; i < texts.size(); ++i)
            xls.SetCellText(static_cast<int>(i / 4) + 1, static_cast<int>(i % 4) + 1, texts[i]);
        xls.Save();
    }
    const Sheet sheet = ReadBack(Target());
    ASSERT_EQ(sheet.rows, static_cast<int>((texts.size() + 3) / 4));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QJsonArray cell = sheet.cells.at(static_cast<int>(i / 4))[i % 4].toArray();
        ASSERT_EQ(cell[0].toString(), "text") << i;
        ASSERT_EQ(cell[1].toString(), texts[i]) << i;
    }
}

// With no cells the workbook still has one sheet and reads back with 0 rows.
TEST_P(XlsFileTest, EmptyAndOneCellWorkbooksOpen) {
    for (int cells : {0, 1}) {
        {
            TXlsFile xls(Target());
            if (cells) xls.SetCellText(1, 1, "only");
            xls.Save();
        }
        const Sheet sheet = ReadBack(Target());
        EXPECT_EQ(sheet.sheets, 1);
        EXPECT_EQ(sheet.rows, cells) << cells;
        if (cells) ExpectRow(sheet.cells.at(0), {{"text", "only"}}, 1);
    }
}

// A workbook that cannot be written whole is not written at all: Save raises, and what was
// at the target before stays, with no temporary file left beside it.
TEST_P(XlsFileTest, FailedSaveLeavesTheExistingFileAlone) {
    // xlsOnly marks limits that only the XLS format has: 65,536 rows and 256 columns.
    struct Case {
        const char* what;
        bool xlsOnly;
        std::function<void(TXlsFile&)> fill;
    };
    const std::vector<Case> cases = {
        {"65,537 rows", true,
         [](TXlsFile& x) {
             // Each row gets a number and a text, so the failure comes from the row count alone.
             for (int r = 1; r <= 65537; ++r) {
                 x.SetCellNumber(r, 1, r, "0");
                 x.SetCellText(r, 2, "row");
             }
         }},
        {"257 columns", true, [](TXlsFile& x) { x.SetCellText(1, 257, "too far"); }},
        {"1,048,577 rows", false, [](TXlsFile& x) { x.SetCellText(1048577, 1, "too far"); }},
        {"a row before the last one", false,
         [](TXlsFile& x) {
             // Row 2 is written before row 1. Within one row any column order is accepted, as the
             // first test shows, but rows may not go back.
             x.SetCellText(2, 1, "second");
             x.SetCellText(1, 1, "first");
         }},
        {"a text over 32,767 characters", false,
         [](TXlsFile& x) { x.SetCellText(1, 1, QString(32768, QLatin1Char('x'))); }},
        {"no number", false,
         [](TXlsFile& x) { x.SetCellNumber(1, 1, std::numeric_limits<double>::quiet_NaN(), "0"); }},
        {"an infinite number", false,
         [](TXlsFile& x) { x.SetCellNumber(1, 1, std::numeric_limits<double>::infinity(), "0"); }},
        {"row 0", false, [](TXlsFile& x) { x.SetCellText(0, 1, "x"); }},
        {"column 0", false, [](TXlsFile& x) { x.SetCellText(1, 0, "x"); }},
    };
    const bool xls = QString(GetParam()) == "xls";
    for (const Case& c : cases) {
        if (c.xlsOnly && !xls) continue;
        SCOPED_TRACE(c.what);
        // The old contents are rewritten for each case, so every case starts from the same file.
        WriteAll(Target(), "the old file");
        {
            TXlsFile file(Target());
            c.fill(file);
            EXPECT_THROW(file.Save(), TXlsError);
            // A failed Save leaves the workbook in a state where a second Save fails the same way.
            EXPECT_THROW(file.Save(), TXlsError);  // and again, without touching anything
        }
        EXPECT_EQ(ReadAll(Target()), "the old file");
        EXPECT_EQ(Entries(), QStringList{QFileInfo(Target()).fileName()});
    }
}

// The message names the format's row limit, for the user to read.
TEST_P(XlsFileTest, ARowPastTheLastSaysHowManyTheFormatHolds) {
    const bool xls = QString(GetParam()) == "xls";
    TXlsFile file(Target());
    // The first row past each format's limit.
    file.SetCellText(xls ? 65537 : 1048577, 1, "too far");
    try {
        file.Save();
        ADD_FAILURE() << "saved";
    } catch (const TXlsError& e) {
        EXPECT_STREQ(e.what(), xls ? "An XLS sheet holds at most 65,536 rows"
                                   : "An XLSX sheet holds at most 1,048,576 rows");
    }
}

// The target exists with narrowed permissions, and Save must replace its contents while keeping
// those permissions.
TEST_P(XlsFileTest, SavingReplacesTheOldFileAndKeepsItsPermissions) {
    WriteAll(Target(), "the old file");
    const auto permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(Target(), permissions));
    {
        TXlsFile xls(Target());
        xls.SetCellText(1, 1, "new");
        xls.Save();
        // Save succeeds once. A second Save on the same object is refused.
        EXPECT_THROW(xls.Save(), TXlsError);
    }
    // The mask keeps the owner, group and other bits and drops the user bits, which depend on who
    // runs the test.
    EXPECT_EQ(QFile::permissions(Target()) & 0x7077, permissions);
    const Sheet sheet = ReadBack(Target());
    ASSERT_EQ(sheet.rows, 1);
    ExpectRow(sheet.cells.at(0), {{"text", "new"}}, 1);
    EXPECT_EQ(Entries(), QStringList{QFileInfo(Target()).fileName()});
}

// A workbook destroyed without Save writes nothing, not even a temporary file.
TEST_P(XlsFileTest, AWorkbookThatIsNotSavedLeavesNothing) {
    {
        TXlsFile xls(Target());
        xls.SetCellText(1, 1, "never saved");
    }
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_P(XlsFileTest, SavingIntoAMissingFolderFails) {
    // The folder "missing" does not exist, so the write cannot start, and nothing may appear in
    // the parent folder.
    TXlsFile xls(Path(QStringLiteral("missing/out.")) + GetParam());
    xls.SetCellText(1, 1, "x");
    EXPECT_THROW(xls.Save(), TXlsError);
    EXPECT_TRUE(Entries().isEmpty());
}

// The parameter itself becomes the test name suffix, as in Formats/XlsFileTest.Name/xls.
INSTANTIATE_TEST_SUITE_P(Formats, XlsFileTest, ::testing::Values("xls", "xlsx"),
                         [](const auto& info) { return std::string(info.param); });

// The check ignores case, only the last extension counts, and any other name, or none, gives an
// XLS file.
TEST(XlsFileFormat, TheExtensionPicksTheFormat) {
    QTemporaryDir dir;
    // The leading bytes each format's file is expected to start with.
    const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const QByteArray zip("PK\x03\x04", 4);
    const struct {
        const char* name;
        QByteArray magic;
    } cases[] = {
        {"a.xls", compoundFile}, {"b.XLS", compoundFile}, {"c.xlsx", zip},
        {"d.XLSX", zip},         {"e.xls.xlsx", zip},     {"f.xlsx.xls", compoundFile},
        {"g.csv", compoundFile}, {"h", compoundFile},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        TXlsFile xls(path);
        xls.SetCellText(1, 1, "x");
        xls.Save();
        EXPECT_EQ(ReadAll(path).left(c.magic.size()), c.magic) << c.name;
    }
}

// A full XLS sheet: 65,536 rows, the last it can hold (one more fails, see above), in a file
// past about 7 MB, where the FAT no longer fits the header's 109 slots and goes on in DIFAT
// sectors.
TEST(XlsFileLarge, AFullSheetOpens) {
    QTemporaryDir dir;
    const QString path = dir.filePath("large.xls");
    constexpr int rows = 65536;
    const auto text = [](int r, int c) {
        return c == 3 ? QStringLiteral("Payee %1").arg(r % 50)
                      : QStringLiteral("memo %1 / %2 ñ").arg(r).arg(c);
    };
    {
        TXlsFile xls(path);
        for (int r = 1; r <= rows; ++r) {
            xls.SetCellNumber(r, 1, r, "0");
            EXPECT_TRUE(xls.SetCellDate(r, 2, 40000 + r % 3000, Day));
            for (int c = 3; c <= 7; ++c) xls.SetCellText(r, c, text(r, c));
            for (int c = 8; c <= 12; ++c) xls.SetCellNumber(r, c, r * 0.01 - c, Amount);
        }
        xls.Save();
    }
    // With 512-byte sectors, one FAT sector maps 128 sectors, so 109 slots cover 109 * 128 * 512 =
    // 7,143,424 bytes. A larger file must continue the FAT in DIFAT sectors.
    ASSERT_GT(QFileInfo(path).size(), 109 * 128 * 512);

    // Only the first, a middle and the last row are dumped, but rows still counts the whole sheet.
    const Sheet sheet = ReadBack(path, {0, 29999, rows - 1});
    EXPECT_EQ(sheet.sheets, 1);
    ASSERT_EQ(sheet.rows, rows);
    for (int r : {1, 30000, rows}) {
        // The same day count as the writer, from 1899-12-30. For r = 30000, r % 3000 is 0, so the
        // day is serial 40000.
        const QString day = QDate(1899, 12, 30).addDays(40000 + r % 3000).toString(Qt::ISODate);
        std::vector<Expected> expected{{"number", r, "0"}, {"date", day + "T00:00:00", Day}};
        for (int c = 3; c <= 7; ++c) expected.push_back({"text", text(r, c)});
        for (int c = 8; c <= 12; ++c) expected.push_back({"number", r * 0.01 - c, Amount});
        ExpectRow(sheet.cells.at(r - 1), expected, r);
    }
}

}  // namespace
