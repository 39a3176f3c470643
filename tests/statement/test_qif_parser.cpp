/*
 * Tests TQIFParser on in-memory text through ParseStrings, plus a few reads of data files. The
 * Receiver holds every record, category and memorized item the callbacks hand over, and it turns
 * each one into a compact text line through Describe, so a test can compare the whole sequence of
 * events. The QifReader fixture resets the format settings and pins the clock before each test.
 * Afterwards it clears the remap, shuts down the statement model and restores the clock. Tests
 * that read in a loop also shut the model down between reads, because accounts and securities live
 * in global lists. The last tests stop or raise at every point of one read and check that the load
 * calls still frame it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "statement/DateHelper.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/QIFParser.h"
#include "statement/TextDecoding.h"

namespace {

// Fixes "now" at 2024-06-15 10:00, that is day 2024-06-15 plus 10/24. Any date reading that
// depends on the current date then gives the same result on every run.
TDate FixedNow() {
    TDate d = 0;
    TryEncodeDate(2024, 6, 15, d);
    return d + 10.0 / 24;
}

// std::to_chars without a format writes the shortest text that reads back to the same double. So
// 12.5 prints as "12.5", 1200.5 as "1200.5", and -0.0 as "-0".
std::string Num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Renders only the day part as YYYY-MM-DD with a zero-padded month and day. For example, 2 January
// 2017 gives "2017-01-02". Any time of day is dropped.
std::string DateText(TDate d) {
    const DateParts p = DecodeDateTime(d);
    std::string s = std::to_string(p.Year) + "-";
    s += (p.Month < 10 ? "0" : "") + std::to_string(p.Month) + "-";
    s += (p.Day < 10 ? "0" : "") + std::to_string(p.Day);
    return s;
}

void AddText(std::string& out, const char* key, std::string_view value) {
    // An empty value adds nothing, so a field that is absent and one read as empty look the same.
    if (!value.empty()) out += std::string(" ") + key + "=" + std::string(value);
}

void AddNumber(std::string& out, const char* key, double value) {
    // Zero adds nothing. -0.0 also compares equal to 0, so a negative zero is left out here; only
    // the in/out/bal figures in Describe show it.
    if (value != 0) out += std::string(" ") + key + "=" + Num(value);
}

// The fields a QIF file can fill, leaving out the empty ones.
std::string DescribeFields(const TParsedTransaction& t) {
    std::string s;
    // A date of 0 is how an unset or unreadable date appears, as the "an unreadable date stays
    // empty" case shows.
    if (t.Date() != 0) s += " d=" + DateText(t.Date());
    AddText(s, "P", t.Payee());
    AddText(s, "M", t.Memo());
    AddText(s, "N", t.CheckNum());
    AddText(s, "L", t.RawCategory());
    AddText(s, "A", t.Address());
    AddText(s, "C", t.Cleared());
    AddText(s, "F", t.Reimbursed());
    AddText(s, "K", t.TransType());
    AddText(s, "act", t.InvestmentAction());
    AddText(s, "Y", t.SecurityName());
    AddText(s, "id", t.SecurityID());
    AddText(s, "tick", t.Ticker());
    AddNumber(s, "I", t.Price());
    AddNumber(s, "Q", t.Quantity());
    AddNumber(s, "O", t.Commission());
    AddNumber(s, "xfer", t.AmountTransferred());
    return s;
}

// "T<row> <account name>/<type> in=.. out=.. bal=.." and the filled fields, then each split
// line in brackets. Negative zero shows as "-0", so a sign slip is caught too.
std::string Describe(char kind, const TParsedTransaction& t) {
    // kind is 'T' for a register record or 'M' for a memorized one. Row is shared by both, so a
    // memorized record between two transactions takes the number in between. Example: "T1 Bank/1
    // in=0 out=12.5 bal=-12.5".
    std::string s = kind + std::to_string(t.Row()) + " " + t.AccountName() + "/" +
                    std::to_string(t.AccountType()) + " in=" + Num(t.AmountIn()) +
                    " out=" + Num(t.AmountOut()) + " bal=" + Num(t.Balance());
    s += DescribeFields(t);
    // Split lines are listed only for a split parent. Each shows its SplitAmount as S$ followed by
    // its own fields, which include the date and payee it received from the parent.
    if (t.SplitParent()) {
        for (const TParsedTransaction* line : t.Split()) {
            s += " [S$=" + Num(line->SplitAmount()) + DescribeFields(*line) + "]";
        }
    }
    return s;
}

std::string Describe(const TParsedCategory& c) {
    std::string s = "C" + std::to_string(c.Row()) + " " + c.Name() + " " + c.CategoryType();
    AddText(s, "D", c.Description());
    AddNumber(s, "B", c.Budget());
    if (c.Tax()) s += " tax";
    AddText(s, "R", c.TaxSchedule());
    return s;
}

// A receiver that keeps what it gets and logs every call except progress (counted apart).
// It can stop the read at a given progress call and raise at a given event.
struct Receiver {
    std::vector<std::string> events;
    std::vector<std::unique_ptr<TParsedTransaction>> records;
    std::vector<std::unique_ptr<TParsedTransaction>> splitLines;  // owned with their parents
    std::vector<std::unique_ptr<TParsedCategory>> categories;
    // One entry per progress call, holding the count passed with it. MultiSectionFile shows this
    // count is the number of records completed so far.
    std::vector<int> progress;
    int stopAtProgress = 0;  // the n-th progress call (1-based) answers False; 0: never
    std::string raiseAt;     // event text ("T1", "C2", "M1", "L0", "P3") that raises
    // When either flag is false, Read passes an empty callback, which checks that the parser copes
    // without it.
    bool withCategories = true;
    bool withMemorized = true;

    void Keep(std::unique_ptr<TParsedTransaction> t) {
        // The split lines are collected from t before t is moved into records, because after the
        // move t no longer points at the record.
        for (TParsedTransaction* line : t->Split()) splitLines.emplace_back(line);
        records.push_back(std::move(t));
    }

    void Log(const std::string& event) {
        // The event is stored before the throw, so the raised point still appears in events, and
        // ExpectLoadCallsFrame can check the L2 logged afterwards.
        events.push_back(event);
        if (event == raiseAt) throw std::runtime_error("receiver failed at " + event);
    }

    int Read(std::string_view text, const std::string& filename = "/data/dir/file.qif",
             const std::string& dateFormat = "m/d/y") {
        const TextLines lines = TextLines::FromText(std::string(text));
        // Non-progress load calls are logged as "L<mode>" and always answer true. Progress calls
        // are only counted. A progress call raises when raiseAt is "P<n>" and answers false at
        // call n when stopAtProgress is n, which asks the parser to stop.
        const TLoadCallback load = [this](int mode, int count) {
            if (mode != lmProgress) {
                Log("L" + std::to_string(mode));
                return true;
            }
            progress.push_back(count);
            const int n = static_cast<int>(progress.size());
            if ("P" + std::to_string(n) == raiseAt) Log("P" + std::to_string(n));
            return n != stopAtProgress;
        };
        const TImportItemCallback view = [this](std::unique_ptr<TParsedTransaction> t) {
            // Describe runs before Keep because t is empty after the move. Log receives only the
            // "T<row>" part so that raiseAt matches it, and the full text replaces it afterwards.
            // If Log raises, the short form stays in events.
            const std::string event = Describe('T', *t);
            Keep(std::move(t));
            Log(event.substr(0, event.find(' ')));
            events.back() = event;
        };
        const TImportMemorizedItemCallback viewMemorized =
            [this](std::unique_ptr<TParsedTransaction> t) {
                const std::string event = Describe('M', *t);
                Keep(std::move(t));
                Log(event.substr(0, event.find(' ')));
                events.back() = event;
            };
        const TImportCategoryItemCallback viewCategory =
            [this](std::unique_ptr<TParsedCategory> c) {
                const std::string event = Describe(*c);
                categories.push_back(std::move(c));
                Log(event.substr(0, event.find(' ')));
                events.back() = event;
            };
        const TImportResetCallback reset = [this] { Log("reset"); };
        // Returns the parser's count, which includes memorized records even without their callback
        // but never categories. The currency is always "EUR", which AccountsOfARead checks on the
        // account.
        return TQIFParser::ParseStrings(
            lines, filename, load, view,
            withCategories ? viewCategory : TImportCategoryItemCallback(),
            withMemorized ? viewMemorized : TImportMemorizedItemCallback(), reset, dateFormat,
            "EUR");
    }

    // The delivered records and categories, without the load calls.
    std::vector<std::string> Delivered() const {
        // L0 and L2 are left out, so the case tables list only records and categories.
        std::vector<std::string> out;
        for (const std::string& e : events) {
            if (e != "L0" && e != "L2") out.push_back(e);
        }
        return out;
    }
};

class QifReader : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the global format settings and sets the clock before Initialize, so the date
        // helper starts from the fixed clock and not from what an earlier test left behind.
        DefaultFormatSettings() = FormatSettings();
        TDateHelper::SetClock(&FixedNow);
        TDateHelper::Initialize();
    }
    void TearDown() override {
        // Clears the remap that RemapAppliesToCompletedRecords sets, and frees the global accounts
        // and securities, before restoring the real clock.
        TQIFParser::SetRemap(0, 0, 0, 0);
        ShutdownStatementModel();
        TDateHelper::SetClock(nullptr);
        TDateHelper::Initialize();
    }
};

// The expected fields of a TagValue after SplitQIFLine.
struct TagCase {
    const char* line;
    const char* tag;
    const char* subTag;
    const char* value;
    const char* fullValue;
};

TEST_F(QifReader, SplitQIFLine) {
    // Surrounding blanks are trimmed before one pair of quotes is stripped, so "\" PInner\"" keeps
    // a blank tag. A lone quote stays as the tag. The tag is one whole character, even a
    // multi-byte UTF-8 one, except that an uppercase K takes the next character too. Only "!" and
    // "M" lines split at the first colon into SubTag and Value, while FullValue keeps the text
    // after the tag whole. "P Shop" keeps the blank after the letter.
    const std::vector<TagCase> cases = {
        {"", "", "", "", ""},
        {" \t ", "", "", "", ""},
        {"\"\"", "", "", "", ""},
        {"  \"\"  ", "", "", "", ""},
        {"\"", "\"", "", "", ""},
        {"\"PQuoted\"", "P", "", "Quoted", "Quoted"},
        {"\"PHalf", "P", "", "Half", "Half"},
        {"\" PInner\"", " ", "", "PInner", "PInner"},
        {"  PShop  ", "P", "", "Shop", "Shop"},
        {"P Shop", "P", "", " Shop", " Shop"},
        {"K", "K", "", "", ""},
        {"KC", "KC", "", "", ""},
        {"KCx", "KC", "", "x", "x"},
        {"K\xC3\xA4rnten", "K\xC3\xA4", "", "rnten", "rnten"},
        {"kC", "k", "", "C", "C"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", "", "t\xC3\xA9", "t\xC3\xA9"},
        {"!Type:Bank", "!", "Type", "Bank", "Type:Bank"},
        {"!Type : Bank ", "!", "Type", "Bank", "Type : Bank"},
        {"!Account", "!", "", "Account", "Account"},
        {"!Option:AutoSwitch:x", "!", "Option", "AutoSwitch:x", "Option:AutoSwitch:x"},
        {"MNote: more", "M", "Note", "more", "Note: more"},
        {"M:", "M", "", "", ":"},
        {"PA:B", "P", "", "A:B", "A:B"},
        {"^", "^", "", "", ""},
    };
    for (const auto& c : cases) {
        // Every field starts as "x", so any field SplitQIFLine failed to write would show up as
        // "x".
        TagValue tv{"x", "x", "x", "x"};
        SplitQIFLine(c.line, tv);
        EXPECT_EQ(tv.Tag, c.tag) << c.line;
        EXPECT_EQ(tv.SubTag, c.subTag) << c.line;
        EXPECT_EQ(tv.Value, c.value) << c.line;
        EXPECT_EQ(tv.FullValue, c.fullValue) << c.line;
    }
}

// A named input text, the count Read should return, and the Delivered lines expected from it.
struct ReadCase {
    const char* name;
    const char* text;
    int result;
    std::vector<std::string> delivered;
};

// Without a header, records go to an unnamed account of type 0. Type words match in any case, and
// unknown words give 0. The amount splits by sign into in and out, and bal runs per account,
// except that memorized records show bal=0 and leave the balance alone. T0 sets no amount. U fills
// the amount only while it is still 0, and a later T replaces it.
TEST_F(QifReader, Lines) {
    // A split line starts at S or E, and a second E starts another line. $ completes the line, so
    // later lines never overwrite it. A list header, !Account or AutoSwitch line, or the end of
    // input hands over an open record. Blank lines and "" start none, and a record no field filled
    // is dropped.
    const std::vector<ReadCase> cases = {
        {"no header: one account without a name",
         "D1/2/2017\nPShop\nT-5\n^",
         1,
         {"T1 /0 in=0 out=5 bal=-5 d=2017-01-02 P=Shop"}},
        {"header in lower case", "!type:bank\nT1\n^", 1, {"T1 bank/1 in=1 out=0 bal=1"}},
        {"header in upper case", "!TYPE:BANK\nT1\n^", 1, {"T1 BANK/1 in=1 out=0 bal=1"}},
        {"blank after the colon", "!Type: Bank\nT1\n^", 1, {"T1 Bank/1 in=1 out=0 bal=1"}},
        {"type words",
         "!Type:Oth L\nT1\n^\n!Type:CCard\nT1\n^",
         2,
         {"T1 Oth L/6 in=1 out=0 bal=1", "T2 CCard/2 in=1 out=0 bal=1"}},
        {"unknown type word leaves the code",
         "!Type:Port\nT1\n^\n!Type:Invst\nNBuy\n^",
         2,
         {"T1 Port/0 in=1 out=0 bal=1", "T2 Invst/4 in=0 out=0 bal=0 act=Buy"}},
        {"field letters are case-sensitive",
         "!Type:Bank\nd01/02/2017\nt5\nT1\n^",
         1,
         {"T1 Bank/1 in=1 out=0 bal=1"}},
        {"account entry type wins over the header",
         "!Account\nNVisa\nTCCard\n^\n!Type:Bank\nT-3\n^",
         1,
         {"T1 Visa/2 in=0 out=3 bal=-3"}},
        {"a repeated header keeps an account whose entry named another type",
         "!Account\nNVisa\nTCCard\n^\n!Type:Bank\nT-3\n^\n!Type:Bank\nT-2\n^",
         2,
         {"T1 Visa/2 in=0 out=3 bal=-3", "T2 Visa/2 in=0 out=2 bal=-5"}},
        {"a register of another type after an account entry starts its own account",
         "!Account\nNChecking\nTBank\n^\n!Type:Bank\nT1\n^\n!Type:Invst\nNBuy\n^",
         2,
         {"T1 Checking/1 in=1 out=0 bal=1", "T2 Invst/4 in=0 out=0 bal=0 act=Buy"}},
        {"header names an entry without a type",
         "!Account\nNVisa\n^\n!Type:Bank\nT-3\n^",
         1,
         {"T1 Bank/1 in=0 out=3 bal=-3"}},
        {"entry type word is not trimmed",
         "!Account\nNX\nT Bank\n^\n!Type:CCard\nT1\n^",
         1,
         {"T1 CCard/2 in=1 out=0 bal=1"}},
        {"categories numbered from 1, a lone ^ adds none",
         "!Type:Cat\nNa\n^\nNb\nDB text\nI\nB1,200.50\nT\nRline 1\n^\n^\n!Type:Bank\n",
         0,
         {"C1 a E", "C2 b I D=B text B=1200.5 tax R=line 1"}},
        {"E after I sets expense", "!Type:Cat\nNa\nI\nE\n^", 0, {"C1 a E"}},
        {"T0 is no amount either way", "!Type:Bank\nT0\n^", 1, {"T1 Bank/1 in=0 out=0 bal=0"}},
        {"negative T", "!Type:Bank\nT-12.50\n^", 1, {"T1 Bank/1 in=0 out=12.5 bal=-12.5"}},
        {"U after T is ignored", "!Type:Bank\nT50\nU100\n^", 1, {"T1 Bank/1 in=50 out=0 bal=50"}},
        {"T after U wins", "!Type:Bank\nU100\nT50\n^", 1, {"T1 Bank/1 in=50 out=0 bal=50"}},
        {"U fills an empty amount",
         "!Type:Bank\nU-1,000.00\n^",
         1,
         {"T1 Bank/1 in=0 out=1000 bal=-1000"}},
        {"a second U counts while the first gave 0",
         "!Type:Bank\nU0\nUx\nU7\nU8\n^",
         1,
         {"T1 Bank/1 in=7 out=0 bal=7"}},
        {"T0 after U leaves no amount", "!Type:Bank\nU5\nT0\n^", 1, {"T1 Bank/1 in=0 out=0 bal=0"}},
        {"$ sees the amount of U",
         "!Type:Invst\nU10\n$3\n^",
         1,
         {"T1 Invst/4 in=10 out=0 bal=10 xfer=3"}},
        {"U of a record that ends with the input",
         "!Type:Bank\nU-2",
         1,
         {"T1 Bank/1 in=0 out=2 bal=-2"}},
        {"two split lines",
         "!Type:Bank\nD1/2/2017\nPShop\nT-15\nSFood\n$-10\nSFuel\n$-5\n^",
         1,
         {"T1 Bank/1 in=0 out=15 bal=-15 d=2017-01-02 P=Shop"
          " [S$=-10 d=2017-01-02 P=Shop L=Food] [S$=-5 d=2017-01-02 P=Shop L=Fuel]"}},
        {"E joins the split line of S, a second E starts one",
         "!Type:Bank\nSFood\nEfirst\nEsecond\n$-2\n^",
         1,
         {"T1 Bank/1 in=0 out=0 bal=0 [S$=0 M=first L=Food] [S$=-2 M=second]"}},
        {"S after E joins its line, split line gets the payee of that moment",
         "!Type:Bank\nEmemo\nPLater\nSCat\n^",
         1,
         {"T1 Bank/1 in=0 out=0 bal=0 P=Later [S$=0 M=memo L=Cat]"}},
        // Once a split line has its amount it is complete: a split line without a category
        // that follows must not overwrite it.
        {"a split line ends with its amount",
         "!Type:Bank\nT-18\nSFood\n$-10\nEtip\n$-5\n$-3\nSFuel\nEcard\n^",
         1,
         {"T1 Bank/1 in=0 out=18 bal=-18 [S$=-10 L=Food] [S$=-5 M=tip] [S$=-3]"
          " [S$=0 M=card L=Fuel]"}},
        {"S keeps the blank after the letter",
         "!Type:Bank\nS Food\n^",
         1,
         {"T1 Bank/1 in=0 out=0 bal=0 [S$=0 L= Food]"}},
        {"$ without split lines: amount, then transferred amount",
         "!Type:Invst\n$25\n$7\n^",
         1,
         {"T1 Invst/4 in=25 out=0 bal=25 xfer=7"}},
        {"balances run per account",
         "!Account\nNA\nTBank\n^\n!Type:Bank\nT10\n^\nT-4\n^\nT6\n^\n"
         "!Account\nNB\nTBank\n^\n!Type:Bank\nT10\n^\nT-4\n^\nT6\n^",
         6,
         {"T1 A/1 in=10 out=0 bal=10", "T2 A/1 in=0 out=4 bal=6", "T3 A/1 in=6 out=0 bal=12",
          "T4 B/1 in=10 out=0 bal=10", "T5 B/1 in=0 out=4 bal=6", "T6 B/1 in=6 out=0 bal=12"}},
        {"N is an action in investment accounts, a check number elsewhere",
         "!Type:Invst\nNBuyX\nYAcme\nI12.5\nQ10\nO1\nT-126\n^\n!Account\nNChk\nTBank\n^\n"
         "!Type:Bank\nN1005\n^",
         2,
         {"T1 Invst/4 in=0 out=126 bal=-126 act=BuyX Y=Acme I=12.5 Q=10 O=1",
          "T2 Chk/1 in=0 out=0 bal=0 N=1005"}},
        {"text fields",
         "!Type:Bank\nPPay:ee\nMNote: more\nA1 Main St\nACity\nCX\nF*\nL[Acct]/Tag\n^",
         1,
         {"T1 Bank/1 in=0 out=0 bal=0 P=Pay:ee M=Note: more L=[Acct]/Tag A=1 Main StCity C=X "
          "F=*"}},
        // Memorized transactions are templates: they move no money.
        {"memorized records with their kind",
         "!Type:Memorized\nKC\nPRent\nT-800\n^\nKE\nKX\nPPower\n^",
         2,
         {"M1 /0 in=0 out=800 bal=0 P=Rent K=Check transaction",
          "M2 /0 in=0 out=0 bal=0 P=Power K=Electronic payee transaction"}},
        {"memorized records leave the running balance alone",
         "!Type:Bank\nT10\n^\n!Type:Memorized\nT-800\n^\n!Type:Bank\nT5\n^",
         3,
         {"T1 Bank/1 in=10 out=0 bal=10", "M2 Bank/1 in=0 out=800 bal=0",
          "T3 Bank/1 in=5 out=0 bal=15"}},
        {"a register after a memorized list opens its own account",
         "!Type:Memorized\nT-800\n^\n!Type:Bank\nT5\n^",
         2,
         {"M1 /0 in=0 out=800 bal=0", "T2 Bank/1 in=5 out=0 bal=5"}},
        {"an unreadable date stays empty",
         "!Type:Bank\nDsoon\nT1\n^",
         1,
         {"T1 Bank/1 in=1 out=0 bal=1"}},
        {"blanks inside a date are removed",
         "!Type:Bank\nD 6/ 1/94\n^",
         1,
         {"T1 Bank/1 in=0 out=0 bal=0 d=1994-06-01"}},
        {"an untouched record is dropped",
         "!Type:Bank\nX\nKZ\n^\nT1\n^",
         1,
         {"T1 Bank/1 in=1 out=0 bal=1"}},
        {"the last record needs no ^",
         "!Type:Bank\nT1\n^\nT2",
         2,
         {"T1 Bank/1 in=1 out=0 bal=1", "T2 Bank/1 in=2 out=0 bal=3"}},
        // A record left open by a missing "^" would take in the fields of the next list's
        // first record, in another account or under another callback.
        {"a list header ends a record left open",
         "!Type:Bank\nT5\n!Type:Cat\nNc\n!Type:Memorized\nPp\n^",
         2,
         {"T1 Bank/1 in=5 out=0 bal=5", "C1 c E", "M2 Bank/1 in=0 out=0 bal=0 P=p"}},
        {"a record left open stays in its account",
         "!Account\nNA\nTBank\n^\n!Type:Bank\nD1/2/2017\nT5\n!Account\nNB\nTBank\n^\n"
         "!Type:Bank\nD1/3/2017\nT7\n^",
         2,
         {"T1 A/1 in=5 out=0 bal=5 d=2017-01-02", "T2 B/1 in=7 out=0 bal=7 d=2017-01-03"}},
        {"a repeated list header ends a record left open",
         "!Type:Bank\nT5\nU9\n!Type:Bank\nT7\n^",
         2,
         {"T1 Bank/1 in=5 out=0 bal=5", "T2 Bank/1 in=7 out=0 bal=12"}},
        {"AutoSwitch lines end a record left open",
         "!Type:Bank\nT5\n!Option:AutoSwitch\n!Account\nNA\nTBank\n^\n!Clear:AutoSwitch\n"
         "!Type:Bank\nT1\n^",
         2,
         {"T1 Bank/1 in=5 out=0 bal=5", "T2 A/1 in=1 out=0 bal=1"}},
        {"a category is handed over at the first ordinary line of another list",
         "!Type:Cat\nNc\n!Type:Bank\n!Option:AutoSwitch\n!Type:Bank\nT1\n^",
         1,
         {"C1 c E", "T1 Bank/1 in=1 out=0 bal=1"}},
        {"an !Account line hands the category over",
         "!Type:Cat\nNc\n!Account\nNA\n^\n!Type:Bank\nT1\n^",
         1,
         {"C1 c E", "T1 Bank/1 in=1 out=0 bal=1"}},
        {"ignored lists",
         "!Type:Class\nNc\n^\n!Type:Prices\n\"AB\",1,\"1/1/20\"\n^\n!Type:Bank",
         0,
         {}},
        {"securities: the one without a symbol is not registered",
         "!Type:Security\nNAcme Corp\nSACME\nTStock\n^\nNNoSymbol\nTFund\n^\n"
         "!Type:Invst\nNBuy\nYNoSymbol\n^\nYAcme Corp\n^\nYacme corp ",
         3,
         {"T1 Invst/4 in=0 out=0 bal=0 act=Buy Y=NoSymbol",
          "T2 Invst/4 in=0 out=0 bal=0 Y=Acme Corp id=1 tick=ACME",
          "T3 Invst/4 in=0 out=0 bal=0 Y=acme corp id=1 tick=ACME"}},
        // A blank line would otherwise start a record in A that the fields of B's first record
        // then fill.
        {"a blank line starts no record",
         "!Account\nNA\nTBank\n^\n!Type:Bank\nT1\n^\n\n  \n!Account\nNB\nTBank\n^\n"
         "!Type:Bank\nT2\n^",
         2,
         {"T1 A/1 in=1 out=0 bal=1", "T2 B/1 in=2 out=0 bal=2"}},
        {"a line of two quotes is blank",
         "!Account\nNA\nTBank\n^\n!Type:Bank\nT1\n^\n\"\"\n!Account\nNB\nTBank\n^\n"
         "!Type:Bank\nT2\n^",
         2,
         {"T1 A/1 in=1 out=0 bal=1", "T2 B/1 in=2 out=0 bal=2"}},
        {"an untouched record does not move into the next account",
         "!Account\nNA\nTBank\n^\n!Type:Bank\nT1\n^\nK\n!Account\nNB\nTBank\n^\n"
         "!Type:Bank\nT2\n^",
         2,
         {"T1 A/1 in=1 out=0 bal=1", "T2 B/1 in=2 out=0 bal=2"}},
        {"a blank line in a category list starts no category",
         "!Type:Cat\n\n^\nNa\n\n^",
         0,
         {"C1 a E"}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh Receiver, and the model is shut down afterwards. Otherwise the
        // accounts and securities of one read would carry into the next and change its names, IDs
        // and balances.
        Receiver receiver;
        EXPECT_EQ(receiver.Read(c.text), c.result) << c.name;
        EXPECT_EQ(receiver.Delivered(), c.delivered) << c.name;
        receiver = Receiver();
        ShutdownStatementModel();
    }
}

TEST_F(QifReader, DateOrderIsPassedOn) {
    for (const auto& [order, expected] : std::vector<std::pair<std::string, std::string>>{
             {"m/d/y", "2017-01-02"}, {"d/m/y", "2017-02-01"}}) {
        Receiver receiver;
        // "01/02/2017" is 2 January under m/d/y and 1 February under d/m/y, which shows the
        // dateFormat argument reaches the date reader.
        ASSERT_EQ(receiver.Read("!Type:Bank\nD01/02/2017\n^", "x.qif", order), 1);
        EXPECT_EQ(DateText(receiver.records.at(0)->Date()), expected) << order;
        receiver = Receiver();
        ShutdownStatementModel();
    }
}

TEST_F(QifReader, AccountsOfARead) {
    Receiver receiver;
    // Of the three !Account entries only "Used" gets a record. The file name is stripped of its
    // directory even when the path contains a blank, and the balance is the one record's 1.
    ASSERT_EQ(receiver.Read("!Account\nNEmpty\n^\n!Account\nNUsed\nTBank\n^\n!Type:Bank\nT1\n^"
                            "\n!Account\nNLast\n^",
                            "/home/u/My Files/bank.qif"),
              1);
    // Accounts that received no transaction are freed again.
    ASSERT_EQ(ParsedAccountList().size(), 1u);
    const TParsedAccount& account = *ParsedAccountList()[0];
    EXPECT_EQ(account.AccountName(), "Used");
    EXPECT_EQ(account.FileName(), "bank.qif");
    EXPECT_EQ(account.Currency(), "EUR");
    EXPECT_EQ(account.Balance(), 1);

    Receiver windowsPath;
    // Backslash paths lose their directory too. A memorized list that opens a file gets an account
    // named "Memorized(Internal)" instead of the file name, while a file with no header uses the
    // file name.
    ASSERT_EQ(windowsPath.Read("!Type:Memorized\nPp\n^", "C:\\Data\\memo.qif"), 1);
    EXPECT_EQ(windowsPath.records.at(0)->FileName(), "Memorized(Internal)");
    Receiver noAccountYet;
    ASSERT_EQ(noAccountYet.Read("T1\n^", "C:\\Data\\plain.qif"), 1);
    EXPECT_EQ(noAccountYet.records.at(0)->FileName(), "plain.qif");
}

TEST_F(QifReader, OptionalCallbacks) {
    Receiver receiver;
    receiver.withCategories = false;
    receiver.withMemorized = false;
    // The memorized records take rows 1 and 3 and count in the result although nothing receives
    // them. The category is read and dropped.
    const int result = receiver.Read(
        "!Type:Cat\nNc\n^\n!Type:Memorized\nPm\nT-1\n^\n!Type:Bank\nT1\n^\n!Type:Memorized\nPn");
    // Memorized records are counted although nobody takes them; they stay in their account.
    EXPECT_EQ(result, 3);
    EXPECT_EQ(receiver.Delivered(), std::vector<std::string>({"T2 Bank/1 in=1 out=0 bal=1"}));
    ASSERT_EQ(receiver.records.size(), 1u);
    EXPECT_EQ(receiver.records[0]->Row(), 2);
    // The memorized list that opens the file has an account of its own; the later one joins
    // the register's account.
    ASSERT_EQ(ParsedAccountList().size(), 2u);
    EXPECT_EQ(ParsedAccountList()[0]->FileName(), "Memorized(Internal)");
    EXPECT_EQ(ParsedAccountList()[0]->Transactions().size(), 1u);
    EXPECT_EQ(ParsedAccountList()[1]->FileName(), "file.qif");
    EXPECT_EQ(ParsedAccountList()[1]->Transactions().size(), 2u);
    EXPECT_TRUE(receiver.categories.empty());
}

TEST_F(QifReader, RemapAppliesToCompletedRecords) {
    // With this remap the completed record comes back with payee and memo swapped and the category
    // emptied, while the check number stays. TearDown resets the remap.
    TQIFParser::SetRemap(2, 3, 0, 5);
    Receiver receiver;
    ASSERT_EQ(receiver.Read("!Type:Bank\nPpayee\nMmemo\nN7\nLcat\n^"), 1);
    const TParsedTransaction& t = *receiver.records.at(0);
    EXPECT_EQ(t.Payee(), "memo");
    EXPECT_EQ(t.Memo(), "payee");
    EXPECT_EQ(t.CheckNum(), "7");
    EXPECT_EQ(t.RawCategory(), "");
}

// Every callback in order for a file with an account list, securities, categories, two bank
// registers with splits, an investment register and memorized transactions.
TEST_F(QifReader, MultiSectionFile) {
    const TextLines lines =
        TextLines::FromFile(std::string(BROVANE_TEST_DATA_DIR) + "/multi_section.qif");
    Receiver receiver;
    const int result = receiver.Read(lines.Text(), "multi_section.qif");
    EXPECT_EQ(result, 8);
    // L0 comes first and L2 last. Both categories arrive before the first transaction. The split
    // line that moves money to [Savings] appears again as T3 in the Savings account, and the
    // memorized M8 shows bal=0.
    const std::vector<std::string> expected = {
        "L0",
        "C1 Food E D=Groceries and dining B=400",
        "C2 Salary I tax R=W-2",
        "T1 Checking/1 in=2000 out=0 bal=2000 d=2024-01-02 P=Employer L=Salary C=X",
        "T2 Checking/1 in=0 out=120 bal=1880 d=2024-01-05 P=Market N=101 L=--Split-- "
        "[S$=-80 d=2024-01-05 P=Market M=weekly L=Food] "
        "[S$=-40 d=2024-01-05 P=Market M=transfer L=[Savings]]",
        "T3 Savings/1 in=40 out=0 bal=40 d=2024-01-05 P=Market L=[Checking]",
        "T4 Visa/2 in=0 out=35.5 bal=-35.5 d=2024-01-09 P=Cafe L=Food",
        "T5 Visa/2 in=35.5 out=0 bal=0 d=2024-01-20 P=Payment L=[Checking]",
        "T6 Brokerage/4 in=1010 out=0 bal=1010 d=2024-01-10 act=Buy Y=Acme Corp id=1 tick=ACME "
        "I=100 Q=10 O=10",
        "T7 Brokerage/4 in=12 out=0 bal=1022 d=2024-02-01 L=[Checking] act=DivX Y=Acme Corp "
        "id=1 tick=ACME xfer=12",
        "M8 Brokerage/4 in=0 out=55 bal=0 P=Phone Co K=Payment transaction",
        "L2",
    };
    EXPECT_EQ(receiver.events, expected);
    // A progress call before every line, with the records completed so far.
    ASSERT_EQ(receiver.progress.size(), lines.size());
    EXPECT_EQ(receiver.progress.front(), 0);
    EXPECT_EQ(receiver.progress.back(), 7);  // before the "^" that completes the eighth
    // The count passed with progress never goes down from one call to the next.
    for (std::size_t i = 1; i < receiver.progress.size(); ++i) {
        EXPECT_LE(receiver.progress[i - 1], receiver.progress[i]);
    }
    ASSERT_NE(SecurityList(), nullptr);
    EXPECT_EQ(SecurityList()->Count(), 2u);
}

TEST_F(QifReader, ParseFile) {
    const TLoadCallback load = [](int, int) { return true; };
    Receiver receiver;
    const TImportItemCallback view = [&receiver](std::unique_ptr<TParsedTransaction> t) {
        receiver.Keep(std::move(t));
    };
    // multi_section.qif gives 8 again, but only the 7 register records arrive, because the
    // memorized callback is empty.
    EXPECT_EQ(TQIFParser::ParseFile(std::string(BROVANE_TEST_DATA_DIR) + "/multi_section.qif", load,
                                    view, {}, {}, {}, "m/d/y", ""),
              8);
    EXPECT_EQ(receiver.records.size(), 7u);
    EXPECT_EQ(TQIFParser::ParseFile(std::string(BROVANE_TEST_DATA_DIR) + "/missing.qif", load, view,
                                    {}, {}, {}, "m/d/y", ""),
              0);
    // A failure of the read itself also gives 0.
    const TImportItemCallback failing = [](std::unique_ptr<TParsedTransaction>) {
        throw std::runtime_error("full");
    };
    EXPECT_EQ(TQIFParser::ParseFile(std::string(BROVANE_TEST_DATA_DIR) + "/multi_section.qif", load,
                                    failing, {}, {}, {}, "m/d/y", ""),
              0);
}

// Covers categories left open before a header and before !Account, a bank record with a split
// line, a memorized list, an account entry, and a final record with no ^.
constexpr const char* kContractText =
    "!Type:Cat\nNa\n^\nNb\n!Type:Bank\nD1/2/2017\nT-5\nSFood\n$-5\n^\nT7\n^\n"
    "!Type:Memorized\nPm\nT-1\n^\n!Type:Cat\nNc\n!Account\nNLast\n^\n!Type:Bank\nPtail";

// Whatever happens in between, exactly one L0 opens the events and exactly one L2 closes them.
void ExpectLoadCallsFrame(const Receiver& receiver, const std::string& context) {
    ASSERT_FALSE(receiver.events.empty()) << context;
    EXPECT_EQ(receiver.events.front(), "L0") << context;
    EXPECT_EQ(receiver.events.back(), "L2") << context;
    EXPECT_EQ(std::count(receiver.events.begin(), receiver.events.end(), "L0"), 1) << context;
    EXPECT_EQ(std::count(receiver.events.begin(), receiver.events.end(), "L2"), 1) << context;
}

// However a read ends early, pending work is handed over and the frame of load calls holds.
TEST_F(QifReader, StopAtEveryLine) {
    const std::size_t lineCount = TextLines::FromText(kContractText).size();
    // stop runs from the first progress call to the last. progress.size() equal to stop shows the
    // parser reads no further line after a false answer.
    for (std::size_t stop = 1; stop <= lineCount; ++stop) {
        const std::string context = "stop at line " + std::to_string(stop);
        Receiver receiver;
        receiver.stopAtProgress = static_cast<int>(stop);
        const int result = receiver.Read(kContractText);
        ExpectLoadCallsFrame(receiver, context);
        EXPECT_EQ(receiver.progress.size(), stop) << context;
        // Every completed record was delivered, as all callbacks are present.
        EXPECT_EQ(static_cast<std::size_t>(result), receiver.records.size()) << context;
        // No account is left without transactions, however early the read ends.
        for (const TParsedAccount* account : ParsedAccountList()) {
            EXPECT_TRUE(account->HasTransactions()) << context;
        }
        receiver = Receiver();
        ShutdownStatementModel();
    }
}

TEST_F(QifReader, StopHandsOverWhatIsPending) {
    // Each read stops before the "^" that would end its last record.
    const std::vector<ReadCase> cases = {
        {"a category", "!Type:Cat\nNa\n^\nNc\n^\nNd", 0, {"C1 a E", "C2 c E"}},
        {"a record with a split line",
         "T2\n^\nT1\nSFood\n^\nT3",
         2,
         {"T1 /0 in=2 out=0 bal=2", "T2 /0 in=1 out=0 bal=3 [S$=0 L=Food]"}},
    };
    for (const auto& c : cases) {
        Receiver receiver;
        // The fifth progress call comes before the fifth line, which is the "^" of the last
        // record. In the second case the pending record with its split line is still delivered and
        // counted, giving bal=3.
        receiver.stopAtProgress = 5;
        EXPECT_EQ(receiver.Read(c.text), c.result) << c.name;
        EXPECT_EQ(receiver.Delivered(), c.delivered) << c.name;
        EXPECT_EQ(receiver.progress.size(), 5u) << c.name;
        receiver = Receiver();
        ShutdownStatementModel();
    }
}

TEST_F(QifReader, RaiseAnywhere) {
    // Every event of an undisturbed read, and every progress call, raises in turn.
    Receiver full;
    full.Read(kContractText);
    std::vector<std::string> raisePoints;
    for (const std::string& e : full.events) raisePoints.push_back(e.substr(0, e.find(' ')));
    // Adds one raise point per progress call, from P1 to the last.
    for (std::size_t i = 1; i <= full.progress.size(); ++i) {
        raisePoints.push_back("P" + std::to_string(i));
    }
    full = Receiver();
    ShutdownStatementModel();
    // The undisturbed read logs nine events: L0, three categories, three transactions, one
    // memorized record and L2.
    ASSERT_EQ(raisePoints.size(), 9 + TextLines::FromText(kContractText).size());

    for (const std::string& point : raisePoints) {
        Receiver receiver;
        receiver.raiseAt = point;
        // The exception leaves ParseStrings, yet L2 is still logged first.
        EXPECT_THROW(receiver.Read(kContractText), std::runtime_error) << point;
        ExpectLoadCallsFrame(receiver, "raise at " + point);
        // The current account is freed when empty; the others hold records.
        for (const TParsedAccount* account : ParsedAccountList()) {
            EXPECT_TRUE(account->HasTransactions()) << point;
        }
        receiver = Receiver();
        ShutdownStatementModel();
    }
}

// The reset callback would log "reset". No read of kContractText calls it, whether the read
// finishes or not.
TEST_F(QifReader, ResetCallbackIsNeverCalled) {
    Receiver receiver;
    receiver.Read(kContractText);
    EXPECT_EQ(std::count(receiver.events.begin(), receiver.events.end(), "reset"), 0);
}

}  // namespace
