// The writing half of TQIFParser: one record, an account's header and the account-list block as
// QIF lines, tuned to the program that imports them.
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "statement/FormatMask.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserCommons.h"
#include "statement/QIFParser.h"
#include "statement/TextPrimitives.h"

namespace {

constexpr std::array<std::string_view, 12> kQIFTargets = {
    "Quicken 2017 for PC",
    "Quicken 2015-16 for PC",
    "Quicken 2014 or earlier",
    "Quicken 2007 for Mac",
    "YNAB",
    "MS Money or other",
    "NetSuite",
    "MYOB",
    "AccountEdge",
    "old MS Money non US",
    "Quicken French 2015-16",
    "Quicken French before 2015-16",
};

// Settings shared by every writer call. DateFormat is used only for targets that are neither
// Quicken nor day-first, and an empty Settings lets DefaultFormatSettings() supply the regional
// rules.
struct WriterOptions {
    std::string DateFormat = "MM/DD'YYYY";
    bool LimitMemo = false;
    bool LimitCategory = false;
    bool PassTransactionID = false;
    bool BuyChangeToReinvDiv = false;
    bool DuplicatePayeeMemo = false;
    bool UseMemoForPayee = false;
    std::optional<FormatSettings> Settings;
};

// One function-local instance, built on first use; every setter below changes it and every later
// write reads it, so a setting holds for all following records until it is set again.
WriterOptions& Options() {
    static WriterOptions options;
    return options;
}

bool IsQuickenTarget(int target) {
    switch (target) {
        case qtQuicken2017PC:
        case qtQuicken2015PC:
        case qtQuicken2014:
        case qtQuickenMac2007:
        case qtQuickenFrench2015:
        case qtQuickenFrenchOld:
            return true;
        default:
            return false;
    }
}

bool IsDayFirstTarget(int target) {
    return target == qtNetSuite || target == qtMYOB || target == qtAccountEdge ||
           target == qtOldMSMoneyNonUS;
}

// The date mask of a pattern whose separators are all written as they stand, never as the
// regional date separator; double quotes in the pattern are dropped.
std::string LiteralSeparators(std::string_view pattern) {
    std::string mask;
    for (char c : pattern) {
        if (c == '"') continue;
        if (c == '-' || c == '.' || c == '/' || c == '\'') {
            mask.push_back('"');
            mask.push_back(c);
            mask.push_back('"');
        } else {
            mask.push_back(c);
        }
    }
    return mask;
}

// Quicken and day-first targets ignore the DateFormat setting; a Quicken target gets the mask
// MM"/"DD"'"YYYY, each separator quoted by LiteralSeparators.
std::string DateMaskFor(int target) {
    if (IsQuickenTarget(target)) return LiteralSeparators("MM/DD'YYYY");
    if (IsDayFirstTarget(target)) return LiteralSeparators("DD/MM/YYYY");
    return LiteralSeparators(Options().DateFormat);
}

// When settings were given, the reference points into the shared options, so it must not be held
// across a call of SetFormatSettings.
const FormatSettings& RegionalSettings() {
    const std::optional<FormatSettings>& own = Options().Settings;
    return own ? *own : DefaultFormatSettings();
}

// QIF amounts are read with a decimal point; only the old non-US money program expects the
// user's own separator.
const FormatSettings& NumberSettingsFor(int target) {
    static const FormatSettings point;
    return target == qtOldMSMoneyNonUS ? RegionalSettings() : point;
}

std::string RemoveAll(std::string_view s, std::string_view what) {
    return text::StringReplace(s, what, "", text::rfReplaceAll);
}

// The text after the first occurrence of `marker` in `upperPayee`, taken from `source` at the
// same character position (both texts have the same characters up to there); empty when the
// marker does not occur.
std::string TextAfter(std::string_view upperPayee, std::string_view marker,
                      std::string_view source) {
    const std::size_t at = text::Pos(marker, upperPayee);
    // A zero from Pos means the marker is absent; the empty result then writes no category line,
    // since TransactionItemToQIF skips empty values.
    if (at == 0) return {};
    return text::Copy(source, at + text::Length(marker), text::Length(source));
}

// Builds the L value. For a TRANSFER category it is the account named in the payee, so "Transfer
// from Savings" gives "Savings". Otherwise it is the category followed by the tags.
std::string CategoryLine(const TParsedTransaction& T, const std::string& payee) {
    const WriterOptions& options = Options();
    if (text::UpperCase(T.RawCategory()) == "TRANSFER") {
        const std::string upperPayee = text::UpperCase(payee);
        if (text::Pos("TRANSFER FROM ", upperPayee) != 0)
            return TextAfter(upperPayee, "TRANSFER FROM ", payee);
        // Cleanup replaces characters one for one and the limit only cuts the end, so the
        // position found in the written payee also holds in the stored one.
        return TextAfter(upperPayee, "TRANSFER TO ", T.Payee());
    }
    std::string tag;
    const std::string rawTag = T.RawTag();
    // Tags become slash-prefixed words after a blank: "home, work" becomes "/home, work", then
    // "/home /work", and finally " /home /work", which is cut to 32 characters when appended.
    if (!rawTag.empty()) {
        tag = text::Trim(rawTag);
        if (!tag.starts_with('/')) tag.insert(0, "/");
        tag = text::StringReplace(tag, ", ", " /", text::rfReplaceAll);
        tag = text::StringReplace(tag, ",", " /", text::rfReplaceAll);
        tag.insert(0, " ");
    }
    std::string category = text::LeftStr(T.RawJustCategory(), options.LimitCategory ? 32 : 255);
    // The cut to 32 or 255 characters comes first, so removing commas and dots can leave the
    // category shorter than the limit.
    category = RemoveAll(RemoveAll(category, ","), ".");
    return category + text::LeftStr(tag, 32);
}

// Every split line writes its "E" and "S" lines, empty or not: a reader starts a new split line
// at one of them, so a line without memo or category must still show where it begins, or its
// amount and texts would be taken for those of its neighbour.
void AddSplitLines(std::vector<std::string>& lines, const TParsedTransaction& T,
                   std::string_view numberMask, const FormatSettings& numbers) {
    for (const TParsedTransaction* line : T.Split()) {
        // Pushed directly rather than through TransactionItemToQIF, which would drop an empty memo
        // or category line; the memo is cut to 64 and the category to 40 characters before
        // Cleanup.
        lines.push_back("E" +
                        FlattenLineBreaks(TQIFParser::Cleanup(text::LeftStr(line->Memo(), 64))));
        lines.push_back(
            "S" + FlattenLineBreaks(TQIFParser::Cleanup(text::LeftStr(line->RawCategory(), 40))));
        TQIFParser::TransactionItemToQIF(lines, "$",
                                         FormatFloat(numberMask, line->SplitAmount(), numbers));
    }
}

}  // namespace

