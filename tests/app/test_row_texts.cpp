// The cell texts, captions and alignment of the three lists' columns, and how rows keep or
// change their texts when the masks change.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <functional>
#include <set>

#include "app/ParsedRowTexts.h"
#include "app/ParsedTransactionColumnNames.h"
#include "presenter_support.h"
#include "statement/FormatMask.h"

namespace {

// Date, money and shares masks in that order; a leading comma groups thousands, and the part after
// the semicolon is used for negatives.
const TDisplayMasks kMasks{"yyyy-mm-dd", ",0.00;-,0.00", ",0.0000;-,0.0000"};

// Only the separators differ from English, so the same masks give "-1.234,50" instead of
// "-1,234.50".
FormatSettings GermanSettings() {
    FormatSettings fs = EnglishSettings();
    fs.DecimalSeparator = ",";
    fs.ThousandSeparator = ".";
    fs.DateSeparator = ".";
    return fs;
}

class RowTextTest : public ::testing::Test {
protected:
    // Cell texts take separators from the process-wide DefaultFormatSettings, so each test starts
    // from English and TearDown restores whatever was set before.
    void SetUp() override {
        saved = DefaultFormatSettings();
        DefaultFormatSettings() = EnglishSettings();
    }
    void TearDown() override { DefaultFormatSettings() = saved; }
    FormatSettings saved;
};

// Each case fills one transaction, formats it with the given masks and settings, and checks only
// the listed columns.
struct TransactionCase {
    const char* name;
    std::function<void(TParsedTransaction&)> fill;
    TDisplayMasks masks;
    FormatSettings settings;
    // column -> expected text
    std::vector<std::pair<int, const char*>> cells;
};

// A split line keeps its amount both as the split amount and as the record amount; the cases show
// its Amount column stays blank anyway.
void SplitLine(TParsedTransaction& T, double amount) {
    T.SetSplitPart(true);
    T.SetSplitAmount(amount);
    T.SetAmount(amount);
}

TEST_F(RowTextTest, TransactionCells) {
    // The '/' in a date mask stands for the date separator, so with German settings this mask
    // writes 25.01.2010.
    const TDisplayMasks dotted{"dd/mm/yyyy", ",0.00;-,0.00", ",0.0000;-,0.0000"};
    // A zero amount leaves Amount, In and Out blank but Balance shows 0.00; a zero split line is
    // the reverse, showing 0.00 under Split and leaving a zero balance blank.
    const std::vector<TransactionCase> cases = {
        {"zero amount shows no amounts",
         [](TParsedTransaction&) {},
         kMasks,
         EnglishSettings(),
         {{tcAmount, ""}, {tcIn, ""}, {tcOut, ""}, {tcBalance, "0.00"}}},
        {"negative amount with thousands",
         [](TParsedTransaction& T) { T.SetAmount(-1234.5); },
         kMasks,
         EnglishSettings(),
         {{tcAmount, "-1,234.50"}, {tcIn, ""}, {tcOut, "1,234.50"}}},
        {"German separators",
         [](TParsedTransaction& T) { T.SetAmount(-1234.5); },
         kMasks,
         GermanSettings(),
         {{tcAmount, "-1.234,50"}, {tcOut, "1.234,50"}}},
        {"half under In",
         [](TParsedTransaction& T) { T.SetAmountIn(0.5); },
         kMasks,
         EnglishSettings(),
         {{tcAmount, "0.50"}, {tcIn, "0.50"}, {tcOut, ""}}},
        {"negative split line",
         [](TParsedTransaction& T) { SplitLine(T, -12.5); },
         kMasks,
         EnglishSettings(),
         {{tcAmount, ""}, {tcSplit, "-12.50"}, {tcSplitIn, ""}, {tcSplitOut, "12.50"}}},
        {"positive split line",
         [](TParsedTransaction& T) { SplitLine(T, 7.25); },
         kMasks,
         EnglishSettings(),
         {{tcAmount, ""}, {tcSplit, "7.25"}, {tcSplitIn, "7.25"}, {tcSplitOut, ""}}},
        {"zero split line",
         [](TParsedTransaction& T) { SplitLine(T, 0); },
         kMasks,
         EnglishSettings(),
         {{tcSplit, "0.00"}, {tcSplitIn, ""}, {tcSplitOut, ""}}},
        {"split parent",
         [](TParsedTransaction& T) {
             // A split parent shows its amount like a plain record and leaves every split column
             // blank.
             T.SetSplitParent(true);
             T.SetAmount(-12.5);
         },
         kMasks,
         EnglishSettings(),
         {{tcAmount, "-12.50"}, {tcSplit, ""}, {tcSplitIn, ""}, {tcSplitOut, ""}}},
        {"plain record: its split columns stay empty",
         [](TParsedTransaction& T) { T.SetAmount(3); },
         kMasks,
         EnglishSettings(),
         {{tcSplit, ""}, {tcSplitIn, ""}, {tcSplitOut, ""}}},
        {"split line with zero balance",
         [](TParsedTransaction& T) { SplitLine(T, -1); },
         kMasks,
         EnglishSettings(),
         {{tcBalance, ""}}},
        {"split line with a balance",
         [](TParsedTransaction& T) {
             SplitLine(T, -1);
             // A nonzero balance shows on a split line, while a zero one stays blank.
             T.SetBalance(5);
         },
         kMasks,
         EnglishSettings(),
         {{tcBalance, "5.00"}}},
        {"share columns use the shares mask",
         [](TParsedTransaction& T) {
             // Commission and quantity use the shares mask as well as price, so 5 shows as 5.0000.
             T.SetCommission(5);
             T.SetQuantity(10.5);
             T.SetPrice(12.3456);
         },
         kMasks,
         EnglishSettings(),
         {{tcCommission, "5.0000"}, {tcQuantity, "10.5000"}, {tcPrice, "12.3456"}}},
        {"no shares, no price",
         [](TParsedTransaction&) {},
         kMasks,
         EnglishSettings(),
         {{tcCommission, ""}, {tcQuantity, ""}, {tcPrice, ""}}},
        {"no date", [](TParsedTransaction&) {}, kMasks, EnglishSettings(), {{tcDate, ""}}},
        {"date in the date mask",
         [](TParsedTransaction& T) { T.SetDate(Day(2010, 1, 25) + 13.0 / 24); },
         kMasks,
         EnglishSettings(),
         {{tcDate, "2010-01-25"}}},
        {"regional date separator",
         [](TParsedTransaction& T) { T.SetDate(Day(2010, 1, 25)); },
         dotted,
         GermanSettings(),
         {{tcDate, "25.01.2010"}}},
        {"texts as read",
         [](TParsedTransaction& T) {
             // Texts come out unchanged: UTF-8 payee, ':' and '/' in the category, a comma in the
             // memo, and leading zeros in the check number; the account and file columns are blank
             // because there is no account.
             T.SetRow(7);
             T.SetPayee("Caf\xC3\xA9 Z");
             T.SetRawCategory("Food:Lunch/Work");
             T.SetMemo("two, words");
             T.SetCheckNum("00123");
             T.SetInvestmentAction("Buy");
             T.SetSecurityName("Acme Corp");
             T.SetSecurityID("123456789");
             T.SetTicker("ACME");
         },
         kMasks,
         EnglishSettings(),
         {{tcRowNo, "7"},
          {tcPayee, "Caf\xC3\xA9 Z"},
          {tcCategory, "Food:Lunch/Work"},
          {tcMemo, "two, words"},
          {tcCheckNo, "00123"},
          {tcInvestmentAction, "Buy"},
          {tcSecurityName, "Acme Corp"},
          {tcSecurityID, "123456789"},
          {tcTicker, "ACME"},
          {tcAccountName, ""},
          {tcFileName, ""}}},
    };
    for (const TransactionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, because TransactionCellText reads its separators from the default
        // settings rather than from the masks.
        DefaultFormatSettings() = c.settings;
        TParsedTransaction T;
        c.fill(T);
        for (const auto& [column, expected] : c.cells) {
            EXPECT_EQ(TransactionCellText(T, column, c.masks), QString::fromUtf8(expected))
                << "column " << column;
        }
    }
}

TEST_F(RowTextTest, AccountColumnsComeFromTheAccount) {
    // The account is given a file path, name and raw type, which the account columns show as they
    // are.
    auto* account = new TParsedAccount("/data/bank.qif");
    account->SetAccountName("Checking");
    account->SetAccountRawType("Bank");
    {
        TParsedTransaction T(account);
        EXPECT_EQ(TransactionCellText(T, tcAccountName, kMasks), "Checking");
        EXPECT_EQ(TransactionCellText(T, tcAccountType, kMasks), "Bank");
        EXPECT_EQ(TransactionCellText(T, tcFileName, kMasks), "/data/bank.qif");
    }
    // Runs after T has been destroyed at the end of the block above.
    ShutdownStatementModel();
}

TEST_F(RowTextTest, CategoryAndMemorizedCells) {
    TParsedCategory C;
    C.SetRow(3);
    C.SetName("Salary");
    C.SetDescription("Pay");
    C.SetCategoryType("I");
    C.SetTaxSchedule("W-2");
    // The budget shows 0.00 even when zero, unlike a zero transaction amount, and Tax is written
    // as No or Yes.
    EXPECT_EQ(CategoryCellText(C, ccRowNo, kMasks), "3");
    EXPECT_EQ(CategoryCellText(C, ccName, kMasks), "Salary");
    EXPECT_EQ(CategoryCellText(C, ccDescription, kMasks), "Pay");
    EXPECT_EQ(CategoryCellText(C, ccType, kMasks), "I");
    EXPECT_EQ(CategoryCellText(C, ccBudget, kMasks), "0.00");
    EXPECT_EQ(CategoryCellText(C, ccTax, kMasks), "No");
    EXPECT_EQ(CategoryCellText(C, ccTaxSchedule, kMasks), "W-2");
    C.SetTax(true);
    C.SetBudget(1500);
    EXPECT_EQ(CategoryCellText(C, ccTax, kMasks), "Yes");
    // 1500 with the grouping money mask gives 1,500.00.
    EXPECT_EQ(CategoryCellText(C, ccBudget, kMasks), "1,500.00");

    TParsedTransaction M;
    M.SetRow(2);
    M.SetPayee("Rent");
    M.SetTransType("KP");
    EXPECT_EQ(MemorizedCellText(M, mcRow, kMasks), "2");
    EXPECT_EQ(MemorizedCellText(M, mcPayee, kMasks), "Rent");
    // A zero memorized amount shows 0.00, unlike the blank Amount column of a zero transaction.
    EXPECT_EQ(MemorizedCellText(M, mcAmount, kMasks), "0.00");
    EXPECT_EQ(MemorizedCellText(M, mcType, kMasks), "KP");
}

// The writers fill one cells object for every row of a file. Whatever came before (a row of the
// same date, another date mask, a row without a date, another list's row, a header), each fill
// must give the texts of the row's cells.
TEST_F(RowTextTest, OneCellsObjectFollowsEveryFill) {
    // A second date mask and a money mask that writes negatives in parentheses, so a change of
    // masks between fills changes the texts.
    const TDisplayMasks otherDate{"dd/mm/yyyy", "0.00;(0.00)", "0.0"};
    TParsedTransaction first, sameDay, later, undated;
    first.SetDate(Day(2010, 1, 25));
    first.SetPayee("A payee long enough to live outside the string");
    first.SetAmount(-1234.5);
    sameDay.SetDate(Day(2010, 1, 25));
    sameDay.SetAmount(7);
    later.SetDate(Day(2011, 2, 3));
    later.SetMemo("memo");
    TParsedCategory category;
    category.SetName("Name in the date column's place");
    category.SetBudget(12);
    enum class Fill { Transaction, Category, Memorized, Header };
    const struct Step {
        Fill fill;
        const TParsedTransaction* T;
        const TDisplayMasks* masks;
    } steps[] = {
        {Fill::Transaction, &first, &kMasks},      {Fill::Transaction, &sameDay, &kMasks},
        {Fill::Transaction, &sameDay, &otherDate}, {Fill::Transaction, &first, &kMasks},
        {Fill::Transaction, &undated, &kMasks},    {Fill::Transaction, &first, &kMasks},
        {Fill::Category, nullptr, &kMasks},        {Fill::Transaction, &sameDay, &kMasks},
        {Fill::Memorized, &later, &kMasks},        {Fill::Transaction, &first, &kMasks},
        {Fill::Header, nullptr, &kMasks},          {Fill::Transaction, &sameDay, &kMasks},
        {Fill::Transaction, &later, &otherDate},   {Fill::Transaction, &later, &otherDate},
    };
    // One cells object is reused for every step, as the writers reuse it for every row of a file.
    TRowCells cells;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& step = steps[i];
        QStringList expected;
        switch (step.fill) {
            case Fill::Transaction:
                cells.FillTransaction(step.T, *step.masks);
                for (int column = 0; column < tcColumnCount; ++column)
                    expected.append(TransactionCellText(*step.T, column, *step.masks));
                break;
            case Fill::Category:
                cells.FillCategory(&category, *step.masks);
                for (int column = 0; column < ccColumnCount; ++column)
                    expected.append(CategoryCellText(category, column, *step.masks));
                break;
            case Fill::Memorized:
                cells.FillMemorized(step.T, *step.masks);
                for (int column = 0; column < mcColumnCount; ++column)
                    expected.append(MemorizedCellText(*step.T, column, *step.masks));
                break;
            case Fill::Header:
                // A null transaction fills the captions instead of a row.
                cells.FillTransaction(nullptr, *step.masks);
                for (int column = 0; column < tcColumnCount; ++column)
                    expected.append(ColumnCaption(TListKind::Transactions, column));
                break;
        }
        QStringList filled;
        // The cells are string_views with no terminating zero, so each is converted with its
        // explicit size.
        for (const std::string_view cell : cells)
            filled.append(QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())));
        EXPECT_EQ(filled, expected);
    }
}

