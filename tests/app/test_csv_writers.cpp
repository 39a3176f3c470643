// The CSV layouts, byte for byte against files under data/, and what happens to the target file
// and the records when a write fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/CsvWriters.h"
#include "app/ParsedTransactionColumnNames.h"
#include "output_fixture.h"

namespace {

using namespace output_test;

enum class Layout { Transactions, POSH, Mint, Categories, Memorized };

void Write(Layout layout, const QString& path, OutputLists& l, bool header) {
    switch (layout) {
        case Layout::Transactions:
            WriteCSVFile(path, l.Presenter, l.Transactions, TCsvLayout::General, header, false);
            break;
        case Layout::POSH:
            WriteCSVFile(path, l.Presenter, l.Transactions, TCsvLayout::POSH, header, false);
            break;
        case Layout::Mint:
            WriteCSVMintFile(path, l.Transactions);
            break;
        case Layout::Categories:
            WriteCSVFileCategories(path, l.Presenter, l.Categories, header);
            break;
        case Layout::Memorized:
            WriteCSVFileMemorized(path, l.Presenter, l.Memorized, header);
            break;
    }
}

// A mismatch leaves the bytes written beside the build, to compare or to adopt after review.
void ExpectGolden(const QString& written, const QString& golden) {
    const QByteArray actual = ReadAll(written);
    const QString goldenPath = QStringLiteral(BROVANE_TEST_DATA_DIR "/") + golden;
    if (actual == ReadAll(goldenPath)) return;
    const QString kept = QStringLiteral(BROVANE_BINARY_DIR "/golden-actual/") + golden;
    QDir().mkpath(QFileInfo(kept).path());
    WriteAll(kept, actual);
    ADD_FAILURE() << golden.toStdString() << " differs; written: " << kept.toStdString();
}

TEST(CsvWritersTest, LayoutsMatchTheirGoldenFiles) {
    struct Case {
        Layout layout;
        bool german;
        bool header;
        bool sortedByDateDescending;
        const char* golden;
    } cases[] = {
        {Layout::Transactions, false, true, false, "csv/transactions_en.csv"},
        {Layout::Transactions, true, true, false, "csv/transactions_de.csv"},
        {Layout::Transactions, false, false, true, "csv/transactions_en_sorted_noheader.csv"},
        {Layout::POSH, false, false, false, "csv/posh_en.csv"},
        {Layout::POSH, true, true, true, "csv/posh_de_sorted.csv"},
        {Layout::Mint, false, false, false, "csv/mint_en.csv"},
        {Layout::Mint, true, true, false, "csv/mint_de.csv"},
        {Layout::Categories, false, true, false, "csv/categories_en.csv"},
        {Layout::Categories, true, false, false, "csv/categories_de_noheader.csv"},
        {Layout::Memorized, false, true, false, "csv/memorized_en.csv"},
        {Layout::Memorized, true, true, false, "csv/memorized_de.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        OutputEnvironment environment(c.german ? GermanSettings() : EnglishSettings());
        auto lists = SampleLists();
        if (c.sortedByDateDescending) lists->Transactions.sort(tcDate, Qt::DescendingOrder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        Write(c.layout, path, *lists, c.header);
        ExpectGolden(path, QString::fromLatin1(c.golden));
    }
}

// A caption with the separator or a quote is encoded like a cell, so the columns stay in place.
TEST(CsvWritersTest, TheHeaderLineIsEncodedLikeTheRows) {
    OutputEnvironment environment(EnglishSettings());
    auto lists = SampleLists();
    lists->Presenter.SetCurrencyFormat(QStringLiteral("0.00;-0.00"));
    const QString savedCaption = ColumnNames::Payee;
    ColumnNames::Payee = QStringLiteral("Payee, \"name\"");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    WriteCSVFile(path, lists->Presenter, lists->Transactions, TCsvLayout::General, true, false);
    ColumnNames::Payee = savedCaption;
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.startsWith("Row #,Date,\"Payee, \"\"name\"\"\",Amount,In,"))
        << bytes.left(80).data();
    EXPECT_TRUE(bytes.contains("\r\n1,1/25/2010,\"Smith, J.\",-12.50,,12.50,987.50,"));
}

// Cleaning instead of quoting: one physical line per row, no quotes anywhere.
TEST(CsvWritersTest, CleanModeKeepsEveryRowOnOneLineWithoutQuotes) {
    OutputEnvironment environment(EnglishSettings());
    CleanForQuotes = true;
    auto lists = SampleLists();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    WriteCSVFile(path, lists->Presenter, lists->Transactions, TCsvLayout::General, false, false);
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    ASSERT_EQ(lines.size(), 8);  // seven checked rows and the empty text after the last CR LF
    EXPECT_EQ(lines[1],
              "2,1/26/2010,Caf\xC3\xA9 .Z\xC3\xBCrich.,1.234.50,1.234.50,,2.222.00,,,,Food/Lunch,"
              "line one  line two,123456789012,,,,,,,,Checking,Bank,bank.qif\r");
    for (const QByteArray& line : lines) EXPECT_FALSE(line.contains('"')) << line.data();
}

// "Add R to references": every written transaction's reference begins with "R" afterwards, and
// nothing else changes; unchecked rows and failed writes leave references alone.
TEST(CsvWritersTest, FixingReferencesChangesTheWrittenRecordsOnlyAfterASave) {
    OutputEnvironment environment(EnglishSettings());
    auto lists = SampleLists();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    WriteCSVFile(path, lists->Presenter, lists->Transactions, TCsvLayout::General, true, false);
    const QByteArray without = ReadAll(path);

    TParsedTransaction& badDate = *lists->Transactions.Transaction(2);
    badDate.SetDate(1e9);  // past the year 9999: no date mask can write it
    EXPECT_ANY_THROW(WriteCSVFile(dir.filePath(QStringLiteral("bad.csv")), lists->Presenter,
                                  lists->Transactions, TCsvLayout::General, true, true));
    EXPECT_EQ(lists->Transactions.Transaction(0)->Reference(), "X1");
    badDate.SetDate(0);

    WriteCSVFile(path, lists->Presenter, lists->Transactions, TCsvLayout::General, true, true);
    const struct {
        int row;
        const char* reference;
    } expected[] = {{0, "RX1"}, {1, "R7"}, {2, "R"}, {3, "R"}, {6, "R"}, {7, ""}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(lists->Transactions.Transaction(e.row)->Reference(), e.reference);
    }
    EXPECT_EQ(ReadAll(path), without);
}

// Every layout writes through a temporary file beside the target: a write that fails halfway
// leaves an existing file as it was and nothing else in the folder.
TEST(CsvWritersTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    OutputEnvironment environment(EnglishSettings());
    for (Layout layout : {Layout::Transactions, Layout::POSH, Layout::Mint}) {
        auto lists = SampleLists();
        lists->Transactions.Transaction(3)->SetDate(-1e9);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        WriteAll(path, "old contents\r\n");
        EXPECT_ANY_THROW(Write(layout, path, *lists, true));
        EXPECT_EQ(ReadAll(path), "old contents\r\n");
        EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("out.csv")});
    }
    auto lists = SampleLists();
    QTemporaryDir dir;
    EXPECT_ANY_THROW(Write(Layout::Categories, dir.filePath(QStringLiteral("no/such/folder.csv")),
                           *lists, true));
    EXPECT_TRUE(Entries(dir).isEmpty());
}

