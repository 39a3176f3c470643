/*
 * Keeps the in-memory model that parsers fill: a lazily created, process-wide list of accounts,
 * each deleting its undelivered records, plus one shared list of securities keyed by type and ID
 * or by name. Records keep common fields inline and rarer ones in an Extras block, allocated only
 * when a non-default value is written, with the texts of each group packed into one buffer.
 * Accounts track their date range incrementally and put off a full rescan after a removal until
 * MinDate or MaxDate is read. Split owners and their lines point at each other through SplitLinks,
 * and destructors undo these links. ShutdownStatementModel frees the whole model in one step.
 */
#include "statement/ParsedTransaction.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "statement/FormatSettings.h"
#include "statement/TextPrimitives.h"

namespace {

// Slot value of a split line that sits in no owner's list.
constexpr std::uint32_t kNoSlot = UINT32_MAX;

// Allocated once and never freed, so the reference Split() returns for a record without lines
// stays valid even during static destruction.
const std::vector<TParsedTransaction*>& NoLines() {
    static const auto* const empty = new std::vector<TParsedTransaction*>();
    return *empty;
}

// The date-range rule: MinDate is the earliest real date, MaxDate the latest
// date above 0.
void FoldDate(TDate d, TDate& minDate, TDate& maxDate) noexcept {
    // Dates 0, 9 and 5 fold to a MinDate of 5 and a MaxDate of 9, because 0 can neither become
    // MinDate nor raise MaxDate.
    if (d != 0 && (minDate == 0 || minDate > d)) minDate = d;
    if (d > maxDate) maxDate = d;
}

template <class Int>
std::string DecimalText(Int value) {
    // 24 bytes hold any 64-bit integer in decimal, sign included, so to_chars cannot run out of
    // room.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

// Key of a security filed under its name.
std::string NameKey(std::string_view name) {
    // The name is upper-cased and trimmed, so " growth fund" and "Growth Fund" share one entry.
    return std::string(text::Trim(text::UpperCase(name)));
}

// Securities stays empty until GetSecurities first needs it, and SecurityList() reports null until
// then.
struct ModelState {
    detail::SlotList<TParsedAccount, detail::AccountListSlot> Accounts;
    std::unique_ptr<TSecurityList> Securities;
};

// Created on first use and freed only by ShutdownStatementModel: the order of
// static destruction never decides when accounts and records go.
ModelState* gModel = nullptr;

ModelState& Model() {
    if (gModel == nullptr) gModel = new ModelState();
    return *gModel;
}

// A linear search that rebuilds each account's label as it goes; the first account in list order
// with that label wins.
TParsedAccount* FindAccountByLabel(std::string_view label) {
    for (TParsedAccount* a : Model().Accounts.Items())
        if (a->AccountLabel() == label) return a;
    return nullptr;
}

// Milliseconds of the steady clock, cut to 32 bits; in this file the value is used to vary account
// list IDs.
std::uint32_t TickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Record internals

struct TParsedTransaction::Extras {
    // Indices into Texts, one per text field; kTexts is their count and sizes the packed block.
    enum : std::size_t {
        RawTag, RawClass, ParentClass, IIFType, Name, NameType, Address, Reimbursed,
        InvestmentAction, RawInvestmentAction, SecurityName, SecurityID, Ticker, SecurityType,
        OptionSellType, OptionBuyType, Entry, kTexts
    };
    // These fields read as 0, false or empty while the record has no Extras block.
    int Id = 0;
    int TransactionType = 0;
    int Category = 0;
    int AlreadyAdded = 0;
    bool IsAdjustment = false;
    bool Billable = false;
    bool HasOwnRawTag = false;  // RawTag was written after RawCategory and replaces its tag
    double Price = 0;
    double Quantity = 0;
    double Commission = 0;
    double AmountTransferred = 0;
    double Fees = 0;
    double Markup = 0;
    detail::PackedTexts<kTexts> Texts;
};

// Allocated only for records that take part in a split, as owner or line, or that carry a split
// amount.
struct TParsedTransaction::SplitLinks {
    double Amount = 0;                    // SplitAmount as written
    TParsedTransaction* Owner = nullptr;  // the record whose Split lists this one
    std::uint32_t Slot = kNoSlot;         // position in Owner's Lines
    detail::SlotList<TParsedTransaction, detail::SplitSlot> Lines;
};

// The block starts with kCount + 1 lengths (the room, then one per text), and the texts follow
// back to back. Text i therefore starts after the lengths of texts 0 to i-1. With lengths {room,
// 3, 0, 5}, text 2 is the 5 characters at header + 3. Without a block every text is empty.
template <std::size_t kCount>
std::string_view detail::PackedTexts<kCount>::Get(std::size_t i) const noexcept {
    if (!FBlock) return {};
    std::uint32_t lengths[kCount + 1];
    std::memcpy(lengths, FBlock.get(), sizeof lengths);
    std::size_t offset = sizeof lengths;
    for (std::size_t k = 1; k <= i; ++k) offset += lengths[k];
    return {FBlock.get() + offset, lengths[i + 1]};
}

template <std::size_t kCount>
void detail::PackedTexts<kCount>::Set(std::size_t i, std::string_view value) {
    // lengths[0] is the room for characters, lengths[1 + k] the length of text k.
    std::uint32_t lengths[kCount + 1] = {};
    constexpr std::size_t kHeader = sizeof lengths;
    if (FBlock) std::memcpy(lengths, FBlock.get(), kHeader);
    std::size_t before = 0;  // characters of the texts before text i
    std::size_t after = 0;   // and after it
    for (std::size_t k = 0; k < kCount; ++k) {
        if (k < i) before += lengths[k + 1];
        if (k > i) after += lengths[k + 1];
    }
    const std::size_t old = lengths[i + 1];
    const std::size_t total = before + value.size() + after;
    // Clearing the last non-empty text frees the block, so a record whose texts are all empty
    // holds no memory for them.
    if (total == 0) {
        FBlock.reset();
        return;
    }
    // Lengths are kept as 32-bit counts, and capping at half their range rejects values that would
    // overflow them.
    if (value.size() > UINT32_MAX / 2 || total > UINT32_MAX / 2)
        throw std::length_error("text too long");
    lengths[i + 1] = static_cast<std::uint32_t>(value.size());
    const std::size_t room = lengths[0];
    const char* const chars = FBlock ? FBlock.get() + kHeader : nullptr;
    // The value may view this very block, for example when one text of the record is copied into
    // another. Moving texts in place could overwrite it, so such values take the copying path.
    // That path reads the old block before replacing it.
    const bool valueOutside =
        value.empty() || value.data() + value.size() <= chars || value.data() >= chars + room;
    if (FBlock && total <= room && (room < 256 || total >= room / 2) && valueOutside) {
        // Fits the room there is (not leaving most of a large block unused): the texts after
        // this one move in place.
        char* const at = FBlock.get() + kHeader + before;
        // The ranges overlap, hence memmove: the texts after this one shift by the change in
        // length.
        if (value.size() != old) std::memmove(at + value.size(), at + old, after);
        if (!value.empty()) std::memcpy(at, value.data(), value.size());
        std::memcpy(FBlock.get(), lengths, kHeader);
        return;
    }
    // Blocks are sized to what the allocator hands out anyway (16n + 8 bytes), so the room left
    // over costs nothing and often takes the next text without a new block.
    const std::size_t size = (kHeader + total + 7) / 16 * 16 + 8;
    lengths[0] = static_cast<std::uint32_t>(size - kHeader);
    std::unique_ptr<char[]> block(new char[size]);
    char* out = block.get() + kHeader;
    if (before != 0) std::memcpy(out, chars, before);
    out += before;
    if (!value.empty()) std::memcpy(out, value.data(), value.size());
    out += value.size();
    if (after != 0) std::memcpy(out, chars + before + old, after);
    std::memcpy(block.get(), lengths, kHeader);
    FBlock = std::move(block);
}

// The record's common texts; the getters in the header use it from every module.
template class detail::PackedTexts<7>;

// These give SlotList the field where each item keeps its position: Of to write it, At to read it.
// A split line's slot lives in its SplitLinks, which are allocated on write; when they are absent
// the slot reads as kNoSlot.
std::uint32_t& detail::AccountSlot::Of(TParsedTransaction& t) {
    return t.FAccountSlot;
}
std::uint32_t& detail::SplitSlot::Of(TParsedTransaction& t) {
    return t.Links().Slot;
}
std::uint32_t& detail::AccountListSlot::Of(TParsedAccount& a) {
    return a.FListSlot;
}
std::uint32_t detail::AccountSlot::At(const TParsedTransaction& t) {
    return t.FAccountSlot;
}
std::uint32_t detail::SplitSlot::At(const TParsedTransaction& t) {
    return t.FSplitLinks ? t.FSplitLinks->Slot : kNoSlot;
}
std::uint32_t detail::AccountListSlot::At(const TParsedAccount& a) {
    return a.FListSlot;
}

// Allocated on the first write of a non-default extra field; the getters read FExtras directly and
// never allocate.
TParsedTransaction::Extras& TParsedTransaction::Ext() {
    if (!FExtras) FExtras = std::make_unique<Extras>();
    return *FExtras;
}

TParsedTransaction::SplitLinks& TParsedTransaction::Links() {
    if (!FSplitLinks) FSplitLinks = std::make_unique<SplitLinks>();
    return *FSplitLinks;
}

// Getters and setters of the fields that live in Extras. Writing the default
// value into a record without Extras changes nothing but the touched flag, so
// it allocates nothing.
#define EXTRA_TEXT(Prop)                                                           \
    std::string_view TParsedTransaction::Prop() const noexcept {                   \
        return FExtras ? FExtras->Texts.Get(Extras::Prop) : std::string_view();    \
    }                                                                              \
    void TParsedTransaction::Set##Prop(std::string_view value) {                   \
        FTouched = true;                                                           \
        if (FExtras || !value.empty()) Ext().Texts.Set(Extras::Prop, value);       \
    }
#define EXTRA_VALUE(Type, Prop)                                \
    Type TParsedTransaction::Prop() const noexcept {           \
        return FExtras ? FExtras->Prop : Type{};               \
    }                                                          \
    void TParsedTransaction::Set##Prop(Type value) {           \
        FTouched = true;                                       \
        if (FExtras || !(value == Type{})) Ext().Prop = value; \
    }

