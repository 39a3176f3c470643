// The writing half of TOFXParser: the blocks of an OFX 1.0.2 statement in SGML form, tuned by
// process-wide options to the program that is to read it.
#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "statement/DateHelper.h"
#include "statement/FormatMask.h"
#include "statement/FormatSettings.h"
#include "statement/OFXParser.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserCommons.h"
#include "statement/TextPrimitives.h"

namespace {

using TOFXLines = TOFXParser::TOFXLines;

// The position of each name in these lists is the identifier FillOFXVersions and FillQFXVersions
// hand out. So an entry's index here is the version number SetOFXVersion or SetQFXVersion must be
// given to select it.
constexpr std::array<std::string_view, 11> kOFXTargets = {"Regular OFX",
                                                          "QB Online",
                                                          "YNAB",
                                                          "iBank",
                                                          "Ariett",
                                                          "MS Money 99",
                                                          "GoDaddy Outright",
                                                          "PeachTree",
                                                          "Domínio Contábil",
                                                          "Xero",
                                                          "Simply Accounting"};
constexpr std::array<std::string_view, 6> kQFXTargets = {
    "Quicken 2017", "Quicken 2016", "Quicken 2015", "Quicken 2014", "YNAB", "As regular QFX"};
// These are the names SetEncoding compares against. AddOFXHeader gives UTF8, Hebrew and Japanese
// their own header lines, while Western and Polish keep USASCII and 1252. Only Western turns on
// NormalizeASCII.
constexpr std::array<std::string_view, 5> kEncodings = {"Western", "UTF8", "Polish", "Hebrew",
                                                        "Japanese"};

// Used when a caller passes no format, and as the fallback when a date cannot be formatted.
constexpr std::string_view kStandardDateFormat = "yyyyMMDDHHNNSS\".000\"";
// Amounts carry two decimals, and units and prices four; the part after ';' serves negative
// values.
constexpr std::string_view kAmountMask = "0.00;-0.00";
constexpr std::string_view kUnitsMask = "0.0000;-0.0000";

// Every writer option lives in this one process-wide instance, reached through State(). A setter
// therefore affects all statements written after it, and the defaults below hold until then.
struct WriterState {
    int OFXVersion = 0;
    // -3 matches no QFX identifier, neither a filled index nor the -2 of an unfilled one, so no
    // QFX target is active until SetQFXVersion is called.
    int QFXVersion = -3;
    std::string Encoding = "Western";
    // The memo length cap passed to Fit; a limit of 0 or below cuts every memo to empty.
    int MemoLimit = 255;
    std::string DefaultAccountID = "1";
    std::string DefaultBankID = "1";
    std::string DefaultCurrency = "USD";
    std::string DefaultAccountType = "CHECKING";
    std::string BranchID;
    bool AddDescriptionToPayee = false;
    bool CloseAllTags = false;
    // When on, any non-blank check number makes a transaction a check. When off, only a number
    // that reads as a non-zero integer does.
    bool NonNumericChecks = true;
    bool GenerateUniqueReference = false;
    bool SwitchPayeeDescription = false;
    bool KeepAsInSource = false;
    bool ForceCurrency = false;
    // Consulted only when a record has no reference or GenerateUniqueReference is on. The FITID is
    // then a hash of date, amount and payee instead of a time-based one.
    bool DeterministicReference = false;
    bool PayeeMemoDuplicate = true;
    bool SplitTransactionsSeparate = true;
    // A target's identifier is the index its name was filled at; before the fill only the
    // first OFX target has one, and -2 stands for none.
    std::array<int, kOFXTargets.size()> OFXIds = [] {
        std::array<int, kOFXTargets.size()> ids;
        ids.fill(-2);
        ids[otRegularOFX] = 0;
        return ids;
    }();
    std::array<int, kQFXTargets.size()> QFXIds = [] {
        std::array<int, kQFXTargets.size()> ids;
        ids.fill(-2);
        return ids;
    }();
    // The last number NextReferenceNumber handed out. It is never reset, so generated references
    // keep counting for the life of the process.
    int ReferenceCounter = 0;
    // A null clock or offset source means the system's own is used.
    TOFXParser::TClock Clock = nullptr;
    TOFXParser::TUTCOffset UTCOffset = nullptr;
    // When empty, dates are formatted with DefaultFormatSettings().
    std::optional<FormatSettings> Settings;
};

// Built on first call and shared by every caller in the process.
WriterState& State() {
    static WriterState state;
    return state;
}

// A target is active when the selected version equals its identifier. Before FillOFXVersions, only
// the first OFX target has one (0), which the default OFXVersion of 0 selects.
bool IsTarget(TOFXTarget target) {
    const WriterState& s = State();
    return s.OFXVersion == s.OFXIds[target];
}

bool IsTarget(TQFXTarget target) {
    const WriterState& s = State();
    return s.QFXVersion == s.QFXIds[target];
}

// Only the exact text "Western" counts, so "western" does not.
bool IsWestern() {
    return State().Encoding == "Western";
}

// OFX readers expect a decimal point, whatever the writer's regional settings are.
std::string Amount(double value, std::string_view mask = kAmountMask) {
    // A default-constructed settings object, unaffected by SetFormatSettings, which only the date
    // formatting uses.
    static const FormatSettings point;
    return FormatFloat(mask, value, point);
}

// The server date, the fallback dates and the time-based references all come through here, so a
// clock set by SetClock governs them all.
TDate Now() {
    const TOFXParser::TClock clock = State().Clock;
    return clock != nullptr ? clock() : TDateHelper::Now();
}

const FormatSettings& Settings() {
    const std::optional<FormatSettings>& settings = State().Settings;
    return settings ? *settings : DefaultFormatSettings();
}

// Seconds east of UTC, from the C library's local time (tm_gmtoff); empty when localtime_r fails.
std::optional<long> SystemUTCOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return std::nullopt;
    return local.tm_gmtoff;
}

