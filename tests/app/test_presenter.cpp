// Loading statement files into the three lists: numbering, the undo stacks, split lines,
// clearing, unreadable files, security look-ups, and what the lists allow while a read runs.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "presenter_support.h"

namespace {

// Two categories and three bank records whose dates are out of order and whose payees mix upper
// and lower case, so sorting by date or payee reorders them.
const QByteArray kFileA =
    "!Type:Cat\n"
    "NFood\nDGroceries\nE\nB400.00\n^\n"
    "NSalary\nI\nT\nRW-2\n^\n"
    "!Type:Bank\n"
    "D1/2'24\nPZeta Market\nT-1,000.00\n^\n"
    "D3/15'24\nPalpha cafe\nT-20.00\n^\n"
    "D2/1'24\nPBeta Shop\nT300.00\n^\n";

// A memorized record with split lines: nothing shows them, and they must not leak.
const QByteArray kFileB =
    "!Type:Cat\n"
    "NRent\nE\n^\n"
    "!Type:Memorized\n"
    "KP\nPLandlord\nT-900.00\n^\n"
    "KC\nPGrocer\nT-50.00\nSFood\n$-30.00\nSHousehold\n$-20.00\n^\n"
    "!Account\nNSavings\nTBank\n^\n"
    "!Type:Bank\n"
    "D12/31'23\nPAcme Payroll\nT2,000.00\n^\n"
    "D6/30'24\nPCorner Shop\nT-5.00\n^\n";

// One record of -120.00 split into three lines of -80.00, -30.00 and -10.00; the test below
// expects the parent row followed by one row for each line.
const QByteArray kSplitFile =
    "!Type:Bank\n"
    "D1/5'24\nPMarket\nT-120.00\nL--Split--\n"
    "SFood\nEweekly\n$-80.00\n"
    "S[Savings]\nEtransfer\n$-30.00\n"
    "SHousehold\n$-10.00\n^\n";

// Two categories and no transactions, so a load of it reads rows but records no load.
const QByteArray kCategoriesOnly = "!Type:Cat\nNFood\nE\n^\nNFun\nE\n^\n";

// Every record has the same date and amount and only the payee number differs, so the number of
// rows read shows how far a read got.
QByteArray LongFile(int records) {
    QByteArray text = "!Type:Bank\n";
    for (int i = 0; i < records; ++i)
        text += "D1/2'24\nPPayee " + QByteArray::number(i) + "\nT-1.00\n^\n";
    return text;
}

// The status bar text expected whenever a file yields no bank or credit card transactions.
const QString kNoTransactions =
    QStringLiteral("The file is loaded, but no bank or credit card transactions are found.");

QStringList Payees(const TParsedListModel& model) {
    return ColumnTexts(model, tcPayee);
}

TEST_F(PresenterTest, RowsAreNumberedAcrossFilesAndEachLoadIsStacked) {
    const RowSignals inserted(Transactions(), &QAbstractItemModel::rowsInserted);
    Load(WriteFile("a.qif", kFileA));
    Load(WriteFile("b.qif", kFileB));
    // Each pair is the first and last row of one insert: rows 0 to 2 for file A's three records,
    // then rows 3 and 4 for file B's two.
    EXPECT_EQ(inserted.Ranges, (std::vector<std::pair<int, int>>{{0, 2}, {3, 4}}))
        << "one insert notification per load";

    // Row numbers run on across files instead of starting again at 1 for the second file.
    EXPECT_EQ(ColumnTexts(Transactions(), tcRowNo), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Payees(Transactions()), QStringList({"Zeta Market", "alpha cafe", "Beta Shop",
                                                   "Acme Payroll", "Corner Shop"}));
    EXPECT_EQ(ColumnTexts(Categories(), ccRowNo), QStringList({"1", "2", "3"}));
    EXPECT_EQ(ColumnTexts(Memorized(), mcPayee), QStringList({"Landlord", "Grocer"}));
    // LoadList holds the transaction count of each load in order; it is the stack that
    // ResetToPreviousState pops.
    EXPECT_EQ(presenter->LoadList(), QStringList({"3", "5"}));
    EXPECT_EQ(presenter->GetLastLoadCount(), 5u);
    EXPECT_EQ(presenter->GetLastLoadCountCategories(), 3u);
    for (int row = 0; row < Transactions().RowCount(); ++row)
        EXPECT_TRUE(Transactions().IsChecked(row));
    // The source view shows the last file loaded; chopped(1) drops its final newline.
    EXPECT_EQ(source.Lines().Text(), QByteArray(kFileB).chopped(1).toStdString());
    EXPECT_TRUE(statusBar.currentMessage().isEmpty());
}

TEST_F(PresenterTest, UndoRemovesTheLastLoadWhateverTheSort) {
    struct Case {
        const char* name;
        int transactionColumn;
        int categoryColumn;
        Qt::SortOrder order;
    };
    // Column -1 stands for the load order; the other cases sort both lists by a column in either
    // direction before the undo.
    const Case cases[] = {
        {"load order", -1, -1, Qt::AscendingOrder},
        {"date, latest first", tcDate, ccRowNo, Qt::DescendingOrder},
        {"payee", tcPayee, ccName, Qt::AscendingOrder},
        {"amount", tcAmount, ccBudget, Qt::DescendingOrder},
        {"row, last first", tcRowNo, ccRowNo, Qt::DescendingOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first makes each case start from empty lists and stacks, as
        // ClearingFreesEveryRecordAndEmptiesTheStacks checks.
        presenter->ClearListView(nullptr, 0);
        Load(WriteFile("a.qif", kFileA));
        Load(WriteFile("b.qif", kFileB));
        Transactions().sort(c.transactionColumn, c.order);
        Categories().sort(c.categoryColumn, c.order);

        // The first undo removes file B's two transactions and its Rent category, wherever the
        // sort has put those rows.
        presenter->ResetToPreviousState();
        QStringList payees = Payees(Transactions());
        // Sorting the texts makes the check independent of the list's order; QStringList::sort is
        // case-sensitive by default, so "alpha cafe" comes after "Zeta Market".
        payees.sort();
        EXPECT_EQ(payees, QStringList({"Beta Shop", "Zeta Market", "alpha cafe"}));
        QStringList names = ColumnTexts(Categories(), ccName);
        names.sort();
        EXPECT_EQ(names, QStringList({"Food", "Salary"}));
        EXPECT_EQ(Memorized().RowCount(), 2) << "the memorized list is not undone";
        EXPECT_EQ(presenter->LoadList(), QStringList({"3"}));

        // The second undo leaves no transactions or categories, while the memorized rows of file B
        // stay.
        presenter->ResetToPreviousState();
        EXPECT_EQ(Transactions().RowCount(), 0);
        EXPECT_EQ(Categories().RowCount(), 0);
        EXPECT_EQ(Memorized().RowCount(), 2);
        EXPECT_TRUE(presenter->LoadList().isEmpty());
    }
}

TEST_F(PresenterTest, UndoWithEmptyStackClearsTransactionsAndCategories) {
    Load(WriteFile("cats.qif", kCategoriesOnly));  // rows, but no load recorded
    // Rows handed straight to the import callbacks are not a load, so LoadList stays empty.
    presenter->TryImportCallback(std::make_unique<TParsedTransaction>());
    presenter->TryImportMemorizedCallback(std::make_unique<TParsedTransaction>());
    Transactions().ShowPending();
    Memorized().ShowPending();
    ASSERT_TRUE(presenter->LoadList().isEmpty());

    // With nothing on the stack, undo clears transactions and categories but leaves the memorized
    // row.
    presenter->ResetToPreviousState();
    EXPECT_EQ(Transactions().RowCount(), 0);
    EXPECT_EQ(Categories().RowCount(), 0);
    EXPECT_EQ(Memorized().RowCount(), 1);
}

TEST_F(PresenterTest, SplitLinesBecomeRowsWithTheirParentsDateAndPayee) {
    Load(WriteFile("split.qif", kSplitFile));
    const TParsedListModel& list = Transactions();
    // The parent record plus its three split lines.
    ASSERT_EQ(list.RowCount(), 4);
    EXPECT_EQ(ColumnTexts(list, tcRowNo), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(ColumnTexts(list, tcDate), QStringList(4, "2024-01-05"));
    EXPECT_EQ(Payees(list), QStringList(4, "Market"));
    // Only the parent shows the record's amount; each split line shows its own amount in the Split
    // column, and the parent's category is the "--Split--" marker.
    EXPECT_EQ(ColumnTexts(list, tcAmount), QStringList({"-120.00", "", "", ""}));
    EXPECT_EQ(ColumnTexts(list, tcSplit), QStringList({"", "-80.00", "-30.00", "-10.00"}));
    EXPECT_EQ(ColumnTexts(list, tcCategory),
              QStringList({"--Split--", "Food", "[Savings]", "Household"}));
    for (int row = 0; row < list.RowCount(); ++row) EXPECT_TRUE(list.IsChecked(row));
    // All four rows count as one load.
    EXPECT_EQ(presenter->LoadList(), QStringList({"4"}));
}

TEST_F(PresenterTest, FilesWithoutTransactionsRecordNoLoad) {
    struct Case {
        const char* name;
        QByteArray content;
        int categories;
    };
    // A .txt name gets no reader even with valid QIF content, so no categories are read; the
    // categories-only file reads its two categories.
    const Case cases[] = {
        {"cats.qif", kCategoriesOnly, 2},
        {"notes.txt", kFileA, 0},  // no reader for the extension
        {"empty.qif", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter->ClearListView(nullptr, 0);
        statusBar.clearMessage();
        Load(WriteFile(c.name, c.content));
        EXPECT_EQ(Categories().RowCount(), c.categories);
        EXPECT_EQ(Transactions().RowCount(), 0);
        EXPECT_EQ(statusBar.currentMessage(), kNoTransactions);
        EXPECT_TRUE(presenter->LoadList().isEmpty());
        // The category count of the last load stays 0 even when categories were read, since no
        // load is recorded.
        EXPECT_EQ(presenter->GetLastLoadCountCategories(), 0u);
    }
}

TEST_F(PresenterTest, ClearingFreesEveryRecordAndEmptiesTheStacks) {
    Load(WriteFile("a.qif", kFileA));
    Load(WriteFile("b.qif", kFileB));
    presenter->ClearListView(nullptr, 0);
    EXPECT_EQ(Transactions().RowCount(), 0);
    EXPECT_EQ(Categories().RowCount(), 0);
    EXPECT_EQ(Memorized().RowCount(), 0);
    EXPECT_TRUE(presenter->LoadList().isEmpty());
    EXPECT_EQ(presenter->GetLastLoadCountCategories(), 0u);
    // A freed record leaves its account.
    for (const TParsedAccount* account : ParsedAccountList())
        EXPECT_FALSE(account->HasTransactions());

    // After clearing, the stack holds only this load, so one undo empties both lists.
    Load(WriteFile("b.qif", kFileB));
    presenter->ResetToPreviousState();
    EXPECT_EQ(Transactions().RowCount(), 0);
    EXPECT_EQ(Categories().RowCount(), 0);
}

TEST_F(PresenterTest, UnreadableFileChangesNothing) {
    Load(WriteFile("a.qif", kFileA));
    const std::string shown = source.Lines().Text();
    // A file that does not exist: one message box is shown and the state from file A stays as it
    // was.
    Load(folder.path() + "/missing.qif");
    ASSERT_EQ(desktop.Boxes.size(), 1u);
    EXPECT_EQ(desktop.Boxes[0].Text, "Cannot open the file");
    // Only the icon bits of the flags are compared, so other flag bits do not affect the check.
    EXPECT_EQ(desktop.Boxes[0].Flags & 0xF0, static_cast<unsigned>(MB_ICONSTOP));
    EXPECT_EQ(source.Lines().Text(), shown);
    EXPECT_EQ(Transactions().RowCount(), 3);
    EXPECT_EQ(presenter->LoadList(), QStringList({"3"}));
}

TEST_F(PresenterTest, ReImportReplacesTheLastLoad) {
    Load(WriteFile("a.qif", kFileA));
    const QString b = WriteFile("b.qif", kFileB);
    Load(b);
    // Re-importing the last file replaces its load with a fresh read: the payees and the stack
    // come out as they were.
    presenter->ReImportLastFile(b, QString(), 0);
    EXPECT_EQ(Payees(Transactions()), QStringList({"Zeta Market", "alpha cafe", "Beta Shop",
                                                   "Acme Payroll", "Corner Shop"}));
    EXPECT_EQ(presenter->LoadList(), QStringList({"3", "5"}));
    // A file that is gone still loses its last load, so only file A's count remains, and no box is
    // shown.
    presenter->ReImportLastFile(folder.path() + "/gone.qif", QString(), 0);
    EXPECT_EQ(presenter->LoadList(), QStringList({"3"}));
    EXPECT_TRUE(desktop.Boxes.empty()) << "a file that is gone is not reported";
}

TEST_F(PresenterTest, SecurityLookUpCompletesTickersAndKeepsIds) {
    // Two securities to look up; "Bare Fund" has an empty type.
    RegisterNamedSecurity("Acme Corp", "ACME", "Stock");
    RegisterNamedSecurity("Bare Fund", "BF", "");
    struct Row {
        const char* name;
        const char* id;
        const char* type;
        const char* ticker;
    };
    const Row rows[] = {
        {"acme corp", "", "", ""},            // found by name
        {"Unknown Inc", "U-1", "CUSIP", ""},  // not found: unchanged
        {"", "X1", "CUSIP", ""},              // no name: an id alone is kept
        {"Acme Corp", "", "", "OLD"},         // has a ticker: not looked up
        {"Bare Fund", "", "MF", ""},  // found, but the security has no type: the row keeps its own
    };
    for (const Row& r : rows) {
        auto T = std::make_unique<TParsedTransaction>();
        T->SetSecurityName(r.name);
        T->SetSecurityID(r.id);
        T->SetSecurityType(r.type);
        T->SetTicker(r.ticker);
        T->SetAmount(1);
        presenter->TryImportCallback(std::move(T));
    }
    Transactions().ShowPending();
    // The mask changes before the look-up, so only rows filled again afterwards show three
    // decimals.
    presenter->SetCurrencyFormat(QStringLiteral("0.000;-0.000"));
    presenter->PopulateSecurityDetails();

    EXPECT_EQ(ColumnTexts(Transactions(), tcTicker), QStringList({"ACME", "", "", "OLD", "BF"}));
    // Completed rows take the ids of the registered securities, 1 for Acme Corp and 2 for Bare
    // Fund, in the order they were registered; a row that already had a ticker gets no id.
    EXPECT_EQ(ColumnTexts(Transactions(), tcSecurityID), QStringList({"1", "U-1", "X1", "", "2"}));
    EXPECT_EQ(Transactions().Transaction(0)->SecurityType(), "Stock");
    EXPECT_EQ(Transactions().Transaction(2)->SecurityType(), "CUSIP");
    EXPECT_EQ(Transactions().Transaction(4)->SecurityType(), "MF");
    // Only the completed row is filled again, with the masks of that moment.
    EXPECT_EQ(ColumnTexts(Transactions(), tcAmount),
              QStringList({"1.000", "1.00", "1.00", "1.00", "1.000"}));
}

TEST_F(PresenterTest, AccountMappingNamesEachAccountOnce) {
    QStringList mapping;
    // Init gets a mapping list here, so each account read adds one entry to it.
    presenter->Init(&lvImport, &lvCategories, &lvMemorized, &source, &statusBar, nullptr, &mapping);
    presenter->PopulateColumnHeader();
    Load(WriteFile("a.qif", kFileA));
    Load(WriteFile("b.qif", kFileB));
    // Two files give two accounts, whose target ids are numbered from 10000001 in load order.
    ASSERT_EQ(mapping.size(), 2);
    EXPECT_TRUE(mapping[0].endsWith("=10000001"));
    EXPECT_TRUE(mapping[1].endsWith("=10000002"));
    TParsedAccount* first = Transactions().Transaction(0)->Account();
    // SetTargetAccountID writes the mapped id into the account itself.
    presenter->SetTargetAccountID(first);
    EXPECT_EQ(first->TargetAccountID(), "10000001");
    // An entry that maps a name to itself, with spaces around both sides, is removed by the
    // clean-up.
    mapping.append(QStringLiteral(" same = same "));
    presenter->CleanUpAccountMapping();
    EXPECT_EQ(mapping.size(), 2);
}

// While a read runs, the loading window lets the window's commands in; none of them may touch
// the lists under the reader, and a stop request ends the read with what it read so far.
TEST_F(PresenterTest, CommandsWaitWhileAReadRuns) {
    Load(WriteFile("a.qif", kFileA));
    const QString other = WriteFile("b.qif", kFileB);
    const QString longFile = WriteFile("long.qif", LongFile(3000));
    ManualClock::Step = 1;  // the loading window pumps events every 30 reports

    bool sawBusy = false;
    std::size_t rowsAtStop = 0;
    QTimer command;
    QObject::connect(&command, &QTimer::timeout, [&] {
        // The commands are held back until at least 100 records are read, so they arrive while the
        // read is still running.
        if (Transactions().RecordCount() < 100) return;
        command.stop();
        sawBusy = presenter->IsBusy();
        rowsAtStop = Transactions().RecordCount();
        // These calls come while the read runs; the checks below show that none of them took
        // effect: file A's rows and categories remain, and file B's memorized rows never appear.
        presenter->ClearListView(nullptr, 0);
        presenter->ResetToPreviousState();
        presenter->ShowFile(other, QString(), 0);
        // The stop request ends the read and keeps the rows read so far.
        presenter->StopReading();
    });
    command.start(0);
    Load(longFile);

    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(presenter->IsBusy());
    const int rows = Transactions().RowCount();
    // The rows read before the stop are kept, and the read ended before all 3000 records.
    EXPECT_GE(static_cast<std::size_t>(rows), rowsAtStop);
    EXPECT_LT(rows, 3 + 3000) << "the read stopped early";
    EXPECT_EQ(Payees(Transactions()).mid(0, 3),
              QStringList({"Zeta Market", "alpha cafe", "Beta Shop"}));
    EXPECT_EQ(Categories().RowCount(), 2);
    EXPECT_EQ(Memorized().RowCount(), 0);
    // The stopped read still counts as a load, with the number of rows it read.
    EXPECT_EQ(presenter->LoadList(), QStringList({"3", QString::number(rows)}));
}

TEST_F(PresenterTest, CancelInTheLoadingWindowKeepsTheRowsReadSoFar) {
    const QString longFile = WriteFile("long.qif", LongFile(3000));
    ManualClock::Step = 1;
    bool windowSeen = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        // Current gives the loading window of the running read; the timer waits until that window
        // is shown.
        TfmImportLoading* window = TfmImportLoading::Current();
        if (window == nullptr || !window->isVisible()) return;
        windowSeen = true;
        window->findChild<QPushButton*>("btCancel")->click();
        cancel.stop();
    });
    cancel.start(0);
    Load(longFile);

    EXPECT_TRUE(windowSeen);
    // After the read, Current reports no window.
    EXPECT_EQ(TfmImportLoading::Current(), nullptr) << "freed at the end of the read";
    const int rows = Transactions().RowCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 3000);
    // The cancelled read is the only load, and its count matches the rows kept.
    EXPECT_EQ(presenter->LoadList(), QStringList({QString::number(rows)}));
}

}  // namespace

namespace {

// Fitting the columns after a load measures the start of a long text only: the width stops
// growing after a few hundred characters, and the rows and caption still count.
TEST_F(PresenterTest, FittingColumnsMeasuresABoundedPartOfALongText) {
    // A 2 MiB memo in the file's only record.
    const QByteArray huge(2 * 1024 * 1024, 'x');
    Load(WriteFile("huge.qif", "!Type:Bank\nD01/15/2020\nT-1.00\nPShort\nM" + huge + "\n^\n"));
    ASSERT_EQ(Transactions().RowCount(), 1);
    const QFontMetrics metrics(lvImport.font());
    const int memo = lvImport.columnWidth(tcMemo);
    // The memo column is wider than 300 x characters and narrower than 400, however long the text.
    EXPECT_GE(memo, metrics.horizontalAdvance(QString(300, u'x')));
    EXPECT_LT(memo, metrics.horizontalAdvance(QString(400, u'x')));
    // The payee column still fits both its short text and its caption in the header font.
    EXPECT_GE(lvImport.columnWidth(tcPayee), metrics.horizontalAdvance(QStringLiteral("Short")));
    EXPECT_GE(
        lvImport.columnWidth(tcPayee),
        lvImport.horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Payee")));
}

}  // namespace
