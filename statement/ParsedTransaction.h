// The statement model: transaction records, accounts, categories and securities that the readers
// build, and the callbacks through which they hand finished records to a receiver.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "statement/DateSerial.h"

class TParsedTransaction;
class TParsedAccount;
class TParsedCategory;

namespace detail {

// Ordered list of non-owning pointers whose elements remember their own slot (through
// Slot::Of, read by Slot::At), so that membership tests and removal take constant time. A removed
// element leaves a hole; holes are squeezed out when they outnumber the live entries or when the
// list is read.
template <class T, class Slot>
class SlotList {
public:
    static constexpr std::uint32_t kNoSlot = UINT32_MAX;

    std::size_t Count() const noexcept { return items_.size() - holes_; }
    bool Empty() const noexcept { return Count() == 0; }

    bool Contains(const T* x) const noexcept {
        const std::uint32_t p = Slot::At(*x);
        return p < items_.size() && items_[p] == x;
    }

    void Append(T* x) {
        if (items_.size() >= kNoSlot - 1) throw std::length_error("list too long");
        Slot::Of(*x) = static_cast<std::uint32_t>(items_.size());
        items_.push_back(x);
    }

    // x must be listed.
    void Remove(T* x) noexcept {
        const std::uint32_t p = Slot::Of(*x);
        Slot::Of(*x) = kNoSlot;
        if (p + 1 == items_.size()) {
            items_.pop_back();
            while (!items_.empty() && items_.back() == nullptr) {
                items_.pop_back();
                --holes_;
            }
        } else {
            items_[p] = nullptr;
            ++holes_;
            if (holes_ > 16 && holes_ * 2 > items_.size()) Compact();
        }
    }

    // The live elements in order.
    const std::vector<T*>& Items() const noexcept {
        if (holes_ != 0) Compact();
        return items_;
    }

    // The last live element, or nullptr.
    T* Last() const noexcept { return items_.empty() ? nullptr : items_.back(); }

private:
    void Compact() const noexcept {
        std::size_t w = 0;
        for (T* x : items_) {
            if (x == nullptr) continue;
            Slot::Of(*x) = static_cast<std::uint32_t>(w);
            items_[w++] = x;
        }
        items_.resize(w);
        holes_ = 0;
    }

    mutable std::vector<T*> items_;
    mutable std::size_t holes_ = 0;
};

struct AccountSlot {
    static std::uint32_t& Of(TParsedTransaction& t);
    static std::uint32_t At(const TParsedTransaction& t);
};
struct SplitSlot {
    static std::uint32_t& Of(TParsedTransaction& t);
    static std::uint32_t At(const TParsedTransaction& t);
};
struct AccountListSlot {
    static std::uint32_t& Of(TParsedAccount& a);
    static std::uint32_t At(const TParsedAccount& a);
};

// A record's texts packed into one heap block: their lengths, then their characters one after
// the other; no block at all while every text is empty. As std::string members, seven texts took
// 224 bytes of every record, and a further allocation for each text longer than fifteen bytes.
template <std::size_t kCount>
class PackedTexts {
public:
    PackedTexts() = default;
    PackedTexts(const PackedTexts&) = delete;
    PackedTexts& operator=(const PackedTexts&) = delete;

    // Valid until the next Set.
    std::string_view Get(std::size_t i) const noexcept;
    // value may be a view into this object.
    void Set(std::size_t i, std::string_view value);

private:
    // The room for characters and the kCount lengths, as uint32; then the characters.
    std::unique_ptr<char[]> FBlock;
};

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Transaction records

// One transaction, or one split line of a transaction. Every property write sets the touched
// flag. While listed by an account, the record refers to it; a freed record leaves its account
// and its split relations, so that nothing keeps pointing at it.
// Its texts are read as views into the record, valid until one of its texts is written again.
class TParsedTransaction {
public:
    TParsedTransaction();
    // Listed in anAccount (when not null); not touched.
    explicit TParsedTransaction(TParsedAccount* anAccount);
    // AssignAccount(anAccountLabel, AFileName); the record ends touched.
    TParsedTransaction(std::string_view anAccountLabel, std::string_view AFileName);
    virtual ~TParsedTransaction();

    TParsedTransaction(const TParsedTransaction&) = delete;
    TParsedTransaction& operator=(const TParsedTransaction&) = delete;

