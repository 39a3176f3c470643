/*
 * Unit tests for TParsedTransaction, the parsed statement record. They check how amount, category,
 * date, price and split values are derived from what the setters write, that every setter marks
 * the record touched, and that the seven common texts sharing one block stay independent. Split
 * parents and lines, accounts and the security list are exercised together, including records
 * freed in random order. Each test runs in a fixture whose TearDown calls ShutdownStatementModel,
 * and the security lookup tests rely on that to begin with no security list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "statement/ParsedTransaction.h"

namespace {

class ParsedTransactionTest : public ::testing::Test {
protected:
    // Runs after every test, including the SecurityLookupTest ones, which first assert that
    // SecurityList() is null.
    void TearDown() override { ShutdownStatementModel(); }
};

// Each case runs a write sequence on a fresh record and checks the credit part, the debit part and
// the signed total. SetAmount splits by sign: -12.5 goes to AmountOut as 12.5 with AmountIn 0, and
// 7.25 goes to AmountIn. The part setters leave each other alone, so In 5 and Out 3 give Amount 2.
// A later SetAmount(-1) replaces both parts, leaving In 0 and Out 1.
TEST_F(ParsedTransactionTest, AmountSetters) {
    struct Case {
        const char* name;
        // Setter sequence applied to a fresh record before the checks.
        std::function<void(TParsedTransaction&)> write;
        // Expected AmountIn, AmountOut and Amount after the writes.
        double in, out, amount;
    };
    const Case cases[] = {
        {"negative amount", [](auto& t) { t.SetAmount(-12.5); }, 0, 12.5, -12.5},
        {"positive amount", [](auto& t) { t.SetAmount(7.25); }, 7.25, 0, 7.25},
        {"zero amount", [](auto& t) { t.SetAmount(0); }, 0, 0, 0},
        {"parts do not clear each other",
         [](auto& t) {
             t.SetAmountOut(3);
             t.SetAmountIn(5);
         },
         5, 3, 2},
        {"amount clears both parts",
         [](auto& t) {
             t.SetAmountIn(5);
             t.SetAmountOut(3);
             t.SetAmount(-1);
         },
         0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        c.write(t);
        EXPECT_EQ(t.AmountIn(), c.in);
        EXPECT_EQ(t.AmountOut(), c.out);
        EXPECT_EQ(t.Amount(), c.amount);
        // Even a zero amount counts as present once an amount setter has run.
        EXPECT_TRUE(t.HasAmount());
        // Negating a zero or positive amount to get the debit part would give -0.0, which equals 0
        // under EXPECT_EQ; signbit tells the two apart.
        EXPECT_FALSE(std::signbit(t.AmountOut())) << "a zero debit part must not read as -0";
    }
}

// The raw category is cut at the first '/'. The text before it is the category, and the slash with
// the rest is the tag, so "a/b/c" gives "a" and "/b/c". With no slash the tag is empty, and a
// leading slash leaves the category empty. The escaped multibyte case expects the cut to leave the
// bytes on either side intact.
TEST_F(ParsedTransactionTest, RawCategorySplitsIntoCategoryAndTag) {
    struct Case {
        std::string raw, just, tag;
    };
    const Case cases[] = {
        {"Food:Dining/Trip", "Food:Dining", "/Trip"},
        {"Food", "Food", ""},
        {"/Trip", "", "/Trip"},
        {"a/b/c", "a", "/b/c"},
        {"", "", ""},
        {"Caf\xC3\xA9/R\xC3\xA9sum\xC3\xA9", "Caf\xC3\xA9", "/R\xC3\xA9sum\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        TParsedTransaction t;
        t.SetRawCategory(c.raw);
        EXPECT_EQ(t.RawCategory(), c.raw);
        EXPECT_EQ(t.RawJustCategory(), c.just);
        EXPECT_EQ(t.RawTag(), c.tag);
        // Any SetRawCategory call, even with an empty string, makes HasCategory true while HasMemo
        // stays false.
        EXPECT_TRUE(t.HasCategory());
        EXPECT_TRUE(t.HasCategoryOrMemo());
        EXPECT_FALSE(t.HasMemo());
    }
}

// SetRawTag replaces only the tag part. The category part of the earlier raw category survives,
// and ClassTag reports the written tag. A new SetRawCategory derives the tag again from its own
// text, and SetRawClass then makes ClassTag return the class.
TEST_F(ParsedTransactionTest, RawTagWrittenApartFromCategoryUntilCategoryIsSetAgain) {
    TParsedTransaction t;
    t.SetRawCategory("Food/Trip");
    t.SetRawTag("/Other");
    EXPECT_EQ(t.RawTag(), "/Other");
    EXPECT_EQ(t.RawJustCategory(), "Food");
    EXPECT_EQ(t.ClassTag(), "/Other");
    t.SetRawCategory("Fuel/Car");
    EXPECT_EQ(t.RawTag(), "/Car");
    t.SetRawClass("Business");
    EXPECT_EQ(t.ClassTag(), "Business");
}

// With no stored price, Price is the amount with the commission taken off, divided by the quantity
// with the sign dropped, then rounded to four decimals with ties going to the even digit. For
// amount -1005, commission 5 and quantity 10 that is (1005 - 5) / 10 = 100. 1/32 = 0.03125 goes
// down to 0.0312, and 3/32 = 0.09375 goes up to 0.0938. A zero quantity or amount gives 0, and a
// nonzero stored price is returned unchanged.
TEST_F(ParsedTransactionTest, DerivedPrice) {
    struct Case {
        const char* name;
        double stored, quantity, amount, commission, price;
    };
    const Case cases[] = {
        {"commission taken off", 0, 10, -1005, 5, 100},
        {"half rounds down to even", 0, 32, 1, 0, 0.0312},
        {"half rounds up to even", 0, 32, 3, 0, 0.0938},
        {"negative quantity", 0, -4, 10, 0, 2.5},
        {"no quantity", 0, 0, 100, 0, 0},
        {"no amount", 0, 5, 0, 0, 0},
        {"stored price wins", 3.5, 10, 1000, 0, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        t.SetPrice(c.stored);
        t.SetQuantity(c.quantity);
        t.SetAmount(c.amount);
        t.SetCommission(c.commission);
        // EXPECT_DOUBLE_EQ allows the few ulps that the division and rounding may leave.
        EXPECT_DOUBLE_EQ(t.Price(), c.price);
    }
}

// SplitAmount returns the stored split amount only on a split line. A plain record reports its
// full amount (-40), and a split parent reports 0 even when it is also flagged as a line.
TEST_F(ParsedTransactionTest, SplitAmountDependsOnRole) {
    struct Case {
        const char* name;
        bool parent, part;
        double expected;
    };
    const Case cases[] = {
        {"plain record", false, false, -40},
        {"split line", false, true, -15},
        {"split parent", true, false, 0},
        {"both flags", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        t.SetAmount(-40);
        t.SetSplitAmount(-15);
        t.SetSplitParent(c.parent);
        t.SetSplitPart(c.part);
        EXPECT_EQ(t.SplitAmount(), c.expected);
    }
}

// Description prefers the payee and falls back to the memo. Notes is the memo alone.
// NotesWithoutCategory joins payee and memo with ": " and drops the separator when either one is
// empty.
TEST_F(ParsedTransactionTest, DescriptionAndNotesJoinPayeeAndMemo) {
    struct Case {
        std::string payee, memo, description, notesWithoutCategory;
    };
    const Case cases[] = {
        {"Shop", "Milk", "Shop", "Shop: Milk"},
        {"Shop", "", "Shop", "Shop"},
        {"", "Milk", "Milk", "Milk"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payee + "|" + c.memo);
        TParsedTransaction t;
        t.SetPayee(c.payee);
        t.SetMemo(c.memo);
        EXPECT_EQ(t.Description(), c.description);
        EXPECT_EQ(t.DescriptionOriginal(), c.description);
        EXPECT_EQ(t.Notes(), c.memo);
        EXPECT_EQ(t.NotesWithoutCategory(), c.notesWithoutCategory);
    }
}

// The first SetDate also copies its value into InitiatedDate, but only while InitiatedDate is
// still 0. Later SetDate calls and a preset InitiatedDate are left alone, and SetDate fills
// neither SettleDate nor TradeDate.
TEST_F(ParsedTransactionTest, DateFillsInitiatedDateOnlyWhileItIsEmpty) {
    TParsedTransaction first;
    first.SetDate(45000);
    first.SetDate(45010);
    EXPECT_EQ(first.Date(), 45010);
    EXPECT_EQ(first.InitiatedDate(), 45000);

    TParsedTransaction preset;
    preset.SetInitiatedDate(44000);
    preset.SetDate(45000);
    EXPECT_EQ(preset.InitiatedDate(), 44000);
    EXPECT_EQ(preset.SettleDate(), 0);
    EXPECT_EQ(preset.TradeDate(), 0);
}

// Readers free a record that nothing was written into, so every write has to mark the record,
// including writes of empty or zero values into the rarely used fields.
TEST_F(ParsedTransactionTest, EveryWriteTouches) {
    using W = std::function<void(TParsedTransaction&)>;
    // Every argument is empty or zero, so the mark has to come from the call itself and not from a
    // nonempty value.
    const std::vector<std::pair<const char*, W>> writes = {
        {"Row", [](auto& t) { t.SetRow(0); }},
        {"Id", [](auto& t) { t.SetId(0); }},
        {"Date", [](auto& t) { t.SetDate(0); }},
        {"SettleDate", [](auto& t) { t.SetSettleDate(0); }},
        {"TradeDate", [](auto& t) { t.SetTradeDate(0); }},
        {"InitiatedDate", [](auto& t) { t.SetInitiatedDate(0); }},
        {"TransactionType", [](auto& t) { t.SetTransactionType(0); }},
        {"AmountIn", [](auto& t) { t.SetAmountIn(0); }},
        {"AmountOut", [](auto& t) { t.SetAmountOut(0); }},
        {"Amount", [](auto& t) { t.SetAmount(0); }},
        {"Category", [](auto& t) { t.SetCategory(0); }},
        {"RawCategory", [](auto& t) { t.SetRawCategory(""); }},
        {"RawTag", [](auto& t) { t.SetRawTag(""); }},
        {"RawClass", [](auto& t) { t.SetRawClass(""); }},
        {"ParentClass", [](auto& t) { t.SetParentClass(""); }},
        {"IIFType", [](auto& t) { t.SetIIFType(""); }},
        {"Memo", [](auto& t) { t.SetMemo(""); }},
        {"Payee", [](auto& t) { t.SetPayee(""); }},
        {"Name", [](auto& t) { t.SetName(""); }},
        {"NameType", [](auto& t) { t.SetNameType(""); }},
        {"Reference", [](auto& t) { t.SetReference(""); }},
        {"CheckNum", [](auto& t) { t.SetCheckNum(""); }},
        {"TransType", [](auto& t) { t.SetTransType(""); }},
        {"AlreadyAdded", [](auto& t) { t.SetAlreadyAdded(0); }},
        {"OptionSellType", [](auto& t) { t.SetOptionSellType(""); }},
        {"OptionBuyType", [](auto& t) { t.SetOptionBuyType(""); }},
        {"Entry", [](auto& t) { t.SetEntry(""); }},
        {"IsAdjustment", [](auto& t) { t.SetIsAdjustment(false); }},
        {"Billable", [](auto& t) { t.SetBillable(false); }},
        {"Address", [](auto& t) { t.SetAddress(""); }},
        {"Cleared", [](auto& t) { t.SetCleared(""); }},
        {"Reimbursed", [](auto& t) { t.SetReimbursed(""); }},
        {"InvestmentAction", [](auto& t) { t.SetInvestmentAction(""); }},
        {"RawInvestmentAction", [](auto& t) { t.SetRawInvestmentAction(""); }},
        {"SecurityName", [](auto& t) { t.SetSecurityName(""); }},
        {"SecurityID", [](auto& t) { t.SetSecurityID(""); }},
        {"Ticker", [](auto& t) { t.SetTicker(""); }},
        {"SecurityType", [](auto& t) { t.SetSecurityType(""); }},
        {"Price", [](auto& t) { t.SetPrice(0); }},
        {"Quantity", [](auto& t) { t.SetQuantity(0); }},
        {"Commission", [](auto& t) { t.SetCommission(0); }},
        {"AmountTransferred", [](auto& t) { t.SetAmountTransferred(0); }},
        {"Fees", [](auto& t) { t.SetFees(0); }},
        {"Markup", [](auto& t) { t.SetMarkup(0); }},
        {"SplitPart", [](auto& t) { t.SetSplitPart(false); }},
        {"SplitParent", [](auto& t) { t.SetSplitParent(false); }},
        {"SplitAmount", [](auto& t) { t.SetSplitAmount(0); }},
        {"SetBalance", [](auto& t) { t.SetBalance(0); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        TParsedTransaction t;
        // ASSERT rather than EXPECT, because a fresh record that already reads as touched would
        // make the rest of the case meaningless.
        ASSERT_FALSE(t.isTouched());
        write(t);
        EXPECT_TRUE(t.isTouched());
        // The mark can be cleared after any write and stays cleared.
        t.SetNotTouched();
        EXPECT_FALSE(t.isTouched());
    }
}

// The seven common texts share one block: every write, in any order, of any length (empty and
// long ones included), and of a text taken from the record itself, leaves the others as they were.
TEST_F(ParsedTransactionTest, CommonTextsKeepEachOtherThroughAnyWrites) {
    using Getter = std::string_view (TParsedTransaction::*)() const noexcept;
    using Setter = void (TParsedTransaction::*)(std::string_view);
    // Getter and setter pairs for the seven texts that share one block. The member-pointer types
    // require each getter to return a string_view and each setter to take one.
    const std::vector<std::pair<Getter, Setter>> fields = {
        {&TParsedTransaction::RawCategory, &TParsedTransaction::SetRawCategory},
        {&TParsedTransaction::Memo, &TParsedTransaction::SetMemo},
        {&TParsedTransaction::Payee, &TParsedTransaction::SetPayee},
        {&TParsedTransaction::Reference, &TParsedTransaction::SetReference},
        {&TParsedTransaction::CheckNum, &TParsedTransaction::SetCheckNum},
        {&TParsedTransaction::TransType, &TParsedTransaction::SetTransType},
        {&TParsedTransaction::Cleared, &TParsedTransaction::SetCleared},
    };
    // Lengths run from empty, through more than sixteen bytes, to 70000 bytes, which is more than
    // a 16-bit length can hold. The writes therefore grow and shrink the shared block by large
    // steps.
    const std::vector<std::string> values = {"", "x", "Food/Tag", "a longer text than sixteen bytes",
                                             std::string(70000, 'q'), "yy"};
    TParsedTransaction t;
    // Mirrors what each field should hold. All entries start empty, matching a fresh record.
    std::vector<std::string> expected(fields.size());
    // A fixed seed makes a failing step repeat on every run.
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
        const std::size_t target = random() % fields.size();
        const std::size_t source = random() % fields.size();
        std::string value;
        // About one write in three passes a view into the record's own text.
        if (random() % 3 == 0) {
            // A view into the record itself, possibly of the very text being replaced.
            const std::string_view own = (t.*fields[source].first)();
            // The start offset can be anywhere inside the source text, or 0 when that text is
            // empty, so the view is the whole text or one of its tails.
            const std::size_t from = own.empty() ? 0 : random() % own.size();
            // The expected value is copied before the write, because the view may point into
            // storage that the write replaces.
            value.assign(own.substr(from));
            (t.*fields[target].second)(own.substr(from));
        } else {
            value = values[random() % values.size()];
            (t.*fields[target].second)(value);
        }
        // All seven fields are compared after every write, so a write that disturbs a neighbour
        // fails at the step that caused it.
        expected[target] = value;
        for (std::size_t i = 0; i < fields.size(); ++i)
            ASSERT_EQ((t.*fields[i].first)(), expected[i]) << "step " << step << " field " << i;
    }
    // After the random writes, splitting the category into its two parts still works on the shared
    // storage.
    t.SetRawCategory("Car:Fuel/Trip");
    EXPECT_EQ(t.RawJustCategory(), "Car:Fuel");
    EXPECT_EQ(t.RawTag(), "/Trip");
}

// Fields outside the common block read back their last write. SetName("") after SetName("N") must
// clear the name, and Markup, never written, reads 0.
TEST_F(ParsedTransactionTest, RarelyUsedFieldsReadBackWhatWasWritten) {
    TParsedTransaction t;
    t.SetId(7);
    t.SetTransactionType(3);
    t.SetCategory(11);
    t.SetAlreadyAdded(2);
    t.SetIsAdjustment(true);
    t.SetBillable(true);
    t.SetName("N");
    t.SetAddress("1 Main St");
    t.SetSecurityName("Acme");
    t.SetQuantity(12);
    t.SetFees(1.5);
    t.SetOptionBuyType("BUYTOOPEN");
    t.SetName("");
    EXPECT_EQ(t.Id(), 7);
    EXPECT_EQ(t.TransactionType(), 3);
    EXPECT_EQ(t.Category(), 11);
    EXPECT_EQ(t.AlreadyAdded(), 2);
    EXPECT_TRUE(t.IsAdjustment());
    EXPECT_TRUE(t.Billable());
    EXPECT_EQ(t.Name(), "");
    EXPECT_EQ(t.Address(), "1 Main St");
    EXPECT_EQ(t.SecurityName(), "Acme");
    EXPECT_EQ(t.Quantity(), 12);
    EXPECT_EQ(t.Fees(), 1.5);
    EXPECT_EQ(t.OptionBuyType(), "BUYTOOPEN");
    EXPECT_EQ(t.Markup(), 0);
}

// A record built without an account has none and is not touched. A record built on an account is
// appended to that account's list and is still not touched. The label constructor marks the record
// touched and gives it an account that reports the file name passed in.
TEST_F(ParsedTransactionTest, ConstructorsAndTouchedState) {
    TParsedTransaction plain;
    EXPECT_FALSE(plain.isTouched());
    EXPECT_EQ(plain.Account(), nullptr);

    auto* account = new TParsedAccount("a.qif");
    TParsedTransaction listed(account);
    EXPECT_FALSE(listed.isTouched());
    EXPECT_EQ(listed.Account(), account);
    EXPECT_EQ(account->Transactions(), std::vector<TParsedTransaction*>{&listed});

    TParsedTransaction labelled("Checking:42", "b.qif");
    EXPECT_TRUE(labelled.isTouched());
    ASSERT_NE(labelled.Account(), nullptr);
    EXPECT_EQ(labelled.FileName(), "b.qif");
}

// Account-derived getters return empty text or 0 when there is no account. With an account,
// AccountID joins the account and sub-account ids with a dash, so "123" and "456" give "123-456".
// ParentAccountType stays empty until AssignParentAccount links a parent; after that the parent
// getters read the parent's name, raw type and id.
TEST_F(ParsedTransactionTest, AccountValuesWithAndWithoutAccount) {
    TParsedTransaction alone;
    EXPECT_EQ(alone.FileName(), "");
    EXPECT_EQ(alone.AccountName(), "");
    EXPECT_EQ(alone.AccountID(), "");
    EXPECT_EQ(alone.AccountType(), 0);
    EXPECT_EQ(alone.AccountBalance(), 0);
    EXPECT_EQ(alone.ParentAccountName(), "");

    auto* account = new TParsedAccount("file.ofx");
    account->SetAccountName("Checking");
    account->SetAccountID("123");
    account->SetSubAccountID("456");
    account->SetAccountType(1);
    account->SetBalance(50);
    account->SetCurrency("EUR");
    TParsedTransaction t(account);
    EXPECT_EQ(t.FileName(), "file.ofx");
    EXPECT_EQ(t.AccountName(), "Checking");
    EXPECT_EQ(t.AccountID(), "123-456");
    EXPECT_EQ(t.AccountType(), 1);
    EXPECT_EQ(t.AccountBalance(), 50);
    EXPECT_EQ(t.Currency(), "EUR");
    EXPECT_EQ(t.ParentAccountType(), "");

    // The parent and its fields are created after the record was built, and they still show
    // through the record.
    auto* parent = account->AssignParentAccount("Brokerage", "file.ofx");
    parent->SetAccountName("Brokerage");
    parent->SetAccountRawType("Investment");
    parent->SetAccountID("9");
    EXPECT_EQ(t.ParentAccountName(), "Brokerage");
    EXPECT_EQ(t.ParentAccountType(), "Investment");
    EXPECT_EQ(t.ParentAccountID(), "9");
}

// AddSplitTransaction returns the line's index in the parent's split list, or -1 for a null line
// or for the parent itself, and a rejected call leaves SplitParent false. Adding a line that is
// already listed returns its existing index without a second entry. A successful add flags the
// parent as split parent and the line as split part, with the parent as its owner.
TEST_F(ParsedTransactionTest, SplitLinesByIndex) {
    TParsedTransaction parent;
    TParsedTransaction food, fuel;
    food.SetRawCategory("Food");
    food.SetSplitAmount(-10);
    fuel.SetRawCategory("Fuel");
    fuel.SetSplitAmount(-5);

    EXPECT_EQ(parent.AddSplitTransaction(nullptr), -1);
    EXPECT_FALSE(parent.SplitParent());
    EXPECT_EQ(parent.AddSplitTransaction(&parent), -1);
    EXPECT_EQ(parent.AddSplitTransaction(&food), 0);
    EXPECT_EQ(parent.AddSplitTransaction(&fuel), 1);
    EXPECT_EQ(parent.AddSplitTransaction(&food), 0) << "a line is listed once";
    EXPECT_TRUE(parent.SplitParent());
    EXPECT_TRUE(food.SplitPart());
    EXPECT_EQ(food.SplitOwner(), &parent);

    struct Case {
        int part;
        double amount;
        std::string category;
    };
    // Indexes -1 and 2 fall outside the two lines, and both give amount 0 and an empty category.
    const Case cases[] = {{-1, 0, ""}, {0, -10, "Food"}, {1, -5, "Fuel"}, {2, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(parent.GetSplitAmounts(c.part), c.amount);
        EXPECT_EQ(parent.GetSplitCategory(c.part), c.category);
    }

    // Adding food to another parent moves it: the first parent keeps only fuel, and food's owner
    // becomes the new parent.
    TParsedTransaction other;
    EXPECT_EQ(other.AddSplitTransaction(&food), 0);
    EXPECT_EQ(parent.Split(), std::vector<TParsedTransaction*>{&fuel})
        << "a line belongs to one parent at a time";
    EXPECT_EQ(food.SplitOwner(), &other);
}

// Destroying a line removes it from its parent's list and shifts later lines down, so index 1 then
// refers to c. Destroying the parent clears the owner of its remaining lines, while those lines
// stay flagged as split parts.
TEST_F(ParsedTransactionTest, FreeingEitherSideOfASplitUnlinksTheOther) {
    auto parent = std::make_unique<TParsedTransaction>();
    auto a = std::make_unique<TParsedTransaction>();
    auto b = std::make_unique<TParsedTransaction>();
    auto c = std::make_unique<TParsedTransaction>();
    parent->AddSplitTransaction(a.get());
    parent->AddSplitTransaction(b.get());
    parent->AddSplitTransaction(c.get());

    b.reset();
    EXPECT_EQ(parent->Split(), (std::vector<TParsedTransaction*>{a.get(), c.get()}));
    EXPECT_EQ(parent->GetSplitAmounts(1), c->SplitAmount());

    parent.reset();
    EXPECT_EQ(a->SplitOwner(), nullptr);
    EXPECT_EQ(c->SplitOwner(), nullptr);
    EXPECT_TRUE(a->SplitPart()) << "the line keeps its role";
}

// Rows can be freed in any order once a list is sorted: parents, lines and plain records of
// several accounts, freed at random, must never touch a freed record (checked under ASan).
TEST_F(ParsedTransactionTest, RecordsFreedInRandomOrderLeaveNothingDangling) {
    // A fixed seed keeps the dates, the account choices and the order of frees the same on every
    // run.
    std::mt19937 rng(20240115);
    std::vector<TParsedAccount*> accounts = {new TParsedAccount("a"), new TParsedAccount("b")};
    std::vector<std::unique_ptr<TParsedTransaction>> records;
    for (int i = 0; i < 400; ++i) {
        auto* account = accounts[rng() % 2];
        auto t = std::make_unique<TParsedTransaction>(account);
        t->SetDate(40000 + static_cast<int>(rng() % 1000));
        // Every fifth record (i = 0, 5, 10, ...) gets three split lines in the same account, so 80
        // parents own 240 lines among 640 records.
        const int lines = (i % 5 == 0) ? 3 : 0;
        // The raw pointer is taken before the unique_ptr moves into the list; the object itself
        // stays where it is.
        TParsedTransaction* parent = t.get();
        records.push_back(std::move(t));
        for (int k = 0; k < lines; ++k) {
            auto line = std::make_unique<TParsedTransaction>(account);
            parent->AddSplitTransaction(line.get());
            records.push_back(std::move(line));
        }
    }
    for (auto& r : records) r->MarkDelivered();
    std::shuffle(records.begin(), records.end(), rng);
    while (!records.empty()) {
        records.pop_back();
        // Every 37 frees, each account's remaining records are walked. Every listed line must name
        // that record as its owner, every record must still name its account, and MinDate is
        // called on the shrinking list. A dangling pointer left by a free would be dereferenced
        // here.
        if (records.size() % 37 == 0) {
            for (auto* account : accounts) {
                for (auto* t : account->Transactions()) {
                    for (auto* line : t->Split()) EXPECT_EQ(line->SplitOwner(), t);
                    EXPECT_EQ(t->Account(), account);
                }
                (void)account->MinDate();
            }
        }
    }
    // Once every record is gone, neither account lists any transaction.
    for (auto* account : accounts) EXPECT_FALSE(account->HasTransactions());
}

// Same fixture, so each lookup test starts after the previous test's ShutdownStatementModel.
class SecurityLookupTest : public ParsedTransactionTest {};

// With no security list, both lookups leave SecurityID and SecurityName as they were and do not
// create the list.
TEST_F(SecurityLookupTest, NothingHappensBeforeTheListExists) {
    ASSERT_EQ(SecurityList(), nullptr);
    TParsedTransaction t;
    t.SetSecurityID("X1");
    t.SetSecurityType("CUSIP");
    t.SetNotTouched();
    t.PopulateSecurityByName();
    t.PopulateSecurityById();
    EXPECT_EQ(t.SecurityID(), "X1");
    EXPECT_EQ(t.SecurityName(), "");
    EXPECT_EQ(SecurityList(), nullptr) << "lookups never create the list";
}

// PopulateSecurityByName matches the name ignoring case and surrounding blanks, and copies id,
// type and ticker from the entry; the entry registered here yields id "1". An unknown name changes
// nothing. An empty name clears id and type but keeps the ticker. In every case the lookup leaves
// the record untouched.
TEST_F(SecurityLookupTest, ByName) {
    RegisterNamedSecurity("Acme Corp", "ACM", "Stock");
    struct Case {
        const char* name;
        std::string securityName;
        std::string id, type, ticker;
    };
    const Case cases[] = {
        {"exact", "Acme Corp", "1", "Stock", "ACM"},
        {"other case and blanks", "  acme corp\t", "1", "Stock", "ACM"},
        {"unknown name changes nothing", "Other", "old", "oldtype", "oldticker"},
        {"empty name clears id and type", "", "", "", "oldticker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        t.SetSecurityName(c.securityName);
        t.SetSecurityID("old");
        t.SetSecurityType("oldtype");
        t.SetTicker("oldticker");
        // Cleared here so that the check after the lookup shows the lookup itself does not mark
        // the record.
        t.SetNotTouched();
        t.PopulateSecurityByName();
        EXPECT_EQ(t.SecurityID(), c.id);
        EXPECT_EQ(t.SecurityType(), c.type);
        EXPECT_EQ(t.Ticker(), c.ticker);
        EXPECT_FALSE(t.isTouched());
    }
}

// PopulateSecurityById looks up the id together with its type, and the type is compared without
// regard to case: "cusip" was registered and "CUSIP" finds it. An unknown id, an empty id or an
// empty type finds nothing and leaves name and ticker as written.
TEST_F(SecurityLookupTest, ById) {
    RegisterSecurity("123456789", "cusip", "Acme Corp", "ACM");
    struct Case {
        const char* name;
        std::string id, type;
        std::string securityName, ticker;
    };
    const Case cases[] = {
        {"type in other case", "123456789", "CUSIP", "Acme Corp", "ACM"},
        {"unknown id", "999", "CUSIP", "keep", "keep"},
        {"no id", "", "CUSIP", "keep", "keep"},
        {"type missing from the key", "123456789", "", "keep", "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedTransaction t;
        t.SetSecurityID(c.id);
        t.SetSecurityType(c.type);
        t.SetSecurityName("keep");
        t.SetTicker("keep");
        t.PopulateSecurityById();
        EXPECT_EQ(t.SecurityName(), c.securityName);
        EXPECT_EQ(t.Ticker(), c.ticker);
    }
}

// An empty name registers nothing, so no list is created. A new name adds an entry keyed by the
// trimmed, upper-cased name, and the entry keeps the name and ticker as written. The record gets
// type "INTERNAL" and, with one security already listed, id "2". A later record whose name matches
// that key takes the entry's ticker and id, and no entry is added.
TEST_F(SecurityLookupTest, RegisterSecurityByName) {
    TParsedTransaction none;
    none.RegisterSecurityByName();
    EXPECT_EQ(SecurityList(), nullptr) << "an empty name registers nothing";

    RegisterSecurity("A", "CUSIP", "First", "F");
    TParsedTransaction fresh;
    fresh.SetSecurityName(" Widget ");
    fresh.SetTicker("WDG");
    fresh.RegisterSecurityByName();
    EXPECT_EQ(fresh.SecurityID(), "2");
    EXPECT_EQ(fresh.SecurityType(), "INTERNAL");
    const TSecurity* s = GetSecurities().Find("WIDGET");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name, " Widget ");
    EXPECT_EQ(s->Ticker, "WDG");

    TParsedTransaction again;
    again.SetSecurityName("widget");
    again.SetTicker("OTHER");
    again.RegisterSecurityByName();
    EXPECT_EQ(again.Ticker(), "WDG") << "an existing entry gives its ticker";
    EXPECT_EQ(again.SecurityID(), "2");
    EXPECT_EQ(GetSecurities().Count(), 2u);
}

}  // namespace