TEST_F(RowTextTest, InvalidMaskRaises) {
    TParsedTransaction T;
    T.SetAmount(1);
    // The money mask here is empty, and formatting the amount with it throws FormatError instead
    // of giving text.
    EXPECT_THROW(TransactionCellText(T, tcAmount, {"yyyy", "", ",0.0000"}), FormatError);
}

// Builds expected captions from UTF-8 literals.
QStringList Strings(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) list.append(QString::fromUtf8(item));
    return list;
}

TEST_F(RowTextTest, HeadersAndAlignment) {
    struct Case {
        TListKind kind;
        QStringList captions;
        QStringList rightAligned;
    };
    // The row number and the numeric columns are right-aligned; the memorized list's caption is
    // "Row", not "Row #".
    const std::vector<Case> cases = {
        {TListKind::Transactions,
         Strings({"Row #",
                  "Date",
                  "Payee",
                  "Amount",
                  "In",
                  "Out",
                  "Balance",
                  "Split",
                  "Split In",
                  "Split Out",
                  "Category",
                  "Memo",
                  "Check #",
                  "Investment Action",
                  "Security ID",
                  "Security Name",
                  "Ticker",
                  "Price",
                  "Quantity of Shares",
                  "Commission",
                  "Account Name",
                  "Account Type",
                  "FileName"}),
         Strings({"Row #", "Amount", "In", "Out", "Balance", "Split", "Split In", "Split Out",
                  "Price", "Quantity of Shares", "Commission"})},
        {TListKind::Categories,
         Strings({"Row #", "Name", "Description", "Type", "Budget", "Tax", "Tax Schedule"}),
         Strings({"Budget"})},
        {TListKind::Memorized, Strings({"Row", "Payee", "Memo", "Amount", "Category", "Type"}),
         Strings({"Row", "Amount"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        QStringList captions;
        QStringList right;
        for (int column = 0; column < ColumnCount(c.kind); ++column) {
            captions.append(ColumnCaption(c.kind, column));
            if (ColumnRightAligned(c.kind, column)) right.append(captions.last());
        }
        EXPECT_EQ(captions, c.captions);
        EXPECT_EQ(right, c.rightAligned);
    }
}

// Rows keep the texts of the masks they were filled with until they are filled again.
class ListTextTest : public PresenterTest {
protected:
    // Adds a row through the import callback; the row appears in the list only after ShowPending.
    void AddTransaction(std::function<void(TParsedTransaction&)> fill) {
        auto T = std::make_unique<TParsedTransaction>();
        fill(*T);
        presenter->TryImportCallback(std::move(T));
        Transactions().ShowPending();
    }
    std::vector<QStringList> AllColumns() const {
        std::vector<QStringList> columns;
        for (int column = 0; column < tcColumnCount; ++column)
            columns.push_back(ColumnTexts(Transactions(), column));
        return columns;
    }
};

TEST_F(ListTextTest, NewMaskShowsOnlyInRefilledMoneyColumns) {
    AddTransaction([](TParsedTransaction& T) {
        T.SetDate(Day(2020, 5, 1));
        T.SetPayee("Shop");
        T.SetAmount(-1234.5);
        T.SetBalance(10);
        T.SetCommission(2);
    });
    AddTransaction([](TParsedTransaction& T) { SplitLine(T, -3.25); });
    const std::vector<QStringList> before = AllColumns();

    // Changing the currency mask alone does not change any text already shown.
    presenter->SetCurrencyFormat(QStringLiteral("0.000;(0.000)"));
    EXPECT_EQ(AllColumns(), before) << "rows keep their texts until filled again";

    // Refilling every row applies the new mask: a money column changes wherever it had text, and
    // all other columns, commission included since it uses the shares mask, stay as they were.
    presenter->RepopulateItems(&lvImport);
    const std::vector<QStringList> after = AllColumns();
    const std::set<int> money = {tcAmount, tcIn, tcOut, tcBalance, tcSplit, tcSplitIn, tcSplitOut};
    for (int column = 0; column < tcColumnCount; ++column) {
        // A money column blank in both rows, such as In here, stays blank after the refill.
        if (money.count(column) != 0 && before[column] != QStringList{"", ""}) {
            EXPECT_NE(after[column], before[column]) << "column " << column;
        } else {
            EXPECT_EQ(after[column], before[column]) << "column " << column;
        }
    }
    // The negative section "(0.000)" has no grouping comma, so -1234.5 becomes (1234.500).
    EXPECT_EQ(after[tcAmount], QStringList({"(1234.500)", ""}));
    EXPECT_EQ(after[tcSplitOut], QStringList({"", "3.250"}));

    // A row filled on its own takes the masks of that moment.
    presenter->SetCurrencyFormat(QStringLiteral("0.0;-0.0"));
    // Refilling row 1 alone applies the newest mask to it: -3.25 with 0.0 shows as -3.3, while row
    // 0 keeps the previous mask's text.
    presenter->FillTransactionListItem(1);
    EXPECT_EQ(ColumnTexts(Transactions(), tcSplit), QStringList({"", "-3.3"}));
    EXPECT_EQ(ColumnTexts(Transactions(), tcAmount), QStringList({"(1234.500)", ""}));
}

TEST_F(ListTextTest, RebuildingColumnsRefillsRowsAndRefitsWidths) {
    const QString longPayee = QStringLiteral("A payee whose name is far wider than its caption");
    AddTransaction([&](TParsedTransaction& T) {
        T.SetPayee(longPayee.toStdString());
        T.SetAmount(5);
    });
    presenter->SetCurrencyFormat(QStringLiteral("0.000;-0.000"));
    // Narrowing the payee column makes the refit below visible.
    lvImport.setColumnWidth(tcPayee, 5);

    // Rebuilding the columns refills rows with the current mask and widens the payee column to fit
    // its text.
    presenter->PopulateColumnHeaderTransactions();
    EXPECT_EQ(ColumnTexts(Transactions(), tcAmount), QStringList({"5.000"}));
    EXPECT_GE(lvImport.columnWidth(tcPayee), lvImport.fontMetrics().horizontalAdvance(longPayee));
}

TEST_F(ListTextTest, TranslatedCaptionReachesHeaderAlignmentAndOutputs) {
    // ColumnNames::Amount is a shared caption used by the transaction and memorized headers; it is
    // restored at the end so other tests see the original.
    const QString saved = ColumnNames::Amount;
    ColumnNames::Amount = QStringLiteral("Betrag");
    presenter->PopulateColumnHeader();

    EXPECT_EQ(Transactions().headerData(tcAmount, Qt::Horizontal, Qt::DisplayRole), "Betrag");
    EXPECT_EQ(Memorized().headerData(mcAmount, Qt::Horizontal, Qt::DisplayRole), "Betrag");
    const auto alignment = Transactions()
                               .headerData(tcAmount, Qt::Horizontal, Qt::TextAlignmentRole)
                               .value<Qt::Alignment>();
    // The translated caption keeps its column's right alignment.
    EXPECT_TRUE(alignment & Qt::AlignRight);
    QStringList header;
    // A null row gives the header, which carries the translated caption too.
    presenter->PopulateHeaderOrRow(header, nullptr);
    EXPECT_EQ(header.value(tcAmount), "Betrag");
    ColumnNames::Amount = saved;
}

TEST_F(ListTextTest, RowRoutinesUseTheCurrentMasks) {
    TParsedTransaction T;
    T.SetAmount(-2);
    T.SetDate(Day(2021, 3, 4));
    presenter->SetCurrencyFormat(QStringLiteral("0.00;(0.00)"));
    QStringList row;
    // A single row is built with the masks set just before, so the amount shows in parentheses.
    presenter->PopulateHeaderOrRow(row, &T);
    ASSERT_EQ(row.size(), tcColumnCount);
    EXPECT_EQ(row[tcAmount], "(2.00)");
    EXPECT_EQ(row[tcDate], "2021-03-04");

    TParsedCategory C;
    presenter->PopulateHeaderOrRowCategory(row, &C);
    // An empty category shows row 0, type "E", a 0.00 budget and "No" for tax.
    EXPECT_EQ(row, QStringList({"0", "", "", "E", "0.00", "No", ""}));
    presenter->PopulateHeaderOrRowMemorized(row, &T);
    // The same list is reused for a memorized row; its amount follows the current money mask.
    EXPECT_EQ(row, QStringList({"0", "", "", "(2.00)", "", ""}));
}

}  // namespace