// A large list is made on several threads: the file must still be the list's lines in display
// order, and a row that cannot be written anywhere in it must fail the whole file.
TEST(CsvWritersTest, ALargeListIsWrittenAsItsLineBuildersGiveIt) {
    OutputEnvironment environment(GermanSettings());
    auto lists = ManyTransactions(40000);
    TParsedListModel& rows = lists->Transactions;
    for (int row = 0; row < rows.RowCount(); row += 7)
        rows.Transaction(row)->SetPayee("Name; with \"quotes\"");
    // Rows far longer than the rest, so that some parts of the file are written as they were
    // made and others through the writer's buffer, in between.
    for (int row = 1; row < rows.RowCount(); row += 9000)
        rows.Transaction(row)->SetMemo(std::string(300000, 'm'));
    for (int row = 0; row < rows.RowCount(); row += 5) rows.SetChecked(row, false);
    rows.sort(tcAmount, Qt::DescendingOrder);

    std::string expected =
        PopulateTransactionLine(lists->Presenter, ";", nullptr, nullptr) + "\r\n";
    for (int row = 0; row < rows.RowCount(); ++row) {
        if (!rows.IsChecked(row)) continue;
        expected +=
            PopulateTransactionLine(lists->Presenter, ";", rows.Transaction(row), QuoteCSVField);
        expected += "\r\n";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    WriteCSVFile(path, lists->Presenter, rows, TCsvLayout::General, true, false);
    const QByteArray written = ReadAll(path);
    EXPECT_TRUE(written == QByteArray::fromStdString(expected));
    EXPECT_TRUE(written.contains("\r\n39999;"));
    EXPECT_TRUE(written.contains(QByteArray(300000, 'm')));

    rows.Transaction(35000)->SetDate(1e9);
    EXPECT_ANY_THROW(WriteCSVFile(path, lists->Presenter, rows, TCsvLayout::General, true, false));
    EXPECT_EQ(ReadAll(path), written);
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("big.csv")});
}

}  // namespace
