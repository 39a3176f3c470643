/*
 * Finds, reads and parses language files and hands their entries to registered windows. A language
 * is read from the first listed folder that holds "<code>.lng", else from the built-in resources.
 * LoadLanguageFile splits it into named sections. Translate feeds one window the id and text of
 * each line of its section, or of the default section, then calls PostTranslate and registers the
 * window. SetLanguage translates every registered window again, and a process-wide engine is made
 * on first use by GetTranslator.
 */
#include "localisation/translator.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The section of lines that come before any header; it is also used when a window's own section is
// missing.
const QString kDefaultSection = QStringLiteral("---default---");

std::string ToStd(const QString& s) {
    return s.toUtf8().toStdString();
}

bool IsExistingFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString WithDelimiter(const QString& folder) {
    // Listed folders always end in "/", so "C:/app" and "C:/app/" are one entry and a file name
    // can be appended directly.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// UTF-8 text with an optional signature; any failure to open or read is the caller's to report.
QString ReadLanguageText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ELanguageFileError(
            ToStd(path),
            ToStd(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString())));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw ELanguageFileError(
            ToStd(path),
            ToStd(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString())));
    }
    // Drops the UTF-8 signature that written files begin with, so it does not become part of the
    // first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

// CR LF, LF and CR each end a line; a line end at the very end adds no empty line.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines.append(text.mid(start, i - start));
        // CR directly followed by LF is one line end. Example: "a\r\nb\n" gives "a" and "b", and
        // "a\n\nb" gives "a", an empty line and "b".
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

bool IsSectionHeader(const QString& line) {
    return line.contains(QLatin1Char('['));
}

QString SectionName(const QString& line) {
    const qsizetype open = line.indexOf(QLatin1Char('['));
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    // "[Main]" gives "Main" and "x[Main" gives "Main". "]x[" gives an empty name because its
    // bracket closes before it opens.
    if (close < 0) return line.mid(open + 1);
    if (close < open) return {};
    return line.mid(open + 1, close - open - 1);
}

// Blanks and control characters, as the language files' authors may leave them.
QString TrimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= 0x20) ++begin;
    while (end > begin && s[end - 1].unicode() <= 0x20) --end;
    return s.mid(begin, end - begin).toString();
}

struct Entry {
    quint16 id = 0;
    QString text;
};

// Ids are written as signed 32-bit numbers and delivered as their low 16 bits, so "-1535" and
// "64001" name the same entry.
Entry ParseEntry(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line without "=" gives id 0 and an empty text. An id that is not a decimal number also
    // becomes 0 but keeps its text.
    if (eq < 0) return {};
    bool ok = false;
    const qint32 id = TrimBlanks(QStringView(line).left(eq)).toInt(&ok, 10);
    // Example: -1535 is 0xFFFFFA01 as an unsigned 32-bit number, and its low 16 bits are 0xFA01 =
    // 64001. Likewise 70000 becomes 4464.
    return {ok ? static_cast<quint16>(static_cast<quint32>(id)) : quint16{0},
            TrimBlanks(QStringView(line).mid(eq + 1))};
}

QString LanguageCode(const QLocale& locale) {
    const QLocale::Language language = locale.language();
    // C and AnyLanguage have no code; the empty result lets callers skip such locales.
    if (language == QLocale::C || language == QLocale::AnyLanguage) return {};
    return QLocale::languageToCode(language).toLower();
}

QString CountryCode(const QLocale& locale) {
    return QLocale::territoryToCode(locale.territory()).toLower();
}

QString OrElse(const QString& text, const QString& fallback) {
    return text.isEmpty() ? fallback : text;
}

// The name a language gives itself, without a region. Qt names some locales by their region
// ("Canadian English"), a language's default locale among them, so the name that most locales of
// the language use is taken (the first such on a tie); with a script, only the locales of that
// script count.
QString NativeLanguageName(QLocale::Language language, QLocale::Script script) {
    std::vector<std::pair<QString, int>> counts;  // in the system's order
    for (const QLocale& locale :
         QLocale::matchingLocales(language, script, QLocale::AnyTerritory)) {
        const QString name = locale.nativeLanguageName();
        if (name.isEmpty()) continue;
        const auto it = std::find_if(counts.begin(), counts.end(),
                                     [&](const auto& entry) { return entry.first == name; });
        if (it == counts.end())
            counts.emplace_back(name, 1);
        else
            ++it->second;
    }
    // max_element returns the first of equal counts, so a tie goes to the name met first. When no
    // locale has a name, the result is empty.
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QString() : most->first;
}

}  // namespace

