/*
 * Tests for the statement model. They check how a parsed account builds its identity texts,
 * applies a balance across its records, lists and moves transactions, keeps a date range that
 * refreshes only when read, and takes a place in a global account list with positional IDs. Other
 * tests check teardown order and how the security list registers and looks up entries. The account
 * list, the default format settings and the security list are global, so TearDown clears them
 * after every test. Accounts a test leaves alive are cleared by ShutdownStatementModel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"

namespace {

class ParsedAccountTest : public ::testing::Test {
protected:
    // Shutdown runs first; then the default settings are reassigned, because ApplyBalance changes
    // the decimal separator through this shared object.
    void TearDown() override {
        ShutdownStatementModel();
        DefaultFormatSettings() = FormatSettings();
    }
};

// Searches the global account list linearly. The view-notify callbacks use it to see whether the
// account is still listed when they run.
bool Listed(const TParsedAccount* a) {
    const auto& list = ParsedAccountList();
    return std::find(list.begin(), list.end(), a) != list.end();
}

TEST_F(ParsedAccountTest, IdentityTexts) {
    struct Case {
        std::string name, id, sub, rawType, targetRawType;
        std::string accountId, label, qbjName, finalType;
    };
    // The account ID joins id and sub with "-" ("123","456" gives "123-456"), keeps one copy when
    // they match, and falls back to sub alone. Label and QBJ name use the raw id, not the joined
    // one, so "Cash" with sub "456" gives label "Cash". The label falls back from name to id to
    // raw type to "Default". QBJ uppercasing leaves the accented letter as it was. The target type
    // shows up only where the raw type is empty.
    const Case cases[] = {
        {"Checking", "123", "456", "Bank", "", "123-456", "Checking:123", "CHECKING#123", "Bank"},
        {"Savings", "12a", "", "", "", "12a", "Savings:12a", "SAVINGS#12A", ""},
        {"", "123", "123", "", "CCard", "123", "123", "123", "CCard"},
        {"Cash", "", "456", "Cash", "", "456", "Cash", "CASH", "Cash"},
        {"", "", "", "Bank", "", "", "Bank", "", "Bank"},
        {"", "", "", "", "", "", "Default", "", ""},
        {"\xC3\xA9pargne", "", "", "", "", "", "\xC3\xA9pargne", "\xC3\xA9PARGNE", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TParsedAccount a("f");
        a.SetAccountName(c.name);
        a.SetAccountID(c.id);
        a.SetSubAccountID(c.sub);
        a.SetAccountRawType(c.rawType);
        a.SetTargetAccountRawType(c.targetRawType);
        EXPECT_EQ(a.GetAccountID(), c.accountId);
        EXPECT_EQ(a.AccountLabel(), c.label);
        EXPECT_EQ(a.QBJAccountName(), c.qbjName);
        EXPECT_EQ(a.FinalAccountType(), c.finalType);
    }
}

TEST_F(ParsedAccountTest, ApplyBalance) {
    struct Case {
        const char* name;
        std::string decimalSeparator, rawBalance;
        double balance;
        bool fromBeginning, backwards;
        std::vector<double> expected;
        double accountBalance;
    };
    // Amounts are 10, -3, 5. Forward from the start, each balance adds the previous amount: 12
    // gives 12, 22, 19. Backwards from the start, each subtracts the previous amount: 100 gives
    // 100, 90, 93. From the end without backwards, the last record holds the balance and earlier
    // ones subtract: 100, 95, 98. A raw balance that parses replaces Balance, even "0" over 7. If
    // it does not parse under the current separator, Balance is kept.
    const Case cases[] = {
        {"closing balance, oldest first", ".", "100", 0, false, false, {98, 95, 100}, 100},
        {"closing balance, newest first", ".", "100", 0, true, true, {100, 90, 93}, 100},
        {"no raw balance starts from Balance", ".", "", 12, true, false, {12, 22, 19}, 12},
        {"walk back adding", ".", "0", 7, false, true, {2, 5, 0}, 0},
        {"regional decimal comma", ",", "100,5", 0, true, false, {100.5, 110.5, 107.5}, 100.5},
        {"unreadable under the regional separator",
         ",",
         "100.5",
         12,
         true,
         false,
         {12, 22, 19},
         12},
        {"not a number", ".", "n/a", 1, true, false, {1, 11, 8}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultFormatSettings().DecimalSeparator = c.decimalSeparator;
        TParsedAccount a("f");
        a.SetRawBalance(c.rawBalance);
        a.SetBalance(c.balance);
        std::vector<std::unique_ptr<TParsedTransaction>> records;
        for (double amount : {10.0, -3.0, 5.0}) {
            records.push_back(std::make_unique<TParsedTransaction>(&a));
            records.back()->SetAmount(amount);
            // Clearing the flag first shows that ApplyBalance itself marks each record touched.
            records.back()->SetNotTouched();
        }
        a.ApplyBalance(c.fromBeginning, c.backwards);
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_DOUBLE_EQ(records[i]->Balance(), c.expected[i]) << "record " << i;
            EXPECT_TRUE(records[i]->isTouched());
        }
        EXPECT_DOUBLE_EQ(a.Balance(), c.accountBalance);
    }
}

TEST_F(ParsedAccountTest, ListingAndMovingRecords) {
    auto* a = new TParsedAccount("a");
    auto* b = new TParsedAccount("b");
    // Created with no account, so the first AddTransaction sets the back link.
    auto t = std::make_unique<TParsedTransaction>();
    a->AddTransaction(t.get());
    a->AddTransaction(t.get());
    EXPECT_EQ(a->Transactions().size(), 1u) << "listing twice lists once";
    EXPECT_EQ(t->Account(), a);

    // Adding to b also removes the record from a, so one record sits in at most one list.
    b->AddTransaction(t.get());
    EXPECT_FALSE(a->HasTransactions()) << "joining another account leaves the first";
    EXPECT_EQ(b->Transactions(), std::vector<TParsedTransaction*>{t.get()});
    EXPECT_EQ(t->Account(), b);

    // A null target returns null and leaves the record where it was.
    EXPECT_EQ(t->SwitchAccount(nullptr), nullptr);
    EXPECT_EQ(t->Account(), b);
    EXPECT_EQ(t->SwitchAccount(a), a);
    EXPECT_EQ(a->Transactions(), std::vector<TParsedTransaction*>{t.get()});
    EXPECT_FALSE(b->HasTransactions());

    a->RemoveTransaction(t.get());
    EXPECT_EQ(t->Account(), nullptr) << "an unlisted record keeps no link to the account";
    // A second removal and adding null leave the list empty and do not fail.
    a->RemoveTransaction(t.get());
    a->AddTransaction(nullptr);
    EXPECT_FALSE(a->HasTransactions());

    // The account can go first now; freeing the record afterwards must not reach it.
    delete a;
    t.reset();
    delete b;
    // Both accounts left the global list when deleted.
    EXPECT_TRUE(ParsedAccountList().empty());
}

// AssignAccount compares the text with each account's label, letter case included. A miss creates
// an account with the given file name at the end of the global list. The record moves there and
// leaves the old account.
TEST_F(ParsedAccountTest, AssignAccountByExactLabel) {
    auto* checking = new TParsedAccount("a");
    checking->SetAccountName("Checking");
    checking->SetAccountID("1");

    TParsedTransaction t;
    EXPECT_EQ(t.AssignAccount("Checking:1", "x"), checking);
    EXPECT_EQ(t.Account(), checking);
    EXPECT_TRUE(t.isTouched());

    TParsedAccount* created = t.AssignAccount("checking:1", "new.qif");
    EXPECT_NE(created, checking) << "labels compare with letter case";
    EXPECT_EQ(created->FileName(), "new.qif");
    EXPECT_EQ(t.Account(), created);
    EXPECT_FALSE(checking->HasTransactions());
    EXPECT_EQ(ParsedAccountList().back(), created);
}

TEST_F(ParsedAccountTest, ParentAccountFreedFirstLeavesNoDanglingLink) {
    auto* child = new TParsedAccount("a");
    child->SetAccountName("Child");
    // The child's label is "Child", so this call creates a new account. That account has no name,
    // id or type, so its label is "Default", and the second call finds it by that label.
    auto* parent = child->AssignParentAccount("Default", "p");
    EXPECT_NE(parent, child);
    EXPECT_EQ(child->ParentAccount(), parent);
    EXPECT_EQ(child->AssignParentAccount("Default", "p"), parent) << "found again by its label";
    delete parent;
    // Deleting the parent clears the child's link, so reading the parent's name through a record
    // gives "".
    EXPECT_EQ(child->ParentAccount(), nullptr);
    TParsedTransaction t(child);
    EXPECT_EQ(t.ParentAccountName(), "");
}

// Records are folded in order; 0 is "no date" and never becomes the minimum.
TEST_F(ParsedAccountTest, DateRange) {
    struct Case {
        const char* name;
        std::vector<TDate> dates;
        std::vector<int> removed;  // indexes freed afterwards, in this order
        TDate min, max;
    };
    // After freeing index 1 then 0 in {45010, 45000}, the first removal recomputes from 45010
    // alone. The second empties the list, which keeps the range unchanged. Negative dates count as
    // dates because only 0 is skipped.
    const Case cases[] = {
        {"dated records", {45010, 45000, 45020}, {}, 45000, 45020},
        {"an undated record keeps the minimum", {45010, 0, 45000}, {}, 45000, 45010},
        {"undated record first", {0, 45010}, {}, 45010, 45010},
        {"nothing dated", {0, 0}, {}, 0, 0},
        {"freeing the earliest recomputes", {45010, 45000, 45020}, {1}, 45010, 45020},
        {"freeing the latest recomputes", {45010, 45000, 45020}, {2}, 45000, 45010},
        {"freeing the only record keeps the range", {45000}, {0}, 45000, 45000},
        {"freeing the last record keeps the range", {45010, 45000}, {1, 0}, 45010, 45010},
        {"dates before 1899", {-5, 10}, {}, -5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedAccount a("f");
        std::vector<std::unique_ptr<TParsedTransaction>> records;
        for (TDate d : c.dates) {
            records.push_back(std::make_unique<TParsedTransaction>(&a));
            records.back()->SetDate(d);
        }
        // Destroying a record unlists it from the account, and that is what triggers the
        // recompute.
        for (int i : c.removed) records[i].reset();
        EXPECT_EQ(a.MinDate(), c.min);
        EXPECT_EQ(a.MaxDate(), c.max);
    }
}

// Reference: the range rule run eagerly, a full refresh after every removal. The account
// refreshes only when the range is read; every sequence of operations must give the same range.
struct EagerRange {
    // Indexes of the records this reference account currently holds.
    std::vector<int> listed;
    TDate min = 0, max = 0;
    // The minimum skips 0 and takes the first nonzero date. The maximum starts at 0, so only -3
    // gives min -3 and max 0, and the account must agree.
    void Fold(TDate d) {
        if (d != 0 && (min == 0 || min > d)) min = d;
        if (d > max) max = d;
    }
};

TEST_F(ParsedAccountTest, LazyDateRangeMatchesEagerRefresh) {
    // A fixed seed makes every run take the same path.
    std::mt19937 rng(7);
    // 0 appears twice, so a quarter of date changes make a record undated.
    const TDate dates[] = {0, 0, -3, 100, 200, 300, 400, 500};
    for (int round = 0; round < 200; ++round) {
        TParsedAccount* accounts[2] = {new TParsedAccount("a"), new TParsedAccount("b")};
        EagerRange ref[2];
        std::vector<std::unique_ptr<TParsedTransaction>> records(8);
        std::vector<int> owner(records.size(), -1);
        std::vector<TDate> date(records.size(), 0);
        // Recomputes only when records remain. Emptying an account keeps its last range, as
        // DateRange expects.
        const auto unlist = [&](int r) {
            EagerRange& e = ref[owner[r]];
            e.listed.erase(std::find(e.listed.begin(), e.listed.end(), r));
            if (!e.listed.empty()) {
                e.min = e.max = 0;
                for (int x : e.listed) e.Fold(date[x]);
            }
            owner[r] = -1;
        };
        for (int step = 0; step < 60; ++step) {
            const int r = static_cast<int>(rng() % records.size());
            const int acc = static_cast<int>(rng() % 2);
            switch (rng() % 5) {
                case 0:  // create or move into an account
                    if (!records[r]) records[r] = std::make_unique<TParsedTransaction>();
                    // AddTransaction into the same account lists nothing new, so skipping it keeps
                    // duplicates out of the reference list.
                    if (owner[r] == acc) break;
                    // Moving leaves the old account, which refreshes that account's range.
                    if (owner[r] >= 0) unlist(r);
                    accounts[acc]->AddTransaction(records[r].get());
                    ref[acc].listed.push_back(r);
                    ref[acc].Fold(date[r]);
                    owner[r] = acc;
                    break;
                case 1:
                case 2:  // change a date
                    if (!records[r]) break;
                    date[r] = dates[rng() % std::size(dates)];
                    records[r]->SetDate(date[r]);
                    // A date change only folds in. If 500 is later changed to 100, the max stays
                    // 500 until a removal refreshes it, and the lazy account must keep that stale
                    // value too.
                    if (owner[r] >= 0) ref[owner[r]].Fold(date[r]);
                    break;
                case 3:  // free
                    if (!records[r]) break;
                    if (owner[r] >= 0) unlist(r);
                    records[r].reset();
                    // The reference assumes a newly created record is undated.
                    date[r] = 0;
                    break;
                default:  // read
                    EXPECT_EQ(accounts[acc]->MinDate(), ref[acc].min) << "round " << round;
                    EXPECT_EQ(accounts[acc]->MaxDate(), ref[acc].max) << "round " << round;
            }
        }
        for (int acc = 0; acc < 2; ++acc) {
            EXPECT_EQ(accounts[acc]->MinDate(), ref[acc].min) << "round " << round;
            EXPECT_EQ(accounts[acc]->MaxDate(), ref[acc].max) << "round " << round;
        }
        // Records go before their accounts, so each unlists itself from a live account.
        records.clear();
        delete accounts[0];
        delete accounts[1];
    }
}

// A ListID starts with "A" and the count of live accounts, so after b is deleted, d gets "A3" like
// c. Deleting keeps the order of the others.
TEST_F(ParsedAccountTest, AccountListOrderAndListID) {
    auto* a = new TParsedAccount("a");
    auto* b = new TParsedAccount("b");
    auto* c = new TParsedAccount("c");
    EXPECT_EQ(a->ListID().rfind("A1-", 0), 0u) << a->ListID();
    EXPECT_EQ(c->ListID().rfind("A3-", 0), 0u) << c->ListID();
    delete b;
    EXPECT_EQ(ParsedAccountList(), (std::vector<TParsedAccount*>{a, c}));
    auto* d = new TParsedAccount("d");
    EXPECT_EQ(d->ListID().rfind("A3-", 0), 0u) << "counts the live accounts";
    EXPECT_EQ(ParsedAccountList(), (std::vector<TParsedAccount*>{a, c, d}));
}

TEST_F(ParsedAccountTest, DestroyFreesOwnedRecordsUnlistsDeliveredOnesThenNotifies) {
    auto* a = new TParsedAccount("a");
    // A delivered parent whose split line, added later, still belongs to the account.
    auto delivered = std::make_unique<TParsedTransaction>(a);
    // A delivered record belongs to its receiver, so destroying the account only unlists it.
    delivered->MarkDelivered();
    auto* owned = new TParsedTransaction(a);
    delivered->AddSplitTransaction(owned);
    // Never freed by the test; the account frees it as an owned record.
    new TParsedTransaction(a);

    std::vector<std::string> calls;
    a->AddViewNotify([&](TParsedAccount* sender) {
        EXPECT_EQ(sender, a);
        EXPECT_FALSE(Listed(sender)) << "the account leaves the list first";
        calls.push_back("first");
    });
    a->AddViewNotify([&](TParsedAccount*) { calls.push_back("second"); });
    // A throwing callback is ignored, and later callbacks still run in registration order.
    a->AddViewNotify([&](TParsedAccount*) { throw std::runtime_error("ignored"); });
    a->AddViewNotify([&](TParsedAccount*) { calls.push_back("after a failure"); });
    delete a;

    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "after a failure"}));
    // The owned split line was freed, so it left its parent's split list.
    EXPECT_TRUE(delivered->Split().empty()) << "the account freed the line it owned";
    EXPECT_EQ(delivered->Account(), nullptr);
    delivered.reset();  // freed once, by its receiver
}

// Shutdown clears the securities before the accounts and destroys accounts from the last. When b's
// callback runs, a is still listed. Numbering then restarts for both accounts and securities.
TEST_F(ParsedAccountTest, ShutdownFreesEverythingAndStartsOver) {
    auto* a = new TParsedAccount("a");
    new TParsedTransaction(a);
    auto kept = std::make_unique<TParsedTransaction>(a);
    kept->MarkDelivered();
    auto* b = new TParsedAccount("b");
    b->AddViewNotify([&](TParsedAccount*) {
        EXPECT_EQ(SecurityList(), nullptr) << "securities go before the accounts";
        EXPECT_TRUE(Listed(a)) << "accounts go from the last";
    });
    RegisterNamedSecurity("Acme", "ACM", "Stock");

    ShutdownStatementModel();
    EXPECT_TRUE(ParsedAccountList().empty());
    EXPECT_EQ(SecurityList(), nullptr);
    // The delivered record survives but loses its link to the freed account.
    EXPECT_EQ(kept->Account(), nullptr);
    kept.reset();

    auto* fresh = new TParsedAccount("c");
    EXPECT_EQ(fresh->ListID().rfind("A1-", 0), 0u);
    RegisterNamedSecurity("Other", "", "");
    EXPECT_EQ(GetSecurities().Security(0).ID, "1");
}

TEST_F(ParsedAccountTest, DestroyButKeepAccount) {
    auto* a = new TParsedAccount("a");
    auto t = std::make_unique<TParsedTransaction>(a);
    auto u = std::make_unique<TParsedTransaction>(a);
    // Frees the record and removes it from its account's list. The account itself stays alive, and
    // null is accepted.
    TParsedTransaction::DestroyButKeepAccount(std::move(t));
    EXPECT_EQ(a->Transactions(), std::vector<TParsedTransaction*>{u.get()})
        << "the list never keeps a freed record";
    TParsedTransaction::DestroyButKeepAccount(std::move(u));
    TParsedTransaction::DestroyButKeepAccount(nullptr);
    EXPECT_FALSE(a->HasTransactions());
}

TEST_F(ParsedAccountTest, PopulateSecurities) {
    TParsedAccount a("f");
    TParsedTransaction t(&a);
    t.SetSecurityID("111");
    t.SetSecurityType("CUSIP");
    // Looks up each record's security by type and ID and fills in its name and ticker. With no
    // security list the fields stay empty.
    a.PopulateSecurities();
    EXPECT_EQ(t.SecurityName(), "") << "no list yet";
    RegisterSecurity("111", "CUSIP", "Acme", "ACM");
    a.PopulateSecurities();
    EXPECT_EQ(t.SecurityName(), "Acme");
    EXPECT_EQ(t.Ticker(), "ACM");
}

// Inherits the TearDown, so the security list is reset after each test.
class SecurityListTest : public ParsedAccountTest {};

// The key is the name trimmed and uppercased. A repeat registration replaces Name and TypeID with
// the new values, even empty ones, but the ticker only when one is given.
TEST_F(SecurityListTest, NamedRegistrationReplacesNameAndTypeAndTickerOnlyWhenGiven) {
    EXPECT_EQ(SecurityList(), nullptr);
    RegisterNamedSecurity("Acme Corp", "ACM", "Stock");
    RegisterNamedSecurity(" ACME CORP ", "", "");
    TSecurityList& list = GetSecurities();
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Key(0), "ACME CORP");
    const TSecurity& s = list.Security(0);
    EXPECT_EQ(s.ID, "1");
    EXPECT_EQ(s.Name, " ACME CORP ");
    EXPECT_EQ(s.TypeID, "");
    EXPECT_EQ(s.Ticker, "ACM");
    RegisterNamedSecurity("acme corp", "ACX", "Fund");
    // The same entry is updated in place, so the earlier reference sees the new values.
    EXPECT_EQ(s.Ticker, "ACX");
    EXPECT_EQ(s.TypeID, "Fund");
}

// The key is the uppercased type, a colon and the ID, with an empty type stored as "INTERNAL".
// Unlike named registration, a repeat here replaces the ticker even with "".
TEST_F(SecurityListTest, IdentifierRegistration) {
    RegisterSecurity("111", "", "No type", "NT");
    RegisterSecurity("222", "cusip", "Lower", "LW");
    RegisterSecurity("222", "CUSIP", "Renamed", "");
    TSecurityList& list = GetSecurities();
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Key(0), "INTERNAL:111");
    EXPECT_EQ(list.Security(0).TypeID, "INTERNAL");
    EXPECT_EQ(list.Key(1), "CUSIP:222");
    EXPECT_EQ(list.Security(1).TypeID, "cusip") << "the type keeps its letter case";
    EXPECT_EQ(list.Security(1).Name, "Renamed");
    EXPECT_EQ(list.Security(1).Ticker, "");

    RegisterNamedSecurity("Widget", "W", "");
    // Named IDs are the entry's position plus one: the third entry gets "3".
    EXPECT_EQ(list.Security(2).ID, "3") << "named IDs continue the list's positions";
}

TEST_F(SecurityListTest, KeysIgnoreLetterCaseAndFirstEntryWins) {
    TSecurityList& list = GetSecurities();
    auto make = [](const char* name) {
        auto s = std::make_unique<TSecurity>();
        s->Name = name;
        return s;
    };
    // Add appends without checking for a match, so the second key gets index 1 even though it
    // matches the first.
    EXPECT_EQ(list.Add("Caf\xC3\xA9", make("first")), 0);
    EXPECT_EQ(list.Add("CAF\xC3\x89", make("second")), 1);
    struct Case {
        std::string key;
        int index;
    };
    const Case cases[] = {
        {"caf\xC3\xA9", 0}, {"CAF\xC3\x89", 0}, {"Cafe", -1}, {"", -1}, {"Caf\xC3\xA9 ", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(list.IndexOf(c.key), c.index);
    }
    EXPECT_EQ(list.Find("CAF\xC3\x89")->Name, "first");
}

}  // namespace