void FillQIFTargets(std::vector<std::string>* list) {
    if (list == nullptr) return;
    list->assign(kQIFTargets.begin(), kQIFTargets.end());
}

// Each setter writes into the shared options and so affects every later call of the writers.
void TQIFParser::SetDateFormat(std::string_view value) {
    Options().DateFormat = value;
}

void TQIFParser::SetLimitMemo(bool value) {
    Options().LimitMemo = value;
}

void TQIFParser::SetLimitCategory(bool value) {
    Options().LimitCategory = value;
}

void TQIFParser::SetPassTransactionID(bool value) {
    Options().PassTransactionID = value;
}

void TQIFParser::SetFormatSettings(std::optional<FormatSettings> settings) {
    Options().Settings = std::move(settings);
}

void TQIFParser::SetBuyChangeToReinvDiv(bool value) {
    Options().BuyChangeToReinvDiv = value;
}

void TQIFParser::SetDuplicatePayeeMemo(bool value) {
    Options().DuplicatePayeeMemo = value;
}

void TQIFParser::SetUseMemoForPayee(bool value) {
    Options().UseMemoForPayee = value;
}

void TQIFParser::TransactionItemToQIF(std::vector<std::string>& QIFLines, std::string_view QIFType,
                                      std::string_view QIFValue) {
    // An empty value writes no line at all, so callers pass optional fields unchecked; line breaks
    // inside a value are flattened so one item stays one line.
    if (QIFValue.empty()) return;
    QIFLines.push_back(std::string(QIFType) + FlattenLineBreaks(QIFValue));
}

// Replaces characters one for one, keeping the length: "Joe's*Shop!" becomes "Joe s-Shop.".
std::string TQIFParser::Cleanup(std::string_view s) {
    std::string result(s);
    for (char& c : result) {
        if (c == '*')
            c = '-';
        else if (c == '!')
            c = '.';
        else if (c == '\'')
            c = ' ';
    }
    return result;
}

