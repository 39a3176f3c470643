// Chained hash tables keyed by text: names to numbers, names to objects, and numbered arrays of
// objects. Keys are UTF-8 and compared exactly; the hash runs over their UTF-16 code units.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The base of every object that a THashObject can hold and free.
class TObject {
public:
    virtual ~TObject() = default;
};

struct THashEntry {
    virtual ~THashEntry() = default;
    std::unique_ptr<THashEntry> Next;
    std::uint32_t Hash = 0;
    std::string Key;
};

struct THashIntEntry : THashEntry {
    std::int32_t Value = 0;
};

// Frees Value with itself when FreeOnDestroy is set.
struct THashObjectEntry : THashEntry {
    ~THashObjectEntry() override;
    bool FreeOnDestroy = false;
    TObject* Value = nullptr;
};

// The chained table itself; its descendants decide what an entry holds. The bucket count is a
// power of two that doubles once the table holds as many entries as buckets, and never shrinks.
class THash {
public:
    THash();
    THash(const THash&) = delete;
    THash& operator=(const THash&) = delete;
    virtual ~THash();

    int Count() const { return FieldCount; }
    int BucketCount() const { return FieldMaxValue + 1; }
    bool KeyExists(std::string_view sKey) const { return FindKey(sKey) != nullptr; }
    bool Exist(std::string_view Key) const { return KeyExists(Key); }
    // Removes and frees the key's entry; an absent key changes nothing.
    void DeleteKey(std::string_view sKey);
    // Every key whose start is StartKey exactly (all keys for an empty StartKey), bucket by
    // bucket and each chain from its head.
    std::vector<std::string> Keys(std::string_view StartKey = {}) const;

    static std::uint32_t HashOf(std::string_view Key);

protected:
    virtual std::unique_ptr<THashEntry> CreateEntry() const = 0;
    THashEntry* FindKey(std::string_view Key) const;
    THashEntry* FindOrAddKey(std::string_view Key);

private:
    void Grow(int Shift);

    std::vector<std::unique_ptr<THashEntry>> Fields;
    int FieldMaxValue;
    int FieldCount = 0;
    int FMaxCapacity = -1;
};

class THashInteger : public THash {
public:
    // 0 for an absent key, which is not added.
    std::int32_t Values(std::string_view Key) const;
    void SetValues(std::string_view Key, std::int32_t Value);

protected:
    std::unique_ptr<THashEntry> CreateEntry() const override;
};

// Entries made while FreeOnDestroy is set own their objects: they free them when the object is
// replaced, the key deleted or the table destroyed. Changing the property later does not change
// entries that exist already.
class THashObject : public THash {
public:
    THashObject() = default;
    explicit THashObject(bool AFreeOnDestroy) : FFreeOnDestroy(AFreeOnDestroy) {}

    bool FreeOnDestroy() const { return FFreeOnDestroy; }
    void SetFreeOnDestroy(bool Value) { FFreeOnDestroy = Value; }

    // nullptr for an absent key, which is not added.
    TObject* Values(std::string_view Key) const;
    // Stores Value (which may be nullptr) under Key, first freeing an object that the key's entry
    // owns. When the entry owns, it takes ownership of Value. Storing the object that the key
    // already holds changes nothing.
    void SetValues(std::string_view Key, TObject* Value);

protected:
    std::unique_ptr<THashEntry> CreateEntry() const override;

private:
    bool FFreeOnDestroy = true;
};

// Objects numbered by an unsigned number, kept under its decimal text ("0", "1", "42").
class TObjectArray : public THashObject {
public:
    explicit TObjectArray(bool AFreeOnDestroy = true) : THashObject(AFreeOnDestroy) {}

    TObject* Values(std::uint32_t Key) const;
    void SetValues(std::uint32_t Key, TObject* Value);
    bool KeyExists(std::uint32_t Key) const;
    void Delete(std::uint32_t Key);
};