EXTRA_VALUE(int, Id)
EXTRA_VALUE(int, TransactionType)
EXTRA_VALUE(int, Category)
EXTRA_VALUE(int, AlreadyAdded)
EXTRA_VALUE(bool, IsAdjustment)
EXTRA_VALUE(bool, Billable)
EXTRA_VALUE(double, Quantity)
EXTRA_VALUE(double, Commission)
EXTRA_VALUE(double, AmountTransferred)
EXTRA_VALUE(double, Fees)
EXTRA_VALUE(double, Markup)
EXTRA_TEXT(RawClass)
EXTRA_TEXT(ParentClass)
EXTRA_TEXT(IIFType)
EXTRA_TEXT(Name)
EXTRA_TEXT(NameType)
EXTRA_TEXT(Address)
EXTRA_TEXT(Reimbursed)
EXTRA_TEXT(InvestmentAction)
EXTRA_TEXT(RawInvestmentAction)
EXTRA_TEXT(SecurityName)
EXTRA_TEXT(SecurityID)
EXTRA_TEXT(Ticker)
EXTRA_TEXT(SecurityType)
EXTRA_TEXT(OptionSellType)
EXTRA_TEXT(OptionBuyType)
EXTRA_TEXT(Entry)

#undef EXTRA_TEXT
#undef EXTRA_VALUE