// Whole hours of the local zone's present offset from UTC, within -12..12; 0 when unknown.
int ZoneHours() {
    const TOFXParser::TUTCOffset source = State().UTCOffset;
    const std::optional<long> seconds = source != nullptr ? source() : SystemUTCOffset();
    if (!seconds) return 0;
    // Division truncates toward zero, so an offset of +5:30 (19800 s) gives 5 and -3:30 (-12600 s)
    // gives -3, while +13:00 is capped at 12.
    return static_cast<int>(std::clamp(*seconds / 3600, -12L, 12L));
}

enum class Kind { Bank, CreditCard, Investment };

// The account's own type code when it has one; otherwise the code TParsedAccount gives for the
// default type name, so an untyped account follows SetDefaultAccountType.
std::uint8_t AccountTypeOf(const TParsedAccount& A) {
    return A.AccountType() != 0 ? A.AccountType()
                                : TParsedAccount::GetAccountType(State().DefaultAccountType);
}

// Type code 2 is written as a credit card statement and 4 as an investment statement; every other
// code is written as a bank statement.
Kind KindOf(const TParsedAccount& A) {
    switch (AccountTypeOf(A)) {
        case 2:
            return Kind::CreditCard;
        case 4:
            return Kind::Investment;
        default:
            return Kind::Bank;
    }
}

struct Aggregates {
    std::string_view messageSet, transactionResponse, statementResponse, account, transactionList;
};

// Tag names of the nested aggregates for each kind; credit card statements share BANKTRANLIST with
// bank ones.
Aggregates AggregatesOf(Kind kind) {
    switch (kind) {
        case Kind::CreditCard:
            return {"CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS", "CCACCTFROM", "BANKTRANLIST"};
        case Kind::Investment:
            return {"INVSTMTMSGSRSV1", "INVSTMTTRNRS", "INVSTMTRS", "INVACCTFROM", "INVTRANLIST"};
        default:
            return {"BANKMSGSRSV1", "STMTTRNRS", "STMTRS", "BANKACCTFROM", "BANKTRANLIST"};
    }
}

std::string Open(std::string_view name) {
    return "<" + std::string(name) + ">";
}

std::string Close(std::string_view name) {
    return "</" + std::string(name) + ">";
}

// The success block carried by the sign-on and by each statement response; the otDominioContabil
// target gets it without the MESSAGE line.
void AddStatus(TOFXLines& lines) {
    lines.push_back("<STATUS>");
    TOFXParser::AddOFXTag(lines, "<CODE>", "0", false);
    TOFXParser::AddOFXTag(lines, "<SEVERITY>", "INFO", false);
    if (!IsTarget(otDominioContabil)) TOFXParser::AddOFXTag(lines, "<MESSAGE>", "OK", false);
    lines.push_back("</STATUS>");
}

// A line written as it stands, outside AddOFXTag: its text still must not open a tag or an
// entity, nor break the line.
std::string SafeValue(std::string_view value) {
    return EscapeXML(FlattenLineBreaks(value));
}

// The ASCII form of a letter of the Latin-1 supplement and Latin Extended-A blocks (U+00C0 to
// U+017F): its base letter, or "?" where it has none (ligatures, thorn, sharp s, the signs × and
// ÷, ...).
constexpr std::string_view kLatinBase =
    "AAAAAA?CEEEEIIII"   // U+00C0
    "DNOOOOO?OUUUUY??"   // U+00D0
    "aaaaaa?ceeeeiiii"   // U+00E0
    "dnooooo?ouuuuy?y"   // U+00F0
    "AaAaAaCcCcCcCcDd"   // U+0100
    "DdEeEeEeEeEeGgGg"   // U+0110
    "GgGgHhHhIiIiIiIi"   // U+0120
    "Ii??JjKk?LlLlLlL"   // U+0130
    "lLlNnNnNn???OoOo"   // U+0140
    "Oo??RrRrRrSsSsSs"   // U+0150
    "SsTtTtTtUuUuUuUu"   // U+0160
    "UuUuWwYyYZzZzZz?";  // U+0170
