// The OFX reader: date-times, entity decoding, the forms a statement comes in, and how tags
// build accounts, transactions and securities.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/TextDecoding.h"

namespace {

// Builds an expected date serial from calendar parts with the library's own encoders; a part out
// of range fails the test through EXPECT_TRUE.
TDate DateTime(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    TDate date = 0;
    double time = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, date));
    EXPECT_TRUE(TryEncodeTime(h, n, s, ms, time));
    return date + time;
}

// The shortest text that std::to_chars gives for a double reads back to the same value, so
// Describe compares numbers exactly and apart from any locale.
std::string Number(double v) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string(buffer, end);
}

// The delivered state of a record and its account, as one comparable text.
std::string Describe(const TParsedTransaction& t) {
    std::string s;
    // Empty and "0" values are left out, so unset fields add nothing, and two records describe
    // alike whenever their set fields agree.
    auto add = [&](std::string_view name, std::string_view value) {
        if (value.empty() || value == "0") return;
        s += std::string(name) + "=" + std::string(value) + " ";
    };
    // Row and FileName are part of the description, so every form of a statement must number and
    // name its records the same way.
    add("account", t.AccountID());
    add("accountType", std::to_string(t.AccountType()));
    add("rawType", t.AccountRawType());
    add("bank", t.BankID());
    add("currency", t.Currency());
    add("file", t.FileName());
    add("row", std::to_string(t.Row()));
    add("date", Number(t.Date()));
    add("initiated", Number(t.InitiatedDate()));
    add("settle", Number(t.SettleDate()));
    add("trade", Number(t.TradeDate()));
    add("in", Number(t.AmountIn()));
    add("out", Number(t.AmountOut()));
    add("balance", Number(t.Balance()));
    add("payee", t.Payee());
    add("memo", t.Memo());
    add("ref", t.Reference());
    add("check", t.CheckNum());
    add("type", t.TransType());
    add("action", t.InvestmentAction());
    add("security", t.SecurityID());
    add("securityType", t.SecurityType());
    add("securityName", t.SecurityName());
    add("ticker", t.Ticker());
    add("qty", Number(t.Quantity()));
    add("price", Number(t.Price()));
    add("commission", Number(t.Commission()));
    add("fees", Number(t.Fees()));
    return s;
}

class OFXReader : public ::testing::Test {
protected:
    // DefaultFormatSettings is shared state that some tests change, so each test starts from a
    // decimal point and a thousands comma.
    void SetUp() override {
        DefaultFormatSettings().DecimalSeparator = ".";
        DefaultFormatSettings().ThousandSeparator = ",";
    }
    // Also called by hand between forms and cases: it drops the received records, and
    // ShutdownStatementModel clears the parser's state that ParsedAccountList shows. It does not
    // clear modes or progressSeen, which is why some tests clear modes themselves.
    void TearDown() override {
        records.clear();
        ShutdownStatementModel();
        DefaultFormatSettings().DecimalSeparator = ".";
    }

    // The text is split into lines and parsed as a file at this path; the records' FileName then
    // comes out as march.ofx.
    int Read(std::string_view text, const std::string& filename = "/home/me/march.ofx") {
        const TextLines lines = TextLines::FromText(std::string(text));
        return TOFXParser::ParseStrings(lines, filename, Load(), View());
    }

    // Every call is logged with its mode: the tests rely on 0 coming first and 2 coming last. Only
    // mode-1 calls can stop the read, either at call number stopAt or once stopAfterRecords
    // records have arrived.
    TLoadCallback Load() {
        return [this](int mode, int progress) {
            modes.push_back(mode);
            if (mode != 1) return true;
            progressSeen.push_back(progress);
            if (static_cast<int>(progressSeen.size()) == stopAt) return false;
            return records.size() < stopAfterRecords;
        };
    }
    TImportItemCallback View() {
        return [this](std::unique_ptr<TParsedTransaction> t) { records.push_back(std::move(t)); };
    }

    std::vector<std::string> Described() const {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(Describe(*r));
        return out;
    }

    // Records received through the import callback, in the order they were handed over.
    std::vector<std::unique_ptr<TParsedTransaction>> records;
    // The mode of every load callback call, kept across TearDown.
    std::vector<int> modes;
    std::vector<int> progressSeen;
    int stopAt = 0;                           // the one mode-1 call (counted from 1) answered False
    std::size_t stopAfterRecords = SIZE_MAX;  // False once this many records were handed over
};

// ---------------------------------------------------------------------------------------------

TEST(OFXStrToDate, ReadsDateTimesAndRejectsInvalidOnes) {
    struct Case {
        const char* text;
        TDate expected;
    };
    // The rows show the rules. Digits give the year, month and day, and optionally the hour,
    // minute and second. A fraction after a point gives milliseconds, cut after three digits
    // (.9999 gives 999) and read as a decimal fraction (.5 gives 500). A bracketed zone and
    // anything after the seconds are ignored. A date that is invalid or uses dashes, or that has
    // too few digits, gives 0. A plain valid date gives a whole serial with no fraction, 42809 in
    // the fourth row.
    const Case cases[] = {
        {"20170315093000.250[-5:EST]", DateTime(2017, 3, 15, 9, 30, 0, 250)},
        {"20170315093000.250[+5.30:IST]", DateTime(2017, 3, 15, 9, 30, 0, 250)},
        {"20170315093000", DateTime(2017, 3, 15, 9, 30)},
        {"20170315", 42809},
        {"20170315[0:GMT]", 42809},
        {"2017031509", DateTime(2017, 3, 15, 9)},
        {"20170315093000.5", DateTime(2017, 3, 15, 9, 30, 0, 500)},
        {"20170315093000.9999", DateTime(2017, 3, 15, 9, 30, 0, 999)},
        {"20170315093000.057", DateTime(2017, 3, 15, 9, 30, 0, 57)},
        {"20170315093000.2x", DateTime(2017, 3, 15, 9, 30)},  // unreadable fraction
        {"20170315093000.250 [-5:EST]", DateTime(2017, 3, 15, 9, 30, 0, 250)},
        {"20170315093000. 250", DateTime(2017, 3, 15, 9, 30)},
        {"20170315.250", DateTime(2017, 3, 15, 0, 0, 0, 250)},
        {"2017031509300099", DateTime(2017, 3, 15, 9, 30)},  // past the seconds: ignored
        {"2017031509x000", DateTime(2017, 3, 15, 9, 0)},     // unreadable minutes count as 0
        {"18991229120000", -1.5},  // before the epoch the time of day still counts forward
        {"2017-03-15", 0},
        {"2017-03-15T09:30:00", 0},
        {"20171315", 0},
        {"20170230", 0},
        {"20170315240000", 0},
        {"20170315236000", 0},
        {"2017", 0},
        {"", 0},
        {"[-5:EST]", 0},
        {".250", 0},
        {"00000101", 0},
        {"2017\xE2\x82\xAC"
         "0315",
         0},  // a multi-byte character shifts the parts by characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(TOFXParser::OFXStrToDate(c.text), c.expected);
    }
}