// ---------------------------------------------------------------------------------------------
// Record life

TParsedTransaction::TParsedTransaction() = default;

TParsedTransaction::TParsedTransaction(TParsedAccount* anAccount) {
    // The account lists the record and folds its date into its range.
    if (anAccount != nullptr) anAccount->AddTransaction(this);
}

TParsedTransaction::TParsedTransaction(std::string_view anAccountLabel,
                                       std::string_view AFileName) {
    // Finds the account by label or creates one, as AssignAccount does.
    AssignAccount(anAccountLabel, AFileName);
}

TParsedTransaction::~TParsedTransaction() {
    // Split links are undone first so that no owner or line keeps a pointer to this record;
    // leaving the account then updates its date range.
    UnlinkSplits();
    if (FAccount != nullptr) FAccount->RemoveTransaction(this);
}

void TParsedTransaction::DestroyButKeepAccount(std::unique_ptr<TParsedTransaction> T) {
    // Unlisting first means the destructor, which runs when T goes out of scope here, finds no
    // account. The account's date range is therefore left as it stands.
    if (T && T->FAccount != nullptr) T->FAccount->Unlist(T.get());
}

void TParsedTransaction::UnlinkSplits() noexcept {
    if (!FSplitLinks) return;
    SplitLinks& links = *FSplitLinks;
    // The record leaves its owner's list. Its own lines stay split parts but lose their owner and
    // slot.
    if (links.Owner != nullptr) {
        links.Owner->FSplitLinks->Lines.Remove(this);
        links.Owner = nullptr;
    }
    for (TParsedTransaction* line : links.Lines.Items()) {
        line->FSplitLinks->Owner = nullptr;
        line->FSplitLinks->Slot = kNoSlot;
    }
}

void TParsedTransaction::MarkDelivered() noexcept {
    FDelivered = true;
    // Only direct lines are marked. An account's destructor then unlists these records instead of
    // deleting them.
    for (TParsedTransaction* line : Split()) line->FDelivered = true;
}

// ---------------------------------------------------------------------------------------------
// Record properties

void TParsedTransaction::SetRow(int value) {
    FRow = value;
    FTouched = true;
}

void TParsedTransaction::SetDate(TDate value) {
    // The account is told the old date before it is overwritten, and the new date is folded in
    // afterwards. The date also becomes the initiated date while that is still 0.
    if (FAccount != nullptr) FAccount->NoteDateChange(this, FDate);
    FDate = value;
    if (FInitiatedDate == 0) FInitiatedDate = value;
    FTouched = true;
    if (FAccount != nullptr) FAccount->UpdateMinMaxDateForTransaction(this);
}

void TParsedTransaction::SetSettleDate(TDate value) {
    FSettleDate = value;
    FTouched = true;
}

void TParsedTransaction::SetTradeDate(TDate value) {
    FTradeDate = value;
    FTouched = true;
}

void TParsedTransaction::SetInitiatedDate(TDate value) {
    FInitiatedDate = value;
    FTouched = true;
}

void TParsedTransaction::SetAmountIn(double value) {
    FAmountIn = value;
    FHasAmount = true;
    FTouched = true;
}

