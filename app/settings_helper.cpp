/*
 * Keeps program settings in INI files behind TStorage, with one lazily created store for the
 * product and one for the maker. Single values sit in section "main", and a list keeps its count
 * there with its items in a section of its own. Readers parse the stored text and fall back to the
 * caller's default. Writers change the IniFile and save at once through Save, while Close, Flush
 * and DeleteValue save without reporting. InitStorageFiles picks each store's file, and
 * ShutdownSettingsStore drops both stores so that they flush.
 */
#include "app/settings_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/IniFile.h"
#include "app/utils.h"
#include "statement/FormatMask.h"
#include "statement/TextPrimitives.h"

namespace {

constexpr std::string_view kMain = "main";
// Reads keep at most this many characters of a stored value.
constexpr std::size_t kLongestValue = 2047;
// A list's count names its lines; items the file lacks read as empty lines, but never more than
// this many, so that a damaged count cannot make the program build millions of lines.
constexpr int kMostMissingItems = 65536;

std::string ListSection(const QString& key) {
    return "main_" + key.toStdString();
}

QString Cut(const std::string& stored) {
    return QString::fromStdString(text::LeftStr(stored, kLongestValue));
}

// Decimal text goes to StrToIntDef. "0x" alone is shorter than three characters, so it takes that
// path too.
int ParseInteger(std::string_view s, int value) {
    // Blanks around a number are no part of it; a hand-edited "Key = 1" still reads 1.
    s = text::Trim(s);
    // Example: "0xFFFFFFFF" fills all 32 bits and reads -1. Nine significant digits overflow
    // uint32_t, and from_chars then reports an error, so the default is returned; so does trailing
    // junk, because end must reach the last digit.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        // Up to eight hexadecimal digits; the top bit gives a negative number.
        std::uint32_t bits = 0;
        const std::string_view digits = s.substr(2);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        return error == std::errc() && end == digits.data() + digits.size()
                   ? static_cast<std::int32_t>(bits)
                   : value;
    }
    return text::StrToIntDef(s, value);
}

char32_t DecimalSeparator(const FormatSettings& fs) {
    std::size_t at = 0;
    // Only the first code point of the separator is used. An empty separator reads as '.'.
    return fs.DecimalSeparator.empty() ? U'.' : text::NextCodePoint(fs.DecimalSeparator, at);
}

QString WithTrailingDelimiter(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

// Both stores live in one function-local static. Its destructor frees them at exit, and since each
// TStorage closes on destruction, each one flushes.
struct Stores {
    std::unique_ptr<TStorage> App;
    std::unique_ptr<TStorage> Company;
    ~Stores() { Free(); }
    // App is reset before Company, so the product's file is flushed first.
    void Free() {
        App.reset();
        Company.reset();
    }
};

Stores& stores() {
    static Stores instance;
    return instance;
}

}  // namespace

TStorage::TStorage() = default;

TStorage::~TStorage() {
    Close();
}

// Flushes before dropping the IniFile, so that pending changes reach the old file.
void TStorage::Close() {
    Flush();
    FIni.reset();
}

void TStorage::AssignFile(const QString& aFileName) {
    Close();
    FIniFileName = aFileName;
    if (!FIniFileName.isEmpty())
        FIni = std::make_unique<IniFile>(QFile::encodeName(FIniFileName).toStdString());
    Flush();
}

QString TStorage::StorageFolder() const {
    return FIniFileName.isEmpty() ? QString()
                                  : WithTrailingDelimiter(QFileInfo(FIniFileName).absolutePath());
}

// Requires an open file; every caller checks FIni first.
void TStorage::Save(bool reportFailure) {
    if (!FIni->Save() && reportFailure)
        throw EStorageWriteError("Unable to write to " + FIniFileName.toStdString() + " (" +
                                 FIni->SaveError() + ")");
}

QString TStorage::ReadString(const QString& key, const QString& value) const {
    const std::string* stored = FIni ? FIni->Find(kMain, key.toStdString()) : nullptr;
    return stored ? Cut(*stored) : value;
}

void TStorage::WriteString(const QString& key, const QString& value) {
    if (!FIni) return;
    FIni->Write(kMain, key.toStdString(), value.toStdString());
    Save(true);
}

int TStorage::ReadInteger(const QString& key, int value) const {
    const std::string* stored = FIni ? FIni->Find(kMain, key.toStdString()) : nullptr;
    return stored ? ParseInteger(text::LeftStr(*stored, kLongestValue), value) : value;
}

void TStorage::WriteInteger(const QString& key, int value) {
    WriteString(key, QString::number(value));
}

// The default goes in as 1 or 0, so a missing or non-integer value still yields the caller's
// default.
bool TStorage::ReadBoolean(const QString& key, bool value) const {
    return ReadInteger(key, value ? 1 : 0) != 0;
}

