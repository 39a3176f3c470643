#include "statement/QIFParser.h"

#include <cmath>
#include <exception>
#include <memory>

#include "statement/AmountHelper.h"
#include "statement/DateHelper.h"
#include "statement/ParserHelper.h"
#include "statement/TextDecoding.h"
#include "statement/TextPrimitives.h"

namespace {

std::uint8_t gPayeeAs = 0;
std::uint8_t gMemoAs = 0;
std::uint8_t gCheckAs = 0;
std::uint8_t gCategoryAs = 0;

// The four texts of a line as views into it; SplitQIFLine copies them into a TagValue.
struct LineParts {
    std::string_view Tag;
    std::string_view SubTag;
    std::string_view Value;
    std::string_view FullValue;
};

LineParts SplitLine(std::string_view line) {
    LineParts parts;
    std::string_view s = text::Trim(line);
    // A quote is one byte, so two bytes always mean at least two characters.
    if (s.size() >= 2 && s.front() == '"') {
        s.remove_prefix(1);
        if (s.back() == '"') s.remove_suffix(1);
    }
    if (s.empty()) return parts;
    std::size_t tagEnd = 0;
    text::NextCodePoint(s, tagEnd);
    if (s.front() == 'K' && tagEnd < s.size()) text::NextCodePoint(s, tagEnd);
    parts.Tag = s.substr(0, tagEnd);
    parts.FullValue = s.substr(tagEnd);
    parts.Value = parts.FullValue;
    if (parts.Tag == "M" || parts.Tag == "!") {
        const std::size_t colon = parts.Value.find(':');
        if (colon != std::string_view::npos) {
            parts.SubTag = text::Trim(parts.Value.substr(0, colon));
            parts.Value = text::Trim(parts.Value.substr(colon + 1));
        }
    }
    return parts;
}

// ASCII-case-insensitive comparison with a word given in upper case.
bool IsWord(std::string_view s, std::string_view upperWord) {
    if (s.size() != upperWord.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upperWord[i]) return false;
    }
    return true;
}

// The account type code of a type word, or 0 when the word is not one of them.
std::uint8_t AccountTypeOfWord(std::string_view word) {
    static constexpr std::string_view kWords[] = {"BANK",  "CCARD", "CASH",
                                                  "INVST", "OTH A", "OTH L"};
    for (std::uint8_t i = 0; i < std::size(kWords); ++i) {
        if (IsWord(word, kWords[i])) return static_cast<std::uint8_t>(i + 1);
    }
    return 0;
}

void SetAccountTypeFromWord(TParsedAccount& account, std::string_view word) {
    if (const std::uint8_t code = AccountTypeOfWord(word)) account.SetAccountType(code);
}

std::string_view TransTypeOfTag(std::string_view tag) {
    if (tag == "KC") return "Check transaction";
    if (tag == "KD") return "Deposit transaction";
    if (tag == "KP") return "Payment transaction";
    if (tag == "KI") return "Investment transaction";
    if (tag == "KE") return "Electronic payee transaction";
    return {};
}

enum class Section { Transactions, AccountEntry, Categories, Memorized, Securities, Ignored };

// What a "!" line announces.
enum class Header {
    None,  // not a header: read as an ordinary line
    Account,
    AutoSwitch,
    Categories,
    Memorized,
    Securities,
    IgnoredList,
    Register,  // a list of transactions of the type named
};

// The state of one read. Accounts and the records listed in them outlive it; the pending
// category is freed with it unless it was handed over.
class QIFRead {
public:
    QIFRead(const std::string& filename, const TImportItemCallback& view,
            const TImportCategoryItemCallback& viewCategory,
            const TImportMemorizedItemCallback& viewMemorized, const std::string& dateFormat,
            const std::string& currency)
        : FFileName(ExtractFileNamePart(filename)),
          FView(view),
          FViewCategory(viewCategory),
          FViewMemorized(viewMemorized),
          FDateFormat(dateFormat),
          FCurrency(currency) {}

    int Count() const noexcept { return FCount; }