void TParsedTransaction::SetAmountOut(double value) {
    FAmountOut = value;
    FHasAmount = true;
    FTouched = true;
}

void TParsedTransaction::SetAmount(double value) {
    FAmountIn = 0;
    FAmountOut = 0;
    // The sign picks the side: -12.5 gives AmountIn 0 and AmountOut 12.5. A value of 0 clears both
    // but still marks the record as having an amount.
    if (value > 0)
        FAmountIn = value;
    else if (value != 0)
        FAmountOut = -value;
    FHasAmount = true;
    FTouched = true;
}

void TParsedTransaction::SetRawCategory(std::string_view value) {
    // The tag position is stored in 32 bits, so longer texts are refused.
    if (value.size() >= kNoSlot) throw std::length_error("category text too long");
    // "/" never occurs inside a multi-byte UTF-8 sequence, so its byte offset
    // splits the text at the same code point as a character search would.
    const std::size_t slash = value.find('/');
    // "Food/Trip" stores a tag position of 4, so RawJustCategory is "Food" and RawTag is "/Trip",
    // slash included. With no slash the position is the length and the tag is empty.
    const auto tagPos =
        static_cast<std::uint32_t>(slash == std::string_view::npos ? value.size() : slash);
    FTexts.Set(kRawCategory, value);
    FTagPos = tagPos;
    // A new category drops any tag written by SetRawTag, so the tag is read from the category
    // again.
    if (FExtras) {
        FExtras->HasOwnRawTag = false;
        FExtras->Texts.Set(Extras::RawTag, {});
    }
    FHasCategory = true;
    FTouched = true;
}

std::string TParsedTransaction::RawJustCategory() const {
    return std::string(RawCategory().substr(0, FTagPos));
}

std::string TParsedTransaction::RawTag() const {
    // A tag written by SetRawTag wins over the part of the category from the slash on.
    if (FExtras && FExtras->HasOwnRawTag) return std::string(FExtras->Texts.Get(Extras::RawTag));
    return std::string(RawCategory().substr(FTagPos));
}

void TParsedTransaction::SetRawTag(std::string_view value) {
    Extras& e = Ext();
    e.Texts.Set(Extras::RawTag, value);
    e.HasOwnRawTag = true;
    FTouched = true;
}

std::string TParsedTransaction::ClassTag() const {
    const std::string_view rawClass = RawClass();
    // RawClass wins when present; otherwise the tag is used, which begins with the slash.
    return rawClass.empty() ? RawTag() : std::string(rawClass);
}

std::string TParsedTransaction::NotesWithoutCategory() const {
    const std::string_view memo = Memo();
    const std::string_view payee = Payee();
    std::string result(payee);
    // Payee "Shop" and memo "Milk" give "Shop: Milk". When either is missing, the other is
    // returned alone, without the separator.
    if (!payee.empty() && !memo.empty()) result += ": ";
    result += memo;
    return result;
}

void TParsedTransaction::SetMemo(std::string_view value) {
    FTexts.Set(kMemo, value);
    FHasMemo = true;
    FTouched = true;
}

void TParsedTransaction::SetPayee(std::string_view value) {
    FTexts.Set(kPayee, value);
    FTouched = true;
}

void TParsedTransaction::SetReference(std::string_view value) {
    FTexts.Set(kReference, value);
    FTouched = true;
}

void TParsedTransaction::SetCheckNum(std::string_view value) {
    FTexts.Set(kCheckNum, value);
    FTouched = true;
}

void TParsedTransaction::SetTransType(std::string_view value) {
    FTexts.Set(kTransType, value);
    FTouched = true;
}

void TParsedTransaction::SetCleared(std::string_view value) {
    FTexts.Set(kCleared, value);
    FTouched = true;
}

double TParsedTransaction::Price() const noexcept {
    const double stored = FExtras ? FExtras->Price : 0;
    const double quantity = Quantity();
    const double amount = Amount();
    // A stored price wins. Without one, a price is derived only when quantity and amount are both
    // non-zero.
    if (stored != 0 || quantity == 0 || amount == 0) return stored;
    // Amount -1010, commission 10 and quantity 40 give (1010 - 10) / 40 = 25. The result is
    // rounded to four decimals, so 100 / 3 gives 33.3333.
    const double price = (std::fabs(amount) - std::fabs(Commission())) / std::fabs(quantity);
    // nearbyint rounds halves to even in the default rounding mode.
    return std::nearbyint(price * 10000) / 10000;
}

void TParsedTransaction::SetPrice(double value) {
    FTouched = true;
    if (FExtras || value != 0) Ext().Price = value;
}

void TParsedTransaction::SetBalance(double value) {
    FBalance = value;
    FTouched = true;
}

// ---------------------------------------------------------------------------------------------
// Split lines

const std::vector<TParsedTransaction*>& TParsedTransaction::Split() const noexcept {
    // Records without links all share one empty list.
    return FSplitLinks ? FSplitLinks->Lines.Items() : NoLines();
}

