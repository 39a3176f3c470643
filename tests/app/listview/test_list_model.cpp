// The record lists' model and the presenter's row comparison: sorting per column and direction,
// check marks, and what the view is told when rows come and go.
#include <gtest/gtest.h>

#include <functional>

#include "app/listview/ParsedListModel.h"
#include "tests/app/presenter_support.h"

namespace {

using Fill = std::function<void(TParsedTransaction&)>;

class ListModelTest : public PresenterTest {
protected:
    // Builds a fresh transaction, lets the caller fill its fields, and hands ownership to the
    // presenter's import callback. The record is counted at once but stays hidden until
    // ShowPending, as RowsStayHiddenUntilShown checks.
    void Add(const Fill& fill) {
        auto T = std::make_unique<TParsedTransaction>();
        fill(*T);
        presenter->TryImportCallback(std::move(T));
    }
    // Payee, date, amount, in, balance; rows 1..5 in this order.
    void AddSample() {
        // Row 2 has date 0 (no date), and rows 2 and 5 share the amount -20, so the cases below
        // also exercise empty dates and ties.
        const struct {
            const char* payee;
            TDate date;
            double amount;
            double balance;
        } rows[] = {
            {"zeta", Day(2024, 3, 1), -1000, 5}, {"Alpha", 0, -20, -7},
            {"beta", Day(2023, 12, 31), 300, 0}, {"alpha", Day(2024, 7, 9), 3, 100},
            {"Gamma", Day(2024, 1, 15), -20, 2},
        };
        for (const auto& r : rows) {
            Add([&](TParsedTransaction& T) {
                T.SetPayee(r.payee);
                T.SetDate(r.date);
                T.SetAmount(r.amount);
                T.SetBalance(r.balance);
            });
        }
        // Without this call the five imported records would exist but the model would still report
        // no rows.
        Transactions().ShowPending();
    }
    // Reads the row-number column in the displayed order, so each result is the load-order numbers
    // "1".."5" after sorting.
    QStringList Rows() const { return ColumnTexts(Transactions(), tcRowNo); }
};

TEST_F(ListModelTest, SortsEachColumnByValueOrText) {
    AddSample();
    struct Case {
        int column;
        Qt::SortOrder order;
        QStringList rows;
    };
    const std::vector<Case> cases = {
        // Rows without a date sort as the earliest.
        {tcDate, Qt::DescendingOrder, {"4", "1", "5", "3", "2"}},
        {tcDate, Qt::AscendingOrder, {"2", "3", "5", "1", "4"}},
        // By value, not text: "-1,000.00" before "-20.00" before "3.00" before "300.00".
        {tcAmount, Qt::AscendingOrder, {"1", "2", "5", "4", "3"}},
        {tcAmount, Qt::DescendingOrder, {"3", "4", "2", "5", "1"}},
        {tcOut, Qt::DescendingOrder, {"1", "2", "5", "3", "4"}},
        {tcIn, Qt::DescendingOrder, {"3", "4", "1", "2", "5"}},
        {tcBalance, Qt::AscendingOrder, {"2", "3", "5", "1", "4"}},
        {tcRowNo, Qt::DescendingOrder, {"5", "4", "3", "2", "1"}},
        // A column of -1 is the load order again.
        {-1, Qt::AscendingOrder, {"1", "2", "3", "4", "5"}},
        // Texts ignore letter case; equal texts keep their order.
        {tcPayee, Qt::AscendingOrder, {"2", "4", "3", "5", "1"}},
        {tcPayee, Qt::DescendingOrder, {"1", "5", "3", "2", "4"}},
    };
    // The sorts run one after another on the same model, and equal keys keep the order the
    // previous sort left. For example, amount descending after ascending keeps 2 before 5 for the
    // two -20 rows. Out treats -1000 as 1000 and gives 0 to positive amounts, so rows 3 and 4 tie
    // at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " order " << c.order);
        Transactions().sort(c.column, c.order);
        EXPECT_EQ(Rows(), c.rows);
    }
}

