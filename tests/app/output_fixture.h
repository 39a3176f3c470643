// Shared by the output tests: a presenter with the three record lists filled with a small set of
// records that exercises quoting, splits, investments, empty values and unchecked rows, the
// regional settings of an English-like and a German-like user, and a desktop that records the
// message boxes and opened files instead of showing them.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/CSVParser.h"
#include "app/ConvertCommand.h"
#include "app/ParsedFilePresenter.h"
#include "app/listview/ParsedListModel.h"
#include "app/utils.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/RegionalSettings.h"

namespace output_test {

using test_support::EnglishSettings;
using test_support::GermanSettings;

inline TDate Day(int year, int month, int day) {
    TDate date = 0;
    TryEncodeDate(year, month, day, date);
    return date + 13.0 / 24;  // as the date recognition delivers them
}

// The regional settings, the clean switch and the desktop, restored when the test ends.
class OutputEnvironment {
public:
    explicit OutputEnvironment(const FormatSettings& fs)
        : FSavedSettings(DefaultFormatSettings()), FSavedClean(CleanForQuotes) {
        DefaultFormatSettings() = fs;
        FPrevious = SetDesktopServices(&Desktop);
    }
    ~OutputEnvironment() {
        SetDesktopServices(FPrevious);
        DefaultFormatSettings() = FSavedSettings;
        CleanForQuotes = FSavedClean;
    }
    OutputEnvironment(const OutputEnvironment&) = delete;
    OutputEnvironment& operator=(const OutputEnvironment&) = delete;

    RecordingDesktop Desktop;

private:
    FormatSettings FSavedSettings;
    bool FSavedClean;
    IDesktopServices* FPrevious = nullptr;
};

// The three lists of one load, filled in load order. The presenter's masks are the regional
// short date, ",0.00;-,0.00" and ",0.0000;-,0.0000".
class OutputLists {
public:
    OutputLists() {
        Presenter.SetDateFormat(QString::fromStdString(DefaultFormatSettings().ShortDateFormat));
        Presenter.SetCurrencyFormat(QStringLiteral(",0.00;-,0.00"));
        Presenter.SetSharesFormat(QStringLiteral(",0.0000;-,0.0000"));
        Checking = new TParsedAccount("bank.qif");
        Checking->SetAccountName("Checking");
        Checking->SetAccountRawType("Bank");
        Brokerage = new TParsedAccount("invest.qif");
        Brokerage->SetAccountName("Brokerage");
        Brokerage->SetAccountRawType("Invst");
    }
    // The rows go first, then the accounts with everything else of the model.
    ~OutputLists() {
        Transactions.TruncateTo(0);
        Memorized.TruncateTo(0);
        ShutdownStatementModel();
    }
    OutputLists(const OutputLists&) = delete;
    OutputLists& operator=(const OutputLists&) = delete;

    TOutputSource Source(std::function<void(const QString&)> status = {}) {
        return {Presenter, &Transactions, &Categories, &Memorized, std::move(status)};
    }

    // A new checked row at the end of the list (shown by Show()).
    TParsedTransaction& Add(TParsedAccount* account, int row) {
        auto T = std::make_unique<TParsedTransaction>(account);
        T->MarkDelivered();
        T->SetRow(row);
        TParsedTransaction& ref = *T;
        Transactions.Append(std::move(T), 0);
        return ref;
    }
    TParsedCategory& AddCategory(int row) {
        auto C = std::make_unique<TParsedCategory>();
        C->SetRow(row);
        TParsedCategory& ref = *C;
        Categories.Append(std::move(C), 0);
        return ref;
    }
    TParsedTransaction& AddMemorized(int row) {
        auto M = std::make_unique<TParsedMemorized>();
        M->MarkDelivered();
        M->SetRow(row);
        TParsedTransaction& ref = *M;
        Memorized.Append(std::move(M), 0);
        return ref;
    }
    void Show() {
        Transactions.ShowPending();
        Categories.ShowPending();
        Memorized.ShowPending();
    }

