// The OFX writer: dates and zones, the header and account blocks, bank, split and investment
// transactions under the writer's options, values that must not break the markup, payee
// cleaning, and whole statements read back by the OFX reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "statement/DateHelper.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserCommons.h"
#include "statement/TextDecoding.h"
#include "statement/TextPrimitives.h"
#include "tests/support/RegionalSettings.h"

namespace {

using Lines = std::vector<std::string>;

// Turns calendar fields into one TDate by encoding the day and the time separately and adding
// them. A failed encoding is only recorded as a non-fatal expectation, so the test keeps running
// with that part left at zero.
TDate DateTime(int y, int m, int d, int h = 0, int n = 0, int s = 0) {
    TDate date = 0;
    double time = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, date));
    EXPECT_TRUE(TryEncodeTime(h, n, s, 0, time));
    return date + time;
}

// The clock handed to the writer by ResetOptions. Every "present moment" in the expectations, such
// as 20240615100000, comes from this value.
TDate FixedNow() {
    return DateTime(2024, 6, 15, 10, 0, 0);
}

// The local zone's offset from UTC that the writer sees, in seconds; no value: unknown.
std::optional<long> zoneOffset = -5 * 3600;

// Hands the writer the current value of zoneOffset on each call, so a test can change the offset
// between writes without registering a new source. The cases below show that no value is written
// as "[0]".
std::optional<long> ZoneOffset() {
    return zoneOffset;
}

// Sets the system's local zone for the process (POSIX form: the offset is counted west of UTC).
void SetSystemZone(const char* tz) {
    // A null zone removes TZ, so the process falls back to the system's default zone.
    if (tz != nullptr)
        setenv("TZ", tz, 1);
    else
        unsetenv("TZ");
    // Makes the C library read TZ again, so later local-time conversions use the zone just set.
    tzset();
}

// Every writer option back to its value at program start, and the writer's surroundings those
// of the tests: a fixed clock, a zone five hours west of UTC and a user whose decimal separator
// is ",".
void ResetOptions() {
    // Both name lists are filled into a local vector that is dropped when this function returns.
    std::vector<std::string> names;
    TOFXParser::FillOFXVersions(names);
    TOFXParser::FillQFXVersions(names);
    TOFXParser::SetOFXVersion(otRegularOFX);
    TOFXParser::SetQFXVersion(-3);
    TOFXParser::SetEncoding("Western");
    TOFXParser::SetLimitMemo(true, 255);
    TOFXParser::SetDefaultAccountID("1");
    TOFXParser::SetDefaultBankID("1");
    TOFXParser::SetForceCurrency(false, "USD");
    TOFXParser::SetDefaultAccountType("CHECKING");
    TOFXParser::SetBranchID("");
    TOFXParser::SetAddDescriptionToPayee(false);
    TOFXParser::SetCloseAllTags(false);
    TOFXParser::SetNonNumericChecks(true);
    TOFXParser::SetGenerateUniqueReference(false);
    TOFXParser::SetSwitchPayeeDescription(false);
    TOFXParser::SetKeepAsInSource(false);
    TOFXParser::SetDeterministicReference(false);
    TOFXParser::SetPayeeMemoDuplicate(true);
    TOFXParser::MakeSplitTransactionsSeparate(true);
    // Clock, offset source and format settings are handed over as hooks. TearDown clears each of
    // them again.
    TOFXParser::SetClock(&FixedNow);
    // Resetting the global as well keeps an offset changed by one case from reaching the next.
    // AccountIdentity and TransactionTypePayeeMemoAndCheck call ResetOptions once per case for
    // that reason.
    zoneOffset = -5 * 3600;
    TOFXParser::SetUTCOffset(&ZoneOffset);
    TOFXParser::SetFormatSettings(test_support::GermanSettings());
}

// Fixture for the writer tests. It creates at most one bank account and one card account per test,
// on first use. records collects what the OFX reader returns in the round-trip tests.
class OFXWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The writer gets its own settings in ResetOptions, and the process-wide default is set to
        // the same values. SurroundingsFallBackToTheProcessWideOnes clears the writer's copy and
        // still expects the "." date separator from this default.
        ResetOptions();
        // Numbers must not follow the user's decimal comma.
        DefaultFormatSettings() = test_support::GermanSettings();
    }
    void TearDown() override {
        // The read-back records are released before the statement model is shut down.
        records.clear();
        ShutdownStatementModel();
        // With the hooks cleared, tests outside this fixture see the writer's own sources of time,
        // zone and number format.
        TOFXParser::SetClock(nullptr);
        TOFXParser::SetUTCOffset(nullptr);
        TOFXParser::SetFormatSettings(std::nullopt);
        DefaultFormatSettings() = FormatSettings{};
    }

    // Account type 1 gives a bank statement (STMTRS with ACCTTYPE CHECKING), as
    // AccountKindsAndTypes shows.
    TParsedAccount& Bank() {
        if (bank == nullptr) {
            bank = new TParsedAccount("out.ofx");
            bank->SetAccountType(1);
        }
        return *bank;
    }

    // Account type 2 gives a card statement (CCSTMTRS, no ACCTTYPE line).
    TParsedAccount& Card() {
        if (card == nullptr) {
            card = new TParsedAccount("out.ofx");
            card->SetAccountType(2);
        }
        return *card;
    }

    // Creates a transaction bound to the account; the fixture keeps no pointer to it. The fixed
    // reference "F1" makes FITID predictable. The default date appears in the output as
    // 20170308093000.000[-5].
    TParsedTransaction& Record(TParsedAccount& account, double amount, const char* payee = "",
                               const char* memo = "", const char* check = "",
                               TDate date = DateTime(2017, 3, 8, 9, 30)) {
        auto* t = new TParsedTransaction(&account);
        t->SetDate(date);
        t->SetAmount(amount);
        t->SetPayee(payee);
        t->SetMemo(memo);
        t->SetCheckNum(check);
        // A blank reference would make the writer generate an id from the present moment, as
        // TransactionIds shows.
        t->SetReference("F1");
        return *t;
    }

    std::vector<std::unique_ptr<TParsedTransaction>> records;

private:
    TParsedAccount* bank = nullptr;  // in ParsedAccountList
    TParsedAccount* card = nullptr;
};

// The value of each tag line of one transaction, by tag.
std::map<std::string, std::string> Tags(const Lines& lines) {
    // Builds a map from tag name to value. Lines that start with "</", lines that do not start
    // with "<", and lines with nothing after the first ">" (aggregate openings such as
    // "<STMTTRN>") are skipped. If a tag appears twice, the later value overwrites the earlier
    // one. With CloseAllTags on, the value keeps its closing tag, e.g. "-20.00</TRNAMT>".
    std::map<std::string, std::string> tags;
    for (const std::string& line : lines) {
        const std::size_t close = line.find('>');
        if (line.empty() || line[0] != '<' || line[1] == '/' || close + 1 == line.size()) continue;
        tags[line.substr(1, close - 1)] = line.substr(close + 1);
    }
    return tags;
}

// Returns the sentinel "(none)" when the tag is absent, so the tables can expect that a tag is
// left out.
std::string TagOf(const Lines& lines, const std::string& tag) {
    const auto tags = Tags(lines);
    const auto it = tags.find(tag);
    return it == tags.end() ? "(none)" : it->second;
}

// Writes one transaction into a fresh vector. For a split parent the vector holds every written
// split block, one after another.
Lines Written(TParsedTransaction& t) {
    Lines lines;
    TOFXParser::AddTransaction(lines, t);
    return lines;
}

// ---------------------------------------------------------------------------------------------