void TStorage::WriteBoolean(const QString& key, bool value) {
    WriteString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

TDate TStorage::ReadDate(const QString& key, TDate value) const {
    const std::string stored = ReadString(key, QString()).toStdString();
    TDate date = 0;
    // A missing key and an empty stored text both give the default.
    return !stored.empty() && TryStrToDate(stored, date, DefaultFormatSettings()) ? date : value;
}

void TStorage::WriteDate(const QString& key, TDate value) {
    const FormatSettings& fs = DefaultFormatSettings();
    WriteString(key, QString::fromStdString(FormatDateTime(fs.ShortDateFormat, value, fs)));
}

double TStorage::ReadFloat(const QString& key, double value) const {
    const std::string stored = ReadString(key, QString()).toStdString();
    double number = 0;
    return !stored.empty() &&
                   text::TryStrToFloat(stored, number, DecimalSeparator(DefaultFormatSettings()))
               ? number
               : value;
}

void TStorage::WriteFloat(const QString& key, double value) {
    WriteString(key, QString::fromStdString(FloatToStr(value, DefaultFormatSettings())));
}

void TStorage::ReadStringList(const QString& key, QStringList& value) const {
    if (!FIni) return;
    // A missing or non-integer count reads 0, and a negative count does too in effect, since the
    // loop below never runs; either way the result is an empty list.
    const int count = ReadInteger(key, 0);
    std::unordered_map<int, std::string> items;
    for (auto& [name, text] : FIni->Values(ListSection(key))) {
        int index = 0;
        // Only canonical names count: "01", "+1" and " 1" fail the round trip through to_string.
        // Indices outside [0, count) are ignored too.
        if (!text::TryStrToInt(name, index) || index < 0 || index >= count ||
            std::to_string(index) != name)
            continue;
        items.emplace(index, std::move(text));  // the first of duplicate keys wins
    }
    QStringList lines;
    int missing = 0;
    // Example: count 3 with stored keys "0" and "2" gives item 0, an empty line, then item 2. With
    // count 100000 and no items, the loop stops after 65,536 empty lines, and any later stored
    // items are dropped.
    for (int i = 0; i < count; ++i) {
        const auto item = items.find(i);
        if (item != items.end())
            lines.append(Cut(item->second));
        else if (++missing <= kMostMissingItems)
            lines.append(QString());
        else
            break;
    }
    value = lines;
}

void TStorage::WriteStringList(const QString& key, const QStringList& value) {
    if (!FIni) return;
    const std::string name = key.toStdString();
    const std::string section = ListSection(key);
    // An empty list removes its count, so ValueStored then reports false.
    if (value.isEmpty())
        FIni->DeleteKey(kMain, name);
    else
        FIni->Write(kMain, name, std::to_string(value.size()));
    // The old section is erased first, so that items beyond the new count do not survive. Example:
    // three lines written over five leave no "3" or "4".
    const bool erase = FIni->HasKeys(section);
    if (erase) FIni->EraseSection(section);
    for (qsizetype i = 0; i < value.size(); ++i)
        FIni->Write(section, std::to_string(i), value[i].toStdString());
    // Unchanged content skips saving. A failed save is raised only when lines were written or old
    // items erased; removing an already absent list stays silent.
    if (FIni->Modified()) Save(!value.isEmpty() || erase);
}

void TStorage::DeleteValue(const QString& key) {
    if (!FIni) return;
    FIni->DeleteKey(kMain, key.toStdString());
    // Flush ignores a failed save, so deleting never raises.
    Flush();
}

bool TStorage::ValueStored(const QString& key) const {
    return FIni && FIni->Find(kMain, key.toStdString()) != nullptr;
}

void TStorage::Flush() {
    // The result of Save is ignored here.
    if (FIni && FIni->Modified()) FIni->Save();
}

// Close flushes first, so reloading does not lose unsaved changes.
void TStorage::Reload() {
    Close();
    if (!FIniFileName.isEmpty())
        FIni = std::make_unique<IniFile>(QFile::encodeName(FIniFileName).toStdString());
}

TStorage& AppStorage() {
    std::unique_ptr<TStorage>& store = stores().App;
    // Created on first use, without a file, and created afresh after ShutdownSettingsStore.
    if (!store) store = std::make_unique<TStorage>();
    return *store;
}

TStorage& CompanyStorage() {
    std::unique_ptr<TStorage>& store = stores().Company;
    if (!store) store = std::make_unique<TStorage>();
    return *store;
}

void InitStorageFiles(const QString& AppName) {
    InitStorageFiles(AppName, GetSpecialFolder(CSIDL_APPDATA));
}

// The two files are placed independently: one may stay directly in BaseFolder while the other goes
// to the subfolder. The result of mkpath is not checked, so a folder that cannot be made surfaces
// only when a write fails.
void InitStorageFiles(const QString& AppName, const QString& BaseFolder) {
    if (BaseFolder.isEmpty()) {
        // Never fall back to the root of the file system.
        AppStorage().AssignFile(QString());
        CompanyStorage().AssignFile(QString());
        return;
    }
    const QString base = WithTrailingDelimiter(BaseFolder);
    const QString subfolder = base + QStringLiteral("Tarnwickel/");
    const QString appFile = AppName + QStringLiteral(".ini");
    const QString makerFile = QStringLiteral("tarnwickel.ini");
    QString appBase = base;
    QString makerBase = base;
    // An existing file directly in the base folder is kept there; otherwise the file goes to the
    // subfolder, which is created.
    if (!QFileInfo(appBase + appFile).isFile()) {
        appBase = subfolder;
        QDir().mkpath(appBase);
    }
    if (!QFileInfo(makerBase + makerFile).isFile()) {
        makerBase = subfolder;
        QDir().mkpath(makerBase);
    }
    AppStorage().AssignFile(appBase + appFile);
    CompanyStorage().AssignFile(makerBase + makerFile);
}

void ShutdownSettingsStore() {
    stores().Free();
}