    TMaskSets Masks;
    TParsedFilePresenter Presenter;
    TParsedListModel Transactions{TListKind::Transactions, Masks};
    TParsedListModel Categories{TListKind::Categories, Masks};
    TParsedListModel Memorized{TListKind::Memorized, Masks};
    TParsedAccount* Checking = nullptr;
    TParsedAccount* Brokerage = nullptr;
};

// The sample load, with the current regional settings:
//  transactions (rows 1..7): a payee with a comma; a deposit of 1,234.50 with quotes, a line break
//  and a 12-digit check number; a row without date or amount; a split parent of -30 with its two
//  split lines; an investment whose security id has leading zeros; and an unchecked row;
//  categories (1..4): one unchecked; memorized (1..3): one unchecked.
inline std::unique_ptr<OutputLists> SampleLists() {
    auto lists = std::make_unique<OutputLists>();
    OutputLists& l = *lists;

    TParsedTransaction& rent = l.Add(l.Checking, 1);
    rent.SetDate(Day(2010, 1, 25));
    rent.SetPayee("Smith, J.");
    rent.SetAmountOut(12.5);
    rent.SetMemo("Rent");
    rent.SetCheckNum("1001");
    rent.SetRawCategory("Housing:Rent");
    rent.SetBalance(987.5);
    rent.SetReference("X1");

    TParsedTransaction& deposit = l.Add(l.Checking, 2);
    deposit.SetDate(Day(2010, 1, 26));
    deposit.SetPayee("Caf\xC3\xA9 \"Z\xC3\xBCrich\"");
    deposit.SetAmountIn(1234.5);
    deposit.SetMemo("line one\r\nline two");
    deposit.SetCheckNum("123456789012");
    deposit.SetRawCategory("Food/Lunch");
    deposit.SetRawClass("Biz");
    deposit.SetBalance(2222);
    deposit.SetReference("R7");

    TParsedTransaction& blank = l.Add(l.Checking, 3);
    blank.SetMemo("  Rent ");
    blank.SetCheckNum("12345678901");
    blank.SetRawCategory("Misc");

    TParsedTransaction& parent = l.Add(l.Checking, 4);
    parent.SetDate(Day(2010, 2, 1));
    parent.SetPayee("Market");
    parent.SetAmountOut(30);
    parent.SetBalance(-1030.25);
    const struct {
        double amount;
        const char* category;
    } lines[] = {{-20, "Food"}, {-10.004, "Home"}};
    int row = 5;
    for (const auto& line : lines) {
        TParsedTransaction& split = l.Add(l.Checking, row++);
        parent.AddSplitTransaction(&split);
        split.SetSplitAmount(line.amount);
        split.SetDate(parent.Date());
        split.SetPayee(parent.Payee());
        split.SetRawCategory(line.category);
    }

    TParsedTransaction& buy = l.Add(l.Brokerage, 7);
    buy.SetDate(Day(2010, 3, 5));
    buy.SetPayee("Buy ACME");
    buy.SetInvestmentAction("Buy");
    buy.SetSecurityName("Acme Corp");
    buy.SetSecurityID("001234");
    buy.SetTicker("ACME");
    buy.SetQuantity(10);
    buy.SetPrice(12.34567);
    buy.SetCommission(5);
    buy.SetAmountOut(128.46);

    TParsedTransaction& hidden = l.Add(l.Checking, 8);
    hidden.SetDate(Day(2010, 3, 6));
    hidden.SetPayee("Hidden");
    hidden.SetAmountOut(1);

    TParsedCategory& groceries = l.AddCategory(1);
    groceries.SetName("Groceries");
    groceries.SetDescription("Food, mostly");
    groceries.SetBudget(1500);
    TParsedCategory& salary = l.AddCategory(2);
    salary.SetName("Salary");
    salary.SetCategoryType("I");
    salary.SetTax(true);
    salary.SetTaxSchedule("W-2");
    TParsedCategory& skipped = l.AddCategory(3);
    skipped.SetName("Skipped");
    TParsedCategory& gifts = l.AddCategory(4);
    gifts.SetName("Gifts \"big\"");
    gifts.SetBudget(-75.5);

    TParsedTransaction& landlord = l.AddMemorized(1);
    landlord.SetPayee("Landlord");
    landlord.SetMemo("Monthly; rent");
    landlord.SetAmountOut(950);
    landlord.SetRawCategory("Rent");
    landlord.SetTransType("Payment");
    TParsedTransaction& unused = l.AddMemorized(2);
    unused.SetPayee("Unused");
    TParsedTransaction& employer = l.AddMemorized(3);
    employer.SetPayee("Employer");
    employer.SetAmountIn(2500);
    employer.SetTransType("Deposit");

    l.Show();
    l.Transactions.SetChecked(7, false);
    l.Categories.SetChecked(2, false);
    l.Memorized.SetChecked(1, false);
    return lists;
}

// count one-line transactions, all checked, dated one day apart.
inline std::unique_ptr<OutputLists> ManyTransactions(int count) {
    auto lists = std::make_unique<OutputLists>();
    for (int i = 1; i <= count; ++i) {
        TParsedTransaction& T = lists->Add(lists->Checking, i);
        T.SetDate(Day(2000, 1, 1) + i);
        T.SetPayee("Payee " + std::to_string(i));
        T.SetAmountIn(i * 0.25);
    }
    lists->Show();
    return lists;
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// Every file in a folder, hidden ones included: no temporary file may stay behind.
inline QStringList Entries(const QTemporaryDir& dir) {
    return QDir(dir.path())
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace output_test