    // Frees T without refreshing its account's date range. Meant for a record whose account is
    // already gone or no longer lists it; should the account still list it, it is unlisted.
    static void DestroyButKeepAccount(std::unique_ptr<TParsedTransaction> T);

    // -- core properties
    int Row() const noexcept { return FRow; }
    void SetRow(int value);
    int Id() const noexcept;
    void SetId(int value);

    TDate Date() const noexcept { return FDate; }
    void SetDate(TDate value);
    TDate SettleDate() const noexcept { return FSettleDate; }
    void SetSettleDate(TDate value);
    TDate TradeDate() const noexcept { return FTradeDate; }
    void SetTradeDate(TDate value);
    TDate InitiatedDate() const noexcept { return FInitiatedDate; }
    void SetInitiatedDate(TDate value);

    int TransactionType() const noexcept;
    void SetTransactionType(int value);

    double AmountIn() const noexcept { return FAmountIn; }
    void SetAmountIn(double value);
    double AmountOut() const noexcept { return FAmountOut; }
    void SetAmountOut(double value);
    double Amount() const noexcept { return FAmountIn - FAmountOut; }
    void SetAmount(double value);

    int Category() const noexcept;
    void SetCategory(int value);

    std::string_view RawCategory() const noexcept { return FTexts.Get(kRawCategory); }
    void SetRawCategory(std::string_view value);
    std::string RawJustCategory() const;
    std::string RawTag() const;
    void SetRawTag(std::string_view value);
    std::string_view RawClass() const noexcept;
    void SetRawClass(std::string_view value);
    std::string_view ParentClass() const noexcept;
    void SetParentClass(std::string_view value);
    std::string_view IIFType() const noexcept;
    void SetIIFType(std::string_view value);
    // RawClass when not empty, else RawTag.
    std::string ClassTag() const;

    std::string_view Memo() const noexcept { return FTexts.Get(kMemo); }
    void SetMemo(std::string_view value);
    std::string_view Notes() const noexcept { return Memo(); }
    // Payee when not empty, else Memo.
    std::string_view Description() const noexcept {
        const std::string_view payee = Payee();
        return payee.empty() ? Memo() : payee;
    }
    std::string_view DescriptionOriginal() const noexcept { return Description(); }
    // Payee, ": " and Memo, leaving out whichever is empty.
    std::string NotesWithoutCategory() const;

    std::string_view Payee() const noexcept { return FTexts.Get(kPayee); }
    void SetPayee(std::string_view value);
    std::string_view Name() const noexcept;
    void SetName(std::string_view value);
    std::string_view NameType() const noexcept;
    void SetNameType(std::string_view value);
    std::string_view Reference() const noexcept { return FTexts.Get(kReference); }
    void SetReference(std::string_view value);
    std::string_view CheckNum() const noexcept { return FTexts.Get(kCheckNum); }
    void SetCheckNum(std::string_view value);
    std::string_view TransType() const noexcept { return FTexts.Get(kTransType); }
    void SetTransType(std::string_view value);

    int AlreadyAdded() const noexcept;
    void SetAlreadyAdded(int value);

    std::string_view OptionSellType() const noexcept;
    void SetOptionSellType(std::string_view value);
    std::string_view OptionBuyType() const noexcept;
    void SetOptionBuyType(std::string_view value);
    std::string_view Entry() const noexcept;
    void SetEntry(std::string_view value);
    bool IsAdjustment() const noexcept;
    void SetIsAdjustment(bool value);
    bool Billable() const noexcept;
    void SetBillable(bool value);

    std::string_view Address() const noexcept;
    void SetAddress(std::string_view value);
    std::string_view Cleared() const noexcept { return FTexts.Get(kCleared); }
    void SetCleared(std::string_view value);
    std::string_view Reimbursed() const noexcept;
    void SetReimbursed(std::string_view value);

    // -- investment properties
    std::string_view InvestmentAction() const noexcept;
    void SetInvestmentAction(std::string_view value);
    std::string_view RawInvestmentAction() const noexcept;
    void SetRawInvestmentAction(std::string_view value);
    std::string_view SecurityName() const noexcept;
    void SetSecurityName(std::string_view value);
    std::string_view SecurityID() const noexcept;
    void SetSecurityID(std::string_view value);
    std::string_view Ticker() const noexcept;
    void SetTicker(std::string_view value);
    std::string_view SecurityType() const noexcept;
    void SetSecurityType(std::string_view value);
    // The stored price, or when that is 0 the price derived from Amount, Commission and
    // Quantity to four decimals (halves to even).
    double Price() const noexcept;
    void SetPrice(double value);
    double Quantity() const noexcept;
    void SetQuantity(double value);
    double Commission() const noexcept;
    void SetCommission(double value);
    double AmountTransferred() const noexcept;
    void SetAmountTransferred(double value);
    double Fees() const noexcept;
    void SetFees(double value);
    double Markup() const noexcept;
    void SetMarkup(double value);