TEST_F(OFXWriterTest, DatesFollowTheTargetAndZone) {
    struct Case {
        int target;
        TDate date;
        const char* format;
        const char* expected;
    };
    // The seconds of this date appear only in the targets that write a time.
    const TDate d = DateTime(2017, 3, 8, 9, 30, 5);
    const Case cases[] = {
        {otRegularOFX, d, "", "20170308093005.000[-5]"},
        {otRegularOFX, d, "YYYYMMDD", "20170308[-5]"},
        // A mask's "/" and ":" are the user's date and time separators.
        {otRegularOFX, d, "DD/MM/YYYY HH:NN", "08.03.2017 09:30[-5]"},
        {otPeachTree, d, "", "20170308"},
        {otPeachTree, d, "YYYYMMDDHHNN", "20170308"},
        {otMSMoney99, d, "", "20170308093005"},
        {otDominioContabil, d, "", "20170308093005[-5]"},
        {otXero, d, "", "20170308093005.000[-5]"},
        // No date: the present moment where a zone is written, the calendar's start elsewhere.
        {otRegularOFX, 0, "", "20240615100000.000[-5]"},
        {otPeachTree, 0, "", "18991230"},
        // A date outside the calendar or a mask without fields gives way to the present moment.
        {otRegularOFX, 1e9, "", "20240615100000.000[-5]"},
        {otRegularOFX, d, "x", "20240615100000.000[-5]"},
    };
    // Each case switches the target before formatting. The regular form, for example, is date,
    // time, ".000" milliseconds and the zone suffix built from the -5 hour offset set in
    // ResetOptions.
    for (const Case& c : cases) {
        TOFXParser::SetOFXVersion(c.target);
        EXPECT_EQ(TOFXParser::OFXDateToStr(c.date, c.format), c.expected)
            << "target " << c.target << " " << c.format;
    }
    // The target goes back to regular OFX before the short form is checked. That form keeps only
    // the date and the zone suffix.
    TOFXParser::SetOFXVersion(otRegularOFX);
    EXPECT_EQ(TOFXParser::OFXDateToStrShort(d), "20170308[-5]");
}

// The suffix is the offset in whole hours, cut toward zero and held to ±12. For example, 5 h 30
// min gives [5], -3 h 30 min gives [-3], and 14 h gives [12].
TEST_F(OFXWriterTest, ZoneSuffixIsWholeHoursOfThePresentOffset) {
    struct Case {
        std::optional<long> seconds;
        const char* expected;
    };
    const Case cases[] = {
        {0, "[0]"},
        {3600, "[1]"},
        {5 * 3600 + 1800, "[5]"},
        {-(3 * 3600 + 1800), "[-3]"},
        // Beyond twelve hours the suffix stays at 12.
        {14 * 3600, "[12]"},
        {-13 * 3600, "[-12]"},
        {std::nullopt, "[0]"},
    };
    const TDate d = DateTime(2017, 3, 8);
    for (const Case& c : cases) {
        // Only the global changes; the registered source reads it again on the next write.
        zoneOffset = c.seconds;
        EXPECT_EQ(TOFXParser::OFXDateToStr(d), std::string("20170308000000.000") + c.expected)
            << c.expected;
    }

    // Without a source of its own the writer asks the system.
    TOFXParser::SetUTCOffset(nullptr);
    // The former TZ is saved, so the process zone can be restored after the checks.
    const char* tz = std::getenv("TZ");
    const std::optional<std::string> formerZone =
        tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
    // In POSIX form "XXX-1" is one hour east of UTC, so the suffix is [1].
    SetSystemZone("XXX-1");
    EXPECT_EQ(TOFXParser::OFXDateToStr(d), "20170308000000.000[1]");
    // "XXX5:30" is five and a half hours west, which is cut toward zero to [-5].
    SetSystemZone("XXX5:30");
    EXPECT_EQ(TOFXParser::OFXDateToStr(d), "20170308000000.000[-5]");
    // Restores the saved TZ, or removes TZ if none was set before.
    SetSystemZone(formerZone ? formerZone->c_str() : nullptr);
}

TEST_F(OFXWriterTest, SurroundingsFallBackToTheProcessWideOnes) {
    // English settings use "/" as the date separator, so the mask's "/" stays "/".
    TOFXParser::SetFormatSettings(test_support::EnglishSettings());
    EXPECT_EQ(TOFXParser::OFXDateToStr(0, "DD/MM/YYYY"), "15/06/2024[-5]");
    // With the writer's own settings cleared, the process-wide German ones from SetUp apply,
    // giving "15.06.2024".
    TOFXParser::SetFormatSettings(std::nullopt);
    EXPECT_EQ(TOFXParser::OFXDateToStr(0, "DD/MM/YYYY"), "15.06.2024[-5]");

    TOFXParser::SetClock(nullptr);
    // Once the writer's clock is cleared, the present moment comes from TDateHelper's clock.
    TDateHelper::SetClock([] { return DateTime(2020, 1, 2, 3, 4, 5); });
    EXPECT_EQ(TOFXParser::OFXDateToStr(0), "20200102030405.000[-5]");
    TDateHelper::SetClock(nullptr);
}

TEST_F(OFXWriterTest, HeaderBlock) {
    // The header is appended after any existing content; the id argument does not appear anywhere
    // in the result.
    Lines lines{"kept"};
    TOFXParser::AddOFXHeader(lines, "ignored id");
    EXPECT_EQ(lines, (Lines{"kept",
                            "OFXHEADER:100",
                            "DATA:OFXSGML",
                            "VERSION:102",
                            "SECURITY:NONE",
                            "ENCODING:USASCII",
                            "CHARSET:1252",
                            "COMPRESSION:NONE",
                            "OLDFILEUID:NONE",
                            "NEWFILEUID:NONE",
                            "",
                            "<OFX>",
                            "<SIGNONMSGSRSV1>",
                            "<SONRS>",
                            "<STATUS>",
                            "<CODE>0",
                            "<SEVERITY>INFO",
                            "<MESSAGE>OK",
                            "</STATUS>",
                            "<DTSERVER>20240615100000.000[-5]",
                            "<LANGUAGE>ENG",
                            "</SONRS>",
                            "</SIGNONMSGSRSV1>"}));

    // The Dominio target drops the milliseconds and the MESSAGE line and writes language POR.
    // CloseAllTags adds closing tags to leaf lines only.
    TOFXParser::SetOFXVersion(otDominioContabil);
    TOFXParser::SetCloseAllTags(true);
    lines.clear();
    TOFXParser::AddOFXHeader(lines, "");
    // Index 13 skips the nine header fields, the blank line, <OFX>, <SIGNONMSGSRSV1> and <SONRS>,
    // so the tail starts at <STATUS>.
    const Lines tail(lines.begin() + 13, lines.end());
    EXPECT_EQ(tail, (Lines{"<STATUS>", "<CODE>0</CODE>", "<SEVERITY>INFO</SEVERITY>", "</STATUS>",
                           "<DTSERVER>20240615100000[-5]</DTSERVER>", "<LANGUAGE>POR</LANGUAGE>",
                           "</SONRS>", "</SIGNONMSGSRSV1>"}));
}

TEST_F(OFXWriterTest, EncodingLines) {
    struct Case {
        const char* encoding;
        const char* encodingLine;
        const char* charsetLine;
    };
    const Case cases[] = {
        {"Western", "ENCODING:USASCII", "CHARSET:1252"},
        {"Polish", "ENCODING:USASCII", "CHARSET:1252"},
        {"Japanese", "ENCODING:USASCII", "CHARSET:932"},
        {"Hebrew", "ENCODING:USASCII", "CHARSET:1255"},
        {"UTF8", "ENCODING:UTF-8", "CHARSET:CSUNICODE"},
        {"Unicode", "ENCODING:UTF-8", "CHARSET:CSUNICODE"},
        {"utf8", "ENCODING:USASCII", "CHARSET:1252"},  // names are compared exactly
    };
    for (const Case& c : cases) {
        TOFXParser::SetEncoding(c.encoding);
        Lines lines;
        TOFXParser::AddOFXHeader(lines, "");
        // Index 4 is the ENCODING field and index 5 the CHARSET field of the header. Polish writes
        // the same pair as Western, and the lowercase "utf8" falls back to it as well.
        EXPECT_EQ(lines[4], c.encodingLine) << c.encoding;
        EXPECT_EQ(lines[5], c.charsetLine) << c.encoding;
    }
    Lines names{"old"};
    // The vector's previous content is replaced. "Unicode" is accepted by SetEncoding but is not
    // among the listed names.
    TOFXParser::FillOFXEncoding(names);
    EXPECT_EQ(names, (Lines{"Western", "UTF8", "Polish", "Hebrew", "Japanese"}));
}