ELanguageFileError::ELanguageFileError(const std::string& fileName, const std::string& message)
    : std::runtime_error(message), FFileName(fileName) {}

// The built-in language files live in this static library: registering them here makes sure the
// linker keeps them in every program that has an engine.
static void InitBuiltInLanguages() {
    Q_INIT_RESOURCE(languages);
}

TVarmothTranslator::TVarmothTranslator(const QString& AppName, const QLocale& userLocale,
                                       InstallerLocaleSource installerLocale)
    : FCurrentLocale(userLocale), FAppName(AppName), FInstallerLocale(std::move(installerLocale)) {
    InitBuiltInLanguages();
}

bool TVarmothTranslator::Translate(ITranslatable* O) {
    // No window means nothing to translate, which is reported as success.
    if (O == nullptr) return true;
    // A copy, because a window may have another window translated while it takes its entries,
    // which rebuilds the section table.
    QStringList lines;
    // Without a section of the window's name, the default section is used. With neither, no
    // entries are sent, but PostTranslate still runs.
    if (const QStringList* section = GetTranslateStrings(O->GetTranslateSectionName())) {
        lines = *section;
    }
    for (const QString& line : lines) {
        const Entry entry = ParseEntry(line);
        O->Translate(entry.id, entry.text);
    }
    O->PostTranslate();
    // Registered only after a translation that did not throw: a window whose creation fails
    // here never runs the destruction that would withdraw it.
    if (!IsRegistered(O)) FTranslatedForms.push_back(O);
    return true;
}

void TVarmothTranslator::RemoveForm(ITranslatable* O) {
    const auto it = std::find(FTranslatedForms.begin(), FTranslatedForms.end(), O);
    if (it != FTranslatedForms.end()) FTranslatedForms.erase(it);
}

void TVarmothTranslator::SetLanguage(const QString& value) {
    FLanguage = value;
    // A window may withdraw another one while it is translated; only windows still registered
    // are visited.
    const std::vector<ITranslatable*> forms = FTranslatedForms;
    // Each visit reads the language file again through Translate, so there is one file read per
    // window.
    for (ITranslatable* form : forms) {
        if (IsRegistered(form)) Translate(form);
    }
}

void TVarmothTranslator::AppendPath(const QString& folder) {
    if (folder.isEmpty()) return;
    const QString path = WithDelimiter(folder);
    // Duplicates are compared ignoring case, so "C:/App/" is not added after "c:/app/"; the first
    // spelling stays.
    if (!FPathList.contains(path, Qt::CaseInsensitive)) FPathList.append(path);
}

void TVarmothTranslator::InsertPathFirst(const QString& folder) {
    if (folder.isEmpty()) return;
    const QString path = WithDelimiter(folder);
    // A folder that is already listed stays where it is rather than moving to the front.
    if (!FPathList.contains(path, Qt::CaseInsensitive)) FPathList.prepend(path);
}

QString TVarmothTranslator::GetFileName(const QString& aLang, const QString& aPath) const {
    const QString name = LanguageOrCurrent(aLang) + QStringLiteral(".lng");
    // An explicit folder is used as given, whether or not the file exists there.
    if (!aPath.isEmpty()) return WithDelimiter(aPath) + name;
    QString candidate;
    for (const QString& folder : FPathList) {
        candidate = folder + name;
        // Stops at the first folder holding the file. When none holds it, the last folder's
        // candidate is returned: "B/fr.lng" for the folders "A/" and "B/". An empty path list
        // gives an empty name.
        if (IsExistingFile(candidate)) break;
    }
    return candidate;
}

