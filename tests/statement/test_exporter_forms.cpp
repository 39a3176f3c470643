// Statement files written the way many exporters write them, read through the dispatcher as a
// load reads them: the records a user sees.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "statement/DateHelper.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserHelper.h"
#include "statement/TextDecoding.h"

namespace {

std::string Num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string DateText(TDate d) {
    if (d == 0) return "no date";
    const DateParts p = DecodeDateTime(d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    return buf;
}

void AddText(std::string& out, const char* key, std::string_view value) {
    if (!value.empty()) out += std::string(" ") + key + "=" + std::string(value);
}

void AddNumber(std::string& out, const char* key, double value) {
    if (value != 0) out += std::string(" ") + key + "=" + Num(value);
}

// "<account name>/<type> <date> <amount> bal=<balance>" and the filled texts.
std::string Describe(const TParsedTransaction& t) {
    std::string s = t.AccountName() + "/" + std::to_string(t.AccountType()) + " " +
                    DateText(t.Date()) + " " + Num(t.Amount()) + " bal=" + Num(t.Balance());
    AddText(s, "P", t.Payee());
    AddText(s, "M", t.Memo());
    AddText(s, "N", t.CheckNum());
    AddText(s, "act", t.InvestmentAction());
    AddText(s, "Y", t.SecurityName());
    AddText(s, "id", t.SecurityID());
    AddNumber(s, "Q", t.Quantity());
    AddNumber(s, "I", t.Price());
    AddText(s, "ref", t.Reference());
    return s;
}

class ExporterForms : public ::testing::Test {
protected:
    void SetUp() override {
        DefaultFormatSettings() = FormatSettings();
        TDateHelper::Initialize();
    }
    void TearDown() override {
        records_.clear();
        ShutdownStatementModel();
    }

    // Reads a file of tests/statement/data and describes the delivered transactions in order.
    std::vector<std::string> Read(const std::string& name) {
        const std::string path = std::string(BROVANE_TEST_DATA_DIR) + "/" + name;
        const int result = ParseStringsByExtension(
            TextLines::FromFile(path), path, [](int, int) { return true; },
            [this](std::unique_ptr<TParsedTransaction> t) { records_.push_back(std::move(t)); },
            [](std::unique_ptr<TParsedCategory>) {}, [](std::unique_ptr<TParsedTransaction>) {},
            [] {}, "m/d/y", "");
        std::vector<std::string> described;
        for (const auto& t : records_) described.push_back(Describe(*t));
        EXPECT_EQ(result, static_cast<int>(records_.size())) << name;
        return described;
    }

    std::vector<std::unique_ptr<TParsedTransaction>> records_;
};

using Rows = std::vector<std::string>;

TEST_F(ExporterForms, SgmlStatementWithoutClosingTagsKeepsItsLastTransaction) {
    // The last transaction runs straight into the balances and the file just ends; the ledger
    // balance still counts the balances back.
    EXPECT_EQ(Read("unclosed_checking.ofx"),
              (Rows{"CHECKING/1 2024-03-01 1500 bal=2500 P=Salary ref=MAR-001",
                    "CHECKING/1 2024-03-05 -42.5 bal=2457.5 P=Corner Bakery ref=MAR-002",
                    "CHECKING/1 2024-03-28 -19.9 bal=2437.6 P=Book Shop M=Last of the month "
                    "ref=MAR-003"}));
    EXPECT_EQ(records_.at(0)->Account()->RawBalance(), "2437.60");

    // A card statement that ends inside its last transaction; without a ledger balance the
    // balances count back from 0.
    records_.clear();
    EXPECT_EQ(Read("unclosed_card.qfx"),
              (Rows{"/2 2024-04-02 -8.75 bal=64.1 P=Coffee House ref=CC-1",
                    "/2 2024-04-09 -64.1 bal=0 P=Fuel Station ref=CC-2"}));

    // The end of the transaction list ends the last trade, before the positions list could
    // lend it another security's units and price.
    records_.clear();
    EXPECT_EQ(Read("unclosed_brokerage.ofx"),
              (Rows{"/4 2024-04-03 -255 bal=-200 act=BUYSTOCK id=111111111 Q=10 I=25 "
                    "ref=INV-1",
                    "/4 2024-04-18 200 bal=0 act=SELLSTOCK id=222222222 Q=-4 I=50 "
                    "ref=INV-2"}));
}

TEST_F(ExporterForms, EntitiesInNamesAndMemosAreDecoded) {
    EXPECT_EQ(Read("entities.ofx"),
              (Rows{"CHECKING/1 2024-05-02 -3.2 bal=118 P=Caf\u00e9 de Flore "
                    "M=Table \u2116 4 ref=E1",
                    "CHECKING/1 2024-05-03 -11 bal=107 P=<Nord> Markt M=\"Jan\" & Piet's share "
                    "ref=E2",
                    "CHECKING/1 2024-05-04 -7 bal=100 P=AT&T & Sons M=&lt; stays &nbsp; as "
                    "written ref=E3"}));
}

TEST_F(ExporterForms, EachRegisterWithoutAnAccountLineIsAnAccountOfItsOwn) {
    // A repeated header of the same type keeps its account; each other type starts one, with
    // its own running balance, and the investment register reads N as the action.
    EXPECT_EQ(Read("registers_without_account.qif"),
              (Rows{"Bank/1 2024-01-03 2000 bal=2000 P=Employer",
                    "Bank/1 2024-01-05 -800 bal=1200 P=Landlord N=1001",
                    "Bank/1 2024-01-09 -60 bal=1140 P=Grocer",
                    "Invst/4 2024-01-10 200 bal=200 act=Buy Y=Acme Corp Q=10 I=20",
                    "Invst/4 2024-01-20 5 bal=205 act=Div Y=Acme Corp",
                    "CCard/2 2024-01-12 -4.5 bal=-4.5 P=Cafe"}));
    EXPECT_EQ(ParsedAccountList().size(), 3u);
}

TEST_F(ExporterForms, PayeeListGivesNoRows) {
    EXPECT_EQ(Read("payee_list.qif"),
              (Rows{"Bank/1 2024-02-01 -6.25 bal=-6.25 P=Corner Bakery",
                    "Bank/1 2024-02-02 -30 bal=-36.25 P=City Water N=204"}));
}

TEST_F(ExporterForms, MonthWordsKeepTheirLetters) {
    EXPECT_EQ(
        Read("month_words.qif"),
        (Rows{"Bank/1 2016-08-05 -10 bal=-10 P=Mercado", "Bank/1 2016-08-05 -20 bal=-30 P=Winkel",
              "Bank/1 2016-08-31 -30 bal=-60 P=Store", "Bank/1 2016-08-02 -40 bal=-100 P=Shop"}));
}

}  // namespace
