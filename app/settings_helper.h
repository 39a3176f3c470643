// The settings store: one INI file per store, the product's own (AppStorage) and the maker-wide one
// (CompanyStorage), and where the two files lie.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include "statement/DateSerial.h"

class IniFile;

// A settings write that the file system refused; what() is "Unable to write to ", the file's
// full path and, in parentheses, the system's reason.
class EStorageWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every single value lives in section "main"; a list K keeps its count under K there and its items
// under "0", "1", ... in section "main_K". Without a file, reads give their defaults and writes do
// nothing. Writes save the file at once and raise EStorageWriteError when that fails; deleting and
// flushing never raise. Dates and numbers follow DefaultFormatSettings().
class TStorage {
public:
    TStorage();
    ~TStorage();
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;

    // Closes the current file (flushing it) and opens aFileName; an empty name leaves no file.
    void AssignFile(const QString& aFileName);
    QString FileName() const { return FIniFileName; }
    // The file's folder ending with "/"; empty without a file.
    QString StorageFolder() const;

    // A stored text longer than 2,047 characters reads back as its first 2,047.
    QString ReadString(const QString& key, const QString& value) const;
    void WriteString(const QString& key, const QString& value);
    // Decimal, or hexadecimal after "0x", blanks around it ignored; text that is no integer gives
    // the default.
    int ReadInteger(const QString& key, int value) const;
    void WriteInteger(const QString& key, int value);
    // Stored as 1 or 0; any integer but 0 reads true.
    bool ReadBoolean(const QString& key, bool value) const;
    void WriteBoolean(const QString& key, bool value);
    // In the regional short date format.
    TDate ReadDate(const QString& key, TDate value) const;
    void WriteDate(const QString& key, TDate value);
    // In the regional number format.
    double ReadFloat(const QString& key, double value) const;
    void WriteFloat(const QString& key, double value);
    // Replaces the list's lines with as many lines as the stored count says, a missing item giving
    // an empty line (at most 65,536 of those); leaves the list as it is without a file.
    void ReadStringList(const QString& key, QStringList& value) const;
    void WriteStringList(const QString& key, const QStringList& value);
    void DeleteValue(const QString& key);
    bool ValueStored(const QString& key) const;

    // Writes changes that could not be saved before; reports nothing.
    void Flush();
    // Flushes, then reads the file again.
    void Reload();

private:
    void Close();
    // Saves the file; raises when that fails and the change is one that must be reported.
    void Save(bool reportFailure);

    QString FIniFileName;
    std::unique_ptr<IniFile> FIni;
};

TStorage& AppStorage();
TStorage& CompanyStorage();

// Assigns AppName + ".ini" to AppStorage and "tarnwickel.ini" to CompanyStorage: each lies directly
// in the user's configuration folder when it already exists there, else in its subfolder
// "Tarnwickel", which is created. Without a known configuration folder (BaseFolder empty) the
// stores keep working without files.
void InitStorageFiles(const QString& AppName);
void InitStorageFiles(const QString& AppName, const QString& BaseFolder);

// Flushes and frees both stores, the product's first; the next access creates them afresh.
void ShutdownSettingsStore();