// There is one entry per code point from U+00C0 up to U+017F, 192 in all, so NormalizeASCII can
// index the table with cp - 0xC0 once cp is below that bound.
static_assert(kLatinBase.size() == 0x180 - 0xC0);

// U+0300 to U+036F are the combining diacritical marks. NormalizeASCII drops them, so a letter
// written with a separate accent keeps just its base letter.
bool IsCombiningMark(char32_t cp) {
    return cp >= 0x0300 && cp <= 0x036F;
}

// The ASCII look-alike of a typographic mark, blank or sign; empty when it has none.
std::string_view PunctuationLookAlike(char32_t cp) {
    switch (cp) {
        case 0x00A0:  // no-break space
        case 0x2007:  // figure space
        case 0x202F:  // narrow no-break space
            return " ";
        case 0x00AD:  // soft hyphen
        case 0x2010:  // hyphen
        case 0x2011:  // non-breaking hyphen
        case 0x2012:  // figure dash
        case 0x2013:  // en dash
        case 0x2014:  // em dash
        case 0x2015:  // horizontal bar
        case 0x2212:  // minus sign
            return "-";
        case 0x2018:  // left single quotation mark
        case 0x2019:  // right single quotation mark
        case 0x201A:  // single low-9 quotation mark
        case 0x201B:  // single high-reversed-9 quotation mark
        case 0x2032:  // prime
        case 0x2039:  // single left-pointing angle quotation mark
        case 0x203A:  // single right-pointing angle quotation mark
            return "'";
        case 0x00AB:  // left-pointing double angle quotation mark
        case 0x00BB:  // right-pointing double angle quotation mark
        case 0x201C:  // left double quotation mark
        case 0x201D:  // right double quotation mark
        case 0x201E:  // double low-9 quotation mark
        case 0x201F:  // double high-reversed-9 quotation mark
        case 0x2033:  // double prime
            return "\"";
        case 0x2026:  // horizontal ellipsis
            return "...";
        default:
            break;
    }
    if (cp >= 0x2000 && cp <= 0x200A) return " ";  // the typographic spaces
    return {};
}

// The payee and memo of a bank transaction as written: both fitted to the target, filled from
// each other where the options say so.
struct PayeeMemo {
    std::string payee;
    std::string memo;
};

// Every case of "<br>" is dropped without a blank in its place, then any stray angle bracket:
// "Line<BR>two <b>" becomes "Linetwo b".
std::string WithoutMarkup(std::string_view s) {
    std::string result =
        text::StringReplace(s, "<br>", "", text::rfReplaceAll | text::rfIgnoreCase);
    std::erase(result, '>');
    std::erase(result, '<');
    return result;
}

// The ASCII form of an ellipsis is three characters long, so the text is cut again once
// normalised: readers reject a value longer than its field.
std::string Fit(std::string_view s, int limit) {
    // A limit of 0 or below gives a count of 0 and so an empty result. Outside the Western
    // encoding NormalizeASCII returns the text as it is, and the second cut changes nothing.
    const std::size_t count = limit > 0 ? static_cast<std::size_t>(limit) : 0;
    return text::LeftStr(TOFXParser::NormalizeASCII(text::LeftStr(text::Trim(s), count)), count);
}

// Order matters. Markup goes first, and Western text is pre-cut to 255 before the switch and join.
// The options then fill blanks, and only the last step cuts the payee to 32 characters (255 for
// the YNAB targets) and the memo to MemoLimit.
PayeeMemo PayeeAndMemo(const TParsedTransaction& T, bool isCheck) {
    const WriterState& s = State();
    PayeeMemo pm{WithoutMarkup(T.Payee()), WithoutMarkup(T.Memo())};
    if (IsWestern()) {
        pm.payee = Fit(pm.payee, 255);
        pm.memo = Fit(pm.memo, 255);
    }
    if (s.SwitchPayeeDescription) std::swap(pm.payee, pm.memo);
    // The blank is added even when the memo is empty; Fit's trim removes it at the end.
    if (s.AddDescriptionToPayee) pm.payee += " " + pm.memo;
    if (s.PayeeMemoDuplicate) {
        // When both are blank, a check with number 101 gets the payee "CHECK 101" and anything
        // else "No Payee". A non-check with one side blank fills it from the other, the payee
        // through CleanPayee.
        if (pm.payee.empty() && pm.memo.empty()) {
            pm.payee = isCheck ? "CHECK " + std::string(T.CheckNum()) : "No Payee";
        } else if (!isCheck) {
            if (pm.memo.empty()) pm.memo = pm.payee;
            if (pm.payee.empty()) pm.payee = CleanPayee(pm.memo);
        }
    }
    const bool longPayee = IsTarget(qfYNAB) || IsTarget(otYNAB);
    pm.payee = Fit(pm.payee, longPayee ? 255 : 32);
    pm.memo = Fit(pm.memo, s.MemoLimit);
    // Replacing keeps the length Fit gave, where AddOFXTag's escaping would turn each & into five
    // characters.
    std::replace(pm.payee.begin(), pm.payee.end(), '&', ' ');
    std::replace(pm.memo.begin(), pm.memo.end(), '&', ' ');
    return pm;
}