// Account id "12-34-56" is written as "123456". BANKID is the default "1", not "999", because
// KeepAsInSource is off. CURDEF falls back to the default USD. DTSTART and DTEND are the first and
// last transaction dates at midnight, DTASOF is the last one, and BALAMT uses "." despite the
// German settings.
TEST_F(OFXWriterTest, BankStatementFrame) {
    TParsedAccount& a = Bank();
    a.SetAccountID("12-34-56");
    a.SetBankID("999");
    a.SetBalance(1234.5);
    Record(a, -20, "", "", "", DateTime(2017, 3, 1));
    Record(a, -20, "", "", "", DateTime(2017, 3, 8));

    Lines lines;
    TOFXParser::AddAccountTypeHeader(lines, a);
    TOFXParser::AddAccountHeader(lines, a);
    TOFXParser::AddAccountFooter(lines, a);
    TOFXParser::AddAccountTypeFooter(lines, a);
    EXPECT_EQ(lines, (Lines{"<BANKMSGSRSV1>",
                            "<STMTTRNRS>",
                            "<TRNUID>0",
                            "<STATUS>",
                            "<CODE>0",
                            "<SEVERITY>INFO",
                            "<MESSAGE>OK",
                            "</STATUS>",
                            "<STMTRS>",
                            "<CURDEF>USD",
                            "<BANKACCTFROM>",
                            "<BANKID>1",
                            "<ACCTID>123456",
                            "<ACCTTYPE>CHECKING",
                            "</BANKACCTFROM>",
                            "<BANKTRANLIST>",
                            "<DTSTART>20170301000000.000[-5]",
                            "<DTEND>20170308000000.000[-5]",
                            "</BANKTRANLIST>",
                            "<LEDGERBAL>",
                            "<BALAMT>1234.50",
                            "<DTASOF>20170308000000.000[-5]",
                            "</LEDGERBAL>",
                            "</STMTRS>",
                            "</STMTTRNRS>",
                            "</BANKMSGSRSV1>"}));
}

// Each case starts from reset options and a fresh account on the stack, and checks only the tags
// it lists.
TEST_F(OFXWriterTest, AccountIdentity) {
    struct Case {
        const char* name;
        void (*setup)(TParsedAccount&);
        std::map<std::string, std::string> expected;  // "(none)": no such tag
    };
    const Case cases[] = {
        {"defaults",
         [](TParsedAccount&) {},
         {{"CURDEF", "EUR"}, {"BANKID", "1"}, {"BRANCHID", "(none)"}, {"ACCTID", "A1"}}},
        {"own bank",
         [](TParsedAccount&) { TOFXParser::SetKeepAsInSource(true); },
         {{"BANKID", "999"}}},
        {"forced currency",
         [](TParsedAccount&) { TOFXParser::SetForceCurrency(true, "CAD"); },
         {{"CURDEF", "CAD"}}},
        {"branch", [](TParsedAccount&) { TOFXParser::SetBranchID(" 42 "); }, {{"BRANCHID", "42"}}},
        {"target id", [](TParsedAccount& a) { a.SetTargetAccountID(" 7-7 "); }, {{"ACCTID", "77"}}},
        {"no id", [](TParsedAccount& a) { a.SetAccountID(""); }, {{"ACCTID", "9"}}},
    };
    for (const Case& c : cases) {
        ResetOptions();
        TParsedAccount a("out.ofx");
        a.SetAccountType(1);
        a.SetAccountID("A1");
        a.SetBankID("999");
        a.SetCurrency("EUR");
        // The default " 9 " is trimmed and is used only in the case whose account id is empty. A
        // target account id takes precedence over the account's own id and is cleaned the same
        // way: " 7-7 " becomes "77".
        TOFXParser::SetDefaultAccountID(" 9 ");
        c.setup(a);
        Lines lines;
        TOFXParser::AddAccountHeader(lines, a);
        for (const auto& [tag, value] : c.expected) EXPECT_EQ(TagOf(lines, tag), value) << c.name;
    }
}

// With account type 0 the default type text decides, compared without regard to case: "Savings"
// gives SAVINGS, "Credit Card" a card statement and "Investment" an investment statement. Card and
// investment statements carry no ACCTTYPE line.
TEST_F(OFXWriterTest, AccountKindsAndTypes) {
    struct Case {
        int accountType;
        const char* defaultType;
        const char* statement;  // the statement response aggregate
        const char* acctType;   // "(none)": no ACCTTYPE line
    };
    const Case cases[] = {
        {1, "CHECKING", "STMTRS", "CHECKING"},    {3, "CHECKING", "STMTRS", "CHECKING"},
        {7, "CHECKING", "STMTRS", "CREDITLINE"},  {8, "CHECKING", "STMTRS", "SAVINGS"},
        {0, "MONEYMRKT", "STMTRS", "MONEYMRKT"},  {0, "Savings", "STMTRS", "SAVINGS"},
        {0, "Credit Card", "CCSTMTRS", "(none)"}, {2, "CHECKING", "CCSTMTRS", "(none)"},
        {4, "CHECKING", "INVSTMTRS", "(none)"},   {0, "Investment", "INVSTMTRS", "(none)"},
    };
    for (const Case& c : cases) {
        TOFXParser::SetDefaultAccountType(c.defaultType);
        TParsedAccount a("out.ofx");
        a.SetAccountType(static_cast<std::uint8_t>(c.accountType));
        Lines lines;
        TOFXParser::AddAccountHeader(lines, a);
        // Index 7 of AddAccountHeader's output is the statement aggregate, after the transaction
        // wrapper, TRNUID and the six STATUS lines.
        EXPECT_EQ(lines[7], std::string("<") + c.statement + ">") << c.accountType;
        EXPECT_EQ(TagOf(lines, "ACCTTYPE"), c.acctType) << c.accountType << c.defaultType;
    }
}

TEST_F(OFXWriterTest, CardAndInvestmentFrames) {
    TParsedAccount& card = Card();
    card.SetAccountID("4111");
    card.SetBalance(-50);
    Lines lines;
    TOFXParser::AddAccountTypeHeader(lines, card);
    TOFXParser::AddAccountHeader(lines, card);
    // Indexes 10 to 12 come after the message-set line and the nine wrapper, status, statement and
    // CURDEF lines. The card's account block has an ACCTID but no BANKID.
    const Lines cardAccount(lines.begin() + 10, lines.begin() + 13);
    EXPECT_EQ(lines.front(), "<CREDITCARDMSGSRSV1>");
    EXPECT_EQ(cardAccount, (Lines{"<CCACCTFROM>", "<ACCTID>4111", "</CCACCTFROM>"}));
    lines.clear();
    TOFXParser::AddAccountFooter(lines, card);
    TOFXParser::AddAccountTypeFooter(lines, card);
    // DTASOF is the present moment because the card has no transactions.
    EXPECT_EQ(lines, (Lines{"</BANKTRANLIST>", "<LEDGERBAL>", "<BALAMT>-50.00",
                            "<DTASOF>20240615100000.000[-5]", "</LEDGERBAL>", "</CCSTMTRS>",
                            "</CCSTMTTRNRS>", "</CREDITCARDMSGSRSV1>"}));

    TParsedAccount broker("out.ofx");
    broker.SetAccountType(4);
    broker.SetAccountID("B1");
    lines.clear();
    TOFXParser::AddAccountHeader(lines, broker);
    // In the investment header DTASOF comes before CURDEF, and BROKERID takes the default bank id
    // "1". The investment footer below writes no balance.
    const Lines start(lines.begin() + 6, lines.begin() + 13);
    EXPECT_EQ(start, (Lines{"</STATUS>", "<INVSTMTRS>", "<DTASOF>20240615100000.000[-5]",
                            "<CURDEF>USD", "<INVACCTFROM>", "<BROKERID>1", "<ACCTID>B1"}));
    lines.clear();
    TOFXParser::AddAccountFooter(lines, broker);
    TOFXParser::AddAccountTypeFooter(lines, broker);
    EXPECT_EQ(lines,
              (Lines{"</INVTRANLIST>", "</INVSTMTRS>", "</INVSTMTTRNRS>", "</INVSTMTMSGSRSV1>"}));
}