TEST(UnescapeAmp, DecodesEntitiesAndCharacterReferences) {
    // The five named entities decode in any letter case, and decimal or hex character references
    // become UTF-8. Worked through "&&amp;;": the first "&" starts no entity, "&amp;" becomes "&",
    // and the last ";" stays, giving "&&;". References to zero, to surrogates, above the Unicode
    // range or with overlong digit runs are copied unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Example Bank &amp; Trust", "Example Bank & Trust"},
        {"A&AMP;B&Amp;C", "A&B&C"},
        {"&lt;Nord&gt; &quot;Jan&quot; &apos;s", "<Nord> \"Jan\" 's"},
        {"&LT;&Gt;&QUOT;&APOS;", "<>\"'"},
        {"Caf&#233; &#38; Bar", "Caf\u00e9 & Bar"},
        {"Caf&#xE9;&#XE9;&#x00e9;", "Caf\u00e9\u00e9\u00e9"},
        {"&#x1F600;", "\U0001F600"},
        // Decoded once: the "&" that an entity gives starts nothing.
        {"&amp;amp; &amp;#233;", "&amp; &#233;"},
        // Anything else stays as written.
        {"&amp", "&amp"},
        {"&nbsp; &eacute; &; &#; &#x; &#12a; &#-5; &#+5; &# 5;",
         "&nbsp; &eacute; &; &#; &#x; &#12a; &#-5; &#+5; &# 5;"},
        {"&#0; &#xD800; &#x110000; &#99999999999999999999;",
         "&#0; &#xD800; &#x110000; &#99999999999999999999;"},
        {"AT&T & Co", "AT&T & Co"},
        {"&&amp;;", "&&;"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(UnescapeAmp(in), out) << in;
}

// ---------------------------------------------------------------------------------------------
// One statement in every form the reader meets.

constexpr std::string_view kSgml = R"(OFXHEADER:100
DATA:OFXSGML
VERSION:102

<OFX>
<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>
<DTSERVER>20170320120000[-5:EST]<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>
<BANKMSGSRSV1>
<STMTTRNRS>
<TRNUID>1
<STMTRS>
<CURDEF>USD
<BANKACCTFROM>
<BANKID>121000248
<ACCTID>9267024629
<ACCTTYPE>CHECKING
</BANKACCTFROM>
<BANKTRANLIST>
<DTSTART>20170301
<DTEND>20170320
<STMTTRN>
<TRNTYPE>DEBIT
<DTPOSTED>20170303093000.000[-5:EST]
<DTUSER>20170302
<TRNAMT>-65.90
<FITID>1001
<CHECKNUM>417
<NAME>Shell &amp; Oil
<MEMO>Fuel
</STMTTRN>
<STMTTRN>
<TRNTYPE>CREDIT
<DTPOSTED>20170310
<TRNAMT>1,250.00
<FITID>1002
<NAME>Payroll
</STMTTRN>
</BANKTRANLIST>
<LEDGERBAL>
<BALAMT>2000.00
<DTASOF>20170320
</LEDGERBAL>
<AVAILBAL>
<BALAMT>1500.00
<DTASOF>20170320
</AVAILBAL>
</STMTRS>
</STMTTRNRS>
</BANKMSGSRSV1>
</OFX>
)";

// The same statement as kSgml in XML form, with closing tags and an XML declaration; both must
// give identical records.
constexpr std::string_view kXml = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<?OFX OFXHEADER="200" VERSION="211" SECURITY="NONE" OLDFILEUID="NONE" NEWFILEUID="NONE"?>
<OFX>
  <SIGNONMSGSRSV1>
    <SONRS>
      <STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>
      <DTSERVER>20170320120000[-5:EST]</DTSERVER>
      <LANGUAGE>ENG</LANGUAGE>
    </SONRS>
  </SIGNONMSGSRSV1>
  <BANKMSGSRSV1>
    <STMTTRNRS>
      <TRNUID>1</TRNUID>
      <STMTRS>
        <CURDEF>USD</CURDEF>
        <BANKACCTFROM>
          <BANKID>121000248</BANKID>
          <ACCTID>9267024629</ACCTID>
          <ACCTTYPE>CHECKING</ACCTTYPE>
        </BANKACCTFROM>
        <BANKTRANLIST>
          <DTSTART>20170301</DTSTART>
          <DTEND>20170320</DTEND>
          <STMTTRN>
            <TRNTYPE>DEBIT</TRNTYPE>
            <DTPOSTED>20170303093000.000[-5:EST]</DTPOSTED>
            <DTUSER>20170302</DTUSER>
            <TRNAMT>-65.90</TRNAMT>
            <FITID>1001</FITID>
            <CHECKNUM>417</CHECKNUM>
            <NAME>Shell &amp; Oil</NAME>
            <MEMO>Fuel</MEMO>
          </STMTTRN>
          <STMTTRN>
            <TRNTYPE>CREDIT</TRNTYPE>
            <DTPOSTED>20170310</DTPOSTED>
            <TRNAMT>1,250.00</TRNAMT>
            <FITID>1002</FITID>
            <NAME>Payroll</NAME>
          </STMTTRN>
        </BANKTRANLIST>
        <LEDGERBAL><BALAMT>2000.00</BALAMT><DTASOF>20170320</DTASOF></LEDGERBAL>
        <AVAILBAL><BALAMT>1500.00</BALAMT><DTASOF>20170320</DTASOF></AVAILBAL>
      </STMTRS>
    </STMTTRNRS>
  </BANKMSGSRSV1>
</OFX>
)";

// All lines trimmed and joined: the whole file on one line.
std::string OneLine(std::string_view text) {
    // Only leading blanks are removed, so the XML indentation goes while blanks inside values
    // stay; joining the lines drops the line ends.
    std::string out;
    const TextLines lines = TextLines::FromText(std::string(text));
    for (std::string_view line : lines.Lines()) {
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        out += line;
    }
    return out;
}

// The body on lines that break inside every tag name (after "<" and two more characters) and
// after the first character of every value, so that no tag and no value stands on one line and
// no line starts a tag.
std::string SplitEverywhere(std::string_view text) {
    const std::string joined = OneLine(text);
    // The + 5 skips the five characters of "<OFX>", so the loop below never looks before the start
    // of the string when it reads i - 2.
    const std::size_t body = joined.find("<OFX>") + 5;
    std::string out = joined.substr(0, body) + "\n";
    for (std::size_t i = body; i < joined.size(); ++i) {
        out += joined[i];
        // Traced on "</STMTRS>": at the "S", two places after "<", the line breaks with CR LF,
        // leaving "</S" on one line and "TMTRS>" on the next; a ">" at that position is not
        // followed by a break.
        if (joined[i - 2] == '<' && joined[i] != '>') out += "\r\n";
        // The value line is broken after its first character, and the next line starts with two
        // blanks: "Shell &amp; Oil" still has to come out as "Shell & Oil", so the reader must
        // drop those blanks when it joins the lines.
        if (joined[i - 1] == '>' && joined[i] != '<') out += "\n  ";
    }
    return out;
}

