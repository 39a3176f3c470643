// Text heuristics over the statement model: generic bank labels moved out of the payee, sign
// checks from merchant names, and account types from type texts.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "statement/MatchHelper.h"
#include "statement/ParsedTransaction.h"
#include "statement/TextPrimitives.h"

namespace {

const TMatchHelper::TKeywords& GenericPayeeLabels() {
    static const TMatchHelper::TKeywords labels(
        R"("DEBIT PURCHASE","DEBIT CARD PURCHASE","Mobile Purchase Sign Based",)"
        R"("DEBIT PIN PURCHASE","POS PURCHASE","BILL PAYMENT","ACH ELECTRONIC CREDIT",)"
        R"("OTHER DECREASE","INCOMING WIRE TRANSFER")");
    return labels;
}

const TMatchHelper::TKeywords& SmallPurchaseMerchants() {
    static const TMatchHelper::TKeywords merchants(R"("STARBUCKS","DONALDS","SHELL","EXXO")");
    return merchants;
}

const TMatchHelper::TKeywords& PaymentThanks() {
    static const TMatchHelper::TKeywords thanks(R"("PAYMENTTHANK")");
    return thanks;
}

// Every run of blanks becomes one blank, in place.
void CollapseBlanks(std::string& s) {
    const std::size_t first = s.find("  ");
    if (first == std::string::npos) return;
    const auto end = std::unique(s.begin() + static_cast<std::ptrdiff_t>(first), s.end(),
                                 [](char a, char b) { return a == ' ' && b == ' '; });
    s.erase(end, s.end());
}

struct AccountTypeRule {
    std::array<std::string_view, 6> keywords;
    std::uint8_t code;
};

constexpr std::array<AccountTypeRule, 6> kAccountTypeRules{{
    {{"DEBIT", "BANK", "CREDITUNION", "CHECKING", "CHEQUING"}, 1},
    {{"CASH"}, 3},
    {{"CREDITLINE"}, 7},
    {{"SAVING"}, 8},
    {{"INVESTMENT", "INVST"}, 4},
    {{"VISA", "MASTER", "AMERICAN EXPRESS", "CREDITCARD", "CREDIT CARD", "CCARD"}, 2},
}};

}  // namespace

void TParsedTransaction::EnhanceMemo() {
    const TMatchHelper::TKeywords& labels = GenericPayeeLabels();
    // The readers call this for every record: the payee is normalised once for both of its
    // tests, and the working texts reuse their buffers from record to record.
    thread_local std::string normalized, payee, memo;
    payee.assign(Payee());
    memo.assign(Memo());
    TMatchHelper::Normalize(payee, normalized);
    if (TMatchHelper::MatchNormalized(normalized, labels, true, true)) {
        payee = memo;
    } else if (TMatchHelper::MatchNormalized(normalized, labels, false, true) && !memo.empty() &&
               payee != memo) {
        // The memo gains the payee label, and the payee becomes the former memo.
        memo += ' ';
        memo += payee;
        payee.assign(memo, 0, memo.size() - payee.size() - 1);
    } else if (payee != memo) {
        TMatchHelper::Normalize(memo, normalized);
        if (TMatchHelper::MatchNormalized(normalized, labels, false, true))
            memo = payee + ' ' + memo;
    }
    CollapseBlanks(payee);
    CollapseBlanks(memo);
    if (payee != Payee()) FTexts.Set(kPayee, payee);
    if (memo != Memo()) FTexts.Set(kMemo, memo);
}

int TParsedTransaction::NeedReverse() {
    const std::string s = text::UpperCase(std::string(Memo()) + std::string(Payee()));
    const double amount = Amount();
    int r = 0;
    if (amount != 0 && std::fabs(amount) < 200 &&
        TMatchHelper::Match(s, SmallPurchaseMerchants(), false, false))
        r = amount > 0 ? 1 : -1;
    if (TMatchHelper::Match(s, PaymentThanks(), false, false)) {
        if (amount < 0) r = 1;
        if (amount > 0) r = -1;
    }
    return r;
}

std::uint8_t TParsedAccount::GetAccountType(std::string_view s) {
    const std::string t = text::UpperCase(s);
    for (const AccountTypeRule& rule : kAccountTypeRules)
        for (std::string_view keyword : rule.keywords)
            if (!keyword.empty() && t.find(keyword) != std::string::npos) return rule.code;
    return 0;
}