// Each row's split amount is the shown value. Row 1 has no split cell and counts as 0, so
// ascending gives -12.5, 0, 4.
TEST_F(ListModelTest, SortsSplitColumnsByShownValue) {
    Add([](TParsedTransaction& T) { T.SetAmount(50); });  // no split cell: 0
    Add([](TParsedTransaction& T) {
        T.SetSplitPart(true);
        T.SetSplitAmount(-12.5);
    });
    Add([](TParsedTransaction& T) {
        T.SetSplitPart(true);
        T.SetSplitAmount(4);
    });
    Transactions().ShowPending();
    Transactions().sort(tcSplit, Qt::AscendingOrder);
    EXPECT_EQ(Rows(), QStringList({"2", "1", "3"}));
    Transactions().sort(tcSplitOut, Qt::DescendingOrder);
    EXPECT_EQ(Rows(), QStringList({"2", "1", "3"}));
    // Rows 1 and 2 tie at 0 in the In column and keep the order 2 before 1 left by the previous
    // sort. So the result is 3, 2, 1 rather than load order.
    Transactions().sort(tcSplitIn, Qt::DescendingOrder);
    EXPECT_EQ(Rows(), QStringList({"3", "2", "1"}));
}

// Sorting through the view must reach the same model sort. For the date column, the header still
// reports ascending as the initial order.
TEST_F(ListModelTest, HeaderClickSortsWithIndicator) {
    AddSample();
    lvImport.sortByColumn(tcDate, Qt::DescendingOrder);
    EXPECT_EQ(Rows(), QStringList({"4", "1", "5", "3", "2"}));
    EXPECT_EQ(Transactions().headerData(tcDate, Qt::Horizontal, Qt::InitialSortOrderRole),
              Qt::AscendingOrder);
}

// The selection follows its record, not its position. "zeta" sorts last by payee, so it moves from
// row 0 to row 4.
TEST_F(ListModelTest, SortKeepsSelectionOnItsRecord) {
    AddSample();
    lvImport.selectRow(0);  // "zeta"
    Transactions().sort(tcPayee, Qt::AscendingOrder);
    const QModelIndexList selected = lvImport.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 4);
    EXPECT_EQ(Transactions().Transaction(selected[0].row())->Payee(), "zeta");
}

// Budgets 100, -5, 20 sort ascending as records 2, 3, 1. Memorized amounts 9, -100, 10 sort
// descending as records 3, 1, 2.
TEST_F(ListModelTest, CategoriesAndMemorizedSortTheirNumericColumns) {
    const double budgets[] = {100, -5, 20};
    for (double budget : budgets) {
        auto C = std::make_unique<TParsedCategory>();
        C->SetBudget(budget);
        C->SetName(budget > 50 ? "b" : "A");
        presenter->TryImportCategoryCallback(std::move(C));
    }
    Categories().ShowPending();
    Categories().sort(ccBudget, Qt::AscendingOrder);
    EXPECT_EQ(ColumnTexts(Categories(), ccRowNo), QStringList({"2", "3", "1"}));
    Categories().sort(ccRowNo, Qt::DescendingOrder);
    EXPECT_EQ(ColumnTexts(Categories(), ccRowNo), QStringList({"3", "2", "1"}));

    const double amounts[] = {9, -100, 10};
    for (double amount : amounts) {
        auto M = std::make_unique<TParsedTransaction>();
        M->SetAmount(amount);
        presenter->TryImportMemorizedCallback(std::move(M));
    }
    Memorized().ShowPending();
    Memorized().sort(mcAmount, Qt::DescendingOrder);
    EXPECT_EQ(ColumnTexts(Memorized(), mcRow), QStringList({"3", "1", "2"}));
}