// BUY and SELL variants fold to the plain word except BUYX and SELLX: " buy shares " gives "BUY",
// while "sellx" stays "SELLX".
std::string TQIFParser::GetInvestmentAction(std::string_view RawAction) {
    std::string action(text::Trim(text::UpperCase(RawAction)));
    if (action.starts_with("BUY") && action != "BUYX") return "BUY";
    if (action.starts_with("SELL") && action != "SELLX") return "SELL";
    return action;
}

std::string TQIFParser::QIFAccountType(std::string_view RawAccountType,
                                       std::string_view DefaultAccountType) {
    const std::string_view raw = RawAccountType.empty() ? DefaultAccountType : RawAccountType;
    // Keyword typing knows no other-asset or other-liability kind; their own QIF words are
    // taken as they are, so that such an account is not written back as a bank account.
    if (text::SameText(raw, "Oth A")) return "Oth A";
    if (text::SameText(raw, "Oth L")) return "Oth L";
    // GetAccountType codes 2, 3 and 4 map to card, cash and investment; 1, 7, 8 and 0 all fall to
    // Bank, so "Savings" (8) writes Bank and "Visa Gold" (2) writes CCard.
    switch (TParsedAccount::GetAccountType(raw)) {
        case 2:
            return "CCard";
        case 3:
            return "Cash";
        case 4:
            return "Invst";
        default:
            return "Bank";
    }
}

// Replaces the caller's lines with this account's header. The label is the target account name,
// else the account name, else the default, and a null account takes the default label and type.
std::vector<std::string>& TQIFParser::QIFAccountInfo(const TParsedAccount* A,
                                                     std::vector<std::string>& QIFLines,
                                                     std::string_view DefaultAccountType,
                                                     std::string_view DefaultAccountLabel,
                                                     int QIFTarget) {
    QIFLines.clear();
    std::string_view label = DefaultAccountLabel;
    std::string_view rawType;
    if (A != nullptr) {
        if (!A->TargetAccountName().empty())
            label = A->TargetAccountName();
        else if (!A->AccountName().empty())
            label = A->AccountName();
        rawType = A->FinalAccountType();
    }
    const std::string type = QIFAccountType(rawType, DefaultAccountType);
    bool accountBlock = false;
    // A credit card for a 2015-16 target yields only "!Type:CCard"; for a 2017 target, "!ACCOUNT",
    // "N" with the label, "TCCard" and "^" come before it, and an empty label writes no N line.
    switch (QIFTarget) {
        case qtQuicken2017PC:
        case qtQuicken2014:
        case qtQuickenMac2007:
        case qtQuickenFrenchOld:
            accountBlock = true;
            break;
        case qtQuicken2015PC:
        case qtQuickenFrench2015:
            accountBlock = type == "Invst";
            break;
        default:
            break;
    }
    if (accountBlock) {
        QIFLines.push_back("!ACCOUNT");
        TransactionItemToQIF(QIFLines, "N", label);
        TransactionItemToQIF(QIFLines, "T", type);
        QIFLines.push_back("^");
    }
    TransactionItemToQIF(QIFLines, "!Type:", type);
    return QIFLines;
}

// Unlike QIFAccountInfo, this keeps the caller's lines and puts the list in front of them: an
// AUTOSWITCH option line, then an N, T and ^ group per account with null entries skipped, then the
// clear and option lines.
std::vector<std::string>& TQIFParser::QIFAccountListInfo(
    const std::vector<const TParsedAccount*>& AccList, std::vector<std::string>& QIFLines,
    std::string_view DefaultAccountType, std::string_view DefaultAccountLabel) {
    std::vector<std::string> block{"!OPTION:AUTOSWITCH"};
    for (const TParsedAccount* account : AccList) {
        if (account == nullptr) continue;
        std::string_view name = account->TargetAccountName();
        if (name.empty()) name = account->AccountName();
        if (name.empty()) name = DefaultAccountLabel;
        TransactionItemToQIF(block, "N", name);
        TransactionItemToQIF(block, "T",
                             QIFAccountType(account->FinalAccountType(), DefaultAccountType));
        block.push_back("^");
    }
    block.push_back("!CLEAR:AUTOSWITCH");
    block.push_back("!OPTION:AUTOSWITCH");
    QIFLines.insert(QIFLines.begin(), std::make_move_iterator(block.begin()),
                    std::make_move_iterator(block.end()));
    return QIFLines;
}