    void ReadLine(std::string_view text) {
        const LineParts line = SplitLine(text);
        // A blank line starts nothing: were it to start a record, the next account's first
        // fields could land in that record of the previous account.
        if (line.Tag.empty()) return;
        if (line.Tag == "!") {
            const Header header = HeaderOf(line);
            // A record whose "^" is missing ends with its list; otherwise the next list's first
            // record would be read into it, in another account or for another receiver.
            if (header != Header::None) EndRecord();
            if (ApplyHeader(header, line.Value)) return;
        }
        if (FCategory && FSection != Section::Categories) HandOverCategory();
        switch (FSection) {
            case Section::Transactions:
            case Section::Memorized:
                ReadRecordLine(line);
                break;
            case Section::AccountEntry:
                ReadAccountLine(line);
                break;
            case Section::Categories:
                ReadCategoryLine(line);
                break;
            case Section::Securities:
                ReadSecurityLine(line);
                break;
            case Section::Ignored:
                break;
        }
    }

    // End of the input or a stop request: what is pending is handed over.
    void Finish() {
        if (FCategory) HandOverCategory();
        EndRecord();
    }

    // After a failure the pending record stays in its account as far as it was read; the
    // pending category is dropped.
    void Abandon() noexcept {
        ApplyDeferredAmount();
        FCategory.reset();
    }

    // An account that received nothing does not outlive the read.
    void DropEmptyAccount() noexcept {
        if (FAccount && !FAccount->HasTransactions()) {
            delete FAccount;
            FAccount = nullptr;
        }
    }

private:
    TParsedAccount* NewAccount(std::string_view fileName) {
        auto* account = new TParsedAccount(fileName);
        account->SetCurrency(FCurrency);
        FRegisterType = 0;
        return account;
    }

    TParsedTransaction* TakePending() noexcept {
        ApplyDeferredAmount();
        TParsedTransaction* record = FPending;
        FPending = nullptr;
        FSplitLine = nullptr;
        return record;
    }

    // The pending record, if any, is completed when something was written into it and freed
    // otherwise.
    void EndRecord() {
        if (!FPending) return;
        TParsedTransaction* record = TakePending();
        if (record->isTouched()) {
            record->PopulateSecurityByName();
            Complete(record);
        } else {
            delete record;
        }
    }

    static Header HeaderOf(const LineParts& line) {
        const std::string_view sub = line.SubTag;
        const std::string_view value = line.Value;
        if (sub.empty()) return IsWord(value, "ACCOUNT") ? Header::Account : Header::None;
        if (IsWord(sub, "OPTION") || IsWord(sub, "CLEAR")) {
            return IsWord(value, "AUTOSWITCH") ? Header::AutoSwitch : Header::None;
        }
        if (!IsWord(sub, "TYPE")) return Header::None;
        if (IsWord(value, "CAT")) return Header::Categories;
        if (IsWord(value, "MEMORIZED")) return Header::Memorized;
        if (IsWord(value, "SECURITY")) return Header::Securities;
        // A payee list holds addresses and phone numbers, no money: read as records, its
        // entries would show as transactions without a date or an amount.
        if (IsWord(value, "CLASS") || IsWord(value, "TAG") || IsWord(value, "PRICES") ||
            IsWord(value, "BUDGET") || IsWord(value, "INVITEM") || IsWord(value, "TEMPLATE") ||
            IsWord(value, "PAYEE")) {
            return Header::IgnoredList;
        }
        return Header::Register;
    }

    // True when the line is done with; false when it goes on as an ordinary line.
    bool ApplyHeader(Header header, std::string_view value) {
        switch (header) {
            case Header::None:
                return false;
            case Header::Account:
                StartAccountEntry();
                return false;
            case Header::AutoSwitch:
            case Header::IgnoredList:
                FSection = Section::Ignored;
                return true;
            case Header::Categories:
                FSection = Section::Categories;
                return true;
            case Header::Memorized:
                FSection = Section::Memorized;
                return true;
            case Header::Securities:
                FSection = Section::Securities;
                return true;
            case Header::Register:
                FSection = Section::Transactions;
                // The account that a memorized list opened holds templates, not the file's
                // register.
                if (!FAccount || FMemorizedAccount || IsAnotherRegister(value)) {
                    DropEmptyAccount();
                    FAccount = NewAccount(FFileName);
                    FMemorizedAccount = false;
                }
                if (FAccount->AccountType() == 0) {
                    FAccount->SetAccountRawType(value);
                    SetAccountTypeFromWord(*FAccount, value);
                    FAccount->SetAccountName(value);
                }
                FRegisterType = AccountTypeOfWord(value);
                return true;
        }
        return false;
    }