bool IsCheck(const TParsedTransaction& T) {
    // Transactions of credit card accounts never count as checks. With NonNumericChecks off, "A12"
    // and "0" both read as 0 through StrToIntDef, so neither is a check.
    if (T.CheckNum().empty() || T.AccountType() == 2) return false;
    return State().NonNumericChecks || text::StrToIntDef(T.CheckNum(), 0) != 0;
}

// A date that cannot be written (out of the calendar's range) gives way to the present moment.
std::string DateText(std::string_view mask, TDate d) {
    try {
        return FormatDateTime(mask, d, Settings());
    } catch (const FormatError&) {
        return FormatDateTime(mask, Now(), Settings());
    }
}

// A reference of blanks only would leave the transaction without its FITID line, which OFX
// readers require: such a record gets a generated one.
bool HasReference(const TParsedTransaction& T) {
    return !text::Trim(T.Reference()).empty();
}

// The reference is "R", the formatted time, then the next counter value, so two records formatted
// in the same instant still differ.
std::string GeneratedReference(TDate when, std::string_view mask) {
    return "R" + DateText(mask, when) + std::to_string(NextReferenceNumber());
}

void WriteSplitLines(TOFXLines& lines, TParsedTransaction& parent) {
    // Each line is changed in place to carry the parent's date and payee before it is written. A
    // line with no memo takes the parent's memo, prefixed by its raw category when it has one:
    // "Food" and "Trip" give "Food - Trip".
    for (TParsedTransaction* line : parent.Split()) {
        line->SetDate(parent.Date());
        line->SetPayee(parent.Payee());
        if (line->Memo().empty()) {
            line->SetMemo(line->RawCategory().empty()
                              ? parent.Memo()
                              : std::string(line->RawCategory()) + " - " + std::string(parent.Memo()));
        }
        // Lines with a zero split amount are skipped. That includes any line that is itself a
        // split parent, since SplitAmount is 0 for those.
        if (line->SplitAmount() != 0) TOFXParser::AddTransaction(lines, *line);
    }
}

}  // namespace

int NextReferenceNumber() {
    // Pre-increment, so the first number handed out is 1.
    return ++State().ReferenceCounter;
}

// Only &, < and > are replaced and quotes pass unchanged: "A&B <x>" becomes "A&amp;B &lt;x&gt;".
std::string EscapeXML(std::string_view s) {
    std::string result;
    result.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&':
                result += "&amp;";
                break;
            case '<':
                result += "&lt;";
                break;
            case '>':
                result += "&gt;";
                break;
            default:
                result.push_back(c);
        }
    }
    return result;
}

void TOFXParser::AddOFXTag(TOFXLines& OFXLines, std::string_view OFXTag, std::string_view value,
                           bool CloseThisTag) {
    // A value that is blank after trimming writes no line at all, so optional tags vanish instead
    // of appearing empty.
    const std::string_view trimmed = text::Trim(value);
    if (trimmed.empty()) return;
    std::string line(OFXTag);
    line += SafeValue(trimmed);
    // substr(1) drops the opening '<', so "<CODE>" with value 0 is closed as "<CODE>0</CODE>". An
    // empty tag is never closed.
    if ((CloseThisTag || State().CloseAllTags) && !OFXTag.empty())
        line.append("</").append(OFXTag.substr(1));
    OFXLines.push_back(std::move(line));
}

void TOFXParser::TransactionItemToOFX(TOFXLines& OFXLines, std::string_view OFXType,
                                      std::string_view OFXValue) {
    AddOFXTag(OFXLines, OFXType, OFXValue, false);
}

std::string TOFXParser::OFXDateToStr(TDate d, std::string_view ADateFormat) {
    // Target formats override the caller's, even the short form OFXDateToStrShort asks for.
    // otPeachTree gets a date only, while otMSMoney99 and otDominioContabil get a time without
    // milliseconds. Only the first two drop the zone suffix.
    std::string_view format = ADateFormat.empty() ? kStandardDateFormat : ADateFormat;
    bool zone = true;
    if (IsTarget(otPeachTree)) {
        format = "yyyyMMDD";
        zone = false;
    } else if (IsTarget(otMSMoney99)) {
        format = "YYYYMMDDHHNNSS";
        zone = false;
    } else if (IsTarget(otDominioContabil)) {
        format = "YYYYMMDDHHNNSS";
    }
    std::string suffix;
    if (zone) {
        // A zero date becomes the present moment only when a zone is written; otherwise it is
        // formatted as given.
        if (d == 0) d = Now();
        // The suffix is whole hours in brackets, such as "[-5]" or "[2]".
        suffix = "[" + std::to_string(ZoneHours()) + "]";
    }
    const FormatSettings& fs = Settings();
    try {
        return FormatDateTime(format, d, fs) + suffix;
    } catch (const FormatError&) {
        return FormatDateTime(kStandardDateFormat, Now(), fs) + suffix;
    }
}

std::string TOFXParser::OFXDateToStrShort(TDate d) {
    return OFXDateToStr(d, "YYYYMMDD");
}