TTranlationLanguageFileType TVarmothTranslator::GetTranslationType(const QString& aLanguage) const {
    // A file in a listed folder takes precedence over a built-in translation of the same language.
    if (IsExistingFile(GetFileName(aLanguage))) return tlftFile;
    if (IsResourceLanguageFileAvailable(aLanguage)) return tlftResource;
    return tlftNotAvailable;
}

bool TVarmothTranslator::IsTranslationAvailable(const QString& aLanguage) const {
    return GetTranslationType(aLanguage) != tlftNotAvailable;
}

QString TVarmothTranslator::GetResourceLanguageFileName(const QString& aLang) const {
    return QStringLiteral("LNG_") + GetResourceLanguageName(LanguageOrCurrent(aLang));
}

QString TVarmothTranslator::GetResourceLanguageName(const QString& aLang) {
    QString name = aLang.toUpper();
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    // Only the first dash changes: "pt-br" becomes "PT_BR", giving the resource name "LNG_PT_BR".
    if (dash >= 0) name[dash] = QLatin1Char('_');
    return name;
}

bool TVarmothTranslator::IsResourceLanguageFileAvailable(const QString& aLang) const {
    return IsExistingFile(QLatin1String(kBuiltInLanguageRoot) + GetResourceLanguageFileName(aLang));
}

void TVarmothTranslator::GetLanguageFile(const QString& aLanguage, QStringList& list) const {
    if (const std::optional<QString> source = LanguageSource(aLanguage)) {
        // An unavailable language leaves list as it was. A file that cannot be opened or read
        // throws ELanguageFileError.
        list = SplitLines(ReadLanguageText(*source));
    }
}

void TVarmothTranslator::LoadLanguageFile() {
    // Rebuilt from scratch on each call, which invalidates pointers that GetTranslateStrings
    // returned earlier.
    FLanguageFileContent.clear();
    QStringList lines;
    GetLanguageFile(FLanguage, lines);
    QString section = kDefaultSection;
    bool inList = false;
    for (const QString& line : lines) {
        // Empty lines are skipped and do not end a section.
        if (line.isEmpty()) continue;
        // Any line holding "[" starts a section, wherever the bracket stands, even after an "=".
        if (IsSectionHeader(line)) {
            section = SectionName(line);
            inList = false;
            continue;
        }
        // A list is opened only when a section gets its first entry, so a header with no entries
        // makes no list. A name that appears again opens another list after the first one, and
        // lookups stop at the first match.
        if (!inList) {
            FLanguageFileContent.emplace_back(section, QStringList{});
            inList = true;
        }
        FLanguageFileContent.back().second.append(line);
    }
}

const QStringList* TVarmothTranslator::GetTranslateStrings(const QString& Name) {
    // Reads the current language's file anew on every call, so the returned pointer is valid only
    // until the next call.
    LoadLanguageFile();
    const auto find = [this](const QString& name) -> const QStringList* {
        for (const auto& [sectionName, lines] : FLanguageFileContent) {
            if (sectionName.compare(name, Qt::CaseInsensitive) == 0) return &lines;
        }
        return nullptr;
    };
    if (const QStringList* lines = find(Name)) return lines;
    return find(kDefaultSection);
}

QString TVarmothTranslator::GetDefaultAvailableLanguage() const {
    // Preference order: the installer's locale, then the user's. For each one, language with
    // country ("de-at") comes before the language alone ("de").
    for (const QLocale& locale : {GetInstallerLocale(), FCurrentLocale}) {
        // A locale that names no language gives no code; an empty code would stand for the
        // current language instead.
        if (LanguageCode(locale).isEmpty()) continue;
        for (const bool addCountry : {true, false}) {
            const QString code = GetLanguageForLocale(locale, addCountry);
            if (IsTranslationAvailable(code)) return code;
        }
    }
    // When neither locale has a translation, the code "default" is returned.
    return QStringLiteral("default");
}

QLocale TVarmothTranslator::GetInstallerLocale() const {
    if (FInstallerLocale) {
        // The callback may give no locale for the product; then the user's locale is used instead.
        if (const std::optional<QLocale> locale = FInstallerLocale(FAppName)) return *locale;
    }
    return FCurrentLocale;
}