TEST_F(OFXWriterTest, BankTransactionLines) {
    // A check number on a negative amount makes the type CHECK. Tags follow the order type, date,
    // amount, id, check number, name, memo.
    TParsedTransaction& t = Record(Bank(), -20, "Shop", "weekly", "1001");
    EXPECT_EQ(Written(t), (Lines{"<STMTTRN>", "<TRNTYPE>CHECK", "<DTPOSTED>20170308093000.000[-5]",
                                 "<TRNAMT>-20.00", "<FITID>F1", "<CHECKNUM>1001", "<NAME>Shop",
                                 "<MEMO>weekly", "</STMTTRN>"}));
}

// A check without payee or memo, as each target gets it.
TEST_F(OFXWriterTest, CheckBlockByTarget) {
    struct Case {
        int ofxTarget;
        int qfxTarget;
        Lines expected;
    };
    const Case cases[] = {
        {otRegularOFX,
         -3,
         {"<STMTTRN>", "<TRNTYPE>CHECK", "<DTPOSTED>20170308093000.000[-5]", "<TRNAMT>-20.00",
          "<FITID>F1", "<CHECKNUM>1001", "<NAME>CHECK 1001", "</STMTTRN>"}},
        {otXero,
         -3,
         {"<STMTTRN>", "<TRNTYPE>DEBIT", "<DTPOSTED>20170308093000.000[-5]", "<TRNAMT>-20.00",
          "<FITID>F1", "<CHECKNUM>1001", "<NAME>CHECK 1001", "</STMTTRN>"}},
        {otPeachTree,
         -3,
         {"<STMTTRN>", "<TRNTYPE>CHECK", "<DTPOSTED>20170308", "<TRNAMT>-20.00", "<FITID>F1",
          "<CHECKNUM>1001", "<NAME>CHECK 1001", "</STMTTRN>"}},
        {otMSMoney99,
         -3,
         {"<STMTTRN>", "<TRNTYPE>CHECK", "<DTPOSTED>20170308093000", "<TRNAMT>-20.00", "<FITID>F1",
          "<CHECKNUM>1001", "<NAME>CHECK 1001", "</STMTTRN>"}},
        {otDominioContabil,
         -3,
         {"<STMTTRN>", "<TRNTYPE>CHECK", "<DTPOSTED>20170308093000[-5]", "<TRNAMT>-20.00",
          "<FITID>F1", "<CHECKNUM>201703083", "<NAME>CHECK 1001", "</STMTTRN>"}},
        {otRegularOFX,
         qfQuicken2017,
         {"<STMTTRN>", "<TRNTYPE>CHECK", "<DTPOSTED>20170308093000.000[-5]", "<TRNAMT>-20.00",
          "<FITID>F1", "<CHECKNUM>1001", "<NAME>CHECK 1001", "</STMTTRN>"}},
    };
    // Every case adds a new transaction to the same bank account. Row 3 matters only for Dominio,
    // whose CHECKNUM is the posting date followed by the row: 20170308 and 3 give 201703083.
    for (const Case& c : cases) {
        TOFXParser::SetOFXVersion(c.ofxTarget);
        TOFXParser::SetQFXVersion(c.qfxTarget);
        TParsedTransaction& t = Record(Bank(), -20, "", "", "1001");
        t.SetRow(3);
        EXPECT_EQ(Written(t), c.expected) << c.ofxTarget << "/" << c.qfxTarget;
    }
}

TEST_F(OFXWriterTest, TransactionTypePayeeMemoAndCheck) {
    struct Case {
        const char* name;
        bool card;
        double amount;
        const char* payee;
        const char* memo;
        const char* check;
        void (*setup)();
        const char* type;
        std::string expectedName;
        std::string expectedMemo;
        const char* checkNum;
    };
    // Forty characters. The NAME line keeps the first 32 of them, and because the memo is empty,
    // the full payee is copied into MEMO.
    const std::string forty = "0123456789012345678901234567890123456789";
    // Setup for the cases that keep the reset options.
    const auto none = [] {};
    const Case cases[] = {
        {"check without texts", false, -20, "", "", "1001", none, "CHECK", "CHECK 1001", "(none)",
         "1001"},
        {"no texts", false, -20, "", "", "", none, "DEBIT", "No Payee", "(none)", "(none)"},
        {"long payee", false, -20, forty.c_str(), "", "", none, "DEBIT", forty.substr(0, 32), forty,
         "(none)"},
        {"card check", true, -20, "", "", "1001", none, "DEBIT", "No Payee", "(none)", "(none)"},
        {"text check number", false, -20, "Shop", "", "A12",
         [] { TOFXParser::SetNonNumericChecks(false); }, "DEBIT", "Shop", "Shop", "(none)"},
        {"zero check number", false, -20, "Shop", "", "0",
         [] { TOFXParser::SetNonNumericChecks(false); }, "DEBIT", "Shop", "Shop", "(none)"},
        {"accepted text check", false, -20, "Shop", "", "A12", none, "CHECK", "Shop", "(none)",
         "A12"},
        {"zero amount", false, 0, "Shop", "x", "", none, "DEBIT", "Shop", "x", "(none)"},
        {"zero amount check", false, 0, "Shop", "x", "7", none, "CHECK", "Shop", "x", "7"},
        {"credit check", false, 5, "Shop", "x", "7", none, "CREDIT", "Shop", "x", "7"},
        {"Xero check", false, -5, "Shop", "x", "7", [] { TOFXParser::SetOFXVersion(otXero); },
         "DEBIT", "Shop", "x", "7"},
        {"long check number", false, -5, "Shop", "x", "1234567890123456", none, "CHECK", "Shop",
         "x", "123456789012"},
        {"payee from memo", false, -5, "", "Debit Card Purchase at CITY CAFE 12/31/2016", "", none,
         "DEBIT", "CITY CAFE", "Debit Card Purchase at CITY CAFE 12/31/2016", "(none)"},
        {"no duplicates", false, -5, "", "only memo", "",
         [] { TOFXParser::SetPayeeMemoDuplicate(false); }, "DEBIT", "(none)", "only memo",
         "(none)"},
        {"switched", false, -5, "Payee", "Memo", "",
         [] { TOFXParser::SetSwitchPayeeDescription(true); }, "DEBIT", "Memo", "Payee", "(none)"},
        {"description added", false, -5, "Payee", "Memo", "",
         [] { TOFXParser::SetAddDescriptionToPayee(true); }, "DEBIT", "Payee Memo", "Memo",
         "(none)"},
        {"OFX YNAB payee", false, -5, forty.c_str(), "m", "",
         [] { TOFXParser::SetOFXVersion(otYNAB); }, "DEBIT", forty, "m", "(none)"},
        {"QFX YNAB payee", false, -5, forty.c_str(), "m", "",
         [] { TOFXParser::SetQFXVersion(qfYNAB); }, "DEBIT", forty, "m", "(none)"},
        {"memo limit", false, -5, "p", "abcdefghijkl", "",
         [] { TOFXParser::SetLimitMemo(false, 10); }, "DEBIT", "p", "abcdefghij", "(none)"},
        {"markup and ampersand", false, -5, "Tom & <b>Jerry</b><BR>Ltd", " a&b ", "", none, "DEBIT",
         "Tom   bJerry/bLtd", "a b", "(none)"},
        {"accents under Western", false, -5, "Café Łódź", "Straße 1", "", none, "DEBIT",
         "Cafe Lodz", "Stra?e 1", "(none)"},
        {"typography under Western", false, -5, "Joe’s – “Diner”", "Open… 24/7", "", none, "DEBIT",
         "Joe's - \"Diner\"", "Open... 24/7", "(none)"},
        // The payee's limit holds after an ellipsis became three dots.
        {"ellipsis at the limit", false, -5, "abcdefghijklmnopqrstuvwxyz01234…", "m", "", none,
         "DEBIT", "abcdefghijklmnopqrstuvwxyz01234.", "m", "(none)"},
        {"accents under UTF8", false, -5, "Café Łódź", "Straße 1", "",
         [] { TOFXParser::SetEncoding("UTF8"); }, "DEBIT", "Café Łódź", "Straße 1", "(none)"},
        {"control characters", false, -5, "a\tb", "x\ny", "", none, "DEBIT", "a b", "x y",
         "(none)"},
        {"line break under UTF8", false, -5, "a\r\nb", "x\ny", "",
         [] { TOFXParser::SetEncoding("UTF8"); }, "DEBIT", "a b", "x y", "(none)"},
    };
    // Options are reset before each case because several setups change them.
    for (const Case& c : cases) {
        ResetOptions();
        c.setup();
        // A check number is dropped on a card account, and the type becomes DEBIT. With
        // NonNumericChecks off, "A12" and "0" are dropped too, and the payee fills MEMO.
        TParsedTransaction& t =
            Record(c.card ? Card() : Bank(), c.amount, c.payee, c.memo, c.check);
        // Further results read from the table: a check of at most 12 characters is kept; a zero
        // amount with a check is CHECK; a positive amount is CREDIT even with a check; and Xero
        // writes DEBIT.
        const Lines lines = Written(t);
        // Markup handling: "&" becomes a blank and the angle brackets of "<b>" are removed, while
        // "<BR>" is removed whole. So "Tom & <b>" becomes "Tom   b" with three blanks.
        EXPECT_EQ(TagOf(lines, "TRNTYPE"), c.type) << c.name;
        // "…" becomes "..." before the 32-character cut. 31 letters and digits plus three dots
        // make 34 characters, so one dot is left.
        EXPECT_EQ(TagOf(lines, "NAME"), c.expectedName) << c.name;
        // SetLimitMemo(false, 10) still cuts "abcdefghijkl" to its first 10 characters.
        EXPECT_EQ(TagOf(lines, "MEMO"), c.expectedMemo) << c.name;
        // Under Western, "ß" becomes "?" and "Ł" becomes "L". Under UTF8 both are kept. Tabs and
        // line breaks become single blanks in every encoding.
        EXPECT_EQ(TagOf(lines, "CHECKNUM"), c.checkNum) << c.name;
    }
}

