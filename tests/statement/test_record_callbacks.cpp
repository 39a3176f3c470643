#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "statement/ParsedTransaction.h"

namespace {

class RecordCallbackTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownStatementModel(); }
};

// The receiver owns what it was handed, split lines included: the account that still lists
// them never frees them, and the receiver can free them in any order afterwards.
TEST_F(RecordCallbackTest, HandedOverRecordsBelongToTheReceiver) {
    auto* account = new TParsedAccount("f.qif");
    auto* parent = new TParsedTransaction(account);
    auto* lineA = new TParsedTransaction(account);
    auto* lineB = new TParsedTransaction(account);
    parent->AddSplitTransaction(lineA);
    parent->AddSplitTransaction(lineB);
    auto* kept = new TParsedTransaction(account);  // never handed over: the account frees it

    std::vector<std::unique_ptr<TParsedTransaction>> rows;
    const TImportItemCallback view = [&](std::unique_ptr<TParsedTransaction> T) {
        for (TParsedTransaction* line : T->Split()) rows.emplace_back(line);
        rows.push_back(std::move(T));
    };
    ASSERT_TRUE(view);
    view(parent);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(parent->IsDelivered());
    EXPECT_TRUE(lineA->IsDelivered());
    EXPECT_FALSE(kept->IsDelivered());
    EXPECT_EQ(account->Transactions().size(), 4u) << "handed-over records stay listed";

    delete account;
    for (const auto& row : rows) EXPECT_EQ(row->Account(), nullptr);
    rows.pop_back();  // the parent goes before its lines
    EXPECT_EQ(rows[0]->SplitOwner(), nullptr);
    rows.clear();
}

TEST_F(RecordCallbackTest, EmptyCallbackTakesNothing) {
    auto* account = new TParsedAccount("f.qif");
    auto* record = new TParsedTransaction(account);
    const TImportMemorizedItemCallback none;
    EXPECT_FALSE(none);
    none(record);
    EXPECT_FALSE(record->IsDelivered());
    EXPECT_EQ(account->Transactions().size(), 1u);
    // ShutdownStatementModel frees the record with its account (LSan checks that).
}

TEST_F(RecordCallbackTest, ReceiverThatFailsStillOwnsAndFreesTheRecord) {
    auto* account = new TParsedAccount("f.qif");
    auto* record = new TParsedTransaction(account);
    const TImportItemCallback failing = [](std::unique_ptr<TParsedTransaction>) {
        throw std::runtime_error("receiver failed");
    };
    EXPECT_THROW(failing(record), std::runtime_error);
    EXPECT_FALSE(account->HasTransactions()) << "the record was freed once, by the receiver";
}

TEST_F(RecordCallbackTest, CategoriesAreHandedOverAsCreated) {
    std::vector<std::unique_ptr<TParsedCategory>> rows;
    const TImportCategoryItemCallback view = [&](std::unique_ptr<TParsedCategory> C) {
        rows.push_back(std::move(C));
    };
    auto* category = new TParsedCategory();
    EXPECT_EQ(category->CategoryType(), "E");
    view(category);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].get(), category);
}

}  // namespace