    // Files without "!Account" lines mark each register only by its type header. Once the
    // current account holds records, a header of another type starts the next account: its
    // records would otherwise read with the wrong fields (an investment action as a check
    // number) and run on the first register's balance. A header that repeats the account's
    // last one keeps the account, even when its "!Account" entry named another type.
    bool IsAnotherRegister(std::string_view typeWord) const {
        const std::uint8_t code = AccountTypeOfWord(typeWord);
        return code != 0 && code != FAccount->AccountType() && code != FRegisterType &&
               FAccount->HasTransactions();
    }

    void StartAccountEntry() {
        DropEmptyAccount();
        FAccount = NewAccount(FFileName);
        FMemorizedAccount = false;
        FSection = Section::AccountEntry;
    }

    void ReadAccountLine(const LineParts& line) {
        if (!FAccount) return;
        if (line.Tag == "N") {
            FAccount->SetAccountName(line.Value);
        } else if (line.Tag == "T") {
            FAccount->SetAccountRawType(line.Value);
            SetAccountTypeFromWord(*FAccount, line.Value);
        } else if (line.Tag == "^") {
            FSection = Section::Ignored;
        }
    }

    void ReadCategoryLine(const LineParts& line) {
        if (line.Tag == "^") {
            if (FCategory) HandOverCategory();
            return;
        }
        if (!FCategory) {
            FCategory = std::make_unique<TParsedCategory>();
            FCategory->SetRow(++FCategoryCount);
        }
        if (line.Tag.size() != 1) return;
        switch (line.Tag[0]) {
            case 'N':
                FCategory->SetName(line.Value);
                break;
            case 'D':
                FCategory->SetDescription(line.Value);
                break;
            case 'I':
                FCategory->SetCategoryType("I");
                break;
            case 'E':
                FCategory->SetCategoryType("E");
                break;
            case 'B':
                FCategory->SetBudget(ParseAmount(line.Value));
                break;
            case 'T':
                FCategory->SetTax(true);
                break;
            case 'R':
                FCategory->SetTaxSchedule(line.Value);
                break;
            default:
                break;
        }
    }

    void HandOverCategory() {
        if (FViewCategory) {
            FViewCategory(FCategory.release());
        } else {
            FCategory.reset();
        }
    }

    void ReadSecurityLine(const LineParts& line) {
        if (line.Tag == "^") {
            if (!FSecurityName.empty() && !FSecuritySymbol.empty()) {
                RegisterNamedSecurity(FSecurityName, FSecuritySymbol, FSecurityType);
            }
            FSecurityName.clear();
            FSecuritySymbol.clear();
            FSecurityType.clear();
        } else if (line.Tag == "N") {
            FSecurityName.assign(line.Value);
        } else if (line.Tag == "S") {
            FSecuritySymbol.assign(line.Value);
        } else if (line.Tag == "T") {
            FSecurityType.assign(line.Value);
        }
    }