TEST_F(OFXWriterTest, DominioTarget) {
    TOFXParser::SetOFXVersion(otDominioContabil);
    TParsedTransaction& t = Record(Bank(), -5, "Shop", "Shop Street 1");
    // Row 7 gives CHECKNUM 201703087 even without a check number.
    t.SetRow(7);
    Lines lines = Written(t);
    EXPECT_EQ(TagOf(lines, "CHECKNUM"), "201703087");
    // With the memo "Shop Street 1", which contains the payee, no NAME line is written. With the
    // memo "Street" below, the payee is written.
    EXPECT_EQ(TagOf(lines, "NAME"), "(none)");
    EXPECT_EQ(TagOf(lines, "DTPOSTED"), "20170308093000[-5]");
    t.SetMemo("Street");
    lines = Written(t);
    EXPECT_EQ(TagOf(lines, "NAME"), "Shop");
}

TEST_F(OFXWriterTest, TransactionIds) {
    TParsedTransaction& t = Record(Bank(), -20, "Corner shop");
    // The reference is escaped for the markup, not cleaned like payee texts.
    t.SetReference("A&B<1>");
    EXPECT_EQ(TagOf(Written(t), "FITID"), "A&amp;B&lt;1&gt;");

    // A reference of blanks counts as none: the transaction still gets its FITID.
    t.SetReference("  ");
    // The generated id is "R" followed by the present moment as date, time and milliseconds, plus
    // a further tail compared by neither check here.
    EXPECT_EQ(TagOf(Written(t), "FITID").substr(0, 18), "R20240615100000000");
    t.SetReference("A&B<1>");

    TOFXParser::SetGenerateUniqueReference(true);
    const std::string first = TagOf(Written(t), "FITID");
    // Two writes of one transaction with unique references on get different ids.
    const std::string second = TagOf(Written(t), "FITID");
    EXPECT_EQ(first.substr(0, 18), "R20240615100000000");
    EXPECT_NE(first, second);

    // The deterministic id is "R" plus the hash of the date text, the amount and the upper-cased
    // payee, joined without separators.
    TOFXParser::SetDeterministicReference(true);
    const std::string fixed = TagOf(Written(t), "FITID");
    EXPECT_EQ(fixed, "R" + FnvHashAsText("20170308093000.000[-5]-20.00CORNER SHOP"));
    EXPECT_EQ(TagOf(Written(t), "FITID"), fixed);
    // The date text carries the present zone offset, and so does the id.
    zoneOffset = 3600;
    EXPECT_NE(TagOf(Written(t), "FITID"), fixed);

    TOFXParser::SetGenerateUniqueReference(false);
    // With unique generation off and no reference, the deterministic id still applies. Once the
    // offset is back at -5 h, it equals the first value again.
    t.SetReference("");
    zoneOffset = -5 * 3600;
    EXPECT_EQ(TagOf(Written(t), "FITID"), fixed);
}

TEST_F(OFXWriterTest, SplitTransactions) {
    TParsedTransaction& parent = Record(Bank(), -30, "Diner", "Lunch");
    // Each split line is bound to the bank account and added to the parent. It carries only a
    // category, a split amount and a reference.
    auto split = [&](const char* category, double amount, const char* id) {
        auto* line = new TParsedTransaction(&Bank());
        line->SetRawCategory(category);
        line->SetSplitAmount(amount);
        line->SetReference(id);
        parent.AddSplitTransaction(line);
        return line;
    };
    TParsedTransaction* food = split("Food", -20, "S1");
    TParsedTransaction* fuel = split("Fuel", 0, "S2");
    TParsedTransaction* tip = split("", -10, "S3");

    // Each split with a non-zero amount is written as its own STMTTRN with its own FITID and its
    // split amount, and with the parent's payee and date. Its memo is "category - parent memo", or
    // the parent's memo alone when the category is empty. The zero-amount "Fuel" line is not
    // written.
    const Lines lines = Written(parent);
    EXPECT_EQ(lines, (Lines{"<STMTTRN>", "<TRNTYPE>DEBIT", "<DTPOSTED>20170308093000.000[-5]",
                            "<TRNAMT>-20.00", "<FITID>S1", "<NAME>Diner", "<MEMO>Food - Lunch",
                            "</STMTTRN>", "<STMTTRN>", "<TRNTYPE>DEBIT",
                            "<DTPOSTED>20170308093000.000[-5]", "<TRNAMT>-10.00", "<FITID>S3",
                            "<NAME>Diner", "<MEMO>Lunch", "</STMTTRN>"}));
    // The split lines keep what they received, the unwritten one included.
    EXPECT_EQ(fuel->Memo(), "Fuel - Lunch");
    EXPECT_EQ(fuel->Payee(), "Diner");
    EXPECT_EQ(tip->Date(), parent.Date());
    EXPECT_EQ(food->Memo(), "Food - Lunch");

    // With separation off, the parent is written once with its full amount and its own reference.
    TOFXParser::MakeSplitTransactionsSeparate(false);
    const Lines whole = Written(parent);
    EXPECT_EQ(TagOf(whole, "TRNAMT"), "-30.00");
    EXPECT_EQ(TagOf(whole, "FITID"), "F1");
}

TEST_F(OFXWriterTest, CloseAllTagsClosesOnlyTagLines) {
    TOFXParser::SetCloseAllTags(true);
    TParsedTransaction& t = Record(Bank(), -20, "Shop", "weekly");
    Lines lines = Written(t);
    EXPECT_EQ(lines[0], "<STMTTRN>");
    // Only leaf tags get a closing tag; aggregate lines such as <STMTTRN> stay as they are.
    EXPECT_EQ(lines[3], "<TRNAMT>-20.00</TRNAMT>");
    EXPECT_EQ(lines.back(), "</STMTTRN>");

    Lines tag;
    TOFXParser::SetCloseAllTags(false);
    // A true final argument closes the tag even with CloseAllTags off, and the value " 0 " is
    // trimmed. A value of blanks writes no line at all.
    TOFXParser::AddOFXTag(tag, "<CODE>", " 0 ", true);
    TOFXParser::AddOFXTag(tag, "<MEMO>", "  ", true);
    TOFXParser::TransactionItemToOFX(tag, "<NAME>", "x");
    EXPECT_EQ(tag, (Lines{"<CODE>0</CODE>", "<NAME>x"}));
}