std::string TOFXParser::GetInvestmentAction(std::string_view RawAction) {
    // Actions are compared trimmed and upper-cased: "buy shares" gives BUY and "SELLSHORT" gives
    // SELL. Anything else, such as "div", comes back upper-cased as "DIV".
    std::string action(text::Trim(text::UpperCase(RawAction)));
    if (action.starts_with("BUY")) return "BUY";
    if (action.starts_with("SELL")) return "SELL";
    return action;
}

std::string TOFXParser::NormalizeASCII(std::string_view s) {
    // Only the Western encoding is reduced to ASCII; other encodings keep their text as given.
    if (!IsWestern()) return std::string(s);
    std::string result;
    result.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = text::NextCodePoint(s, i);
        // Control characters such as tabs and line breaks become blanks, and ASCII stays. The two
        // Latin blocks map through kLatinBase and known marks through PunctuationLookAlike.
        // Combining accents vanish and anything else becomes "?": "Café…" gives "Cafe...".
        if (cp < 0x20)
            result.push_back(' ');
        else if (cp < 0x80)
            result.push_back(static_cast<char>(cp));
        else if (cp >= 0xC0 && cp < 0xC0 + kLatinBase.size())
            result.push_back(kLatinBase[cp - 0xC0]);
        else if (const std::string_view lookAlike = PunctuationLookAlike(cp); !lookAlike.empty())
            result += lookAlike;
        else if (!IsCombiningMark(cp))
            result.push_back('?');
    }
    return result;
}

// The INTUBID argument is ignored. The header lines and the blank line after them come before
// <OFX>. The sign-on block is closed here, while <OFX> stays open until AddOFXFooter.
void TOFXParser::AddOFXHeader(TOFXLines& OFXLines, std::string_view /*INTUBID*/) {
    const std::string& encoding = State().Encoding;
    std::string_view encodingLine = "ENCODING:USASCII";
    std::string_view charsetLine = "CHARSET:1252";
    if (encoding == "Japanese") {
        charsetLine = "CHARSET:932";
    } else if (encoding == "Hebrew") {
        charsetLine = "CHARSET:1255";
    } else if (encoding == "Unicode" || encoding == "UTF8") {
        // "Unicode", though not among the names FillOFXEncoding lists, is written as UTF-8 too.
        encodingLine = "ENCODING:UTF-8";
        charsetLine = "CHARSET:CSUNICODE";
    }
    OFXLines.insert(
        OFXLines.end(),
        {"OFXHEADER:100", "DATA:OFXSGML", "VERSION:102", "SECURITY:NONE", std::string(encodingLine),
         std::string(charsetLine), "COMPRESSION:NONE", "OLDFILEUID:NONE", "NEWFILEUID:NONE", "",
         "<OFX>", "<SIGNONMSGSRSV1>", "<SONRS>"});
    AddStatus(OFXLines);
    AddOFXTag(OFXLines, "<DTSERVER>", OFXDateToStr(Now()), false);
    AddOFXTag(OFXLines, "<LANGUAGE>", IsTarget(otDominioContabil) ? "POR" : "ENG", false);
    OFXLines.push_back("</SONRS>");
    OFXLines.push_back("</SIGNONMSGSRSV1>");
}

void TOFXParser::AddOFXFooter(TOFXLines& OFXLines) {
    OFXLines.push_back("</OFX>");
}

// Opens the message set for the account's kind; AddAccountTypeFooter closes the same one for an
// account of that kind.
void TOFXParser::AddAccountTypeHeader(TOFXLines& OFXLines, const TParsedAccount& A) {
    OFXLines.push_back(Open(AggregatesOf(KindOf(A)).messageSet));
}

void TOFXParser::AddAccountTypeFooter(TOFXLines& OFXLines, const TParsedAccount& A) {
    OFXLines.push_back(Close(AggregatesOf(KindOf(A)).messageSet));
}