void TParsedTransaction::SetSplitPart(bool value) {
    FSplitPart = value;
    FTouched = true;
}

void TParsedTransaction::SetSplitParent(bool value) {
    FSplitParent = value;
    FTouched = true;
}

double TParsedTransaction::SplitAmount() const noexcept {
    // Parent status is checked first, so a record marked as both parent and line also gives 0. A
    // plain record reports its whole amount.
    if (FSplitParent) return 0;
    if (FSplitPart) return FSplitLinks ? FSplitLinks->Amount : 0;
    return Amount();
}

void TParsedTransaction::SetSplitAmount(double value) {
    // Only split lines show it, and they have their links anyway: other records keep their
    // eight bytes.
    if (FSplitLinks || value != 0) Links().Amount = value;
    FTouched = true;
}

// Null for a record that is no split line, or whose owner has unlinked it on destruction.
TParsedTransaction* TParsedTransaction::SplitOwner() const noexcept {
    return FSplitLinks ? FSplitLinks->Owner : nullptr;
}

int TParsedTransaction::AddSplitTransaction(TParsedTransaction* T) {
    // Returns the line's index in this record's Split list, or -1 for null or for the record
    // itself.
    if (T == nullptr || T == this) return -1;
    SetSplitParent(true);
    T->SetSplitPart(true);
    SplitLinks& lines = Links();
    SplitLinks& line = T->Links();
    // A line already owned here keeps its place.
    if (line.Owner == this) {
        lines.Lines.Items();  // squeeze out holes so that the slot is the index
        return static_cast<int>(line.Slot);
    }
    // A line taken from another owner leaves that owner's list first and is then appended here.
    if (line.Owner != nullptr) line.Owner->FSplitLinks->Lines.Remove(T);
    lines.Lines.Append(T);
    line.Owner = this;
    return static_cast<int>(lines.Lines.Count() - 1);
}

double TParsedTransaction::GetSplitAmounts(int part) const noexcept {
    const auto& lines = Split();
    // Out-of-range parts give 0 here, and an empty category in GetSplitCategory, rather than
    // failing.
    if (part < 0 || static_cast<std::size_t>(part) >= lines.size()) return 0;
    return lines[part]->SplitAmount();
}

std::string TParsedTransaction::GetSplitCategory(int part) const {
    const auto& lines = Split();
    if (part < 0 || static_cast<std::size_t>(part) >= lines.size()) return {};
    return std::string(lines[part]->RawCategory());
}

// ---------------------------------------------------------------------------------------------
// The record's account

TParsedAccount* TParsedTransaction::AssignAccount(std::string_view anAccountLabel,
                                                  std::string_view AFileName) {
    // An account created here carries only the file name. The record joins it unless already
    // listed there, and the account is returned either way.
    TParsedAccount* account = FindAccountByLabel(anAccountLabel);
    if (account == nullptr) account = new TParsedAccount(AFileName);
    if (account != FAccount) account->AddTransaction(this);
    FTouched = true;
    return account;
}

TParsedAccount* TParsedTransaction::SwitchAccount(TParsedAccount* A) {
    // A null account leaves the record where it is.
    if (A == nullptr) return nullptr;
    if (A != FAccount) A->AddTransaction(this);
    FTouched = true;
    return A;
}

// Account texts read through the record are empty when it has no account.
#define ACCOUNT_TEXT(Prop)                                  \
    std::string TParsedTransaction::Prop() const {          \
        return FAccount ? FAccount->Prop() : std::string(); \
    }

ACCOUNT_TEXT(FileName)
ACCOUNT_TEXT(AccountName)
ACCOUNT_TEXT(BankID)
ACCOUNT_TEXT(BranchID)
ACCOUNT_TEXT(AccountRawType)
ACCOUNT_TEXT(Currency)
ACCOUNT_TEXT(IntuBID)
ACCOUNT_TEXT(FinancialOrganization)
ACCOUNT_TEXT(FinancialOrganizationID)

#undef ACCOUNT_TEXT

std::string TParsedTransaction::AccountID() const {
    return FAccount ? FAccount->GetAccountID() : std::string();
}

std::uint8_t TParsedTransaction::AccountType() const noexcept {
    return FAccount ? FAccount->AccountType() : 0;
}

double TParsedTransaction::AccountBalance() const noexcept {
    return FAccount ? FAccount->Balance() : 0;
}

std::string TParsedTransaction::ParentAccountType() const {
    // Empty when the record has no account or the account has no parent.
    const TParsedAccount* parent = FAccount ? FAccount->ParentAccount() : nullptr;
    return parent ? parent->AccountRawType() : std::string();
}

std::string TParsedTransaction::ParentAccountName() const {
    const TParsedAccount* parent = FAccount ? FAccount->ParentAccount() : nullptr;
    return parent ? parent->AccountName() : std::string();
}

std::string TParsedTransaction::ParentAccountID() const {
    const TParsedAccount* parent = FAccount ? FAccount->ParentAccount() : nullptr;
    return parent ? parent->GetAccountID() : std::string();
}