TEST_F(OFXWriterTest, InvestmentTradeLines) {
    // A positive amount with a positive ShrsIn quantity is written as a buy.
    TParsedTransaction& t = Record(Bank(), 125);
    t.SetInvestmentAction("ShrsIn");
    t.SetQuantity(10);
    t.SetPrice(-12.5);
    t.SetCommission(-1.5);
    t.SetSecurityID("US0001");
    t.SetSecurityType("CUSIP");
    Lines lines;
    // Price and commission are written as magnitudes (12.5000 and 1.50 from -12.5 and -1.5). TOTAL
    // is the negated amount. UNITS carries four decimals. BUYTYPE is closed even though
    // CloseAllTags is off.
    TOFXParser::AddInvestmentTransaction(lines, t);
    EXPECT_EQ(lines, (Lines{"<BUYMF>",
                            "<INVBUY>",
                            "<INVTRAN>",
                            "<FITID>F1",
                            "<DTTRADE>20170308093000.000[-5]",
                            "<DTSETTLE>20170308093000.000[-5]",
                            "</INVTRAN>",
                            "<SECID>",
                            "<UNIQUEID>US0001",
                            "<UNIQUEIDTYPE>CUSIP",
                            "</SECID>",
                            "<UNITS>10.0000",
                            "<UNITPRICE>12.5000",
                            "<COMMISSION>1.50",
                            "<TOTAL>-125.00",
                            "<SUBACCTSEC>CASH",
                            "<SUBACCTFUND>CASH",
                            "</INVBUY>",
                            "<BUYTYPE>BUY</BUYTYPE>",
                            "</BUYMF>"}));
}

TEST_F(OFXWriterTest, InvestmentTradeDirection) {
    struct Case {
        const char* action;
        double quantity;
        double amount;
        const char* opening;  // "" when nothing is written
        const char* units;
        const char* total;
        const char* closing;
    };
    // For a buy, UNITS is +|quantity| and TOTAL is -|amount|. For a sell, UNITS is -|quantity| and
    // TOTAL is +|amount|. For example, sellstock with quantity 5 and amount -60 gives -5.0000 and
    // 60.00. ShrsIn with zero quantity writes nothing.
    const Case cases[] = {
        {"ShrsIn", 10, 125, "<BUYMF>", "10.0000", "-125.00", "</BUYMF>"},
        {"ShrsIn", 0, 125, "", "", "", ""},
        {"sellstock", 5, -60, "<SELLMF>", "-5.0000", "60.00", "</SELLMF>"},
        {"ShrsOut", -3, 40, "<SELLMF>", "-3.0000", "40.00", "</SELLMF>"},
        // A named buy or sell wins over the quantity's sign, and needs no quantity.
        {"BUY", -2, 10, "<BUYMF>", "2.0000", "-10.00", "</BUYMF>"},
        {"Sell", 0, 10, "<SELLMF>", "0.0000", "10.00", "</SELLMF>"},
    };
    for (const Case& c : cases) {
        TParsedTransaction& t = Record(Bank(), c.amount);
        t.SetInvestmentAction(c.action);
        t.SetQuantity(c.quantity);
        Lines lines;
        TOFXParser::AddInvestmentTransaction(lines, t);
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.quantity));
        // An empty opening in the table stands for "no output at all".
        if (*c.opening == 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.opening);
        EXPECT_EQ(lines.back(), c.closing);
        EXPECT_EQ(TagOf(lines, "UNITS"), c.units);
        EXPECT_EQ(TagOf(lines, "TOTAL"), c.total);
    }
}

TEST_F(OFXWriterTest, InvestmentTradeWithoutReference) {
    TParsedTransaction& t = Record(Bank(), 100);
    t.SetReference("");
    t.SetInvestmentAction("BUY");
    t.SetQuantity(1);
    Lines lines;
    TOFXParser::AddInvestmentTransaction(lines, t);
    const std::string id = TagOf(lines, "FITID");
    // Without a reference, the trade's id starts with "R" and the trade date and time, not the
    // present moment as for bank transactions in TransactionIds. A tail follows.
    EXPECT_EQ(id.substr(0, 15), "R20170308093000");
    EXPECT_GT(id.size(), 15u);
}

TEST_F(OFXWriterTest, InvestmentCashMovement) {
    TParsedTransaction& t = Record(Bank(), 15, "Dividend", "Acme");
    Lines lines;
    TOFXParser::AddInvestmentBankTransaction(lines, t);
    // INVBANKTRAN wraps a STMTTRN, and its SUBACCTFUND line is closed even with CloseAllTags off.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "<INVBANKTRAN>");
    EXPECT_EQ(lines[1], "<STMTTRN>");
    EXPECT_EQ(lines[lines.size() - 2], "<SUBACCTFUND>CASH</SUBACCTFUND>");
    EXPECT_EQ(lines.back(), "</INVBANKTRAN>");

    // A zero amount writes no block at all.
    t.SetAmount(0);
    lines.clear();
    TOFXParser::AddInvestmentBankTransaction(lines, t);
    EXPECT_TRUE(lines.empty());
}

TEST_F(OFXWriterTest, SecuritiesList) {
    // The second security has a line break in its id, an empty id type and no ticker.
    RegisterSecurity("US0001", "CUSIP", "AT&T <Class A>", "T");
    RegisterSecurity("X\n1", "", "No ticker", "");
    Lines lines;
    // The name is escaped, the line break in the id becomes a blank, the empty type becomes
    // INTERNAL, and an empty ticker writes no TICKER line. Each security is written as MFINFO with
    // MFTYPE OTHER.
    TOFXParser::OFXSecurities(lines, GetSecurities());
    EXPECT_EQ(lines, (Lines{"<SECLISTMSGSRSV1>",
                            "<SECLIST>",
                            "<MFINFO>",
                            "<SECINFO>",
                            "<SECID>",
                            "<UNIQUEID>US0001",
                            "<UNIQUEIDTYPE>CUSIP",
                            "</SECID>",
                            "<SECNAME>AT&amp;T &lt;Class A&gt;",
                            "<TICKER>T",
                            "</SECINFO>",
                            "<MFTYPE>OTHER",
                            "</MFINFO>",
                            "<MFINFO>",
                            "<SECINFO>",
                            "<SECID>",
                            "<UNIQUEID>X 1",
                            "<UNIQUEIDTYPE>INTERNAL",
                            "</SECID>",
                            "<SECNAME>No ticker",
                            "</SECINFO>",
                            "<MFTYPE>OTHER",
                            "</MFINFO>",
                            "</SECLIST>",
                            "</SECLISTMSGSRSV1>"}));
}

TEST(OFXWriterTexts, EscapeXML) {
    EXPECT_EQ(EscapeXML("a&b<c>d"), "a&amp;b&lt;c&gt;d");
    // Escaping is applied again to text that is already escaped, so "&amp;" becomes "&amp;amp;".
    EXPECT_EQ(EscapeXML("&amp;"), "&amp;amp;");
    EXPECT_EQ(EscapeXML(""), "");
}

TEST(OFXWriterTexts, CleanPayee) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Known prefixes are removed regardless of case, "^" is dropped and "*" becomes a blank. A
    // date of eight or more characters is removed from the start or the end, and trailing blanks
    // are trimmed.
    const Case cases[] = {
        {"Debit Card Purchase at CITY CAFE", "CITY CAFE"},
        {"debit card purchase, CITY CAFE", "CITY CAFE"},
        {"DIRECT DEBIT TO Power Co", "Power Co"},
        {"Online Bill Payment, Water^Board", "WaterBoard"},
        {"12/31/2016 CITY CAFE", "CITY CAFE"},
        {"CITY CAFE 12/31/2016", "CITY CAFE"},
        {"A*B", "A B"},
        {"Starbucks Seattle", "Starbucks Seattle"},  // a long first word that is no date
        {"1/2/2016 CAFE", "CAFE"},
        {"1/2/16 CAFE", "1/2/16 CAFE"},  // too short to be taken for a date
        {"CAFE 12/31/2016 ", "CAFE"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanPayee(c.text), c.expected) << c.text;
}