    // -- split lines
    // The split lines in order; the list does not own them.
    const std::vector<TParsedTransaction*>& Split() const noexcept;
    bool SplitPart() const noexcept { return FSplitPart; }
    void SetSplitPart(bool value);
    bool SplitParent() const noexcept { return FSplitParent; }
    void SetSplitParent(bool value);
    // 0 for a split parent, the stored split amount for a split line, else Amount.
    double SplitAmount() const noexcept;
    void SetSplitAmount(double value);
    // The record whose Split lists this one; nullptr when none.
    TParsedTransaction* SplitOwner() const noexcept;

    // nullptr gives -1. T becomes a split line of this record (leaving the split list of any
    // other record); the result is its index in Split. A line listed already keeps its index;
    // a record cannot be its own split line (-1).
    int AddSplitTransaction(TParsedTransaction* T);
    // 0 / empty when part is out of range.
    double GetSplitAmounts(int part) const noexcept;
    std::string GetSplitCategory(int part) const;

    // -- touched state and flags
    bool isTouched() const noexcept { return FTouched; }
    void SetTouched() noexcept { FTouched = true; }
    void SetNotTouched() noexcept { FTouched = false; }
    bool HasCategory() const noexcept { return FHasCategory; }
    bool HasMemo() const noexcept { return FHasMemo; }
    bool HasAmount() const noexcept { return FHasAmount; }
    bool HasCategoryOrMemo() const noexcept { return FHasCategory || FHasMemo; }

    double Balance() const noexcept { return FBalance; }
    void SetBalance(double value);

    // -- ownership
    // True once the record was handed to a receiver (or claimed by its holder): no account
    // frees it from then on.
    bool IsDelivered() const noexcept { return FDelivered; }
    // Claims the record and its split lines for the caller.
    void MarkDelivered() noexcept;

    // -- account
    TParsedAccount* Account() const noexcept { return FAccount; }
    // First account of ParsedAccountList whose AccountLabel equals anAccountLabel exactly, else
    // a new account for AFileName; the record moves there. Sets the touched flag.
    TParsedAccount* AssignAccount(std::string_view anAccountLabel, std::string_view AFileName);
    // nullptr changes nothing and gives nullptr; otherwise the record moves to A.
    TParsedAccount* SwitchAccount(TParsedAccount* A);

    // The account's values; empty / 0 without an account.
    std::string FileName() const;
    std::string AccountName() const;
    std::string BankID() const;
    std::string BranchID() const;
    std::string AccountRawType() const;
    std::string Currency() const;
    std::string IntuBID() const;
    std::string FinancialOrganization() const;
    std::string FinancialOrganizationID() const;
    std::string AccountID() const;
    std::uint8_t AccountType() const noexcept;
    double AccountBalance() const noexcept;
    // The parent account's AccountRawType, AccountName and AccountID; empty when there is none.
    std::string ParentAccountType() const;
    std::string ParentAccountName() const;
    std::string ParentAccountID() const;

    // -- securities (SecurityList)
    void PopulateSecurityByName();
    void PopulateSecurityById();
    void RegisterSecurityByName();

    // -- text heuristics (RecordHeuristics.cpp)
    void EnhanceMemo();
    int NeedReverse();

private:
    struct Extras;
    struct SplitLinks;
    friend struct detail::AccountSlot;
    friend struct detail::SplitSlot;
    friend class TParsedAccount;

    // Slots of FTexts.
    enum : std::size_t { kRawCategory, kMemo, kPayee, kReference, kCheckNum, kTransType, kCleared };

    Extras& Ext();
    const Extras* ExtOrNull() const noexcept { return FExtras.get(); }
    SplitLinks& Links();
    void UnlinkSplits() noexcept;

