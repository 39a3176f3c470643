// The program's one translation engine: finds the current language's file (on disk or built in),
// cuts it into sections and hands every registered window the entries of its own section.
#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Implemented by every translatable window. The engine only links to windows: a window registers
// through its first translation and must call RemoveForm before it is destroyed.
class ITranslatable {
public:
    virtual ~ITranslatable() = default;
    // One entry of the window's section; ids the window does not know (0 included) are ignored.
    virtual void Translate(quint16 iKey, const QString& value) = 0;
    virtual QString GetTranslateSectionName() const = 0;
    // Runs once after the entries of one translation, also when the section was not found.
    virtual void PostTranslate() = 0;
};

enum TTranlationLanguageFileType { tlftFile = 0, tlftResource = 1, tlftNotAvailable = 2 };

struct TMyLocaleInfo {
    QString Language;         // ISO 639 code in lower case, "en"
    QString Country;          // ISO 3166 code in lower case, "ca"
    QString CountryLanguage;  // the language code the entry stands for: "en-ca" or "en"
    QString Caption;          // shown in menus and lists
};

// A language file exists but could not be opened or read.
class ELanguageFileError : public std::runtime_error {
public:
    ELanguageFileError(const std::string& fileName, const std::string& message);
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

// Built-in language files are Qt resources at this root, named by GetResourceLanguageFileName.
inline constexpr char kBuiltInLanguageRoot[] = ":/languages/";

class TVarmothTranslator {
public:
    // Where the installation left a preferred locale for the application; nothing on this
    // platform does, so the production engine has no source and uses the user's locale.
    using InstallerLocaleSource = std::function<std::optional<QLocale>(const QString& appName)>;

    explicit TVarmothTranslator(const QString& AppName,
                                const QLocale& userLocale = QLocale::system(),
                                InstallerLocaleSource installerLocale = {});
    TVarmothTranslator(const TVarmothTranslator&) = delete;
    TVarmothTranslator& operator=(const TVarmothTranslator&) = delete;

    // Translates O and registers it (once); always true. Throws ELanguageFileError when the
    // language's file exists but cannot be read.
    bool Translate(ITranslatable* O);
    void RemoveForm(ITranslatable* O);

    const QString& Language() const { return FLanguage; }
    // Stores the code unchecked and translates every registered window again, in registration
    // order; throws ELanguageFileError as Translate does.
    void SetLanguage(const QString& value);

    // Folders searched for language files, each ending with "/"; the first is also where
    // user-made translations are written. Folders already listed (ignoring case) and empty
    // names are not added.
    const QStringList& PathList() const { return FPathList; }
    void AppendPath(const QString& folder);
    void InsertPathFirst(const QString& folder);

    // In every query taking a language code, an empty code stands for the current language.
    QString GetFileName(const QString& aLang, const QString& aPath = {}) const;
    TTranlationLanguageFileType GetTranslationType(const QString& aLanguage) const;
    bool IsTranslationAvailable(const QString& aLanguage) const;
    QString GetResourceLanguageFileName(const QString& aLang) const;
    static QString GetResourceLanguageName(const QString& aLang);
    bool IsResourceLanguageFileAvailable(const QString& aLang) const;

    // Replaces list with the language file's lines, unchanged; leaves it alone when the language
    // has neither a file nor a built-in file.
    void GetLanguageFile(const QString& aLanguage, QStringList& list) const;
    void LoadLanguageFile();
    // Reads the current file afresh; the section's lines, else those before the first header,
    // else nullptr. Valid until the next read.
    const QStringList* GetTranslateStrings(const QString& Name);

    QString GetDefaultAvailableLanguage() const;
    QLocale GetInstallerLocale() const;
    static QString GetLanguageForLocale(const QLocale& locale, bool AddCountry);
    // The caption names the language by its own name, never a regional variant of it:
    // "en - English ( Canada )" with the country, "en - English" without.
    static TMyLocaleInfo GetMyLocaleInfo(const QLocale& locale, bool CaptionCountry);
    // Every locale the system knows, in the system's order, without the "C" locale.
    static QList<QLocale> GetSystemLocales();
    QString GetDefaultLanguage() const;
    QString GetDefaultCountry() const;
    QString GetPathToWrite() const;

private:
    QString LanguageOrCurrent(const QString& aLanguage) const;
    // The file or resource the language is read from; nothing when it has neither.
    std::optional<QString> LanguageSource(const QString& aLanguage) const;
    bool IsRegistered(const ITranslatable* O) const;

    QString FLanguage = QStringLiteral("default");
    QLocale FCurrentLocale;
    QString FAppName;
    InstallerLocaleSource FInstallerLocale;
    std::vector<ITranslatable*> FTranslatedForms;
    std::vector<std::pair<QString, QStringList>> FLanguageFileContent;
    QStringList FPathList;
};

// The name the process's engine is created with; set before the first GetTranslator.
void SetTranslatorAppName(const QString& AppName);
// The process's engine; the first call creates it, searching the executable's folder, and
// chooses the start-up language.
TVarmothTranslator& GetTranslator();
// GetTranslator, with Folder made the first search folder unless it is listed already.
TVarmothTranslator& GetTranslatorWithPath(const QString& Folder);