TEST(OFXWriterTexts, NormalizeASCIIAndActions) {
    // This suite has no fixture and no ResetOptions, so it sets the encoding itself and restores
    // the one it changed.
    TOFXParser::SetEncoding("Western");
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"Café", "Cafe"},
        {"ÀÉÎÕÜÇÑÝÿ", "AEIOUCNYy"},
        {"Łódź Đ", "Lodz D"},
        {"Straße Æ", "Stra?e ?"},
        {"5€ ©", "5? ?"},
        {"e\xcc\x81", "e"},
        {"日本", "??"},
        {"a\tb\x01", "a b "},
        {"\xff", "?"},
        // Typographic marks become their ASCII look-alikes.
        {"Joe’s – €5", "Joe's - ?5"},
        {"“Quoted” ‘single’ «angle» ‹one›", "\"Quoted\" 'single' \"angle\" 'one'"},
        {"Wait…", "Wait..."},
        {"a\u00a0b\u2009c\u202fd", "a b c d"},
        {"em—en–bar―minus−soft\u00adhy‐phen", "em-en-bar-minus-soft-hy-phen"},
        {"„low‚ 5′ 6″", "\"low' 5' 6\""},
        {"√ ‰ • ™", "? ? ? ?"},
    };
    // Outside ASCII, characters with a known base letter or look-alike are mapped, and others
    // become "?". Control characters become blanks.
    for (const Case& c : cases) EXPECT_EQ(TOFXParser::NormalizeASCII(c.text), c.expected);
    TOFXParser::SetEncoding("Polish");
    // Under Polish the text is returned unchanged, tab included.
    EXPECT_EQ(TOFXParser::NormalizeASCII("Łódź\t"), "Łódź\t");
    TOFXParser::SetEncoding("Western");

    // The action is trimmed and upper-cased. A text starting with "buy" or "sell" becomes BUY or
    // SELL, as " buyX " and "SellMF" show; any other text is only upper-cased.
    EXPECT_EQ(TOFXParser::GetInvestmentAction(" buyX "), "BUY");
    EXPECT_EQ(TOFXParser::GetInvestmentAction("SellMF"), "SELL");
    EXPECT_EQ(TOFXParser::GetInvestmentAction("ShrsIn"), "SHRSIN");
}

TEST(OFXWriterTexts, OptionsAndTargetLists) {
    // A blank bank id is not kept; the getter then returns "1".
    TOFXParser::SetDefaultBankID("  ");
    EXPECT_EQ(TOFXParser::GetDefaultBankID(), "1");
    TOFXParser::SetDefaultAccountID(" 77 ");
    EXPECT_EQ(TOFXParser::GetDefaultAccountID(), "77");
    TOFXParser::SetDefaultAccountID("");
    // The currency is stored even when not forced.
    TOFXParser::SetForceCurrency(false, "GBP");
    EXPECT_EQ(TOFXParser::GetDefaultCurrency(), "GBP");
    TOFXParser::SetForceCurrency(false, "USD");
    TOFXParser::SetDefaultAccountType(" savings ");
    // The account type is kept verbatim, blanks and case included.
    EXPECT_EQ(TOFXParser::GetDefaultAccountType(), " savings ");
    TOFXParser::SetDefaultAccountType("CHECKING");

    Lines names;
    TOFXParser::FillOFXVersions(names);
    // The names are indexed by the ot constants. The QFX fill below replaces the vector's content
    // with 6 names indexed by the qf constants.
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[otPeachTree], "PeachTree");
    EXPECT_EQ(names[otDominioContabil], "Domínio Contábil");
    TOFXParser::FillQFXVersions(names);
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[qfYNAB], "YNAB");

    // Each call returns the previous value plus one.
    const int first = NextReferenceNumber();
    EXPECT_EQ(NextReferenceNumber(), first + 1);
}

// ---------------------------------------------------------------------------------------------
// Whole statements read back by the OFX reader.

// The statement's lines as the bytes of a file in the encoding that its header names: ASCII for
// "Western" (whose texts are ASCII already), UTF-8 for "UTF8", Windows-1252 for "Polish" (texts
// here hold no character outside Latin-1).
std::string FileBytes(const Lines& lines, const std::string& encoding) {
    std::string text;
    // Every line ends with CRLF, and UTF8 is returned as it is.
    for (const std::string& line : lines) text += line + "\r\n";
    if (encoding == "UTF8") return text;
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        // Advances i past one code point. Each code point below the checked bound is then written
        // as a single byte with that value.
        const char32_t cp = text::NextCodePoint(text, i);
        EXPECT_LT(cp, encoding == "Western" ? 0x80u : 0x100u) << encoding;
        bytes.push_back(static_cast<char>(cp));
    }
    return bytes;
}

// One written form of a statement: leaf tags closed or not, and the encoding named in the header.
struct RoundTripForm {
    bool closeAllTags;
    const char* encoding;
};

// Written by a user whose decimal separator is ",", read back by the OFX reader.
class OFXRoundTrip : public OFXWriterTest, public ::testing::WithParamInterface<RoundTripForm> {
protected:
    void SetUp() override {
        // The base SetUp runs first, so its ResetOptions does not undo the parameter's options.
        OFXWriterTest::SetUp();
        TOFXParser::SetCloseAllTags(GetParam().closeAllTags);
        TOFXParser::SetEncoding(GetParam().encoding);
    }

    void Read(const Lines& lines) {
        // The reader gets the file bytes and a file path, along with a callback taking two ints
        // that always returns true. Each transaction it reads is moved into records.
        const int count = TOFXParser::ParseStrings(
            TextLines::FromBytes(FileBytes(lines, GetParam().encoding)), "/tmp/out.ofx",
            [](int, int) { return true; },
            [this](std::unique_ptr<TParsedTransaction> t) { records.push_back(std::move(t)); });
        // The count the reader returns must match the number of transactions it delivered.
        EXPECT_EQ(count, static_cast<int>(records.size()));
    }
};