// ---------------------------------------------------------------------------------------------
// The record's security

void TParsedTransaction::PopulateSecurityByName() {
    const TSecurityList* list = SecurityList();
    if (list == nullptr) return;
    // An empty name clears the security ID and type but keeps the ticker. A name not found leaves
    // every field as it is.
    if (SecurityName().empty()) {
        if (FExtras) {
            FExtras->Texts.Set(Extras::SecurityID, {});
            FExtras->Texts.Set(Extras::SecurityType, {});
        }
        return;
    }
    const TSecurity* s = list->Find(NameKey(SecurityName()));
    if (s == nullptr) return;
    Extras& e = Ext();
    e.Texts.Set(Extras::SecurityID, s->ID);
    e.Texts.Set(Extras::SecurityType, s->TypeID);
    e.Texts.Set(Extras::Ticker, s->Ticker);
}

void TParsedTransaction::PopulateSecurityById() {
    const TSecurityList* list = SecurityList();
    if (list == nullptr || SecurityID().empty()) return;
    // The key is the type and ID joined by ":", such as "OTHER:12". The list folds case, so a
    // stored "other:12" matches too.
    const TSecurity* s = list->Find(std::string(SecurityType()) + ":" + std::string(SecurityID()));
    if (s == nullptr) return;
    Extras& e = Ext();
    e.Texts.Set(Extras::SecurityName, s->Name);
    e.Texts.Set(Extras::Ticker, s->Ticker);
}

void TParsedTransaction::RegisterSecurityByName() {
    const std::string key = NameKey(SecurityName());
    if (key.empty()) return;
    TSecurityList& list = GetSecurities();
    TSecurity* s = list.Find(key);
    // A new name gets the next ordinal as its ID ("3" when two securities exist) and the type
    // INTERNAL. A known name hands its ticker to the record, even an empty one.
    if (s == nullptr) {
        auto fresh = std::make_unique<TSecurity>();
        fresh->ID = DecimalText(list.Count() + 1);
        fresh->TypeID = "INTERNAL";
        fresh->Name = SecurityName();
        fresh->Ticker = Ticker();
        s = fresh.get();
        list.Add(key, std::move(fresh));
    } else {
        SetTicker(s->Ticker);
    }
    SetSecurityID(s->ID);
    SetSecurityType(s->TypeID);
}

// ---------------------------------------------------------------------------------------------
// Accounts

TParsedAccount::TParsedAccount(std::string_view AFileName) : FFileName(AFileName) {
    auto& accounts = Model().Accounts;
    accounts.Append(this);
    // The third account listed gets "A3-" followed by the tick count.
    FListID = "A" + DecimalText(accounts.Count()) + "-" + DecimalText(TickCount());
}

TParsedAccount::~TParsedAccount() {
    // This is set first: each record deleted below calls RemoveTransaction, which then only
    // unlists it and skips all date-range work.
    FDestroying = true;
    // From the last record on: records handed to a receiver belong to it and are
    // only unlisted.
    while (TParsedTransaction* T = FTransactions.Last()) {
        if (T->FDelivered)
            Unlist(T);
        else
            delete T;  // leaves the list through its destructor
    }
    // The child count spares a scan of every account when none has this one as parent.
    if (FChildAccounts != 0) {
        for (TParsedAccount* a : Model().Accounts.Items())
            if (a->FParentAccount == this) a->FParentAccount = nullptr;
    }
    if (FParentAccount != nullptr) --FParentAccount->FChildAccounts;
    Model().Accounts.Remove(this);
    // Notifiers run last, after the account has left the global list, in the order they were
    // added.
    for (const TNotifyEvent& notify : FNotifiers) {
        // A destructor cannot pass a handler's failure on; the remaining handlers
        // still run.
        try {
            if (notify) notify(this);
        } catch (...) {
        }
    }
}

void TParsedAccount::AddTransaction(TParsedTransaction* T) {
    // Duplicates are ignored, and a record in another account is first removed from it, so a
    // record is listed in at most one account.
    if (T == nullptr || FTransactions.Contains(T)) return;
    if (T->FAccount != nullptr && T->FAccount != this) T->FAccount->RemoveTransaction(T);
    FTransactions.Append(T);
    T->FAccount = this;
    UpdateMinMaxDateForTransaction(T);
}

void TParsedAccount::RemoveTransaction(TParsedTransaction* T) {
    if (T == nullptr || !FTransactions.Contains(T)) return;
    if (FDestroying) {
        Unlist(T);
        return;
    }
    // Removing the last record keeps the range as it stands, so settle any owed
    // refresh first.
    if (FTransactions.Count() == 1) ResolveDateRange();
    Unlist(T);
    // The removed record may have held the earliest or latest date, so a rescan is owed. The
    // pending dates restart empty because the remaining records will all be rescanned.
    if (HasTransactions()) {
        FRangeDirty = true;
        FPendingMin = 0;
        FPendingMax = 0;
    }
}