// Opens the transaction response, the statement response and the transaction list, and leaves all
// three open. Transactions go next, and AddAccountFooter then closes them in reverse order.
void TOFXParser::AddAccountHeader(TOFXLines& OFXLines, const TParsedAccount& A) {
    const WriterState& s = State();
    const std::uint8_t type = AccountTypeOf(A);
    const Kind kind = KindOf(A);
    const Aggregates names = AggregatesOf(kind);

    OFXLines.push_back(Open(names.transactionResponse));
    AddOFXTag(OFXLines, "<TRNUID>", "0", false);
    AddStatus(OFXLines);
    OFXLines.push_back(Open(names.statementResponse));
    if (kind == Kind::Investment) AddOFXTag(OFXLines, "<DTASOF>", OFXDateToStr(A.MaxDate()), false);
    // The source currency is used unless it is empty or SetForceCurrency forced the default.
    AddOFXTag(OFXLines, "<CURDEF>",
              !A.Currency().empty() && !s.ForceCurrency ? A.Currency() : s.DefaultCurrency, false);

    OFXLines.push_back(Open(names.account));
    // Investment accounts get a broker ID of 1, and bank accounts get a bank ID and an optional
    // branch ID. Credit card accounts get neither.
    if (kind == Kind::Investment) {
        AddOFXTag(OFXLines, "<BROKERID>", "1", false);
    } else if (kind == Kind::Bank) {
        // The source bank ID is used only with KeepAsInSource on; otherwise every bank statement
        // carries DefaultBankID.
        const std::string& bank =
            s.KeepAsInSource && !A.BankID().empty() ? A.BankID() : s.DefaultBankID;
        AddOFXTag(OFXLines, "<BANKID>", text::Trim(bank), false);
        if (!s.BranchID.empty()) AddOFXTag(OFXLines, "<BRANCHID>", s.BranchID, false);
    }
    // The target account ID comes first, then the source ID, then the default. Hyphens are
    // removed, so "12-345-6" is written as "123456".
    std::string id(text::Trim(A.TargetAccountID()));
    if (id.empty()) id = text::Trim(!A.AccountID().empty() ? A.AccountID() : s.DefaultAccountID);
    std::erase(id, '-');
    AddOFXTag(OFXLines, "<ACCTID>", id, false);
    if (kind == Kind::Bank) {
        std::string_view accountType = "CHECKING";
        // Code 0 writes the default type name as it stands; 7 and 8 map to CREDITLINE and SAVINGS,
        // and any other code to CHECKING.
        if (type == 0)
            accountType = s.DefaultAccountType;  // names no known kind itself
        else if (type == 7)
            accountType = "CREDITLINE";
        else if (type == 8)
            accountType = "SAVINGS";
        AddOFXTag(OFXLines, "<ACCTTYPE>", accountType, false);
    }
    OFXLines.push_back(Close(names.account));

    OFXLines.push_back(Open(names.transactionList));
    // An account with no dated records has 0 for both dates. OFXDateToStr then writes the present
    // moment unless the target drops the zone.
    AddOFXTag(OFXLines, "<DTSTART>", OFXDateToStr(A.MinDate()), false);
    AddOFXTag(OFXLines, "<DTEND>", OFXDateToStr(A.MaxDate()), false);
}

void TOFXParser::AddAccountFooter(TOFXLines& OFXLines, const TParsedAccount& A) {
    const Kind kind = KindOf(A);
    const Aggregates names = AggregatesOf(kind);
    OFXLines.push_back(Close(names.transactionList));
    // Investment statements carry no ledger balance; the balance of the others is dated at the
    // latest record.
    if (kind != Kind::Investment) {
        OFXLines.push_back("<LEDGERBAL>");
        AddOFXTag(OFXLines, "<BALAMT>", Amount(A.Balance()), false);
        AddOFXTag(OFXLines, "<DTASOF>", OFXDateToStr(A.MaxDate()), false);
        OFXLines.push_back("</LEDGERBAL>");
    }
    OFXLines.push_back(Close(names.statementResponse));
    OFXLines.push_back(Close(names.transactionResponse));
}

void TOFXParser::AddTransaction(TOFXLines& OFXLines, TParsedTransaction& T) {
    const WriterState& s = State();
    // With SplitTransactionsSeparate on, a split parent is written as its lines only and gets no
    // STMTTRN of its own. With it off, the parent is written whole.
    if (T.SplitParent() && s.SplitTransactionsSeparate) {
        WriteSplitLines(OFXLines, T);
        return;
    }
    // A split line writes its own share, not the whole amount.
    const double amount = T.SplitPart() ? T.SplitAmount() : T.Amount();
    const std::string amountText = Amount(amount);
    OFXLines.push_back("<STMTTRN>");

    const bool isCheck = IsCheck(T);
    std::string_view type = "DEBIT";
    // Positive amounts are CREDIT. Zero and negative ones are CHECK for checks, except on the
    // otXero target, and DEBIT otherwise.
    if (amount > 0)
        type = "CREDIT";
    else if (isCheck && !IsTarget(otXero))
        type = "CHECK";
    TransactionItemToOFX(OFXLines, "<TRNTYPE>", type);
    const std::string posted = OFXDateToStr(T.Date());
    TransactionItemToOFX(OFXLines, "<DTPOSTED>", posted);
    TransactionItemToOFX(OFXLines, "<TRNAMT>", amountText);

    const PayeeMemo pm = PayeeAndMemo(T, isCheck);

    std::string id;
    // The record's own reference wins unless unique references are forced. Failing that, a hash of
    // the posted date, the amount text and the first 30 upper-cased payee characters gives the
    // same FITID on every run. The default joins the present time to the counter.
    if (HasReference(T) && !s.GenerateUniqueReference)
        id = T.Reference();
    else if (s.DeterministicReference)
        id = "R" +
             FnvHashAsText(posted + amountText + text::AnsiUpperCase(text::LeftStr(pm.payee, 30)));
    else
        id = GeneratedReference(Now(), "YYYYMMDDHHNNSSZZZ");
    TransactionItemToOFX(OFXLines, "<FITID>", id);

    // The otDominioContabil target always gets a CHECKNUM made of the transaction date followed by
    // its row number, check or not. Elsewhere only checks get one, cut to 12 characters.
    if (IsTarget(otDominioContabil)) {
        TransactionItemToOFX(OFXLines, "<CHECKNUM>",
                             DateText("yyyyMMDD", T.Date()) + std::to_string(T.Row()));
    } else if (isCheck) {
        TransactionItemToOFX(OFXLines, "<CHECKNUM>", text::LeftStr(T.CheckNum(), 12));
    }
    // On the otDominioContabil target, NAME is left out when the memo already begins with the
    // payee.
    if (!(IsTarget(otDominioContabil) && pm.memo.starts_with(pm.payee)))
        TransactionItemToOFX(OFXLines, "<NAME>", pm.payee);
    TransactionItemToOFX(OFXLines, "<MEMO>", pm.memo);
    OFXLines.push_back("</STMTTRN>");
}

