/*
 * Implements chained hash tables. Each bucket is a singly linked list of unique_ptr entries, and
 * the bucket is chosen by masking the stored hash with FieldMaxValue. Descendants make entries
 * through CreateEntry and read or write their values after FindKey or FindOrAddKey. A THashObject
 * entry can own its object, which its destructor frees whenever the entry is unlinked and dropped.
 * TObjectArray turns numeric keys into decimal text and reuses the string table.
 */
#include "update/xlshash.h"

#include <charconv>

#include "update/AnsiText.h"

namespace {

constexpr int kInitialBuckets = 8;

std::string NumberKey(std::uint32_t Key) {
    // Ten characters hold the largest uint32 value, 4294967295, so to_chars cannot run out of
    // room.
    char text[10];
    const auto result = std::to_chars(text, text + sizeof text, Key);
    return std::string(text, result.ptr);
}

}  // namespace

THashObjectEntry::~THashObjectEntry() {
    if (FreeOnDestroy) delete Value;
}

// FieldMaxValue is the bucket mask, one less than the bucket count: 8 buckets give mask 7.
THash::THash() : Fields(kInitialBuckets), FieldMaxValue(kInitialBuckets - 1) {}

THash::~THash() {
    // Chains are taken apart one entry at a time: a long chain must not free itself recursively.
    for (auto& head : Fields) {
        while (head) head = std::move(head->Next);
    }
}

std::uint32_t THash::HashOf(std::string_view Key) {
    std::uint32_t h = 0;
    // The arithmetic wraps in 32 bits. For "ab", h = 97, then 97 * 33 + 98 = 3299; 3299 + (3299 >>
    // 5) = 3299 + 103 = 3402, which falls in bucket 3402 & 7 = 2.
    ForEachUtf16Unit(Key, [&h](char16_t unit) { h = h * 33 + unit; });
    return h + (h >> 5);
}

THashEntry* THash::FindKey(std::string_view Key) const {
    const std::uint32_t hash = HashOf(Key);
    for (THashEntry* entry = Fields[hash & FieldMaxValue].get(); entry; entry = entry->Next.get()) {
        if (entry->Hash == hash && entry->Key == Key) return entry;
    }
    return nullptr;
}

THashEntry* THash::FindOrAddKey(std::string_view Key) {
    // Growth comes before the lookup because the mask changes; with 8 buckets, a call made while 8
    // entries are held doubles to 16, even when the key exists.
    if (FieldCount > FieldMaxValue) Grow(1);
    if (THashEntry* found = FindKey(Key)) return found;
    std::unique_ptr<THashEntry> entry = CreateEntry();
    entry->Hash = HashOf(Key);
    entry->Key = Key;
    std::unique_ptr<THashEntry>& head = Fields[entry->Hash & FieldMaxValue];
    // New entries go to the head of their chain, so Keys lists them before older ones in the same
    // bucket.
    entry->Next = std::move(head);
    head = std::move(entry);
    ++FieldCount;
    return head.get();
}

void THash::DeleteKey(std::string_view sKey) {
    const std::uint32_t hash = HashOf(sKey);
    for (std::unique_ptr<THashEntry>* link = &Fields[hash & FieldMaxValue]; *link;
         link = &(*link)->Next) {
        if ((*link)->Hash == hash && (*link)->Key == sKey) {
            // found is dropped at return, which frees the entry and, for an owning object entry,
            // its object.
            std::unique_ptr<THashEntry> found = std::move(*link);
            *link = std::move(found->Next);
            --FieldCount;
            return;
        }
    }
}

std::vector<std::string> THash::Keys(std::string_view StartKey) const {
    std::vector<std::string> keys;
    for (const auto& head : Fields) {
        for (const THashEntry* entry = head.get(); entry; entry = entry->Next.get()) {
            if (entry->Key.starts_with(StartKey)) keys.push_back(entry->Key);
        }
    }
    return keys;
}

void THash::Grow(int Shift) {
    const std::size_t oldCount = Fields.size();
    const std::size_t newCount = oldCount << Shift;
    // -1 means no limit; past a limit the table keeps its buckets and the chains just grow longer.
    if (FMaxCapacity != -1 && newCount > static_cast<std::size_t>(FMaxCapacity)) return;
    // The mask is updated first because every target below is computed with it.
    FieldMaxValue = static_cast<int>(newCount - 1);
    Fields.resize(newCount);
    // Entries keep their stored hash and are relinked, never copied.
    for (std::size_t bucket = 0; bucket < oldCount; ++bucket) {
        std::unique_ptr<THashEntry>* link = &Fields[bucket];
        while (*link) {
            // In doubling from 8 to 16, hash 3402 moves from bucket 2 to 3402 & 15 = 10. A target
            // always has the same remainder modulo oldCount, so it is a new bucket that this loop
            // never scans again.
            const std::size_t target = (*link)->Hash & FieldMaxValue;
            if (target == bucket) {
                // Only an entry that stays advances the link; after an unlink, *link already holds
                // the next entry.
                link = &(*link)->Next;
                continue;
            }
            std::unique_ptr<THashEntry> moved = std::move(*link);
            *link = std::move(moved->Next);
            moved->Next = std::move(Fields[target]);
            Fields[target] = std::move(moved);
        }
    }
}

std::int32_t THashInteger::Values(std::string_view Key) const {
    const THashEntry* entry = FindKey(Key);
    // The cast holds because CreateEntry for this table only ever makes THashIntEntry.
    return entry ? static_cast<const THashIntEntry*>(entry)->Value : 0;
}

void THashInteger::SetValues(std::string_view Key, std::int32_t Value) {
    static_cast<THashIntEntry*>(FindOrAddKey(Key))->Value = Value;
}

std::unique_ptr<THashEntry> THashInteger::CreateEntry() const {
    return std::make_unique<THashIntEntry>();
}

TObject* THashObject::Values(std::string_view Key) const {
    const THashEntry* entry = FindKey(Key);
    return entry ? static_cast<const THashObjectEntry*>(entry)->Value : nullptr;
}

void THashObject::SetValues(std::string_view Key, TObject* Value) {
    auto* entry = static_cast<THashObjectEntry*>(FindOrAddKey(Key));
    // Returning early keeps an owning entry from freeing the very object it is told to keep.
    if (entry->Value == Value) return;
    if (entry->FreeOnDestroy) delete entry->Value;
    entry->Value = Value;
}

std::unique_ptr<THashEntry> THashObject::CreateEntry() const {
    auto entry = std::make_unique<THashObjectEntry>();
    // Ownership is fixed when the entry is made, from the table's setting at that moment.
    entry->FreeOnDestroy = FFreeOnDestroy;
    return entry;
}

TObject* TObjectArray::Values(std::uint32_t Key) const {
    // Key 42 is stored and found under the text "42".
    return THashObject::Values(NumberKey(Key));
}

void TObjectArray::SetValues(std::uint32_t Key, TObject* Value) {
    THashObject::SetValues(NumberKey(Key), Value);
}

bool TObjectArray::KeyExists(std::uint32_t Key) const {
    return THash::KeyExists(NumberKey(Key));
}

void TObjectArray::Delete(std::uint32_t Key) {
    DeleteKey(NumberKey(Key));
}