// Tag names of the body in lower case; values unchanged.
std::string Lowercase(std::string_view text) {
    // inTag turns on at "<" and off at ">", so only text inside brackets is lowered and values
    // such as CHECKING keep their case. Scanning starts after "<OFX>", so that tag and the header
    // stay as they are.
    std::string out(text);
    bool inTag = false;
    for (std::size_t i = out.find("<OFX>") + 5; i < out.size(); ++i) {
        if (out[i] == '<' || out[i] == '>') inTag = out[i] == '<';
        if (inTag && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    }
    return out;
}

TEST_F(OFXReader, EveryFormOfOneStatementGivesTheSameRecords) {
    ASSERT_EQ(Read(kSgml), 2);
    // The SGML reading is the reference that every other form is compared with.
    const std::vector<std::string> expected = Described();
    ASSERT_EQ(expected.size(), 2u);
    {
        const TParsedTransaction& t = *records[0];
        EXPECT_EQ(t.AccountID(), "9267024629");
        EXPECT_EQ(t.BankID(), "121000248");
        EXPECT_EQ(t.AccountName(), "CHECKING");
        EXPECT_EQ(t.AccountRawType(), "CHECKING");
        // CHECKING gives account type 1 and is also kept as the raw type text.
        EXPECT_EQ(t.AccountType(), 1);
        EXPECT_EQ(t.Currency(), "USD");
        EXPECT_EQ(t.FileName(), "march.ofx");
        EXPECT_EQ(t.Row(), 1);
        // The posted time keeps its clock time of half past nine, with no shift for the -5 zone.
        EXPECT_DOUBLE_EQ(t.Date(), DateTime(2017, 3, 3, 9, 30));
        // The initiated date comes from DTUSER, which is a day earlier than DTPOSTED.
        EXPECT_DOUBLE_EQ(t.InitiatedDate(), DateTime(2017, 3, 2));
        // With no DTSETTLE, the settle date falls back to the posted date.
        EXPECT_DOUBLE_EQ(t.SettleDate(), t.Date());
        EXPECT_DOUBLE_EQ(t.AmountOut(), 65.90);
        EXPECT_DOUBLE_EQ(t.AmountIn(), 0);
        // Worked back from the ledger balance: 2000 minus the 1250 credited by the later record
        // leaves 750.
        EXPECT_DOUBLE_EQ(t.Balance(), 750.0);
        EXPECT_EQ(t.Payee(), "Shell & Oil");
        EXPECT_EQ(t.Memo(), "Fuel");
        EXPECT_EQ(t.Reference(), "1001");
        EXPECT_EQ(t.CheckNum(), "417");
        EXPECT_EQ(t.TransType(), "DEBIT");
        const TParsedTransaction& u = *records[1];
        EXPECT_EQ(u.Row(), 2);
        // The thousands comma in "1,250.00" is read as a separator.
        EXPECT_DOUBLE_EQ(u.AmountIn(), 1250.0);
        EXPECT_DOUBLE_EQ(u.Balance(), 2000.0);
        EXPECT_EQ(u.Payee(), "Payroll");
    }
    struct Form {
        const char* name;
        std::string text;
    };
    const Form forms[] = {
        {"xml", std::string(kXml)},
        {"sgml on one line", OneLine(kSgml)},
        {"xml on one line", OneLine(kXml)},
        {"sgml split inside tags", SplitEverywhere(kSgml)},
        {"xml split inside tags", SplitEverywhere(kXml)},
        {"sgml with lower-case tags", Lowercase(kSgml)},
        {"xml with CR LF line ends",
         [] {
             std::string s;
             // Each LF becomes CR LF, so the reader must drop the CR wherever a tag or a value
             // ends at a line end.
             for (char c : kXml) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return s;
         }()},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // TearDown is called by hand so that every form starts without records or accounts.
        TearDown();
        EXPECT_EQ(Read(form.text), 2);
        // The whole description must match, including rows, the file name and the worked-back
        // balances.
        EXPECT_EQ(Described(), expected);
    }
}

// Long enough that text joined from split lines is compacted while it is being cut.
TEST_F(OFXReader, LongStatementReadsTheSameInEveryForm) {
    // Keeps the header and the statement start of kSgml up to the first transaction, adds 400
    // generated transactions, then appends the rest of kSgml from the closing list tag, including
    // the ledger balance of 2000.
    std::string sgml = std::string(kSgml.substr(0, kSgml.find("<STMTTRN>")));
    for (int i = 1; i <= 400; ++i) {
        const std::string n = std::to_string(i);
        // The day runs from 1 to 28, with a leading zero below 10; for example, i = 8 gives day 09
        // and i = 9 gives day 10.
        sgml += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>201703" + std::string(i % 28 < 9 ? "0" : "") +
                std::to_string(i % 28 + 1) + "\n<TRNAMT>-" + n + ".25\n<FITID>" + n +
                "\n<NAME>Payee " + n + "\n<MEMO>Memo " + n + "\n</STMTTRN>\n";
    }
    sgml += kSgml.substr(kSgml.find("</BANKTRANLIST>"));
    ASSERT_EQ(Read(sgml), 400);
    const std::vector<std::string> expected = Described();
    EXPECT_EQ(records[399]->Payee(), "Payee 400");
    // The last record carries the ledger balance, just as in the short statement.
    EXPECT_DOUBLE_EQ(records[399]->Balance(), 2000);
    for (const std::string& form : {OneLine(sgml), SplitEverywhere(sgml)}) {
        TearDown();
        EXPECT_EQ(Read(form), 400);
        EXPECT_EQ(Described(), expected);
    }
}

TEST_F(OFXReader, BodyStartsOnlyAtACapitalOFXOrOFCTag) {
    // Once the opening tag is lower-cased as well, no body is found, yet the load callback still
    // sees the start and the finish.
    EXPECT_EQ(Read(Lowercase(kSgml).replace(kSgml.find("<OFX>"), 5, "<ofx>")), 0);
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(ParsedAccountList().empty());
    EXPECT_EQ(modes.front(), 0);
    EXPECT_EQ(modes.back(), 2);

    std::string ofc(kSgml);
    // An OFC opening tag starts the body just as OFX does.
    ofc.replace(ofc.find("<OFX>"), 5, "<OFC>");
    EXPECT_EQ(Read(ofc), 2);

    // Lines before the body are skipped even when they look like statement text.
    EXPECT_EQ(Read("<STMTRS><STMTTRN><TRNAMT>5</STMTTRN></STMTRS>\n<OFX>"), 0);
}

TEST_F(OFXReader, LoadCallbackSeesStartFirstAndFinishLastOnEveryPath) {
    Read(kSgml);
    ASSERT_GE(modes.size(), 3u);
    EXPECT_EQ(modes.front(), 0);
    EXPECT_EQ(modes.back(), 2);
    // The start and the finish are each reported exactly once, with progress calls between them.
    EXPECT_EQ(std::count(modes.begin(), modes.end(), 0), 1);
    EXPECT_EQ(std::count(modes.begin(), modes.end(), 2), 1);

    TearDown();
    // TearDown leaves modes alone, so the log is emptied here before the next read.
    modes.clear();
    const TextLines lines = TextLines::FromText(std::string(kSgml));
    // A receiver that throws at the first record: the exception reaches the caller, and the finish
    // has already been reported once by then.
    const TImportItemCallback failing = [](std::unique_ptr<TParsedTransaction>) {
        throw std::runtime_error("receiver failed");
    };
    EXPECT_THROW(TOFXParser::ParseStrings(lines, "x.ofx", Load(), failing), std::runtime_error);
    EXPECT_EQ(modes.front(), 0);
    EXPECT_EQ(modes.back(), 2);
    EXPECT_EQ(std::count(modes.begin(), modes.end(), 2), 1);

    // An empty std::function for either callback is refused with std::invalid_argument.
    EXPECT_THROW(TOFXParser::ParseStrings(lines, "x.ofx", TLoadCallback(), View()),
                 std::invalid_argument);
    EXPECT_THROW(TOFXParser::ParseStrings(lines, "x.ofx", Load(), TImportItemCallback()),
                 std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------

constexpr std::string_view kHeader = "OFXHEADER:100\n<OFX>\n";

TEST_F(OFXReader, TransactionTextsFollowTheirTags) {
    const std::string text =
        std::string(kHeader) + R"(<STMTRS><BANKACCTFROM><ACCTID>77</BANKACCTFROM>
<STMTTRN><TRNTYPE>POS<DTPOSTED>20170301<TRNAMT>-4.00<NAME>  A &amp; B &lt;C&gt;
<MEMO>Broken over
two lines</MEMO></STMTTRN>
<STMTTRN><TRNTYPE>DEP<DTSETTLE>20170305<DTTRADE>20170304<TRNAMT>0.00</STMTTRN>
<STMTTRN><DTTRADE>20170306<NAME>no amount</STMTTRN>
<STMTTRN><NAME>no date</STMTTRN>
</STMTRS>)";
    // Every STMTTRN becomes a record, even one that has no amount or no date.
    ASSERT_EQ(Read(text), 4);
    const TParsedTransaction& a = *records[0];
    // Leading blanks are trimmed and the entities decoded: "  A &amp; B &lt;C&gt;" becomes "A & B
    // <C>".
    EXPECT_EQ(a.Payee(), "A & B <C>");
    // A value continued on the next line is joined with nothing in between.
    EXPECT_EQ(a.Memo(), "Broken overtwo lines");
    // Only DTPOSTED was given, and the initiated, settle and trade dates all take its value.
    for (TDate d : {a.Date(), a.InitiatedDate(), a.SettleDate(), a.TradeDate()})
        EXPECT_DOUBLE_EQ(d, DateTime(2017, 3, 1));

    // No text of an earlier transaction carries over; the settle date is the first present.
    const TParsedTransaction& b = *records[1];
    // With no DTPOSTED, the date and the initiated date come from DTSETTLE, while the trade date
    // keeps its own value.
    EXPECT_DOUBLE_EQ(b.Date(), DateTime(2017, 3, 5));
    EXPECT_DOUBLE_EQ(b.InitiatedDate(), DateTime(2017, 3, 5));
    EXPECT_DOUBLE_EQ(b.TradeDate(), DateTime(2017, 3, 4));
    EXPECT_TRUE(b.Payee().empty());
    EXPECT_TRUE(b.Memo().empty());
    // TRNAMT 0.00 still counts as an amount: HasAmount is true and neither side is negative zero.
    EXPECT_TRUE(b.HasAmount());
    EXPECT_EQ(b.AmountIn(), 0.0);
    EXPECT_FALSE(std::signbit(b.AmountOut()));

    const TParsedTransaction& c = *records[2];
    // With only DTTRADE present, the trade date becomes the record's date.
    EXPECT_DOUBLE_EQ(c.Date(), DateTime(2017, 3, 6));
    EXPECT_FALSE(c.HasAmount());
    EXPECT_TRUE(c.TransType().empty());

    const TParsedTransaction& d = *records[3];
    // A record with no date tag at all has 0 as its date and its settle date.
    EXPECT_EQ(d.Date(), 0);
    EXPECT_EQ(d.SettleDate(), 0);
}

TEST_F(OFXReader, BalancesCountBackFromTheLedgerBalanceInEitherOrder) {
    struct Case {
        const char* name;
        const char* decimalSeparator;
        const char* transactions;
        const char* ledger;
        std::vector<double> balances;
    };
    // Worked cases. Oldest first: the last record gets the ledger's 100, and the one before it
    // gets 100 - (-4) = 104. Newest first: the dates put record 0 last in time, so it gets 100 and
    // record 1 gets 104. An amount with either decimal separator is read as long as it is
    // unambiguous. An unreadable ledger balance counts as 0, so the records get 0 and 0 - 5 = -5.
    // An available balance, or a BALAMT after the ledger has closed, is ignored.
    const Case cases[] = {
        {"oldest first",
         ".",
         "<STMTTRN><DTPOSTED>20170301<TRNAMT>10</STMTTRN>"
         "<STMTTRN><DTPOSTED>20170302<TRNAMT>-4</STMTTRN>",
         "<LEDGERBAL><BALAMT>100.00</LEDGERBAL>",
         {104, 100}},
        {"newest first",
         ".",
         "<STMTTRN><DTPOSTED>20170302<TRNAMT>-4</STMTTRN>"
         "<STMTTRN><DTPOSTED>20170301<TRNAMT>10</STMTTRN>",
         "<LEDGERBAL><BALAMT>100.00</LEDGERBAL>",
         {100, 104}},
        {"decimal comma",
         ",",
         "<STMTTRN><DTPOSTED>20170301<TRNAMT>10.50</STMTTRN>"
         "<STMTTRN><DTPOSTED>20170302<TRNAMT>-4</STMTTRN>",
         "<LEDGERBAL><BALAMT>100.25</LEDGERBAL>",
         {104.25, 100.25}},
        {"ledger balance with a decimal comma",
         ".",
         "<STMTTRN><DTPOSTED>20170301<TRNAMT>10,50</STMTTRN>"
         "<STMTTRN><DTPOSTED>20170302<TRNAMT>-4</STMTTRN>",
         "<LEDGERBAL><BALAMT>100,25</LEDGERBAL>",
         {104.25, 100.25}},
        {"ledger balance with thousands",
         ",",
         "<STMTTRN><DTPOSTED>20170301<TRNAMT>10</STMTTRN>"
         "<STMTTRN><DTPOSTED>20170302<TRNAMT>-4</STMTTRN>",
         "<LEDGERBAL><BALAMT>1,100.25</LEDGERBAL>",
         {1104.25, 1100.25}},
        {"available balance is not the ledger",
         ".",
         "<STMTTRN><DTPOSTED>20170301<TRNAMT>10</STMTTRN>",
         "<AVAILBAL><BALAMT>55</AVAILBAL>",
         {0}},
        {"balance amount after the ledger closed",
         ".",
         "<STMTTRN><DTPOSTED>20170301<TRNAMT>10</STMTTRN>",
         "<LEDGERBAL><BALAMT>20</LEDGERBAL><BALAMT>55",
         {20}},
        {"unreadable ledger balance",
         ".",
         "<STMTTRN><DTPOSTED>20170301<TRNAMT>10</STMTTRN>"
         "<STMTTRN><DTPOSTED>20170302<TRNAMT>5</STMTTRN>",
         "<LEDGERBAL><BALAMT>n/a</LEDGERBAL>",
         {-5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // TearDown resets the separator to ".", so each case sets its own separator after calling
        // it.
        DefaultFormatSettings().DecimalSeparator = c.decimalSeparator;
        Read(std::string(kHeader) + "<STMTRS>" + c.transactions + c.ledger + "</STMTRS>");
        ASSERT_EQ(records.size(), c.balances.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_DOUBLE_EQ(records[i]->Balance(), c.balances[i]) << i;
    }
}

TEST_F(OFXReader, SeveralStatementsGiveOneAccountEach) {
    const std::string text = std::string(kHeader) + R"(
<BANKMSGSRSV1>
<STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>111<ACCTTYPE>SAVINGS</BANKACCTFROM>
<BANKTRANLIST><STMTTRN><TRNAMT>1<FITID>a</STMTTRN><STMTTRN><TRNAMT>2<FITID>b</STMTTRN>
</BANKTRANLIST></STMTRS></STMTTRNRS>
<STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>empty</BANKACCTFROM></STMTRS></STMTTRNRS>
<STMTTRNRS><STMTRS><CURDEF>EUR<BANKACCTFROM><ACCTID>222</BANKACCTFROM>
<BANKTRANLIST><STMTTRN><TRNAMT>3<FITID>c</STMTTRN>
</BANKTRANLIST></STMTRS></STMTTRNRS>
</BANKMSGSRSV1>
<CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CCACCTFROM><ACCTID>4111</CCACCTFROM>
<BANKTRANLIST><STMTTRN><TRNAMT>-4<FITID>d</STMTTRN></BANKTRANLIST>
</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1>
<INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><INVACCTFROM><ACCTID>9</INVACCTFROM>
<INVTRANLIST><INVBANKTRAN><STMTTRN><TRNAMT>5<FITID>e</STMTTRN></INVBANKTRAN></INVTRANLIST>
<INVSTMTRS><INVACCTFROM><ACCTID>opened inside the last</INVACCTFROM>
<INVTRANLIST><INVBANKTRAN><STMTTRN><TRNAMT>6<FITID>f</STMTTRN></INVBANKTRAN></INVTRANLIST>
</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>
</OFX>)";
    ASSERT_EQ(Read(text), 6);
    struct Expected {
        const char* reference;
        const char* account;
        int type;
        const char* rawType;
        const char* currency;
    };
    // SAVINGS gives type 8 and keeps its raw text. A statement without ACCTTYPE gets type 1 and
    // "Bank", credit-card statements get 2 and "Credit Card", and investment statements get 4 and
    // "Investment". Currency is set only where CURDEF appears. An INVSTMTRS opened inside another
    // one starts a new account.
    const Expected expected[] = {
        {"a", "111", 8, "SAVINGS", "USD"}, {"b", "111", 8, "SAVINGS", "USD"},
        {"c", "222", 1, "Bank", "EUR"},    {"d", "4111", 2, "Credit Card", ""},
        {"e", "9", 4, "Investment", ""},   {"f", "opened inside the last", 4, "Investment", ""},
    };
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(expected[i].reference);
        EXPECT_EQ(records[i]->Reference(), expected[i].reference);
        EXPECT_EQ(records[i]->AccountID(), expected[i].account);
        EXPECT_EQ(records[i]->AccountType(), expected[i].type);
        EXPECT_EQ(records[i]->AccountRawType(), expected[i].rawType);
        EXPECT_EQ(records[i]->Currency(), expected[i].currency);
        // Rows are numbered across the whole file, not restarted for each statement.
        EXPECT_EQ(records[i]->Row(), static_cast<int>(i) + 1);
    }
    // The statement without transactions left no account behind.
    EXPECT_EQ(ParsedAccountList().size(), 5u);
    // Records of the same statement point to one shared account object.
    EXPECT_EQ(records[0]->Account(), records[1]->Account());
    EXPECT_EQ(records[0]->Account()->Transactions().size(), 2u);
}

TEST_F(OFXReader, StatementsWithoutTransactionsLeaveNoAccount) {
    const char* bodies[] = {
        "<STMTRS><BANKACCTFROM><ACCTID>1</BANKACCTFROM></STMTRS>",
        "<STMTRS><BANKACCTFROM><ACCTID>1</BANKACCTFROM>",  // never closed
        "<CCSTMTRS><CCACCTFROM><ACCTID>1</CCACCTFROM>"
        "<BANKTRANLIST><CCACCTTO><ACCTID>5</CCACCTTO><CCACCTTO><ACCTID>6</CCACCTTO>"
        "</BANKTRANLIST></CCSTMTRS>",
        "<CCSTMTRS><STMTTRN><CCACCTTO><ACCTID>5</CCACCTTO><CCACCTTO><ACCTID>6</CCACCTTO>"
        "<TRNAMT>1</STMTTRN></CCSTMTRS>",
    };
    // Only the last body has a transaction; its targets sit inside STMTTRN, while in the third
    // body they sit only in the list.
    const std::size_t transactions[] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < std::size(bodies); ++i) {
        SCOPED_TRACE(bodies[i]);
        TearDown();
        EXPECT_EQ(Read(std::string(kHeader) + bodies[i]), static_cast<int>(transactions[i]));
        EXPECT_EQ(ParsedAccountList().size(), transactions[i]);
    }
    // The one transaction went to the sub-account named last.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->AccountID(), "6");
}

// Transaction 4 names no target and joins the account of the previous one, 222.
TEST_F(OFXReader, CreditCardStatementSplitsBySubAccount) {
    const std::string text = std::string(kHeader) + R"(<CREDITCARDMSGSRSV1><CCSTMTTRNRS>
<CCSTMTRS><CURDEF>CAD<CCACCTFROM><ACCTID>4000<ACCTTYPE>VISA</CCACCTFROM>
<BANKTRANLIST>
<STMTTRN><TRNAMT>-1<FITID>1<CCACCTTO><ACCTID>111<BANKID>999<ACCTTYPE>CASH</CCACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-2<FITID>2<CCACCTTO><ACCTID>111</CCACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-3<FITID>3<CCACCTTO><ACCTID>222</CCACCTTO></STMTTRN>
<STMTTRN><TRNAMT>-4<FITID>4</STMTTRN>
</BANKTRANLIST>
<LEDGERBAL><BALAMT>-50</LEDGERBAL>
</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1>)";
    ASSERT_EQ(Read(text), 4);
    ASSERT_EQ(ParsedAccountList().size(), 2u);
    const TParsedAccount& first = *ParsedAccountList()[0];
    const TParsedAccount& second = *ParsedAccountList()[1];
    EXPECT_EQ(first.Transactions().size(), 2u);
    EXPECT_EQ(second.Transactions().size(), 2u);
    EXPECT_EQ(first.SubAccountID(), "111");
    // The account ID joins the statement's ACCTID and the sub-account with a dash.
    EXPECT_EQ(first.GetAccountID(), "4000-111");
    EXPECT_EQ(second.GetAccountID(), "4000-222");
    for (const TParsedAccount* a : {&first, &second}) {
        // Only ACCTID acts inside the transfer target.
        EXPECT_EQ(a->AccountType(), 2);
        EXPECT_EQ(a->AccountName(), "VISA");
        EXPECT_EQ(a->AccountRawType(), "VISA");
        EXPECT_EQ(a->Currency(), "CAD");
        EXPECT_TRUE(a->BankID().empty());
    }
    EXPECT_EQ(records[2]->Account(), &second);
    EXPECT_EQ(records[3]->Account(), &second);
    // Only the account current when the ledger balance came counts back from it.
    EXPECT_DOUBLE_EQ(records[0]->Balance(), 2);
    EXPECT_DOUBLE_EQ(records[1]->Balance(), 0);
    // Worked from the ledger: -50 for the last record, then -50 - (-4) = -46.
    EXPECT_DOUBLE_EQ(records[2]->Balance(), -46);
    EXPECT_DOUBLE_EQ(records[3]->Balance(), -50);
}

TEST_F(OFXReader, TransferTargetsNeverChangeTheStatementAccount) {
    // Each statement names the account at the other side of its transactions; the statement
    // keeps its own identity and all of its transactions.
    struct Case {
        const char* name;
        const char* statement;
        const char* bankAndType;  // BankID, BranchID and AccountName of the statement
    };
    // In each case, the BANKID, BRANCHID and ACCTTYPE of the statement must outlast the target's
    // tags, and the NAME after a target must still land in that transaction.
    const Case cases[] = {
        {"bank target in a bank statement",
         "<STMTRS><BANKACCTFROM><BANKID>1<BRANCHID>2<ACCTID>3<ACCTTYPE>CHECKING</BANKACCTFROM>"
         "<BANKTRANLIST><STMTTRN><TRNAMT>-1<BANKACCTTO><BANKID>9<BRANCHID>8<ACCTID>7"
         "<ACCTTYPE>SAVINGS</BANKACCTTO><NAME>after the target</STMTTRN>"
         "<STMTTRN><TRNAMT>-2<BANKACCTTO><ACCTID>6</BANKACCTTO></STMTTRN></BANKTRANLIST></STMTRS>",
         "1 2 CHECKING"},
        {"card targets in a bank statement",
         "<STMTRS><BANKACCTFROM><BANKID>1<BRANCHID>2<ACCTID>3<ACCTTYPE>CHECKING</BANKACCTFROM>"
         "<BANKTRANLIST><STMTTRN><TRNAMT>-1<CCACCTTO><ACCTID>4111</CCACCTTO>"
         "<NAME>after the target</STMTTRN>"
         "<STMTTRN><TRNAMT>-2<CCACCTTO><ACCTID>5500</CCACCTTO></STMTTRN></BANKTRANLIST></STMTRS>",
         "1 2 CHECKING"},
        {"card target in an investment statement",
         "<INVSTMTRS><INVACCTFROM><BROKERID>b<ACCTID>3</INVACCTFROM><INVTRANLIST>"
         "<INVBANKTRAN><STMTTRN><TRNAMT>-1<CCACCTTO><ACCTID>4111</CCACCTTO>"
         "<NAME>after the target</STMTTRN></INVBANKTRAN>"
         "<INVBANKTRAN><STMTTRN><TRNAMT>-2<CCACCTTO><ACCTID>5500</CCACCTTO></STMTTRN>"
         "</INVBANKTRAN></INVTRANLIST></INVSTMTRS>",
         "  "},
        {"source account of a securities transfer",
         "<INVSTMTRS><INVACCTFROM><BROKERID>b<ACCTID>3</INVACCTFROM><INVTRANLIST>"
         "<TRANSFER><INVTRAN><FITID>t</INVTRAN><UNITS>1<INVACCTFROM><BROKERID>o<ACCTID>7"
         "</INVACCTFROM><MEMO>x</TRANSFER>"
         "<INVBANKTRAN><STMTTRN><TRNAMT>-2<NAME>after the target</STMTTRN></INVBANKTRAN>"
         "</INVTRANLIST></INVSTMTRS>",
         "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ASSERT_EQ(Read(std::string(kHeader) + c.statement), 2);
        ASSERT_EQ(ParsedAccountList().size(), 1u);
        const TParsedAccount& a = *ParsedAccountList()[0];
        EXPECT_EQ(a.AccountID(), "3");
        EXPECT_EQ(a.GetAccountID(), "3");
        EXPECT_TRUE(a.SubAccountID().empty());
        EXPECT_EQ(a.Transactions().size(), 2u);
        // Investment statements set no bank, branch or account name, so their expected value is
        // two blanks.
        EXPECT_EQ(a.BankID() + " " + a.BranchID() + " " + a.AccountName(), c.bankAndType);
        EXPECT_EQ(std::count_if(records.begin(), records.end(),
                                [](const auto& r) { return r->Payee() == "after the target"; }),
                  1);
    }
}

TEST_F(OFXReader, EmptyTagNamesMatchNothing) {
    const std::string text = std::string(kHeader) +
                             "<INVSTMTRS><INVTRANLIST><BUYSTOCK><INVBUY><TOTAL>-10<UNITS>2</>"
                             "<><FITID>x</INVBUY></BUYSTOCK></INVTRANLIST></INVSTMTRS>";
    // "</>" and "<>" neither close INVBUY nor stop the FITID after them from being read.
    ASSERT_EQ(Read(text), 1);
    EXPECT_EQ(records[0]->InvestmentAction(), "BUYSTOCK");
    // TOTAL -10 gives an outgoing amount of 10.
    EXPECT_DOUBLE_EQ(records[0]->AmountOut(), 10);
    EXPECT_DOUBLE_EQ(records[0]->Quantity(), 2);
    EXPECT_EQ(records[0]->Reference(), "x");
}

TEST_F(OFXReader, EndOfInputEndsTheReadWhereverItFalls) {
    const std::string start = std::string(kHeader) + "<STMTRS><STMTTRN><TRNAMT>7";
    // A transaction still open at the end of the file is completed wherever the file ends.
    const char* const tails[] = {
        "",
        "</STMTTRN",   // an unclosed tag is never processed
        "</STMTTRN>",  // a tag without value still is
        "<",
        "<NAME>x>y",
        "<<<<",
        ">>>>",
        "</STMTTRN><STMTRS>",  // a statement opened inside a statement at the very end
        "</STMTTRN></STMTRS>\n\n\n",
        "</STMTTRN>\n</STMTRS>\n<STMTRS><BANKACCTFROM><ACCTID>unclosed",
    };
    for (const char* tail : tails) {
        SCOPED_TRACE(tail);
        TearDown();
        modes.clear();
        // Every tail still yields the single transaction with its amount of 7, and the finish is
        // reported last.
        EXPECT_EQ(Read(start + tail), 1);
        EXPECT_EQ(modes.back(), 2);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_DOUBLE_EQ(records[0]->AmountIn(), 7);
        // The second statement in the last tail has no transactions, so it adds no account.
        EXPECT_EQ(ParsedAccountList().size(), 1u);
    }
    // A body with no transactions gives 0, however it is cut off.
    for (const char* text : {"<OFX>", "<OFX>>", "<OFX><", "<OFX>no tags at all", "\n\n<OFX>\n\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Read(text), 0);
    }
}

TEST_F(OFXReader, InvestmentStatementWithSecuritiesListedAfterIt) {
    const std::string text = std::string(kHeader) + R"(<INVSTMTMSGSRSV1><INVSTMTTRNRS>
<INVSTMTRS><DTASOF>20170331<CURDEF>USD<INVACCTFROM><BROKERID>broker.example<ACCTID>X-1</INVACCTFROM>
<INVTRANLIST><DTSTART>20170101<DTEND>20170331
<BUYSTOCK><INVBUY><INVTRAN><FITID>b1<DTTRADE>20170105<DTSETTLE>20170108</INVTRAN>
<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><UNITS>100<UNITPRICE>10.50
<COMMISSION>7.95<FEES>0.05<TOTAL>-1058.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY>
<BUYTYPE>BUY</BUYSTOCK>
<SELLMF><INVSELL><INVTRAN><FITID>s1<DTTRADE>20170210</INVTRAN>
<SECID><UNIQUEID>MF-1<UNIQUEIDTYPE>OTHER</SECID><UNITS>-20<UNITPRICE>25<MARKUP>0.10
<TOTAL>500.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVSELL><SELLTYPE>SELL</SELLMF>
<INCOME><INVTRAN><FITID>i1<DTTRADE>20170301<MEMO>Dividend</INVTRAN>
<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><INCOMETYPE>DIV<TOTAL>12.34
<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INCOME>
<REINVEST><INVTRAN><FITID>r1<DTTRADE>20170302</INVTRAN>
<SECID><UNIQUEID>MF-1<UNIQUEIDTYPE>OTHER</SECID><INCOMETYPE>DIV<TOTAL>-12.34
<SUBACCTSEC>CASH<UNITS>0.4936<UNITPRICE>25</REINVEST>
<SELLOPT><INVSELL><INVTRAN><FITID>o1<DTTRADE>20170303</INVTRAN>
<SECID><UNIQUEID>OPT-9<UNIQUEIDTYPE>OTHER</SECID><UNITS>-1<UNITPRICE>2<TOTAL>200</INVSELL>
<OPTSELLTYPE>SELLTOOPEN<SHPERCTRCT>100</SELLOPT>
<TRANSFER><INVTRAN><FITID>t1<DTTRADE>20170304</INVTRAN>
<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><SUBACCTSEC>CASH<UNITS>10<TFERACTION>IN
<POSTYPE>LONG<INVACCTFROM><BROKERID>other.example<ACCTID>Y-2</INVACCTFROM><UNITPRICE>11</TRANSFER>
<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20170315<TRNAMT>1000<FITID>c1
<NAME>Deposit</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN>
</INVTRANLIST>
<INVPOSLIST><POSSTOCK><INVPOS><SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID>
<HELDINACCT>CASH<POSTYPE>LONG<UNITS>100<UNITPRICE>11<MKTVAL>1100<DTPRICEASOF>20170331</INVPOS>
</POSSTOCK></INVPOSLIST>
</INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>
<SECLISTMSGSRSV1><SECLIST>
<STOCKINFO><SECINFO><SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID>
<SECNAME>Example Corp<TICKER>EXC</SECINFO></STOCKINFO>
<MFINFO><SECINFO><SECID><UNIQUEID>MF-1<UNIQUEIDTYPE>other</SECID>
<SECNAME>Index &amp; Bond Fund<TICKER>IDXF</SECINFO><MFTYPE>OPENEND</MFINFO>
<OPTINFO><SECINFO><SECID><UNIQUEID><UNIQUEIDTYPE>OTHER</SECID><SECNAME>no id</SECINFO>
<OPTTYPE>CALL<STRIKEPRICE>35<SHPERCTRCT>100<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID>
</OPTINFO>
</SECLIST></SECLISTMSGSRSV1>
</OFX>)";
    // Seven records: one for each investment transaction and one for the bank transaction inside
    // INVBANKTRAN; the position list adds none.
    ASSERT_EQ(Read(text), 7);
    ASSERT_EQ(records.size(), 7u);
    const TParsedTransaction& buy = *records[0];
    EXPECT_EQ(buy.InvestmentAction(), "BUYSTOCK");
    EXPECT_EQ(buy.Reference(), "b1");
    EXPECT_DOUBLE_EQ(buy.Date(), DateTime(2017, 1, 8));  // settle date comes before trade date
    EXPECT_DOUBLE_EQ(buy.TradeDate(), DateTime(2017, 1, 5));
    // The amount comes from TOTAL: 100 × 10.50 = 1050, plus 7.95 commission and 0.05 fees, makes
    // 1058.
    EXPECT_DOUBLE_EQ(buy.AmountOut(), 1058);
    EXPECT_DOUBLE_EQ(buy.Quantity(), 100);
    EXPECT_DOUBLE_EQ(buy.Price(), 10.5);
    EXPECT_DOUBLE_EQ(buy.Commission(), 7.95);
    EXPECT_DOUBLE_EQ(buy.Fees(), 0.05);
    EXPECT_EQ(buy.SecurityID(), "123456789");
    EXPECT_EQ(buy.SecurityType(), "CUSIP");
    // The security list comes after the statement, yet the name and ticker still reach the record
    // through its UNIQUEID.
    EXPECT_EQ(buy.SecurityName(), "Example Corp");
    EXPECT_EQ(buy.Ticker(), "EXC");

    const TParsedTransaction& sell = *records[1];
    EXPECT_EQ(sell.InvestmentAction(), "SELLMF");
    EXPECT_DOUBLE_EQ(sell.AmountIn(), 500);
    // The quantity keeps its sign even though the amount is on the incoming side.
    EXPECT_DOUBLE_EQ(sell.Quantity(), -20);
    EXPECT_DOUBLE_EQ(sell.Markup(), 0.1);
    EXPECT_EQ(sell.SecurityName(), "Index & Bond Fund");  // registered under a lower-case type

    const TParsedTransaction& income = *records[2];
    EXPECT_EQ(income.InvestmentAction(), "INCOME");
    EXPECT_DOUBLE_EQ(income.AmountIn(), 12.34);
    EXPECT_EQ(income.Memo(), "Dividend");
    EXPECT_EQ(income.Ticker(), "EXC");

    const TParsedTransaction& reinvest = *records[3];
    EXPECT_EQ(reinvest.InvestmentAction(), "REINVEST");
    // The negative TOTAL of a reinvestment becomes an outgoing amount.
    EXPECT_DOUBLE_EQ(reinvest.AmountOut(), 12.34);
    EXPECT_DOUBLE_EQ(reinvest.Quantity(), 0.4936);
    EXPECT_EQ(reinvest.Ticker(), "IDXF");

    const TParsedTransaction& option = *records[4];
    EXPECT_EQ(option.InvestmentAction(), "SELLOPT");
    EXPECT_EQ(option.OptionSellType(), "SELLTOOPEN");
    // OPT-9 is not registered, because the only option entry has an empty id, so no name reaches
    // this record.
    EXPECT_TRUE(option.SecurityName().empty());

    // The account that securities come from names the other side, not this statement.
    const TParsedTransaction& transfer = *records[5];
    EXPECT_EQ(transfer.InvestmentAction(), "TRANSFER");
    EXPECT_DOUBLE_EQ(transfer.Quantity(), 10);
    EXPECT_DOUBLE_EQ(transfer.Price(), 11);
    // A securities transfer has units and a price but no cash amount.
    EXPECT_FALSE(transfer.HasAmount());

    const TParsedTransaction& cash = *records[6];
    EXPECT_TRUE(cash.InvestmentAction().empty());
    EXPECT_EQ(cash.TransType(), "CREDIT");
    EXPECT_EQ(cash.Payee(), "Deposit");

    for (const auto& r : records) {
        // Every record belongs to X-1, including the transfer whose INVACCTFROM names Y-2.
        EXPECT_EQ(r->AccountID(), "X-1");
        EXPECT_EQ(r->AccountType(), 4);
        EXPECT_EQ(r->AccountRawType(), "Investment");
    }
    // Positions and the securities list start no transaction; an id-less security is skipped,
    // and the underlying named by the last option leaves its own entry as it was.
    ASSERT_NE(SecurityList(), nullptr);
    EXPECT_EQ(SecurityList()->Count(), 2u);
}

TEST_F(OFXReader, StopDuringReadingStillHandsOverWhatWasRead) {
    // One line or one cut per turn: the second transaction completes at the 14th turn.
    const std::string text = std::string(kHeader) +
                             "<STMTRS><STMTTRN><TRNAMT>1</STMTTRN>"
                             "<STMTTRN><TRNAMT>2</STMTTRN><STMTTRN><TRNAMT>3</STMTTRN></STMTRS>";
    // The fifteenth progress call answers false, one turn after the second transaction is
    // complete.
    stopAt = 15;
    // The read stops with two records, and both are still handed over.
    EXPECT_EQ(Read(text), 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_DOUBLE_EQ(records[1]->AmountIn(), 2);
    // Index 14 is the fifteenth progress call, and it reports the two transactions read so far.
    EXPECT_EQ(progressSeen[14], 2);  // progress counts the transactions read
    EXPECT_EQ(modes.back(), 2);
}

TEST_F(OFXReader, StopDuringReportHandsOverNothingMore) {
    const std::string text = std::string(kHeader) +
                             "<STMTRS><STMTTRN><TRNAMT>1</STMTTRN><STMTTRN><TRNAMT>2</STMTTRN>"
                             "</STMTRS><STMTRS><STMTTRN><TRNAMT>3</STMTTRN></STMTRS>";
    stopAfterRecords = 1;
    // The return value counts every transaction read, including the two never handed over.
    EXPECT_EQ(Read(text), 3);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(modes.back(), 2);
    EXPECT_EQ(std::count(modes.begin(), modes.end(), 2), 1);
    // The records not handed over stay in their accounts, which free them at the end.
    ASSERT_EQ(ParsedAccountList().size(), 2u);
    EXPECT_EQ(ParsedAccountList()[0]->Transactions().size(), 2u);
    EXPECT_EQ(ParsedAccountList()[1]->Transactions().size(), 1u);
}

TEST_F(OFXReader, MemoLabelsAreMovedToThePayee) {
    const std::string text = std::string(kHeader) +
                             "<STMTRS><STMTTRN><TRNAMT>-5<NAME>POS PURCHASE"
                             "<MEMO>CORNER  CAFE 0412</STMTTRN></STMTRS>";
    ASSERT_EQ(Read(text), 1);
    // The label in NAME gives way to the memo text, and the double blank in it is reduced to one.
    EXPECT_EQ(records[0]->Payee(), "CORNER CAFE 0412");
}

// A long statement's memos are mended on several threads, a stretch at a time: every record must
// come out as mending it alone gives, across the stretches, in order.
TEST_F(OFXReader, MemosOfALongStatementAreMendedAsEachAlone) {
    struct Pair {
        const char* payee;
        const char* memo;
    };
    const Pair pairs[] = {{"POS PURCHASE", "CORNER  CAFE"},
                          {"POS PURCHASE - CAFÉ", "CAFÉ"},
                          {"CORNER CAFE", "POS PURCHASE 0412"},
                          {"Kiosk  Nord", ""}};
    // 70000 is a multiple of the four pairs, so each pair occurs 17500 times.
    constexpr std::size_t kCount = 70000;
    std::string text = std::string(kHeader) + "<STMTRS>";
    for (std::size_t i = 0; i < kCount; ++i) {
        const Pair& pair = pairs[i % std::size(pairs)];
        // The amount i makes every record distinct, so order can be checked; i = 0 gives "-0",
        // which must read as an outgoing 0.
        text += "<STMTTRN><TRNAMT>-" + std::to_string(i) + "<NAME>" + pair.payee + "<MEMO>" +
                pair.memo + "</STMTTRN>\n";
    }
    text += "</STMTRS>";
    ASSERT_EQ(Read(text), static_cast<int>(kCount));
    ASSERT_EQ(records.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        const Pair& pair = pairs[i % std::size(pairs)];
        // The expected texts come from running EnhanceMemo on a fresh record with the same payee
        // and memo, so the check holds whatever rule EnhanceMemo applies.
        TParsedTransaction alone;
        alone.SetPayee(pair.payee);
        alone.SetMemo(pair.memo);
        alone.EnhanceMemo();
        ASSERT_EQ(records[i]->Payee(), alone.Payee()) << i;
        ASSERT_EQ(records[i]->Memo(), alone.Memo()) << i;
        ASSERT_DOUBLE_EQ(records[i]->AmountOut(), static_cast<double>(i)) << i;
    }
}

}  // namespace