// CompareItems returns -1, 0 or 1 for one column and direction. Through doDefault it reports
// whether the caller's default comparison should decide instead. Text columns such as payee and
// memo return 0 with doDefault set.
TEST_F(ListModelTest, CompareRowsPerColumnAndDirection) {
    TParsedTransaction low;
    TParsedTransaction high;
    low.SetRow(1);
    high.SetRow(2);
    low.SetDate(0);
    high.SetDate(Day(2000, 1, 1));
    low.SetAmount(-1000);
    high.SetAmount(-20);
    low.SetPrice(1);
    high.SetPrice(2);
    low.SetQuantity(1);
    high.SetQuantity(2);
    low.SetCommission(1);
    high.SetCommission(2);
    low.SetPayee("b");
    high.SetPayee("a");
    struct Case {
        int column;
        TSortDirection direction;
        int expected;
        bool doDefault;
    };
    const std::vector<Case> cases = {
        {tcRowNo, TSortDirection::Ascending, -1, false},
        {tcRowNo, TSortDirection::Descending, 1, false},
        {tcRowNo, TSortDirection::None, 0, false},
        {tcDate, TSortDirection::Ascending, -1, false},
        {tcDate, TSortDirection::Descending, 1, false},
        {tcAmount, TSortDirection::Ascending, -1, false},
        {tcPrice, TSortDirection::Descending, 1, false},
        {tcQuantity, TSortDirection::Ascending, -1, false},
        {tcCommission, TSortDirection::Ascending, -1, false},
        {tcOut, TSortDirection::Ascending, 1, false},
        {tcPayee, TSortDirection::Ascending, 0, true},
        {tcMemo, TSortDirection::Descending, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column);
        // Starts doDefault at the opposite of the expected value, so a call that leaves it
        // untouched fails the check.
        bool doDefault = !c.doDefault;
        EXPECT_EQ(presenter->CompareItems(&low, &high, c.column, c.direction, doDefault),
                  c.expected);
        EXPECT_EQ(doDefault, c.doDefault);
    }
    // Comparing a record with itself or with a null pointer yields 0. The null case also clears
    // doDefault, which was set to true just before.
    bool doDefault = true;
    EXPECT_EQ(presenter->CompareItems(&low, &low, tcAmount, TSortDirection::Ascending, doDefault),
              0);
    EXPECT_EQ(
        presenter->CompareItems(nullptr, &low, tcAmount, TSortDirection::Ascending, doDefault), 0);
    EXPECT_FALSE(doDefault);

    TParsedCategory cheap;
    TParsedCategory dear;
    cheap.SetBudget(1);
    dear.SetBudget(2);
    // dear (budget 2) against cheap (budget 1) ascending gives 1. The name column instead hands
    // the comparison back through doDefault.
    EXPECT_EQ(presenter->CompareCategoryItems(&dear, &cheap, ccBudget, TSortDirection::Ascending,
                                              doDefault),
              1);
    EXPECT_EQ(presenter->CompareCategoryItems(&dear, &cheap, ccName, TSortDirection::Ascending,
                                              doDefault),
              0);
    EXPECT_TRUE(doDefault);
    // Descending on -1000 against -20 gives 1, the reverse of the ascending result for the same
    // pair.
    EXPECT_EQ(presenter->CompareMemorizedItems(&low, &high, mcAmount, TSortDirection::Descending,
                                               doDefault),
              1);
    EXPECT_FALSE(doDefault);
    EXPECT_EQ(
        presenter->CompareMemorizedItems(&low, &high, mcRow, TSortDirection::Ascending, doDefault),
        -1);
    presenter->CompareMemorizedItems(&low, &high, mcPayee, TSortDirection::Ascending, doDefault);
    EXPECT_TRUE(doDefault);
}

