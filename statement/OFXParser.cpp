#include "statement/OFXParser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "statement/AmountHelper.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/ParallelFor.h"
#include "statement/ParserHelper.h"
#include "statement/TextPrimitives.h"

namespace {

// Records whose memos are mended together, on several threads, before they are handed over.
constexpr std::size_t kMendedAhead = 1 << 16;

constexpr std::string_view kInvestmentTransactionNames =
    "BUYDEBT,BUYMF,BUYOPT,BUYOTHER,BUYSTOCK,CLOSUREOPT,INCOME,INVEXPENSE,JRNLFUND,JRNLSEC,"
    "MARGININTEREST,REINVEST,RETOFCAP,SELLDEBT,SELLMF,SELLOPT,SELLOTHER,SELLSTOCK,SPLIT,TRANSFER";

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view TrimBlanks(std::string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Cuts the body of a statement into tags and values. The body starts after the first line that
// holds "<OFX>" or "<OFC>"; from there the trimmed lines are read as if joined without
// separators. The text being cut is a line of the input itself as long as no tag or value runs
// over its end; only then are lines joined in an own buffer, whose consumed front is dropped
// when it outweighs what is left. Each search for a bracket resumes where the previous one gave
// up, so neither a whole file on one line nor a value spread over many lines costs more than
// linear time.
class TagCutter {
    static constexpr std::size_t kCompactAt = 4096;

public:
    explicit TagCutter(LineSource& lines) : FLines(lines) {}

    // False once every line is taken and cut and no tag waits for its value. A tag that ends the
    // input still gets its (empty) value, so that a closing tag on the last line counts.
    bool HasInput() { return FPos < FText.size() || FHasTag || LinesLeft(); }

    // One turn of the reading loop: takes input when the last cut asked for it and makes at most
    // one cut. True when a tag and its value are both present.
    bool Turn() {
        if (FNeedInput && LinesLeft()) TakeInput();
        FNeedInput = false;
        if (!TokenComplete()) Cut();
        return TokenComplete();
    }

    const std::string& Tag() const { return FTag; }
    // Valid until the next turn that takes input.
    std::string_view Value() const { return FValue; }
    void Consume() {
        FHasTag = false;
        FHasValue = false;
    }

private:
    bool LinesLeft() { return !FLines.AtEnd(); }
    bool TokenComplete() const { return FHasTag && FHasValue; }

    void TakeInput() {
        if (FBodyStarted) {
            Append(FLines.Take());
            return;
        }
        while (LinesLeft()) {
            std::string_view line = FLines.Take();
            std::size_t at = line.find("<OFX>");
            if (at == std::string_view::npos) at = line.find("<OFC>");
            if (at == std::string_view::npos) continue;
            FBodyStarted = true;
            Append(line.substr(at + 5));
            if (LinesLeft()) Append(FLines.Take());
            return;
        }
    }

    void Append(std::string_view line) {
        line = TrimBlanks(line);
        if (line.empty()) {
            // The text left to cut may lie in an earlier line, which is not kept for long once
            // more lines are taken.
            if (FPos < FText.size() && FText.data() != FBuffer.data()) Join(FText.substr(FPos), {});
            return;
        }
        const std::string_view rest = FText.substr(FPos);
        if (rest.empty()) {
            Restart(line);
        } else if (FHasTag && !FHasValue && line.front() == '<') {
            // A value waiting at the end of the text ends where the new line begins, so it is
            // cut here and the line need not be joined to it.
            FValue = TrimBlanks(rest);
            FHasValue = true;
            Restart(line);
        } else {
            Join(rest, line);
        }
    }

    // The text to cut becomes `line` itself.
    void Restart(std::string_view line) {
        FText = line;
        FPos = 0;
        FScan = 0;
    }

    void Join(std::string_view rest, std::string_view line) {
        if (FText.data() != FBuffer.data()) {
            FBuffer.assign(rest);
            FScan -= FPos;
            FPos = 0;
        } else if (FPos >= kCompactAt && FPos >= rest.size()) {
            // Moves no more than was consumed since the last move: linear in the input overall.
            FBuffer.erase(0, FPos);
            FScan -= FPos;
            FPos = 0;
        }
        FBuffer.append(line);
        FText = FBuffer;
    }

    std::size_t Find(char c, std::size_t from) const {
        // Most tags and values are short: a plain scan finds their end before memchr would start.
        const std::size_t near = std::min(FText.size(), from + 32);
        for (; from < near; ++from)
            if (FText[from] == c) return from;
        if (from >= FText.size()) return std::string_view::npos;
        const void* hit = std::memchr(FText.data() + from, c, FText.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - FText.data())
                   : std::string_view::npos;
    }

    // Asks for the next line; returns false when none is left and the cut must use the text as
    // it is.
    bool AwaitInput() {
        if (!LinesLeft()) return false;
        FNeedInput = true;
        FScan = FText.size();
        return true;
    }

    void Cut() {
        if (!FHasTag) {
            const std::size_t open =
                FPos < FText.size() && FText[FPos] == '<' ? FPos : Find('<', std::max(FPos, FScan));
            if (open == std::string_view::npos) {
                // Nothing before a "<" can become part of a tag.
                FPos = FText.size();
                AwaitInput();
                return;
            }
            if (open != FPos) FScan = FPos = open;
            const std::size_t close = Find('>', std::max(open + 1, FScan));
            if (close == std::string_view::npos) {
                // At the end of the input an unclosed tag never gets a value.
                if (!AwaitInput()) FPos = FText.size();
                return;
            }
            FTag.resize(close - open + 1);
            const char* in = FText.data() + open;
            char* const out = FTag.data();
            for (std::size_t i = 0, n = FTag.size(); i < n; ++i) {
                const char c = in[i];
                out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            }
            FHasTag = true;
            FScan = FPos = close + 1;
            return;
        }
        std::size_t open = Find('<', std::max(FPos, FScan));
        if (open == std::string_view::npos) {
            if (AwaitInput()) return;
            open = FText.size();
        }
        FValue = TrimBlanks(FText.substr(FPos, open - FPos));
        FHasValue = true;
        FScan = FPos = open;
    }

    LineSource& FLines;  // a line stays valid while the next is taken, as Append needs
    bool FBodyStarted = false;
    bool FNeedInput = true;
    std::string_view FText;  // the text being cut: an input line, or FBuffer
    std::string FBuffer;     // lines joined because a tag or value runs over a line end
    std::size_t FPos = 0;    // start of the text not yet cut
    std::size_t FScan = 0;   // where the pending bracket search resumes
    std::string FTag;
    std::string_view FValue;  // in an input line or in FBuffer
    bool FHasTag = false;
    bool FHasValue = false;
};

// Tags that the reader acts on; every other tag is only looked at as a possible investment
// transaction aggregate.
enum class Tag : std::uint8_t {
    Other,
    SecList,
    SecListEnd,
    SecInfo,
    SecInfoEnd,
    SecName,
    Ticker,
    StmtRs,
    CcStmtRs,
    InvStmtRs,
    StmtRsEnd,
    CcStmtRsEnd,
    InvStmtRsEnd,
    AcctId,
    CcAcctTo,
    CcAcctToEnd,
    BankAcctTo,
    BankAcctToEnd,
    BankId,
    BranchId,
    IntuBid,
    Org,
    Fid,
    AcctType,
    CurDef,
    LedgerBal,
    AvailBal,
    LedgerBalEnd,
    BalAmt,
    StmtTrn,
    StmtTrnEnd,
    BankTranListEnd,
    InvTranListEnd,
    // Transaction texts, in the order of TransactionText.
    TrnType,
    DtPosted,
    DtUser,
    DtSettle,
    DtTrade,
    TrnAmt,
    FitId,
    Name,
    Memo,
    CheckNum,
    UniqueId,
    UniqueIdType,
    Units,
    UnitPrice,
    Markup,
    Commission,
    OptSellType,
    OptBuyType,
    Fees,
    Total  // fills the same text as TrnAmt
};

enum TransactionText : std::size_t {
    ttType,
    ttPosted,
    ttUser,
    ttSettle,
    ttTrade,
    ttAmount,
    ttId,
    ttName,
    ttMemo,
    ttCheckNum,
    ttSecurityId,
    ttSecurityIdType,
    ttUnits,
    ttUnitPrice,
    ttMarkup,
    ttCommission,
    ttOptSellType,
    ttOptBuyType,
    ttFees,
    ttCount
};

struct TagName {
    std::string_view text;
    Tag id;
};

constexpr TagName kTagNames[] = {{"<SECLIST>", Tag::SecList},
                                 {"</SECLIST>", Tag::SecListEnd},
                                 {"<SECINFO>", Tag::SecInfo},
                                 {"</SECINFO>", Tag::SecInfoEnd},
                                 {"<SECNAME>", Tag::SecName},
                                 {"<TICKER>", Tag::Ticker},
                                 {"<STMTRS>", Tag::StmtRs},
                                 {"<CCSTMTRS>", Tag::CcStmtRs},
                                 {"<INVSTMTRS>", Tag::InvStmtRs},
                                 {"</STMTRS>", Tag::StmtRsEnd},
                                 {"</CCSTMTRS>", Tag::CcStmtRsEnd},
                                 {"</INVSTMTRS>", Tag::InvStmtRsEnd},
                                 {"<ACCTID>", Tag::AcctId},
                                 {"<CCACCTTO>", Tag::CcAcctTo},
                                 {"</CCACCTTO>", Tag::CcAcctToEnd},
                                 {"<BANKACCTTO>", Tag::BankAcctTo},
                                 {"</BANKACCTTO>", Tag::BankAcctToEnd},
                                 {"<BANKID>", Tag::BankId},
                                 {"<BRANCHID>", Tag::BranchId},
                                 {"<INTU.BID>", Tag::IntuBid},
                                 {"<ORG>", Tag::Org},
                                 {"<FID>", Tag::Fid},
                                 {"<ACCTTYPE>", Tag::AcctType},
                                 {"<CURDEF>", Tag::CurDef},
                                 {"<LEDGERBAL>", Tag::LedgerBal},
                                 {"<AVAILBAL>", Tag::AvailBal},
                                 {"</LEDGERBAL>", Tag::LedgerBalEnd},
                                 {"<BALAMT>", Tag::BalAmt},
                                 {"<STMTTRN>", Tag::StmtTrn},
                                 {"</STMTTRN>", Tag::StmtTrnEnd},
                                 {"</BANKTRANLIST>", Tag::BankTranListEnd},
                                 {"</INVTRANLIST>", Tag::InvTranListEnd},
                                 {"<TRNTYPE>", Tag::TrnType},
                                 {"<DTPOSTED>", Tag::DtPosted},
                                 {"<DTUSER>", Tag::DtUser},
                                 {"<DTSETTLE>", Tag::DtSettle},
                                 {"<DTTRADE>", Tag::DtTrade},
                                 {"<TRNAMT>", Tag::TrnAmt},
                                 {"<TOTAL>", Tag::Total},
                                 {"<FITID>", Tag::FitId},
                                 {"<NAME>", Tag::Name},
                                 {"<MEMO>", Tag::Memo},
                                 {"<CHECKNUM>", Tag::CheckNum},
                                 {"<UNIQUEID>", Tag::UniqueId},
                                 {"<UNIQUEIDTYPE>", Tag::UniqueIdType},
                                 {"<UNITS>", Tag::Units},
                                 {"<UNITPRICE>", Tag::UnitPrice},
                                 {"<MARKUP>", Tag::Markup},
                                 {"<COMMISSION>", Tag::Commission},
                                 {"<OPTSELLTYPE>", Tag::OptSellType},
                                 {"<OPTBUYTYPE>", Tag::OptBuyType},
                                 {"<FEES>", Tag::Fees}};

// A tag of up to 16 bytes packed into two words, so that recognising it compares two integers.
struct PackedTag {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const PackedTag&) const = default;

    // False, and key unchanged, for a longer tag. The bytes are loaded in words that may
    // overlap rather than copied into a zeroed buffer: reading that buffer back at once stalls
    // on every tag of a file.
    static bool Pack(std::string_view tag, PackedTag& key) {
        static_assert(std::endian::native == std::endian::little,
                      "bytes are packed from the low end");
        const std::size_t n = tag.size();
        const char* p = tag.data();
        if (n > 16) return false;
        if (n >= 8) {
            key.low = Load<std::uint64_t>(p);
            key.high = n > 8 ? Load<std::uint64_t>(p + n - 8) >> (8 * (16 - n)) : 0;
        } else if (n >= 4) {
            key.low = Load<std::uint32_t>(p) |
                      std::uint64_t{Load<std::uint32_t>(p + n - 4)} << (8 * (n - 4));
            key.high = 0;
        } else {
            key.low = 0;
            for (std::size_t i = 0; i < n; ++i)
                key.low |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
            key.high = 0;
        }
        return true;
    }

private:
    template <class Word>
    static Word Load(const char* p) {
        Word word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
};

constexpr std::size_t kTagSlots = 256;

std::size_t TagSlot(const PackedTag& key) {
    return ((key.low ^ (key.high * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull) >> 56;
}

// The known tags in an open-addressing table over their packed form.
class TagTable {
public:
    TagTable() {
        for (const TagName& name : kTagNames) {
            PackedTag key;
            PackedTag::Pack(name.text, key);
            std::size_t slot = TagSlot(key);
            while (FSlots[slot].id != Tag::Other) slot = (slot + 1) % kSlots;
            FSlots[slot] = {key, name.id};
        }
    }
    Tag Find(const PackedTag& key) const {
        for (std::size_t slot = TagSlot(key); FSlots[slot].id != Tag::Other;
             slot = (slot + 1) % kSlots)
            if (FSlots[slot].key == key) return FSlots[slot].id;
        return Tag::Other;
    }

private:
    static constexpr std::size_t kSlots = kTagSlots;  // over four times the known tags
    struct Entry {
        PackedTag key;
        Tag id = Tag::Other;
    };
    std::array<Entry, kSlots> FSlots{};
};

// Tag::Other also for a tag too long to be packed.
Tag LookUp(const std::optional<PackedTag>& key) {
    static const TagTable table;
    return key ? table.Find(*key) : Tag::Other;
}

// The name between the brackets of `tag` when it is an opening (or, with `closing`, a closing)
// tag; empty otherwise.
std::string_view NameInTag(std::string_view tag, bool closing) {
    const std::size_t prefix = closing ? 2 : 1;
    if (tag.size() <= prefix + 1 || tag.back() != '>' || (tag[1] == '/') != closing) return {};
    return tag.substr(prefix, tag.size() - prefix - 1);
}

bool IsAggregateName(std::string_view name) {
    return !name.empty() && kInvestmentTransactionNames.find(name) != std::string_view::npos;
}

// The name of an investment transaction aggregate when a tag opens (or, with `closing`, closes)
// one; empty otherwise. The substring search runs once for each tag that a read meets, not for
// every tag, which in an XML file is every closing tag of every transaction.
class AggregateNames {
public:
    // key: the tag packed, when it is short enough.
    std::string_view Find(std::string_view tag, const std::optional<PackedTag>& key, bool closing) {
        const std::string_view name = NameInTag(tag, closing);
        if (name.empty()) return {};
        if (!key) return IsAggregateName(name) ? name : std::string_view{};
        Entry& entry = FEntries[TagSlot(*key)];
        if (!entry.used || !(entry.key == *key)) entry = {*key, IsAggregateName(name), true};
        return entry.aggregate ? name : std::string_view{};
    }

private:
    struct Entry {
        PackedTag key;
        bool aggregate = false;
        bool used = false;
    };
    std::array<Entry, kTagSlots> FEntries{};
};

// The state of one read: the statement, transaction and securities being built from the tokens, and
// the accounts created so far.
class StatementBuilder {
public:
    explicit StatementBuilder(std::string fileName) : FFileName(std::move(fileName)) {}
    StatementBuilder(const StatementBuilder&) = delete;
    StatementBuilder& operator=(const StatementBuilder&) = delete;

    int Count() const { return FCounter; }

    // Returns true when the token must be processed again as the next one.
    bool Process(const std::string& tag, std::string_view value) {
        std::optional<PackedTag> key(std::in_place);
        if (!PackedTag::Pack(tag, *key)) key.reset();
        const Tag id = LookUp(key);
        ProcessSecurities(id, value);
        bool again = false;
        switch (id) {
            case Tag::StmtRs:
            case Tag::CcStmtRs:
            case Tag::InvStmtRs:
                FInLedger = false;
                if (FInStatement) {
                    EndStatement();
                    again = true;
                } else {
                    OpenStatement(id);
                }
                break;
            case Tag::StmtRsEnd:
            case Tag::CcStmtRsEnd:
            case Tag::InvStmtRsEnd:
                FInLedger = false;
                if (FInStatement) EndStatement();
                break;
            default:
                break;
        }
        if (FInStatement) {
            ProcessAccount(id, value);
            ProcessBoundaries(id, tag, key);
            if (FInTransaction && id >= Tag::TrnType) {
                const std::size_t slot =
                    id == Tag::Total
                        ? ttAmount
                        : static_cast<std::size_t>(id) - static_cast<std::size_t>(Tag::TrnType);
                FTexts[slot].assign(value);
                if ((id == Tag::Name || id == Tag::Memo) && value.find('&') != std::string::npos)
                    FTexts[slot] = UnescapeAmp(value);
            }
        } else if (FCurrent != nullptr && !FCurrent->HasTransactions()) {
            DropAccount(FCurrent);
            FCurrent = nullptr;
        }
        return again;
    }

    // All the input was read: a transaction still open when the file ends is complete.
    void EndInput() {
        if (FInTransaction) CompleteTransaction();
    }

    // Ends the reading phase: accounts that received no transaction are freed.
    void EndReading() {
        FReadingEnded = true;
        std::erase_if(FAccounts, [](TParsedAccount* account) {
            if (account->HasTransactions()) return false;
            delete account;
            return true;
        });
        if (std::find(FAccounts.begin(), FAccounts.end(), FCurrent) == FAccounts.end())
            FCurrent = nullptr;
    }

    // Balances each account of the read, resolves its securities and hands its transactions over
    // until the load callback asks to stop. After a stop, records of the current stretch that
    // were not handed over may have their memos mended already.
    void Report(const TLoadCallback& load, const TImportItemCallback& view) {
        for (TParsedAccount* account : FAccounts) {
            Settle(account);
            ++FSettled;
            // The list is copied: a receiver may free a record as soon as it has it.
            const std::vector<TParsedTransaction*> transactions = account->Transactions();
            for (std::size_t i = 0; i < transactions.size(); ++i) {
                // Memos are mended for a stretch of records at a time, on several threads: it is
                // much of a large file's work, and no record's mending reads another record.
                if (i % kMendedAhead == 0) {
                    const std::size_t first = i;
                    const std::size_t count = std::min(kMendedAhead, transactions.size() - i);
                    ParallelFor(count, [&](std::size_t from, std::size_t to) {
                        for (std::size_t k = first + from; k < first + to; ++k)
                            transactions[k]->EnhanceMemo();
                    });
                }
                view(transactions[i]);
                if (!load(lmProgress, static_cast<int>(i))) return;
            }
        }
    }

    // Runs on every way out of the read, also after a failure: the current account is settled
    // unless the report did so, and no account without transactions is left behind.
    void Finish() {
        if (!FReadingEnded) EndReading();
        if (FCurrent != nullptr) {
            const auto at = std::find(FAccounts.begin(), FAccounts.end(), FCurrent);
            if (static_cast<std::size_t>(at - FAccounts.begin()) >= FSettled) Settle(FCurrent);
        }
        FAccounts.clear();
        FCurrent = nullptr;
    }

private:
    static void Settle(TParsedAccount* account) {
        const auto& transactions = account->Transactions();
        const bool newestFirst =
            transactions.size() >= 2 && transactions.front()->Date() > transactions.back()->Date();
        account->ApplyBalance(newestFirst, newestFirst);
        account->PopulateSecurities();
    }

    void ProcessSecurities(Tag id, std::string_view value) {
        switch (id) {
            case Tag::SecList:
                FInSecList = true;
                FInSecInfo = false;
                ClearSecurity();
                return;
            case Tag::SecInfo:
                FInSecInfo = true;
                ClearSecurity();
                return;
            case Tag::SecInfoEnd:
                FInSecInfo = false;
                EndSecurity();
                return;
            case Tag::SecListEnd:
                FInSecList = false;
                FInSecInfo = false;
                EndSecurity();
                return;
            default:
                break;
        }
        // Only the texts of a SECINFO describe its security: an option names its underlying
        // after its SECINFO, which must not replace the underlying's own name and ticker.
        if (!FInSecList || !FInSecInfo) return;
        if (id == Tag::UniqueId) FSecurityId = value;
        if (id == Tag::UniqueIdType) FSecurityIdType = value;
        // Names are display texts, written with the ampersand entity like payees.
        if (id == Tag::SecName) FSecurityName = UnescapeAmp(value);
        if (id == Tag::Ticker) FTicker = value;
    }

    void ClearSecurity() {
        FSecurityId.clear();
        FSecurityIdType.clear();
        FSecurityName.clear();
        FTicker.clear();
    }

    void EndSecurity() {
        if (!FSecurityId.empty())
            RegisterSecurity(FSecurityId, FSecurityIdType, FSecurityName, FTicker);
        ClearSecurity();
    }

    void OpenStatement(Tag id) {
        auto account = new TParsedAccount(FFileName);
        FAccounts.push_back(account);
        FCurrent = account;
        FStatement = id;
        if (id == Tag::StmtRs) {
            account->SetAccountType(1);
            account->SetAccountRawType("Bank");
        } else if (id == Tag::CcStmtRs) {
            account->SetAccountType(2);
            account->SetAccountRawType("Credit Card");
        } else {
            account->SetAccountType(4);
            account->SetAccountRawType("Investment");
        }
        FInStatement = true;
    }

    void EndStatement() {
        if (FInTransaction) CompleteTransaction();
        FInStatement = false;
        FInTransaction = false;
        FInCcTarget = false;
        FInBankTarget = false;
    }

    void ProcessAccount(Tag id, std::string_view value) {
        TParsedAccount& account = *FCurrent;
        // Identity tags inside a transaction or a transfer target name the other side of a
        // transfer (a bank or card target, the source of transferred securities), never this
        // statement's account. Only in a credit-card statement does a card target's ACCTID
        // matter, as the sub-account that splits the statement.
        const bool otherSide = FInTransaction || FInCcTarget || FInBankTarget;
        switch (id) {
            case Tag::AcctId:
                if (FInCcTarget && FStatement == Tag::CcStmtRs)
                    SwitchSubAccount(value);
                else if (!otherSide)
                    account.SetAccountID(value);
                break;
            case Tag::CcAcctTo:
                FInCcTarget = true;
                break;
            case Tag::CcAcctToEnd:
                FInCcTarget = false;
                break;
            case Tag::BankAcctTo:
                FInBankTarget = true;
                break;
            case Tag::BankAcctToEnd:
                FInBankTarget = false;
                break;
            case Tag::BankId:
                if (!otherSide) account.SetBankID(value);
                break;
            case Tag::BranchId:
                if (!otherSide) account.SetBranchID(value);
                break;
            case Tag::IntuBid:
                account.SetIntuBID(value);
                break;
            case Tag::Org:
                account.SetFinancialOrganization(value);
                break;
            case Tag::Fid:
                account.SetFinancialOrganizationID(value);
                break;
            case Tag::AcctType:
                if (otherSide) break;
                account.SetAccountName(value);
                account.SetAccountRawType(value);
                account.SetAccountType(TParsedAccount::GetAccountType(value));
                break;
            case Tag::CurDef:
                account.SetCurrency(value);
                break;
            case Tag::LedgerBal:
                FInLedger = true;
                break;
            case Tag::AvailBal:
            case Tag::LedgerBalEnd:
                FInLedger = false;
                break;
            case Tag::BalAmt:
                if (FInLedger) account.SetRawBalance(LedgerBalance(value));
                break;
            default:
                break;
        }
    }

    // The ledger balance in the user's decimal form. A figure that is not a plain number with a
    // decimal point (a decimal comma, thousands separators) is read as the amounts are, so that
    // the balances do not silently count from 0; a text that is no amount at all stays as it is.
    static std::string LedgerBalance(std::string_view value) {
        const std::string& separator = DefaultFormatSettings().DecimalSeparator;
        std::string result(value);
        const std::size_t dot = result.find('.');
        if (separator != "." && dot != std::string::npos) result.replace(dot, 1, separator);
        std::size_t at = 0;
        const char32_t decimal = separator.empty() ? U'.' : text::NextCodePoint(separator, at);
        double number = 0;
        if (text::TryStrToFloat(result, number, decimal) || !TryParseAmount(value, number))
            return result;
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
        result.assign(buffer, end);
        const std::size_t point = result.find('.');
        if (separator != "." && point != std::string::npos) result.replace(point, 1, separator);
        return result;
    }

    // Each new credit-card sub-account gets an account of its own, carrying the statement's
    // identity; transactions completed from here on go there.
    void SwitchSubAccount(std::string_view value) {
        TParsedAccount& current = *FCurrent;
        if (current.SubAccountID().empty()) {
            current.SetSubAccountID(value);
            return;
        }
        if (current.SubAccountID() == value) return;
        auto account = new TParsedAccount(FFileName);
        FAccounts.push_back(account);
        account->SetAccountID(current.AccountID());
        account->SetAccountName(current.AccountName());
        account->SetAccountRawType(current.AccountRawType());
        account->SetAccountType(current.AccountType());
        account->SetCurrency(current.Currency());
        account->SetBankID(current.BankID());
        account->SetBranchID(current.BranchID());
        account->SetIntuBID(current.IntuBID());
        account->SetSubAccountID(value);
        FCurrent = account;
    }

    void ProcessBoundaries(Tag id, const std::string& tag, const std::optional<PackedTag>& key) {
        // SGML exports often close no element: the last transaction then runs into the
        // balances, or to the end of its list, and ends there.
        if (id == Tag::LedgerBal || id == Tag::AvailBal || id == Tag::BankTranListEnd ||
            id == Tag::InvTranListEnd) {
            if (FInTransaction) CompleteTransaction();
            return;
        }
        // No tag that the reader knows by name is also an investment aggregate.
        const bool other = id == Tag::Other;
        const std::string_view opened = other ? FAggregates.Find(tag, key, false) : "";
        if (id == Tag::StmtTrn || !opened.empty()) {
            if (FInTransaction) CompleteTransaction();
            for (std::string& text : FTexts) text.clear();
            FAction = opened;
            FInTransaction = true;
        } else if (id == Tag::StmtTrnEnd || (other && !FAggregates.Find(tag, key, true).empty())) {
            if (FInTransaction) CompleteTransaction();
        }
    }

    void CompleteTransaction() {
        auto record = std::make_unique<TParsedTransaction>();
        TParsedTransaction& t = *record;
        const auto present = [&](TransactionText slot) { return !FTexts[slot].empty(); };
        for (TransactionText slot : {ttPosted, ttUser, ttSettle, ttTrade}) {
            if (present(slot)) {
                t.SetDate(TOFXParser::OFXStrToDate(FTexts[slot]));
                break;
            }
        }
        t.SetInitiatedDate(present(ttUser) ? TOFXParser::OFXStrToDate(FTexts[ttUser]) : t.Date());
        t.SetSettleDate(present(ttSettle) ? TOFXParser::OFXStrToDate(FTexts[ttSettle]) : t.Date());
        t.SetTradeDate(present(ttTrade) ? TOFXParser::OFXStrToDate(FTexts[ttTrade]) : t.Date());
        if (present(ttOptSellType)) t.SetOptionSellType(FTexts[ttOptSellType]);
        if (present(ttOptBuyType)) t.SetOptionBuyType(FTexts[ttOptBuyType]);
        if (present(ttAmount)) {
            const double x = ParseAmount(FTexts[ttAmount]);
            if (x > 0)
                t.SetAmountIn(x);
            else
                t.SetAmountOut(x == 0 ? 0.0 : -x);
        }
        if (present(ttMemo)) t.SetMemo(FTexts[ttMemo]);
        if (present(ttName)) t.SetPayee(FTexts[ttName]);
        if (present(ttCheckNum)) t.SetCheckNum(FTexts[ttCheckNum]);
        if (present(ttId)) t.SetReference(FTexts[ttId]);
        if (!FAction.empty()) t.SetInvestmentAction(FAction);
        if (present(ttType)) t.SetTransType(FTexts[ttType]);
        if (present(ttSecurityId)) {
            t.SetSecurityID(FTexts[ttSecurityId]);
            t.SetSecurityType(FTexts[ttSecurityIdType]);
        }
        if (present(ttUnitPrice)) t.SetPrice(ParseAmount(FTexts[ttUnitPrice]));
        if (present(ttCommission)) t.SetCommission(ParseAmount(FTexts[ttCommission]));
        if (present(ttUnits)) t.SetQuantity(ParseAmount(FTexts[ttUnits]));
        if (present(ttFees)) t.SetFees(ParseAmount(FTexts[ttFees]));
        if (present(ttMarkup)) t.SetMarkup(ParseAmount(FTexts[ttMarkup]));
        t.SetRow(++FCounter);
        FCurrent->AddTransaction(record.get());
        record.release();  // the account frees it unless it is handed over
        for (std::string& text : FTexts) text.clear();
        FInTransaction = false;
    }

    void DropAccount(TParsedAccount* account) {
        FAccounts.erase(std::find(FAccounts.begin(), FAccounts.end(), account));
        delete account;
    }

    const std::string FFileName;
    std::vector<TParsedAccount*> FAccounts;  // created by this read, in order; not owned
    TParsedAccount* FCurrent = nullptr;
    Tag FStatement = Tag::Other;  // the opening tag of the statement last opened
    bool FInStatement = false;
    bool FInTransaction = false;
    bool FInCcTarget = false;
    bool FInBankTarget = false;
    bool FInLedger = false;
    bool FInSecList = false;
    bool FInSecInfo = false;
    std::array<std::string, ttCount> FTexts;
    AggregateNames FAggregates;
    std::string FAction;
    std::string FSecurityId;
    std::string FSecurityIdType;
    std::string FSecurityName;
    std::string FTicker;
    int FCounter = 0;
    bool FReadingEnded = false;
    std::size_t FSettled = 0;  // accounts balanced by the report, from the first
};

bool SameLetters(std::string_view s, std::string_view lower) {
    if (s.size() != lower.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != lower[i]) return false;
    }
    return true;
}

// The character that the entity or character reference `name` (the text between "&" and ";")
// stands for; 0 when it is none of them.
char32_t EntityCharacter(std::string_view name) {
    static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
        {"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}};
    if (name.size() < 2 || name[0] != '#') {
        for (const auto& [entity, c] : kNamed)
            if (SameLetters(name, entity)) return c;
        return 0;
    }
    name.remove_prefix(1);
    int base = 10;
    if (name[0] == 'x' || name[0] == 'X') {
        base = 16;
        name.remove_prefix(1);
    }
    std::uint32_t code = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), code, base);
    if (name.empty() || ec != std::errc() || end != name.data() + name.size()) return 0;
    // Only characters that UTF-8 can carry; NUL would cut the text short downstream.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return static_cast<char32_t>(code);
}

}  // namespace

std::string UnescapeAmp(std::string_view s) {
    // "&#x0010FFFF;" is the longest reference worth reading; the bound keeps the scan linear.
    constexpr std::size_t kLongestName = 16;
    std::string result;
    result.reserve(s.size());
    std::size_t from = 0;
    for (std::size_t amp = s.find('&'); amp != std::string_view::npos; amp = s.find('&', from)) {
        result.append(s, from, amp - from);
        from = amp + 1;
        const std::string_view rest = s.substr(from, kLongestName + 1);
        const std::size_t semicolon = rest.find(';');
        const char32_t c =
            semicolon == std::string_view::npos ? 0 : EntityCharacter(rest.substr(0, semicolon));
        if (c == 0) {
            result.push_back('&');
            continue;
        }
        text::AppendUtf8(result, c);
        from += semicolon + 1;
    }
    result.append(s, from);
    return result;
}

double TOFXParser::OFXStrToDate(std::string_view s) {
    s = s.substr(0, s.find('['));
    int msec = 0;
    const std::size_t dot = s.find('.');
    if (dot != std::string_view::npos) {
        std::string_view fraction = s.substr(dot + 1);
        // A blank may stand between the fraction and the zone.
        while (!fraction.empty() && fraction.back() == ' ') fraction.remove_suffix(1);
        const bool readable =
            !fraction.empty() && std::all_of(fraction.begin(), fraction.end(),
                                             [](char c) { return c >= '0' && c <= '9'; });
        if (readable) {
            // Truncating the fraction to milliseconds is taking its first three digits.
            for (std::size_t i = 0; i < 3; ++i)
                msec = msec * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
        }
        s = s.substr(0, dot);
    }
    // Parts are counted in characters, so find where each of the first fourteen code points starts.
    std::array<std::size_t, 15> at{};
    std::size_t count = 0;
    std::size_t i = 0;
    while (count < 14 && i < s.size()) {
        at[count++] = i;
        if (static_cast<unsigned char>(s[i]) < 0x80)
            ++i;
        else
            text::NextCodePoint(s, i);
    }
    at[count] = i;
    auto part = [&](std::size_t first, std::size_t length) {
        if (first >= count) return 0;
        const std::size_t last = std::min(first + length, count);
        const std::string_view digits = s.substr(at[first], at[last] - at[first]);
        int value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return static_cast<int>(text::StrToIntDef(digits, 0));
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const int year = part(0, 4), month = part(4, 2), day = part(6, 2);
    const int hour = part(8, 2), minute = part(10, 2), second = part(12, 2);
    TDate date = 0;
    double time = 0;
    if (hour < 0 || minute < 0 || second < 0) return 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, msec, time))
        return 0;
    return date >= 0 ? date + time : date - time;
}