    int FRow = 0;
    std::uint32_t FAccountSlot = UINT32_MAX;  // position in FAccount's list
    std::uint32_t FTagPos = 0;                // byte offset of the first "/" in FRawCategory
    bool FTouched = false;
    bool FSplitPart = false;
    bool FSplitParent = false;
    bool FHasCategory = false;
    bool FHasMemo = false;
    bool FHasAmount = false;
    bool FDelivered = false;
    TDate FDate = 0;
    TDate FSettleDate = 0;
    TDate FTradeDate = 0;
    TDate FInitiatedDate = 0;
    double FAmountIn = 0;
    double FAmountOut = 0;
    double FBalance = 0;
    TParsedAccount* FAccount = nullptr;
    detail::PackedTexts<7> FTexts;
    // Fields that plain bank records leave empty, allocated on their first non-empty write.
    std::unique_ptr<Extras> FExtras;
    std::unique_ptr<SplitLinks> FSplitLinks;
};

// A memorized transaction's template record: seven further texts that nothing fills.
class TParsedMemorized : public TParsedTransaction {
public:
    using TParsedTransaction::TParsedTransaction;

    const std::string& A1() const noexcept { return FA1; }
    void SetA1(std::string_view v) { FA1 = v; }
    const std::string& A2() const noexcept { return FA2; }
    void SetA2(std::string_view v) { FA2 = v; }
    const std::string& A3() const noexcept { return FA3; }
    void SetA3(std::string_view v) { FA3 = v; }
    const std::string& A4() const noexcept { return FA4; }
    void SetA4(std::string_view v) { FA4 = v; }
    const std::string& A5() const noexcept { return FA5; }
    void SetA5(std::string_view v) { FA5 = v; }
    const std::string& A6() const noexcept { return FA6; }
    void SetA6(std::string_view v) { FA6 = v; }
    const std::string& A7() const noexcept { return FA7; }
    void SetA7(std::string_view v) { FA7 = v; }

private:
    std::string FA2, FA3, FA1, FA6, FA7, FA4, FA5;
};

// ---------------------------------------------------------------------------------------------
// Accounts

// Called with the account as sender while it is being destroyed (after it left
// ParsedAccountList); the sender may only be compared, not used.
using TNotifyEvent = std::function<void(TParsedAccount* Sender)>;

// One account of a statement file. It lists its transactions in file order without owning the
// ones handed to a receiver; the others it frees when it is destroyed.
class TParsedAccount {
public:
    // Joins the end of ParsedAccountList.
    explicit TParsedAccount(std::string_view AFileName);
    ~TParsedAccount();

    TParsedAccount(const TParsedAccount&) = delete;
    TParsedAccount& operator=(const TParsedAccount&) = delete;

    // Lists T here (leaving any other account first); nothing when T is listed here already.
    void AddTransaction(TParsedTransaction* T);
    // Unlists T (nothing when it is not listed here); T no longer refers to this account.
    void RemoveTransaction(TParsedTransaction* T);
    void RefreshMinMaxDate();
    void UpdateMinMaxDateForTransaction(const TParsedTransaction* T);
    bool HasTransactions() const noexcept { return !FTransactions.Empty(); }
    // The listed transactions in order.
    const std::vector<TParsedTransaction*>& Transactions() const noexcept {
        return FTransactions.Items();
    }

    // Earliest real date (0 = none) and latest date of the listed transactions.
    TDate MinDate() const noexcept;
    TDate MaxDate() const noexcept;

    std::string AccountLabel() const;
    static std::string GetAccountLabel(std::string_view AName, std::string_view AId,
                                       std::string_view ARawType);
    std::string GetAccountID() const;
    std::string QBJAccountName() const;
    const std::string& FinalAccountType() const noexcept {
        return FTargetAccountRawType.empty() ? FAccountRawType : FTargetAccountRawType;
    }
    void ApplyBalance(bool FromBeginning, bool Backwards);
    void PopulateSecurities();
    TParsedAccount* AssignParentAccount(std::string_view anAccountLabel,
                                        std::string_view AFileName);
    void AddViewNotify(TNotifyEvent NotifyProc);
    // Keyword typing of an account type text (RecordHeuristics.cpp).
    static std::uint8_t GetAccountType(std::string_view s);