    void ReadRecordLine(const LineParts& line) {
        if (!FAccount) {
            FMemorizedAccount = FSection == Section::Memorized;
            FAccount =
                NewAccount(FMemorizedAccount ? "Memorized(Internal)" : std::string_view(FFileName));
        }
        if (line.Tag == "^") {
            EndRecord();
            return;
        }
        if (!FPending) {
            FPending = new TParsedTransaction(FAccount);
            FSplitLine = nullptr;
        }
        TParsedTransaction& record = *FPending;
        if (line.Tag.size() != 1) {
            const std::string_view transType = TransTypeOfTag(line.Tag);
            if (!transType.empty()) record.SetTransType(transType);
            return;
        }
        switch (line.Tag[0]) {
            case 'D':
                record.SetDate(ReadDate(line.Value));
                break;
            case 'M':
                record.SetMemo(line.FullValue);
                break;
            case 'P':
                record.SetPayee(line.Value);
                break;
            case 'N':
                if (FAccount->AccountType() == 4) {
                    record.SetInvestmentAction(line.Value);
                    record.SetRawInvestmentAction(line.Value);
                } else {
                    record.SetCheckNum(line.Value);
                }
                break;
            case 'T':
                FHasDeferredU = false;
                SetSignedAmount(record, ParseAmount(line.Value));
                break;
            case 'U':
                ApplyDeferredAmount();
                if (record.Amount() == 0) {
                    FHasDeferredU = true;
                    FDeferredU.assign(line.Value);
                }
                break;
            case 'A': {
                std::string address(record.Address());
                address.append(line.Value);
                record.SetAddress(address);
                break;
            }
            case 'L':
                record.SetRawCategory(line.Value);
                break;
            case 'C':
                record.SetCleared(line.Value);
                break;
            case 'F':
                record.SetReimbursed(line.Value);
                break;
            case 'Y':
                record.SetSecurityName(line.Value);
                break;
            case 'I':
                record.SetPrice(ParseAmount(line.Value));
                break;
            case 'Q':
                record.SetQuantity(ParseAmount(line.Value));
                break;
            case 'O':
                record.SetCommission(ParseAmount(line.Value));
                break;
            // A split line's amount is its last line: whatever follows it belongs to the next
            // split line, also when that one has no category or no memo.
            case 'S':
                if (!FSplitLine || FSplitLineDone || FSplitLine->HasCategory()) StartSplitLine();
                FSplitLine->SetRawCategory(line.Value);
                record.SetTouched();
                break;
            case 'E':
                if (!FSplitLine || FSplitLineDone || FSplitLine->HasMemo()) StartSplitLine();
                FSplitLine->SetMemo(line.Value);
                break;
            case '$': {
                const double x = ParseAmount(line.Value);
                ApplyDeferredAmount();
                if (FSplitLine) {
                    if (FSplitLineDone) StartSplitLine();
                    FSplitLine->SetSplitAmount(x);
                    FSplitLineDone = true;
                } else if (record.Amount() == 0) {
                    record.SetAmount(x);
                } else {
                    record.SetAmountTransferred(x);
                }
                break;
            }
            default:
                break;
        }
    }

    // A U amount counts only while the record has no amount, and files mostly follow it with
    // the same amount as a T line, which replaces it. So it is read only once something could
    // tell the difference: another U or a "$" line, or the end of the record.
    void ApplyDeferredAmount() noexcept {
        if (!FHasDeferredU || !FPending) return;
        FHasDeferredU = false;
        SetSignedAmount(*FPending, ParseAmount(FDeferredU));
    }

    static void SetSignedAmount(TParsedTransaction& record, double x) {
        if (x > 0) {
            record.SetAmountIn(x);
            record.SetAmountOut(0);
        } else {
            record.SetAmountOut(x == 0 ? 0.0 : -x);
            record.SetAmountIn(0);
        }
    }

    TDate ReadDate(std::string_view value) {
        if (value.find(' ') != std::string_view::npos) {
            FDateText.clear();
            for (char c : value) {
                if (c != ' ') FDateText.push_back(c);
            }
            value = FDateText;
        }
        // Statements list several records a day: the same text as the last one reads the same,
        // and recognition is the dearest step of a record.
        if (FLastDateRead && value == FLastDateText) return FLastDate;
        // A date that cannot be read is left empty rather than replaced by today's date: a
        // plausible but invented date would slip unnoticed into the user's books.
        TDate date = 0;
        if (!TDateHelper::ConvertDate(value, date, FDateFormat, 0)) date = 0;
        FLastDateText.assign(value);
        FLastDate = date;
        FLastDateRead = true;
        return date;
    }

    void StartSplitLine() {
        TParsedTransaction& parent = *FPending;
        auto* line = new TParsedTransaction(parent.Account());
        line->SetDate(parent.Date());
        line->SetPayee(parent.Payee());
        parent.AddSplitTransaction(line);
        FSplitLine = line;
        FSplitLineDone = false;
    }

    void Complete(TParsedTransaction* record) {
        record->SetRow(++FCount);
        // A memorized transaction is a template: it moves no money, so it has no place in
        // the account's running balance.
        if (FAccount && FSection != Section::Memorized) {
            FAccount->SetBalance(FAccount->Balance() + record->AmountIn() - record->AmountOut());
            record->SetBalance(FAccount->Balance());
        }
        if (gPayeeAs != 0 || gMemoAs != 0 || gCheckAs != 0 || gCategoryAs != 0) {
            RemapTransactionFields(*record, gPayeeAs, gMemoAs, gCheckAs, gCategoryAs);
        }
        if (FSection == Section::Memorized) {
            if (FViewMemorized) FViewMemorized(record);
        } else {
            FView(record);
        }
    }