int TOFXParser::ParseStrings(LineSource& lines, const std::string& filename,
                             const TLoadCallback& LoadCallback,
                             const TImportItemCallback& ViewCallback) {
    if (!LoadCallback || !ViewCallback)
        throw std::invalid_argument("the OFX reader needs a load and a view callback");
    StatementBuilder builder{std::string(ExtractFileNamePart(filename))};
    std::exception_ptr failure;
    try {
        LoadCallback(lmStart, 0);
        TagCutter cutter(lines);
        while (cutter.HasInput()) {
            if (!LoadCallback(lmProgress, builder.Count())) break;
            if (cutter.Turn() && !builder.Process(cutter.Tag(), cutter.Value())) cutter.Consume();
        }
        // After a stop request the open transaction may lack fields yet to come: it is dropped.
        if (!cutter.HasInput()) builder.EndInput();
        builder.EndReading();
        builder.Report(LoadCallback, ViewCallback);
    } catch (...) {
        failure = std::current_exception();
    }
    builder.Finish();
    LoadCallback(lmFinish, 0);
    if (failure) std::rethrow_exception(failure);
    return builder.Count();
}

int TOFXParser::ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                          const TImportItemCallback& ViewCallback) {
    TextFileLines lines(filename);
    return ParseStrings(lines, filename, LoadCallback, ViewCallback);
}

int TOFXParser::ParseStrings(const TextLines& list, const std::string& filename,
                             const TLoadCallback& LoadCallback,
                             const TImportItemCallback& ViewCallback) {
    TextLinesSource lines(list);
    return ParseStrings(lines, filename, LoadCallback, ViewCallback);
}