TEST_P(OFXRoundTrip, StatementOfThreeAccountsReadsBack) {
    // Only the Western form folds accented letters, so the expectations below depend on it.
    const bool western = std::string(GetParam().encoding) == "Western";
    TParsedAccount& bank = Bank();
    bank.SetAccountID("12345");
    bank.SetCurrency("EUR");
    bank.SetBalance(1000.5);
    std::vector<TParsedTransaction*> written;
    auto add = [&](TParsedAccount& a, TDate date, double amount, const char* payee,
                   const char* memo, const char* check, const char* id) {
        TParsedTransaction& t = Record(a, amount, payee, memo, check, date);
        t.SetReference(id);
        written.push_back(&t);
        return &t;
    };
    add(bank, DateTime(2017, 3, 1, 9, 30, 15), -20.5, "Corner Shop", "Milk & bread", "", "B1");
    add(bank, DateTime(2017, 3, 2), 1500, "Employer", "Salary March", "", "B2");
    add(bank, DateTime(2017, 3, 5, 18), -300.25, "Landlord", "Rent", "1001", "B3");
    TParsedAccount& card = Card();
    card.SetAccountID("4111-0000");
    card.SetBalance(-75);
    add(card, DateTime(2017, 3, 3), -75, "Librería Año", "Novelas de García", "", "C1");
    add(card, DateTime(2017, 3, 4), 25.4, "Refund Desk", "Returned novel", "", "C2");
    // Account type 4 makes this an investment statement.
    auto* broker = new TParsedAccount("out.ofx");
    broker->SetAccountType(4);
    broker->SetAccountID("BRK1");
    TParsedTransaction* trade = add(*broker, DateTime(2017, 3, 6), -129.95, "", "", "", "I1");
    trade->SetInvestmentAction("BUYSTOCK");
    trade->SetQuantity(10);
    trade->SetPrice(12.5);
    trade->SetCommission(4.95);
    trade->SetSecurityID("US0001");
    trade->SetSecurityType("CUSIP");
    TParsedTransaction* dividend =
        add(*broker, DateTime(2017, 3, 7), 15, "Acme Fund", "Dividend", "", "I2");
    // The security is written only by OFXSecurities at the end of the file, and the reader uses it
    // to fill name and ticker for the trade.
    RegisterSecurity("US0001", "CUSIP", "Acme & Sons Fund", "ACM");

    Lines file;
    TOFXParser::AddOFXHeader(file, "");
    // Accounts are written one after another, each with its own transactions in the order they
    // were added. The reader returns them in the same order, which the index-based comparison
    // below relies on.
    for (TParsedAccount* a : {&bank, &card, broker}) {
        TOFXParser::AddAccountTypeHeader(file, *a);
        TOFXParser::AddAccountHeader(file, *a);
        for (TParsedTransaction* t : written) {
            if (t->Account() != a) continue;
            // The trade and the dividend go through the investment writers, and every other
            // transaction through the bank writer.
            if (t == trade)
                TOFXParser::AddInvestmentTransaction(file, *t);
            else if (t == dividend)
                TOFXParser::AddInvestmentBankTransaction(file, *t);
            else
                TOFXParser::AddTransaction(file, *t);
        }
        TOFXParser::AddAccountFooter(file, *a);
        TOFXParser::AddAccountTypeFooter(file, *a);
    }
    TOFXParser::OFXSecurities(file, GetSecurities());
    TOFXParser::AddOFXFooter(file);
    Read(file);

    // Records are compared pairwise by position with what was written.
    ASSERT_EQ(records.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const TParsedTransaction& in = *written[i];
        const TParsedTransaction& out = *records[i];
        SCOPED_TRACE(in.Reference());
        EXPECT_EQ(out.Reference(), in.Reference());
        EXPECT_EQ(out.Date(), in.Date());
        EXPECT_DOUBLE_EQ(out.Amount(), in.Amount());
        EXPECT_EQ(out.CheckNum(), in.CheckNum());
        EXPECT_EQ(out.AccountType(), in.AccountType());
        // The trade has no payee or memo, so it is left out of the text comparison.
        if (&in != trade) {
            // The writer turns "&" into a blank, and the reader folds runs of blanks.
            EXPECT_EQ(out.Payee(),
                      in.Payee() == "Librería Año" && western ? "Libreria Ano" : in.Payee());
            std::string memo(in.Memo() == "Milk & bread" ? "Milk bread" : in.Memo());
            // Under Western the accents in this memo are folded as well.
            if (memo == "Novelas de García" && western) memo = "Novelas de Garcia";
            EXPECT_EQ(out.Memo(), memo);
        }
    }
    EXPECT_EQ(records[0]->AccountID(), "12345");
    EXPECT_EQ(records[0]->Currency(), "EUR");
    // BANKID is the default "1" because KeepAsInSource is off.
    EXPECT_EQ(records[0]->BankID(), "1");
    // The last bank transaction carries the ledger balance. Earlier ones get the balance before
    // the later amounts: 1000.5 - 1500 - (-300.25) = -199.25.
    EXPECT_DOUBLE_EQ(records[2]->Balance(), 1000.5);
    EXPECT_DOUBLE_EQ(records[0]->Balance(), 1000.5 + 300.25 - 1500);
    // The hyphen of "4111-0000" is dropped when the account id is written.
    EXPECT_EQ(records[3]->AccountID(), "41110000");
    EXPECT_DOUBLE_EQ(records[4]->Balance(), -75);

    const TParsedTransaction& bought = *records[5];
    EXPECT_EQ(bought.AccountID(), "BRK1");
    // BUYSTOCK is written as a BUYMF block and read back under that name.
    EXPECT_EQ(bought.InvestmentAction(), "BUYMF");
    EXPECT_DOUBLE_EQ(bought.Quantity(), 10);
    EXPECT_DOUBLE_EQ(bought.Price(), 12.5);
    EXPECT_DOUBLE_EQ(bought.Commission(), 4.95);
    EXPECT_EQ(bought.SecurityID(), "US0001");
    EXPECT_EQ(bought.SecurityType(), "CUSIP");
    // The name arrives unescaped, from the SECLIST written at the end of the file.
    EXPECT_EQ(bought.SecurityName(), "Acme & Sons Fund");
    EXPECT_EQ(bought.Ticker(), "ACM");
}

// Five forms: both tag styles for Western and UTF8, and open tags for Polish.
INSTANTIATE_TEST_SUITE_P(
    Forms, OFXRoundTrip,
    ::testing::Values(RoundTripForm{false, "Western"}, RoundTripForm{true, "Western"},
                      RoundTripForm{false, "UTF8"}, RoundTripForm{true, "UTF8"},
                      RoundTripForm{false, "Polish"}),
    [](const ::testing::TestParamInfo<RoundTripForm>& info) {
        // Test names join the encoding with the tag style, such as "UTF8Closed".
        return std::string(info.param.encoding) + (info.param.closeAllTags ? "Closed" : "Open");
    });

// ---------------------------------------------------------------------------------------------
// A bank statement as written, read by ofxdump (Debian package ofx).

class OfxdumpReadsTheStatement : public OFXRoundTrip {};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes one bank statement in each form and runs ofxdump on it, checking the exit status, the
// absence of "ERROR" and some of the values it prints.
TEST_P(OfxdumpReadsTheStatement, WithoutError) {
    const std::filesystem::path tool = "/usr/bin/ofxdump";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "ofxdump not installed (Debian package ofx): statement not checked by it";

    TParsedAccount& bank = Bank();
    bank.SetAccountID("12-345");
    bank.SetBalance(1234.5);
    // A check with no reference, so its id is generated.
    TParsedTransaction& check = Record(bank, -20, "", "", "1001", DateTime(2017, 3, 1));
    check.SetReference("");
    // The escaped reference "R&D 7" must come back unescaped in ofxdump's output.
    Record(bank, 1500.25, "Employer & Co <Payroll>", "Salary – March", "", DateTime(2017, 3, 2))
        .SetReference("R&D 7");
    TParsedTransaction& parent = Record(bank, -30, "Café Crème", "Lunch", "", DateTime(2017, 3, 3));
    // Two split lines of -20 and -10 make up the parent's -30.
    for (double amount : {-20.0, -10.0}) {
        auto* line = new TParsedTransaction(&bank);
        line->SetRawCategory("Food");
        line->SetSplitAmount(amount);
        parent.AddSplitTransaction(line);
    }

    Lines file;
    TOFXParser::AddOFXHeader(file, "");
    TOFXParser::AddAccountTypeHeader(file, bank);
    TOFXParser::AddAccountHeader(file, bank);
    // Split lines are skipped here because the parent writes them itself, as SplitTransactions
    // shows.
    for (TParsedTransaction* t : bank.Transactions())
        if (!t->SplitPart()) TOFXParser::AddTransaction(file, *t);
    TOFXParser::AddAccountFooter(file, bank);
    TOFXParser::AddAccountTypeFooter(file, bank);
    TOFXParser::AddOFXFooter(file);

    // One folder per test, named after the current test, under the build directory.
    const std::filesystem::path folder =
        std::filesystem::path(BROVANE_BINARY_DIR) / "ofxdump-check" /
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder);
    const std::filesystem::path statement = folder / "statement.ofx";
    {
        std::ofstream out(statement, std::ios::binary);
        out << FileBytes(file, GetParam().encoding);
    }
    // Paths are single-quoted for the shell, and standard output and error go to files read back
    // below.
    const std::string command = tool.string() + " '" + statement.string() + "' >'" +
                                (folder / "out.txt").string() + "' 2>'" +
                                (folder / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    const std::string out = FileText(folder / "out.txt");
    const std::string err = FileText(folder / "err.txt");
    // This assertion returns early, before remove_all is reached. A failed expectation later on
    // does not stop the removal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    // "12-345" is expected as 12345. The -10.00 amount comes from the second split line.
    for (const char* expected :
         {"Account #: 12345", "Ledger balance: 1234.50", "Total money amount: -20.00",
          "Check number: 1001", "Financial institution's ID for this transaction: R&D 7",
          "Total money amount: 1500.25", "Total money amount: -10.00"}) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
    std::filesystem::remove_all(folder);
}

// Four forms, both tag styles for Western and UTF8; Polish is not run through ofxdump.
INSTANTIATE_TEST_SUITE_P(
    Forms, OfxdumpReadsTheStatement,
    ::testing::Values(RoundTripForm{false, "Western"}, RoundTripForm{true, "Western"},
                      RoundTripForm{false, "UTF8"}, RoundTripForm{true, "UTF8"}),
    [](const ::testing::TestParamInfo<RoundTripForm>& info) {
        return std::string(info.param.encoding) + (info.param.closeAllTags ? "Closed" : "Open");
    });

}  // namespace