void TParsedAccount::Unlist(TParsedTransaction* T) noexcept {
    // No date work is done here: the range keeps the removed record's date.
    FTransactions.Remove(T);
    T->FAccount = nullptr;
}

void TParsedAccount::RefreshMinMaxDate() {
    // Recomputes the range from the records alone and drops any pending dates.
    FMinDate = 0;
    FMaxDate = 0;
    for (const TParsedTransaction* T : FTransactions.Items())
        FoldDate(T->Date(), FMinDate, FMaxDate);
    FRangeDirty = false;
}

void TParsedAccount::UpdateMinMaxDateForTransaction(const TParsedTransaction* T) {
    if (T == nullptr) return;
    // While a rescan is owed, the date goes to the pending pair, which ResolveDateRange merges
    // with its scan.
    if (FRangeDirty)
        FoldDate(T->Date(), FPendingMin, FPendingMax);
    else
        FoldDate(T->Date(), FMinDate, FMaxDate);
}

// An owed refresh would have seen the record's old date; remember it for when
// the refresh runs.
void TParsedAccount::NoteDateChange(const TParsedTransaction* T, TDate oldDate) noexcept {
    if (FRangeDirty && FTransactions.Contains(T)) FoldDate(oldDate, FPendingMin, FPendingMax);
}

// Merges a fresh scan with the pending dates. Take records at 5 and 9 after a removal, with the 9
// then changed to 7: the note keeps 9, so the range resolves to 5..9.
void TParsedAccount::ResolveDateRange() const noexcept {
    if (!FRangeDirty) return;
    TDate minDate = 0, maxDate = 0;
    for (const TParsedTransaction* T : FTransactions.Items()) FoldDate(T->Date(), minDate, maxDate);
    FoldDate(FPendingMin, minDate, maxDate);
    FoldDate(FPendingMax, minDate, maxDate);
    FMinDate = minDate;
    FMaxDate = maxDate;
    FRangeDirty = false;
}

TDate TParsedAccount::MinDate() const noexcept {
    ResolveDateRange();
    return FMinDate;
}

TDate TParsedAccount::MaxDate() const noexcept {
    ResolveDateRange();
    return FMaxDate;
}

std::string TParsedAccount::AccountLabel() const {
    return GetAccountLabel(FAccountName, FAccountID, FAccountRawType);
}

std::string TParsedAccount::GetAccountLabel(std::string_view AName, std::string_view AId,
                                            std::string_view ARawType) {
    // "Savings" and "123" give "Savings:123". Failing that, the ID alone is used, then the name
    // alone, then the raw type, and "Default" when all are empty.
    if (!AName.empty() && !AId.empty()) return std::string(AName) + ":" + std::string(AId);
    if (!AId.empty()) return std::string(AId);
    if (!AName.empty()) return std::string(AName);
    if (!ARawType.empty()) return std::string(ARawType);
    return "Default";
}

std::string TParsedAccount::GetAccountID() const {
    // Account "123" with sub-account "01" gives "123-01". A sub-account equal to the account, or
    // none at all, gives "123". With no account ID the sub-account is returned, possibly empty.
    if (FAccountID.empty()) return FSubAccountID;
    if (!FSubAccountID.empty() && FSubAccountID != FAccountID)
        return FAccountID + "-" + FSubAccountID;
    return FAccountID;
}

std::string TParsedAccount::QBJAccountName() const {
    std::string name;
    // Name "Main" and ID "42" give "MAIN#42".
    if (!FAccountName.empty() && !FAccountID.empty())
        name = FAccountName + "#" + FAccountID;
    else if (!FAccountName.empty())
        name = FAccountName;
    else
        name = FAccountID;
    return text::UpperCase(name);
}

void TParsedAccount::ApplyBalance(bool FromBeginning, bool Backwards) {
    const std::string& separator = DefaultFormatSettings().DecimalSeparator;
    std::size_t at = 0;
    // The raw balance is parsed with the first character of the default decimal separator, or '.'
    // when that is empty. When it does not parse, the stored balance is the starting value.
    const char32_t decimal = separator.empty() ? U'.' : text::NextCodePoint(separator, at);
    double running = 0;
    if (text::TryStrToFloat(FRawBalance, running, decimal))
        FBalance = running;
    else
        running = FBalance;

    // Each record gets the running balance before its own change is applied. Going forward from
    // 100 with changes +20 and -5, the records get 100 and 120. Walking back from the end without
    // Backwards subtracts each change, so each record gets the balance after itself.
    const bool add = FromBeginning != Backwards;
    const auto& list = FTransactions.Items();
    const auto visit = [&](TParsedTransaction* T) {
        T->SetBalance(running);
        const double change = T->AmountIn() - T->AmountOut();
        running = add ? running + change : running - change;
    };
    if (FromBeginning) {
        for (TParsedTransaction* T : list) visit(T);
    } else {
        for (auto it = list.rbegin(); it != list.rend(); ++it) visit(*it);
    }
}