QString TVarmothTranslator::GetLanguageForLocale(const QLocale& locale, bool AddCountry) {
    const QString language = LanguageCode(locale);
    // Example: German in Austria gives "de-at" with AddCountry, else "de".
    return AddCountry ? language + QLatin1Char('-') + CountryCode(locale) : language;
}

TMyLocaleInfo TVarmothTranslator::GetMyLocaleInfo(const QLocale& locale, bool CaptionCountry) {
    TMyLocaleInfo info;
    info.Language = LanguageCode(locale);
    info.Country = CountryCode(locale);
    if (CaptionCountry) {
        const QString language = NativeLanguageName(locale.language(), locale.script());
        info.CountryLanguage = info.Language + QLatin1Char('-') + info.Country;
        // Format example: language "de" and country "at" give "de - <native language name> (
        // <native territory name> )". Each name falls back to its code when Qt has none.
        info.Caption = QStringLiteral("%1 - %2 ( %3 )")
                           .arg(info.Language, OrElse(language, info.Language),
                                OrElse(locale.nativeTerritoryName(), info.Country));
    } else {
        // Every locale of one language gets one caption, whatever its script.
        const QString language = NativeLanguageName(locale.language(), QLocale::AnyScript);
        info.CountryLanguage = info.Language;
        info.Caption =
            QStringLiteral("%1 - %2").arg(info.Language, OrElse(language, info.Language));
    }
    return info;
}

QList<QLocale> TVarmothTranslator::GetSystemLocales() {
    QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // The C locale names no language and would give an empty code.
    locales.removeIf([](const QLocale& locale) { return locale.language() == QLocale::C; });
    return locales;
}

QString TVarmothTranslator::GetDefaultLanguage() const {
    return GetLanguageForLocale(FCurrentLocale, true);
}

QString TVarmothTranslator::GetDefaultCountry() const {
    return CountryCode(FCurrentLocale);
}

QString TVarmothTranslator::GetPathToWrite() const {
    // The first listed folder, which is where InsertPathFirst puts a new one. It is empty when no
    // folder is known.
    return FPathList.isEmpty() ? QString() : FPathList.first();
}

QString TVarmothTranslator::LanguageOrCurrent(const QString& aLanguage) const {
    // An empty code stands for the engine's current language in every lookup.
    return aLanguage.isEmpty() ? FLanguage : aLanguage;
}

std::optional<QString> TVarmothTranslator::LanguageSource(const QString& aLanguage) const {
    switch (GetTranslationType(aLanguage)) {
        case tlftFile:
            return GetFileName(aLanguage);
        case tlftResource:
            return QLatin1String(kBuiltInLanguageRoot) + GetResourceLanguageFileName(aLanguage);
        case tlftNotAvailable:
            break;
    }
    return std::nullopt;
}

bool TVarmothTranslator::IsRegistered(const ITranslatable* O) const {
    return std::find(FTranslatedForms.begin(), FTranslatedForms.end(), O) != FTranslatedForms.end();
}

namespace {

QString& StoredAppName() {
    static QString name;
    return name;
}

std::unique_ptr<TVarmothTranslator>& Engine() {
    static std::unique_ptr<TVarmothTranslator> engine;
    return engine;
}

}  // namespace

void SetTranslatorAppName(const QString& AppName) {
    // Takes effect only if called before the first GetTranslator, which passes the name to the
    // engine once.
    StoredAppName() = AppName;
}

TVarmothTranslator& GetTranslator() {
    std::unique_ptr<TVarmothTranslator>& engine = Engine();
    // Created on the first call. The program's own folder is added to the paths and the best
    // available language is set. No window is registered yet, so nothing is translated then.
    if (!engine) {
        engine = std::make_unique<TVarmothTranslator>(StoredAppName());
        engine->AppendPath(QCoreApplication::applicationDirPath());
        engine->SetLanguage(engine->GetDefaultAvailableLanguage());
    }
    return *engine;
}

TVarmothTranslator& GetTranslatorWithPath(const QString& Folder) {
    TVarmothTranslator& engine = GetTranslator();
    // The folder goes in front, so its files win and GetPathToWrite returns it, unless it is
    // already listed.
    engine.InsertPathFirst(Folder);
    return engine;
}