    const std::string& AccountID() const noexcept { return FAccountID; }
    void SetAccountID(std::string_view v) { FAccountID = v; }
    const std::string& SubAccountID() const noexcept { return FSubAccountID; }
    void SetSubAccountID(std::string_view v) { FSubAccountID = v; }
    const std::string& BankID() const noexcept { return FBankID; }
    void SetBankID(std::string_view v) { FBankID = v; }
    const std::string& BranchID() const noexcept { return FBranchID; }
    void SetBranchID(std::string_view v) { FBranchID = v; }
    const std::string& AccountName() const noexcept { return FAccountName; }
    void SetAccountName(std::string_view v) { FAccountName = v; }
    const std::string& AccountRawType() const noexcept { return FAccountRawType; }
    void SetAccountRawType(std::string_view v) { FAccountRawType = v; }
    std::uint8_t AccountType() const noexcept { return FAccountType; }
    void SetAccountType(std::uint8_t v) noexcept { FAccountType = v; }
    const std::string& Currency() const noexcept { return FCurrency; }
    void SetCurrency(std::string_view v) { FCurrency = v; }
    const std::string& RawBalance() const noexcept { return FRawBalance; }
    void SetRawBalance(std::string_view v) { FRawBalance = v; }
    double Balance() const noexcept { return FBalance; }
    void SetBalance(double v) noexcept { FBalance = v; }
    const std::string& FileName() const noexcept { return FFileName; }
    void SetFileName(std::string_view v) { FFileName = v; }
    const std::string& IntuBID() const noexcept { return FIntuBID; }
    void SetIntuBID(std::string_view v) { FIntuBID = v; }
    const std::string& FinancialOrganization() const noexcept { return FFinancialOrganization; }
    void SetFinancialOrganization(std::string_view v) { FFinancialOrganization = v; }
    const std::string& FinancialOrganizationID() const noexcept { return FFinancialOrganizationID; }
    void SetFinancialOrganizationID(std::string_view v) { FFinancialOrganizationID = v; }
    const std::string& TargetAccountRawType() const noexcept { return FTargetAccountRawType; }
    void SetTargetAccountRawType(std::string_view v) { FTargetAccountRawType = v; }
    const std::string& TargetAccountID() const noexcept { return FTargetAccountID; }
    void SetTargetAccountID(std::string_view v) { FTargetAccountID = v; }
    const std::string& TargetAccountName() const noexcept { return FTargetAccountName; }
    void SetTargetAccountName(std::string_view v) { FTargetAccountName = v; }
    const std::string& ListID() const noexcept { return FListID; }
    TParsedAccount* ParentAccount() const noexcept { return FParentAccount; }

private:
    friend class TParsedTransaction;
    friend struct detail::AccountListSlot;

    void Unlist(TParsedTransaction* T) noexcept;
    void NoteDateChange(const TParsedTransaction* T, TDate oldDate) noexcept;
    void ResolveDateRange() const noexcept;

    // The date range is kept exactly as an eager refresh after every removal would keep it,
    // but the refresh runs only when the range is read: FRangeDirty says a refresh is owed,
    // and FPendingMin/FPendingMax collect every date folded in since it became owed.
    mutable TDate FMinDate = 0;
    mutable TDate FMaxDate = 0;
    mutable TDate FPendingMin = 0;
    mutable TDate FPendingMax = 0;
    mutable bool FRangeDirty = false;
    bool FDestroying = false;
    std::string FAccountName;
    std::string FBankID;
    std::string FBranchID;
    std::string FAccountID;
    std::string FSubAccountID;
    std::string FAccountRawType;
    std::uint8_t FAccountType = 0;
    std::string FCurrency;
    std::string FRawBalance;
    double FBalance = 0;
    detail::SlotList<TParsedTransaction, detail::AccountSlot> FTransactions;
    std::string FFileName;
    std::string FIntuBID;
    std::string FFinancialOrganization;
    std::string FFinancialOrganizationID;
    std::string FTargetAccountName;
    std::string FTargetAccountID;
    std::string FTargetAccountRawType;
    std::vector<TNotifyEvent> FNotifiers;
    std::string FListID;
    TParsedAccount* FParentAccount = nullptr;
    std::uint32_t FChildAccounts = 0;  // accounts whose ParentAccount is this one
    std::uint32_t FListSlot = UINT32_MAX;
};

// Every live account in creation order (not owned).
const std::vector<TParsedAccount*>& ParsedAccountList();

// ---------------------------------------------------------------------------------------------
// Categories and securities

// One entry of a QIF category list.
class TParsedCategory {
public:
    int Row() const noexcept { return FRow; }
    void SetRow(int v) noexcept { FRow = v; }
    const std::string& Name() const noexcept { return FName; }
    void SetName(std::string_view v) { FName = v; }
    const std::string& Description() const noexcept { return FDescription; }
    void SetDescription(std::string_view v) { FDescription = v; }
    // "E" (expense, the default) or "I" (income).
    const std::string& CategoryType() const noexcept { return FCategoryType; }
    void SetCategoryType(std::string_view v) { FCategoryType = v; }
    bool Tax() const noexcept { return FTax; }
    void SetTax(bool v) noexcept { FTax = v; }
    double Budget() const noexcept { return FBudget; }
    void SetBudget(double v) noexcept { FBudget = v; }
    const std::string& TaxSchedule() const noexcept { return FTaxSchedue; }
    void SetTaxSchedule(std::string_view v) { FTaxSchedue = v; }

private:
    std::string FName;
    std::string FDescription;
    std::string FCategoryType = "E";
    bool FTax = false;
    double FBudget = 0;
    std::string FTaxSchedue;
    int FRow = 0;
};

class TSecurity {
public:
    std::string ID;
    std::string TypeID;
    std::string Name;
    std::string Ticker;
};

// Securities under key texts, in registration order; owns them. Keys are compared without
// regard to letter case and the first entry under a key wins.
class TSecurityList {
public:
    TSecurityList();
    ~TSecurityList();
    TSecurityList(const TSecurityList&) = delete;
    TSecurityList& operator=(const TSecurityList&) = delete;