void TOFXParser::AddInvestmentTransaction(TOFXLines& OFXLines, const TParsedTransaction& T) {
    std::string action = GetInvestmentAction(T.InvestmentAction());
    // An action other than BUY or SELL is taken from the sign of the quantity; with a quantity of
    // 0 nothing is written.
    if (action != "BUY" && action != "SELL") {
        if (T.Quantity() == 0) return;
        action = T.Quantity() > 0 ? "BUY" : "SELL";
    }
    const bool buy = action == "BUY";
    OFXLines.push_back(buy ? "<BUYMF>" : "<SELLMF>");
    OFXLines.push_back(buy ? "<INVBUY>" : "<INVSELL>");
    OFXLines.push_back("<INVTRAN>");
    // Generated references here use the trade date, not the present moment.
    const std::string id = HasReference(T) && !State().GenerateUniqueReference
                               ? std::string(T.Reference())
                               : GeneratedReference(T.Date(), "YYYYMMDDHHNNSS");
    TransactionItemToOFX(OFXLines, "<FITID>", id);
    const std::string date = OFXDateToStr(T.Date());
    TransactionItemToOFX(OFXLines, "<DTTRADE>", date);
    TransactionItemToOFX(OFXLines, "<DTSETTLE>", date);
    OFXLines.push_back("</INVTRAN>");
    OFXLines.push_back("<SECID>");
    TransactionItemToOFX(OFXLines, "<UNIQUEID>", T.SecurityID());
    TransactionItemToOFX(OFXLines, "<UNIQUEIDTYPE>", T.SecurityType());
    OFXLines.push_back("</SECID>");

    // Signs follow the action, not the source. A buy writes positive units and a negative total,
    // and a sell the opposite: selling 10 units for 500 gives UNITS -10.0000 and TOTAL 500.00.
    // Price and commission are written as positive values.
    const double quantity = std::fabs(T.Quantity());
    const double total = std::fabs(T.Amount());
    TransactionItemToOFX(OFXLines, "<UNITS>", Amount(buy ? quantity : -quantity, kUnitsMask));
    TransactionItemToOFX(OFXLines, "<UNITPRICE>", Amount(std::fabs(T.Price()), kUnitsMask));
    TransactionItemToOFX(OFXLines, "<COMMISSION>", Amount(std::fabs(T.Commission())));
    TransactionItemToOFX(OFXLines, "<TOTAL>", Amount(buy ? -total : total));
    TransactionItemToOFX(OFXLines, "<SUBACCTSEC>", "CASH");
    TransactionItemToOFX(OFXLines, "<SUBACCTFUND>", "CASH");
    if (buy) {
        OFXLines.insert(OFXLines.end(), {"</INVBUY>", "<BUYTYPE>BUY</BUYTYPE>", "</BUYMF>"});
    } else {
        OFXLines.insert(OFXLines.end(), {"</INVSELL>", "<SELLTYPE>SELL</SELLTYPE>", "</SELLMF>"});
    }
}

void TOFXParser::AddInvestmentBankTransaction(TOFXLines& OFXLines, TParsedTransaction& T) {
    // Zero amounts are skipped. The rest are wrapped as INVBANKTRAN with the cash sub-account, and
    // the STMTTRN inside is written as for a bank.
    if (T.Amount() == 0) return;
    OFXLines.push_back("<INVBANKTRAN>");
    AddTransaction(OFXLines, T);
    OFXLines.push_back("<SUBACCTFUND>CASH</SUBACCTFUND>");
    OFXLines.push_back("</INVBANKTRAN>");
}