// Writes one record as date, number, amount, address, category, cleared, reimbursed, investment
// lines, memo, payee, splits and the closing ^; the caller's lines are replaced, not appended to.
std::vector<std::string>& TQIFParser::TransactionToQIF(TParsedTransaction& T,
                                                       std::vector<std::string>& QIFLines,
                                                       std::string_view QIFNumberFormat,
                                                       std::string_view QIFSharesFormat,
                                                       bool AlwaysMarkCleared, int QIFTarget) {
    const WriterOptions& options = Options();
    const FormatSettings& numbers = NumberSettingsFor(QIFTarget);
    // Built apart, so that a mask error leaves the caller's lines as they were.
    std::vector<std::string> lines;

    // Split lines are written only when at least two splits have a nonzero amount, and then every
    // split is written, zero ones included.
    int nonZeroSplits = 0;
    for (const TParsedTransaction* line : T.Split())
        if (line->SplitAmount() != 0) ++nonZeroSplits;

    // A record without a date gets no date line rather than the calendar's day zero.
    if (T.Date() != 0)
        TransactionItemToQIF(lines, "D",
                             FormatDateTime(DateMaskFor(QIFTarget), T.Date(), RegionalSettings()));

    // Changes the record itself: every "+" is dropped from its reference, so "12+34" becomes
    // "1234" for the caller too, before it may serve as the check number.
    if (T.Reference().find('+') != std::string::npos) T.SetReference(RemoveAll(T.Reference(), "+"));
    std::string checkNum(T.CheckNum());
    if (checkNum.empty() && options.PassTransactionID && !T.Reference().empty())
        checkNum = T.Reference();
    std::string action = GetInvestmentAction(T.InvestmentAction());

    // A trade needs a security and a nonzero quantity; its N line carries the action written
    // below, so the check number is left out.
    const bool trade = !T.SecurityName().empty() && T.Quantity() != 0;
    if (!trade) TransactionItemToQIF(lines, "N", checkNum);
    // A BUY trade writes a positive total, so an amount of -150 is written as 150 under
    // QIFNumberFormat.
    const double amount = trade && action == "BUY" ? std::fabs(T.Amount()) : T.Amount();
    TransactionItemToQIF(lines, "T", FormatFloat(QIFNumberFormat, amount, numbers));
    TransactionItemToQIF(lines, "A", T.Address());

    // With LimitMemo, payee and memo are cut to 64 characters after Cleanup, otherwise to 255; the
    // category line gets this written payee, not the stored one.
    const std::size_t textLimit = options.LimitMemo ? 64 : 255;
    const std::string payee = text::LeftStr(Cleanup(T.Payee()), textLimit);
    const std::string memo = text::LeftStr(Cleanup(T.Memo()), textLimit);
    TransactionItemToQIF(lines, "L", CategoryLine(T, payee));

    // Day-first targets get no cleared line; elsewhere AlwaysMarkCleared writes "*" whatever the
    // record's own status.
    if (!IsDayFirstTarget(QIFTarget))
        TransactionItemToQIF(lines, "C", AlwaysMarkCleared ? std::string("*") : T.Cleared());
    TransactionItemToQIF(lines, "F", T.Reimbursed());

    const std::string_view security = text::Trim(T.SecurityName());
    // Only records with a security rename the action: BUY with the memo "Change in market value"
    // in any case becomes ReinvDiv, and INTEREST INCOME becomes INTINC. A zero commission writes
    // no O line.
    if (!security.empty()) {
        if (action == "BUY" && text::UpperCase(T.Memo()) == "CHANGE IN MARKET VALUE")
            action = "ReinvDiv";
        else if (action == "INTEREST INCOME")
            action = "INTINC";
        TransactionItemToQIF(lines, "Y", security);
        TransactionItemToQIF(lines, "N", action);
        TransactionItemToQIF(lines, "I", FormatFloat(QIFSharesFormat, T.Price(), numbers));
        TransactionItemToQIF(lines, "Q", FormatFloat(QIFSharesFormat, T.Quantity(), numbers));
        if (T.Commission() != 0)
            TransactionItemToQIF(lines, "O", FormatFloat(QIFSharesFormat, T.Commission(), numbers));
    } else if (action == "REMINDER") {
        TransactionItemToQIF(lines, "N", action);
    }
    // An equal memo and payee are written once, as the P line.
    if (memo != payee) TransactionItemToQIF(lines, "M", memo);
    TransactionItemToQIF(lines, "P", payee);

    if (nonZeroSplits > 1) AddSplitLines(lines, T, QIFNumberFormat, numbers);
    lines.push_back("^");
    QIFLines = std::move(lines);
    return QIFLines;
}