    std::size_t Count() const noexcept { return FEntries.size(); }
    const std::string& Key(std::size_t i) const { return FEntries.at(i).first; }
    TSecurity& Security(std::size_t i) const { return *FEntries.at(i).second; }
    // Index of the first entry under key, or -1.
    int IndexOf(std::string_view key) const;
    TSecurity* Find(std::string_view key) const;
    // Appends an entry (also under a key that is present already); returns its index.
    int Add(std::string_view key, std::unique_ptr<TSecurity> security);

private:
    struct Index;
    std::vector<std::pair<std::string, std::unique_ptr<TSecurity>>> FEntries;
    std::unique_ptr<Index> FIndex;
};

// The process-wide security list; nullptr until the first security is registered.
TSecurityList* SecurityList() noexcept;
// The process-wide security list, created empty on the first call.
TSecurityList& GetSecurities();
// The OFX registration: under key "TYPE:identifier" (an empty type is "INTERNAL").
void RegisterSecurity(std::string_view id, std::string_view type, std::string_view name,
                      std::string_view ticker);
// The QIF registration: under the name upper-cased and trimmed; a new entry's ID is its
// 1-based position in the list.
void RegisterNamedSecurity(std::string_view name, std::string_view ticker, std::string_view type);

// Ends the model: frees the securities, then every account from the last (with the records that
// no receiver holds). Afterwards the model is as at program start, so tests use it as a reset.
// The program calls it once its window (and with it every list row) is gone.
void ShutdownStatementModel();

// ---------------------------------------------------------------------------------------------
// Record callbacks

enum TLoadMode : int { lmStart = 0, lmProgress = 1, lmFinish = 2 };

// Start (mode 0), progress (mode 1, False asks the reader to stop) and end (mode 2) of a read.
using TLoadCallback = std::function<bool(int loadmode, int progress)>;
// A restart request from reader to receiver.
using TImportResetCallback = std::function<void()>;

// A receiver of finished records, possibly empty. Calling it with a record hands the record
// over: from then on the receiver owns it (a transaction's split lines included) and no account
// frees it; the caller must not keep a reference. An empty callback takes nothing.
template <class Record>
class TRecordCallback {
public:
    using Receiver = std::function<void(std::unique_ptr<Record>)>;

    TRecordCallback() = default;
    template <class F, class = std::enable_if_t<std::is_constructible_v<Receiver, F&&> &&
                                                !std::is_same_v<std::decay_t<F>, TRecordCallback>>>
    TRecordCallback(F&& receiver) : FReceiver(std::forward<F>(receiver)) {}

    explicit operator bool() const noexcept { return static_cast<bool>(FReceiver); }

    void operator()(Record* record) const {
        if (!FReceiver || record == nullptr) return;
        if constexpr (std::is_base_of_v<TParsedTransaction, Record>) record->MarkDelivered();
        FReceiver(std::unique_ptr<Record>(record));
    }

private:
    Receiver FReceiver;
};

using TImportItemCallback = TRecordCallback<TParsedTransaction>;
using TImportCategoryItemCallback = TRecordCallback<TParsedCategory>;
using TImportMemorizedItemCallback = TRecordCallback<TParsedTransaction>;