void TParsedAccount::PopulateSecurities() {
    // Without a security list there is nothing to look up.
    if (SecurityList() == nullptr) return;
    for (TParsedTransaction* T : FTransactions.Items()) T->PopulateSecurityById();
}

TParsedAccount* TParsedAccount::AssignParentAccount(std::string_view anAccountLabel,
                                                    std::string_view AFileName) {
    TParsedAccount* parent = FindAccountByLabel(anAccountLabel);
    if (parent == nullptr) parent = new TParsedAccount(AFileName);
    // Child counts stay exact even when the same parent is assigned again, because the old one is
    // decremented before the new one is incremented. An account created here carries only the file
    // name.
    if (FParentAccount != nullptr) --FParentAccount->FChildAccounts;
    FParentAccount = parent;
    ++parent->FChildAccounts;
    return parent;
}

void TParsedAccount::AddViewNotify(TNotifyEvent NotifyProc) {
    // Handlers are called from the destructor, in the order added, with the dying account.
    FNotifiers.push_back(std::move(NotifyProc));
}

const std::vector<TParsedAccount*>& ParsedAccountList() {
    // Creates the model on first call.
    return Model().Accounts.Items();
}

// ---------------------------------------------------------------------------------------------
// Securities

struct TSecurityList::Index {
    // Only the first entry added under a folded key is indexed. Later duplicates stay among the
    // entries, but Find never returns them.
    std::unordered_map<std::string, int> First;  // case-folded key -> first entry
};

namespace {
std::string FoldKey(std::string_view key) {
    // Keys compare case-insensitively through this fold.
    return text::AnsiUpperCase(key);
}
}  // namespace

TSecurityList::TSecurityList() : FIndex(std::make_unique<Index>()) {}
TSecurityList::~TSecurityList() = default;

int TSecurityList::IndexOf(std::string_view key) const {
    const auto it = FIndex->First.find(FoldKey(key));
    return it == FIndex->First.end() ? -1 : it->second;
}

TSecurity* TSecurityList::Find(std::string_view key) const {
    const int i = IndexOf(key);
    return i < 0 ? nullptr : FEntries[static_cast<std::size_t>(i)].second.get();
}

// Never rejects a key; returns the new entry's position.
int TSecurityList::Add(std::string_view key, std::unique_ptr<TSecurity> security) {
    const int i = static_cast<int>(FEntries.size());
    FEntries.emplace_back(std::string(key), std::move(security));
    FIndex->First.try_emplace(FoldKey(key), i);
    return i;
}

TSecurityList* SecurityList() noexcept {
    // Does not create the model, so this is null until GetSecurities has run.
    return gModel ? gModel->Securities.get() : nullptr;
}

TSecurityList& GetSecurities() {
    ModelState& model = Model();
    if (!model.Securities) model.Securities = std::make_unique<TSecurityList>();
    return *model.Securities;
}

void RegisterSecurity(std::string_view id, std::string_view type, std::string_view name,
                      std::string_view ticker) {
    // An empty type becomes INTERNAL, and the key is the upper-cased type, ":" and the ID, such as
    // "INTERNAL:7". An existing entry keeps its ID and type but takes the new name and ticker,
    // empty ones included.
    const std::string typeId = type.empty() ? std::string("INTERNAL") : std::string(type);
    const std::string key = text::UpperCase(typeId) + ":" + std::string(id);
    TSecurityList& list = GetSecurities();
    TSecurity* s = list.Find(key);
    if (s == nullptr) {
        auto fresh = std::make_unique<TSecurity>();
        fresh->ID = std::string(id);
        fresh->TypeID = typeId;
        s = fresh.get();
        list.Add(key, std::move(fresh));
    }
    s->Name = std::string(name);
    s->Ticker = std::string(ticker);
}

void RegisterNamedSecurity(std::string_view name, std::string_view ticker, std::string_view type) {
    const std::string key = NameKey(name);
    TSecurityList& list = GetSecurities();
    TSecurity* s = list.Find(key);
    // Keys come from NameKey, and a new entry's ID is the next ordinal, as in
    // RegisterSecurityByName.
    if (s == nullptr) {
        auto fresh = std::make_unique<TSecurity>();
        fresh->ID = DecimalText(list.Count() + 1);
        s = fresh.get();
        list.Add(key, std::move(fresh));
    }
    s->Name = std::string(name);
    // An empty ticker keeps the stored one, while the type is always replaced, even by an empty
    // one.
    if (!ticker.empty()) s->Ticker = std::string(ticker);
    s->TypeID = std::string(type);
}

// ---------------------------------------------------------------------------------------------
// Model end

void ShutdownStatementModel() {
    // Securities go first, then accounts from the last one on; each deletion removes the account
    // from the list, which ends the loop. A later Model() call starts a fresh, empty model.
    if (gModel == nullptr) return;
    gModel->Securities.reset();
    while (TParsedAccount* last = gModel->Accounts.Last()) delete last;
    delete gModel;
    gModel = nullptr;
}