    const std::string FFileName;
    const TImportItemCallback& FView;
    const TImportCategoryItemCallback& FViewCategory;
    const TImportMemorizedItemCallback& FViewMemorized;
    const std::string& FDateFormat;
    const std::string& FCurrency;

    Section FSection = Section::Transactions;
    TParsedAccount* FAccount = nullptr;          // listed in ParsedAccountList
    bool FMemorizedAccount = false;              // FAccount was opened by a memorized list
    std::uint8_t FRegisterType = 0;              // type code of FAccount's last "!Type:" header
    TParsedTransaction* FPending = nullptr;      // listed in an account until handed over
    TParsedTransaction* FSplitLine = nullptr;    // a split line of FPending
    bool FSplitLineDone = false;                 // FSplitLine has its amount
    std::unique_ptr<TParsedCategory> FCategory;  // not yet handed over
    std::string FSecurityName;
    std::string FSecuritySymbol;
    std::string FSecurityType;
    std::string FDateText;
    bool FLastDateRead = false;  // FLastDateText read as FLastDate
    std::string FLastDateText;
    TDate FLastDate = 0;
    bool FHasDeferredU = false;  // FDeferredU waits to be applied to FPending
    std::string FDeferredU;
    int FCount = 0;
    int FCategoryCount = 0;
};

}  // namespace

void SplitQIFLine(std::string_view line, TagValue& tv) {
    const LineParts parts = SplitLine(line);
    tv.Tag.assign(parts.Tag);
    tv.SubTag.assign(parts.SubTag);
    tv.Value.assign(parts.Value);
    tv.FullValue.assign(parts.FullValue);
}

int TQIFParser::ParseStrings(LineSource& lines, const std::string& filename,
                             const TLoadCallback& LoadCallback,
                             const TImportItemCallback& ViewCallback,
                             const TImportCategoryItemCallback& ViewCategoryCallback,
                             const TImportMemorizedItemCallback& ViewMemorizedCallback,
                             const TImportResetCallback& /*ResetCallback*/,
                             const std::string& aDateFormat, const std::string& aCurrency) {
    QIFRead read(filename, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback, aDateFormat,
                 aCurrency);
    std::exception_ptr failure;
    try {
        if (LoadCallback) LoadCallback(lmStart, 0);
        while (!lines.AtEnd()) {
            if (LoadCallback && !LoadCallback(lmProgress, read.Count())) break;
            read.ReadLine(lines.Take());
        }
        read.Finish();
    } catch (...) {
        failure = std::current_exception();
        read.Abandon();
    }
    read.DropEmptyAccount();
    if (LoadCallback) LoadCallback(lmFinish, 0);
    if (failure) std::rethrow_exception(failure);
    return read.Count();
}

int TQIFParser::ParseStrings(const TextLines& list, const std::string& filename,
                             const TLoadCallback& LoadCallback,
                             const TImportItemCallback& ViewCallback,
                             const TImportCategoryItemCallback& ViewCategoryCallback,
                             const TImportMemorizedItemCallback& ViewMemorizedCallback,
                             const TImportResetCallback& ResetCallback,
                             const std::string& aDateFormat, const std::string& aCurrency) {
    TextLinesSource lines(list);
    return ParseStrings(lines, filename, LoadCallback, ViewCallback, ViewCategoryCallback,
                        ViewMemorizedCallback, ResetCallback, aDateFormat, aCurrency);
}

int TQIFParser::ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback,
                          const TImportCategoryItemCallback& ViewCategoryCallback,
                          const TImportMemorizedItemCallback& ViewMemorizedCallback,
                          const TImportResetCallback& ResetCallback, const std::string& aDateFormat,
                          const std::string& aCurrency) {
    try {
        TextFileLines lines(filename);
        return ParseStrings(lines, filename, LoadCallback, ViewCallback, ViewCategoryCallback,
                            ViewMemorizedCallback, ResetCallback, aDateFormat, aCurrency);
    } catch (...) {
        return 0;
    }
}

void TQIFParser::SetRemap(std::uint8_t PayeeAs, std::uint8_t MemoAs, std::uint8_t CheckAs,
                          std::uint8_t CategoryAs) {
    gPayeeAs = PayeeAs;
    gMemoAs = MemoAs;
    gCheckAs = CheckAs;
    gCategoryAs = CategoryAs;
}