// Lines are built directly rather than through AddOFXTag, so empty values still get their tag and
// CloseAllTags does not apply. SafeValue still escapes each value.
void TOFXParser::OFXSecurities(TOFXLines& OFXLines, const TSecurityList& LSecurities) {
    OFXLines.push_back("<SECLISTMSGSRSV1>");
    OFXLines.push_back("<SECLIST>");
    for (std::size_t i = 0; i < LSecurities.Count(); ++i) {
        const TSecurity& S = LSecurities.Security(i);
        OFXLines.insert(OFXLines.end(), {"<MFINFO>", "<SECINFO>", "<SECID>"});
        OFXLines.push_back("<UNIQUEID>" + SafeValue(S.ID));
        OFXLines.push_back("<UNIQUEIDTYPE>" + SafeValue(S.TypeID));
        OFXLines.push_back("</SECID>");
        OFXLines.push_back("<SECNAME>" + SafeValue(text::LeftStr(S.Name, 255)));
        if (!S.Ticker.empty()) OFXLines.push_back("<TICKER>" + SafeValue(S.Ticker));
        OFXLines.insert(OFXLines.end(), {"</SECINFO>", "<MFTYPE>OTHER", "</MFINFO>"});
    }
    OFXLines.push_back("</SECLIST>");
    OFXLines.push_back("</SECLISTMSGSRSV1>");
}

std::string TOFXParser::GetDefaultCurrency() {
    return State().DefaultCurrency;
}

std::string TOFXParser::GetDefaultBankID() {
    return State().DefaultBankID;
}

std::string TOFXParser::GetDefaultAccountID() {
    return State().DefaultAccountID;
}

std::string TOFXParser::GetDefaultAccountType() {
    return State().DefaultAccountType;
}

void TOFXParser::SetDefaultCurrency(std::string_view s) {
    State().DefaultCurrency = s;
}

void TOFXParser::SetDefaultAccountType(std::string_view s) {
    State().DefaultAccountType = s;
}

void TOFXParser::SetEncoding(std::string_view encoding) {
    State().Encoding = encoding;
}

void TOFXParser::SetDefaultBankID(std::string_view s) {
    const std::string_view trimmed = text::Trim(s);
    // A blank ID restores the default "1".
    State().DefaultBankID = trimmed.empty() ? "1" : trimmed;
}

void TOFXParser::SetDefaultAccountID(std::string_view s) {
    const std::string_view trimmed = text::Trim(s);
    State().DefaultAccountID = trimmed.empty() ? "1" : trimmed;
}

void TOFXParser::SetBranchID(std::string_view value) {
    State().BranchID = text::Trim(value);
}

// The currency is stored as the default even when Force is false.
void TOFXParser::SetForceCurrency(bool Force, std::string_view Currency) {
    State().ForceCurrency = Force;
    State().DefaultCurrency = Currency;
}

// The flag is ignored and the limit alone decides; a limit of 0 or below empties every memo.
void TOFXParser::SetLimitMemo(bool /*value*/, int limit) {
    State().MemoLimit = limit;
}

// The value is compared with the identifiers FillOFXVersions hands out; before that call only 0
// selects a target.
void TOFXParser::SetOFXVersion(int OFXVersion) {
    State().OFXVersion = OFXVersion;
}

void TOFXParser::SetQFXVersion(int QFXVersion) {
    State().QFXVersion = QFXVersion;
}

void TOFXParser::SetAddDescriptionToPayee(bool value) {
    State().AddDescriptionToPayee = value;
}

void TOFXParser::SetCloseAllTags(bool value) {
    State().CloseAllTags = value;
}

void TOFXParser::SetNonNumericChecks(bool value) {
    State().NonNumericChecks = value;
}

void TOFXParser::SetGenerateUniqueReference(bool value) {
    State().GenerateUniqueReference = value;
}

void TOFXParser::SetSwitchPayeeDescription(bool value) {
    State().SwitchPayeeDescription = value;
}

void TOFXParser::SetKeepAsInSource(bool value) {
    State().KeepAsInSource = value;
}

void TOFXParser::SetDeterministicReference(bool value) {
    State().DeterministicReference = value;
}

void TOFXParser::SetPayeeMemoDuplicate(bool value) {
    State().PayeeMemoDuplicate = value;
}

void TOFXParser::MakeSplitTransactionsSeparate(bool value) {
    State().SplitTransactionsSeparate = value;
}

// After the fill, each target's identifier is its position in the list, so the index of the chosen
// entry is the value to pass to SetOFXVersion.
void TOFXParser::FillOFXVersions(std::vector<std::string>& list) {
    list.assign(kOFXTargets.begin(), kOFXTargets.end());
    for (std::size_t i = 0; i < kOFXTargets.size(); ++i) State().OFXIds[i] = static_cast<int>(i);
}

// Until this runs, no QFX version selects any target.
void TOFXParser::FillQFXVersions(std::vector<std::string>& list) {
    list.assign(kQFXTargets.begin(), kQFXTargets.end());
    for (std::size_t i = 0; i < kQFXTargets.size(); ++i) State().QFXIds[i] = static_cast<int>(i);
}

void TOFXParser::FillOFXEncoding(std::vector<std::string>& list) {
    list.assign(kEncodings.begin(), kEncodings.end());
}

// A null clock restores the system time.
void TOFXParser::SetClock(TClock clock) {
    State().Clock = clock;
}

void TOFXParser::SetUTCOffset(TUTCOffset offset) {
    State().UTCOffset = offset;
}

// An empty value restores DefaultFormatSettings.
void TOFXParser::SetFormatSettings(std::optional<FormatSettings> settings) {
    State().Settings = std::move(settings);
}