// New rows start checked, and only column 0 carries a check state and the user-checkable flag.
TEST_F(ListModelTest, CheckMarks) {
    AddSample();
    TParsedListModel& model = Transactions();
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole), Qt::Checked);
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);

    ASSERT_TRUE(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.IsChecked(1));
    model.sort(tcRowNo, Qt::DescendingOrder);
    // After sorting by row number descending, record 2, which was unchecked at display row 1, sits
    // at display row 3.
    EXPECT_FALSE(model.IsChecked(3)) << "the mark follows its row";

    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    model.SetAllChecked(false);
    // Setting every mark at once emits a single dataChanged, not one per row.
    EXPECT_EQ(changed, 1);
    for (int row = 0; row < model.RowCount(); ++row) EXPECT_FALSE(model.IsChecked(row));
    model.SetAllChecked(true);
    for (int row = 0; row < model.RowCount(); ++row) EXPECT_TRUE(model.IsChecked(row));

    lvImport.selectRow(0);
    // Only the selected display row 0 loses its mark; row 1 stays checked.
    presenter->CheckSelected(false);
    EXPECT_FALSE(model.IsChecked(0));
    EXPECT_TRUE(model.IsChecked(1));
}

// TruncateTo keeps the first records in load order. When the removed records form the tail of the
// shown order, the view gets one rowsRemoved range; otherwise it gets a reset.
TEST_F(ListModelTest, RemovingTheLastRowsTellsTheView) {
    AddSample();
    TParsedListModel& model = Transactions();
    const RowSignals removed(model, &QAbstractItemModel::rowsRemoved);

    model.TruncateTo(4);
    EXPECT_EQ(removed.Ranges, (std::vector<std::pair<int, int>>{{4, 4}}));
    EXPECT_EQ(removed.Resets, 0);

    model.sort(tcPayee, Qt::AscendingOrder);  // row 3 "beta" is now in the middle
    // Records 1 and 2 remain. Removed records 4 and 3 sit at sorted positions 1 and 2 between
    // them, so the model resets and adds no second range.
    model.TruncateTo(2);
    EXPECT_EQ(removed.Resets, 1);
    EXPECT_EQ(removed.Ranges.size(), 1u);
    EXPECT_EQ(ColumnTexts(model, tcPayee), QStringList({"Alpha", "zeta"}));
}

// Added records count in RecordCount but not RowCount until ShowPending. A second ShowPending with
// nothing pending inserts nothing, leaving the single range 0..2.
TEST_F(ListModelTest, RowsStayHiddenUntilShown) {
    TParsedListModel& model = Transactions();
    const RowSignals inserted(model, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 3; ++i) Add([](TParsedTransaction&) {});
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_EQ(model.RecordCount(), 3u);
    model.ShowPending();
    model.ShowPending();
    EXPECT_EQ(inserted.Ranges, (std::vector<std::pair<int, int>>{{0, 2}}));
}

// Each model holds one record kind. Asking for the other kind or for an index past the five rows
// gives null, and appending the wrong kind throws std::logic_error.
TEST_F(ListModelTest, RecordKindsStayApart) {
    AddSample();
    EXPECT_NE(Transactions().Transaction(0), nullptr);
    EXPECT_EQ(Transactions().Category(0), nullptr);
    EXPECT_EQ(Transactions().Transaction(5), nullptr);
    EXPECT_THROW(Categories().Append(std::make_unique<TParsedTransaction>(), 0), std::logic_error);
    EXPECT_THROW(Transactions().Append(std::make_unique<TParsedCategory>(), 0), std::logic_error);
}

// IdOf gives equal mask triples the same id. A change in any one mask, here only the amount mask,
// yields a new id, and At returns the masks stored for an id.
TEST(MaskSetsTest, SameMasksShareAnId) {
    TMaskSets sets;
    const TDisplayMasks a{"yyyy", "0.00", "0.0000"};
    const TDisplayMasks b{"yyyy", "0.000", "0.0000"};
    const TMaskSets::Id idA = sets.IdOf(a);
    const TMaskSets::Id idB = sets.IdOf(b);
    EXPECT_NE(idA, idB);
    EXPECT_EQ(sets.IdOf(a), idA);
    EXPECT_EQ(sets.At(idB), b);
}

}  // namespace
