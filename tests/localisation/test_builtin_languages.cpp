// The ten language files the program carries: each found by its code, holding exactly its
// sections and entries, stored the way it was written, and keeping the English placeholders.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "localisation/translator.h"
#include "tests/localisation/translation_doubles.h"

namespace {

// Checks each language file carried as a resource, as listed in the kLanguages table. The engine
// must map each code to its resource, and the raw bytes must have the recorded signature, line
// ends and spacing. The headers and ids must match ExpectedLayout, and the delivered texts must be
// non-empty and trimmed, keep the English placeholders and credit a translator. Stored gives the
// raw bytes, ReadLayout parses the lines returned by GetLanguageFile, and Delivered collects what
// windows receive by translating one recording window per section. The English row, kLanguages[1],
// is the reference for every comparison.
const QByteArray kSignature = "\xEF\xBB\xBF";
const QString kSupportAddress = QStringLiteral("support@tarnwickel.example");

// One row per file: its resource name plus the byte-level and layout facts that each test checks
// it against.
struct BuiltInLanguage {
    const char* Code;
    const char* Resource;
    bool Signature;
    bool CrLf;
    bool FinalLineEnd;
    // Used verbatim as the expected header, so its case matters here, while IsCredits matches it
    // without regard to case.
    const char* CreditsHeader;
    bool AllMainEntries;  // false: without 10300, 10301, 10302 and 10310
    bool UpdateCheck;     // has the "TfmUpdateCheck" section
    bool TightEquals;     // some entries without a blank after "="
    bool TrailingBlanks;  // some entries end with a blank
};

// Lets gtest print a failing parameter as its code instead of the struct's raw bytes.
void PrintTo(const BuiltInLanguage& l, std::ostream* os) {
    *os << l.Code;
}

// Row order matters: index 1 must stay "en", since the placeholder and credits tests use it as the
// reference.
const BuiltInLanguage kLanguages[] = {
    {"de", "LNG_DE", false, false, true, "[credits]", false, false, false, false},
    {"en", "LNG_EN", true, true, true, "[credits]", true, true, false, false},
    {"en-ca", "LNG_EN_CA", true, true, true, "[credits]", true, true, false, false},
    {"es", "LNG_ES", true, true, true, "[credits]", true, true, false, false},
    {"fr", "LNG_FR", true, true, true, "[credits]", true, true, true, true},
    {"it", "LNG_IT", true, true, true, "[Credits]", true, true, false, false},
    {"pl", "LNG_PL", true, true, false, "[credits]", true, true, false, true},
    {"pt", "LNG_PT", true, true, true, "[credits]", true, false, false, true},
    {"ru", "LNG_RU", true, true, true, "[credits]", true, true, false, false},
    {"uk", "LNG_UK", true, true, false, "[credits]", true, true, false, false},
};

using Layout = std::vector<std::pair<QString, std::vector<int>>>;

// Both ends are included: Range(12001, 12005) gives five ids, and a first id above the last gives
// an empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> ids;
    for (const auto& part : parts) ids.insert(ids.end(), part.begin(), part.end());
    return ids;
}

// The section headers and entry ids each file must hold, in order.
Layout ExpectedLayout(const BuiltInLanguage& l) {
    // The main window's ids, with their gaps (10004 to 10006 are absent, for example). Files with
    // AllMainEntries add 10300 to 10302 and 10310 at the end, which also fixes where those ids
    // stand.
    std::vector<int> main = Join({{10003, 10007, 10008, 10010, 10011},
                                  Range(10014, 10023),
                                  {10026, 10027},
                                  Range(10029, 10040),
                                  Range(10043, 10049),
                                  Range(10052, 10060),
                                  Range(10062, 10082),
                                  {10084}});
    if (l.AllMainEntries) main = Join({main, Range(10300, 10302), {10310}});
    Layout layout = {
        {l.CreditsHeader, {1, 2}},
        {"[TfmMain]", main},
        {"[TfmSelfUpdate]", Range(12001, 12005)},
        {"[TfmSelfTranslate]",
         {32001, 32002, 32003, 32005, 32007, 32008, 32009, 32010, 32011, 32012, 32013, 32014}},
        {"[TfmImportLoading]", Range(14001, 14003)},
    };
    if (l.UpdateCheck) layout.push_back({"[TfmUpdateCheck]", Range(64001, 64006)});
    return layout;
}

QByteArray Stored(const BuiltInLanguage& l) {
    // The resource name is appended directly to the root prefix.
    QFile file(QString::fromLatin1(kBuiltInLanguageRoot) + l.Resource);
    // A failed open is recorded but does not stop the test here. readAll then gives empty bytes,
    // which the caller's ASSERT on emptiness turns into a stop.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << l.Resource;
    return file.readAll();
}

// The file's lines as the engine reads them, cut into headers and the ids below each.
Layout ReadLayout(const QStringList& lines) {
    Layout layout;
    for (const QString& line : lines) {
        // Any line containing "[" starts a section, and lines before the first header are dropped.
        // An entry's id is the trimmed text before its first "=", so "10003 =x" and "10003 = x"
        // both give 10003, and a non-number gives 0.
        if (line.contains('[')) {
            layout.push_back({line, {}});
        } else if (!layout.empty()) {
            layout.back().second.push_back(line.section('=', 0, 0).trimmed().toInt());
        }
    }
    return layout;
}

// Section name to id to text, as the engine hands the entries to the windows.
std::map<QString, std::map<int, QString>> Delivered(TVarmothTranslator& engine,
                                                    const Layout& layout) {
    std::map<QString, std::map<int, QString>> texts;
    for (const auto& [header, ids] : layout) {
        // Strips the brackets, so "[TfmMain]" becomes "TfmMain", the section name the recording
        // window asks for.
        const QString section = header.mid(1, header.size() - 2);
        RecordingWindow window(section);
        engine.Translate(&window);
        engine.RemoveForm(&window);
        for (const std::string& call : window.calls) {
            // Every recording ends with "post", which carries no entry.
            if (call == "post") continue;
            // Splits at the first "=" only, so any "=" inside a text stays part of the text.
            const auto equals = call.find('=');
            texts[section][std::stoi(call.substr(0, equals))] =
                QString::fromStdString(call.substr(equals + 1));
        }
    }
    return texts;
}

bool IsCredits(const QString& section) {
    return section.compare(QStringLiteral("credits"), Qt::CaseInsensitive) == 0;
}

QStringList Placeholders(const QString& text) {
    // Matches a percent sign and the character after it, so "%s of %d" yields {"%s", "%d"}. Both
    // order and repeats count when two lists are compared.
    static const QRegularExpression placeholder(QStringLiteral("%."));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) found.append(it.next().captured());
    return found;
}

class BuiltInLanguages : public ::testing::TestWithParam<BuiltInLanguage> {
protected:
    // The C locale keeps the machine's locale out of these tests; each test sets its language
    // itself.
    TVarmothTranslator engine{"Test", QLocale::c()};
};

TEST_P(BuiltInLanguages, AreFoundByTheirCode) {
    const BuiltInLanguage& l = GetParam();
    EXPECT_EQ(engine.GetResourceLanguageFileName(l.Code), l.Resource);
    EXPECT_TRUE(engine.IsResourceLanguageFileAvailable(l.Code));
    EXPECT_EQ(engine.GetTranslationType(l.Code), tlftResource);
}

TEST_P(BuiltInLanguages, AreStoredAsWritten) {
    const BuiltInLanguage& l = GetParam();
    const QByteArray bytes = Stored(l);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes.startsWith(kSignature), l.Signature);
    if (l.CrLf) {
        // With CR LF, every LF must follow a CR and no CR may stand alone, so both counts must
        // equal the number of CR LF pairs.
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
        EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
    } else {
        EXPECT_EQ(bytes.count('\r'), 0);
    }
    EXPECT_EQ(bytes.endsWith('\n'), l.FinalLineEnd);
    // Checked on the raw bytes, because the split below drops empty parts and would hide empty
    // lines.
    EXPECT_FALSE(bytes.contains("\n\n") || bytes.contains("\r\n\r\n")) << "no empty lines";

    // The three signature bytes are skipped before decoding. SkipEmptyParts drops the empty piece
    // that follows a final line end.
    const QStringList lines =
        QString::fromUtf8(bytes.mid(l.Signature ? 3 : 0))
            .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    int tight = 0;
    int trailing = 0;
    for (const QString& line : lines) {
        if (line.contains('[')) continue;
        // Counts entry lines without " = ", such as "10003 =x" or "10003= x".
        if (!line.contains(QStringLiteral(" = "))) ++tight;
        if (line.endsWith(' ')) ++trailing;
    }
    EXPECT_EQ(tight > 0, l.TightEquals) << tight;
    EXPECT_EQ(trailing > 0, l.TrailingBlanks) << trailing;
}

// The German file (no signature, LF) and the Polish and Ukrainian ones (no final line end) read
// as the others do; trailing blanks and a missing blank after "=" do not reach the windows.
TEST_P(BuiltInLanguages, HoldExactlyTheirSectionsAndEntries) {
    const BuiltInLanguage& l = GetParam();
    QStringList lines;
    engine.GetLanguageFile(l.Code, lines);
    const Layout layout = ReadLayout(lines);
    // Comparing the whole layout checks header order, header spelling and the place of each id in
    // one step.
    EXPECT_EQ(layout, ExpectedLayout(l));

    engine.SetLanguage(l.Code);
    const auto texts = Delivered(engine, layout);
    for (const auto& [header, ids] : layout) {
        // at() throws if a section delivered nothing, which fails the test instead of comparing
        // against an empty map.
        const auto& section = texts.at(header.mid(1, header.size() - 2));
        EXPECT_EQ(section.size(), ids.size()) << header.toStdString();
        for (const auto& [id, text] : section) {
            EXPECT_FALSE(text.isEmpty()) << id;
            // Equality with the trimmed text shows that the engine strips the blanks the
            // TightEquals and TrailingBlanks files carry.
            EXPECT_EQ(text, text.trimmed()) << id;
        }
    }
    EXPECT_TRUE(texts.at("TfmSelfTranslate").at(32013).contains(kSupportAddress));

    // Nothing before the first header, so a window without a section keeps its design texts.
    RecordingWindow updateCheck("TfmUpdateCheck");
    engine.Translate(&updateCheck);
    engine.RemoveForm(&updateCheck);
    // A window whose section is absent gets only the closing "post". A file that has the section
    // delivers entries as well, so more than one call is recorded.
    EXPECT_EQ(updateCheck.calls.size() == 1, !l.UpdateCheck);
}

TEST_P(BuiltInLanguages, KeepThePlaceholdersOfTheEnglishTexts) {
    engine.SetLanguage("en");
    // The English reference comes from the same engine, using English's own layout, before the
    // engine switches to the language under test.
    const auto english = Delivered(engine, ExpectedLayout(kLanguages[1]));
    const BuiltInLanguage& l = GetParam();
    engine.SetLanguage(l.Code);
    const auto texts = Delivered(engine, ExpectedLayout(l));
    int withPlaceholders = 0;
    for (const auto& [section, entries] : texts) {
        if (IsCredits(section)) continue;
        for (const auto& [id, text] : entries) {
            // at() fails if a translation holds an id that English lacks. Layouts differ only
            // through AllMainEntries and UpdateCheck, and English has both.
            const QString& original = english.at(section).at(id);
            EXPECT_EQ(Placeholders(text), Placeholders(original))
                << section.toStdString() << " " << id << ": " << text.toStdString();
            if (!Placeholders(original).isEmpty()) ++withPlaceholders;
        }
    }
    // Exactly one English text holds placeholders, so this also catches a placeholder added to or
    // lost from the reference.
    EXPECT_EQ(withPlaceholders, 1) << "the update dialog's new-version text";
}

// The English files keep the credits placeholders; each translation names its translator and
// says something else than the English file, but for the few words that read the same in both.
TEST_P(BuiltInLanguages, CreditTheirTranslator) {
    const BuiltInLanguage& l = GetParam();
    engine.SetLanguage("en");
    const auto english = Delivered(engine, ExpectedLayout(kLanguages[1]));
    engine.SetLanguage(l.Code);
    const auto texts = Delivered(engine, ExpectedLayout(l));
    // Both "en" and "en-ca" count as English, and both must keep the credits placeholders.
    const bool isEnglish = QString::fromLatin1(l.Code).startsWith("en");
    int same = 0;
    int all = 0;
    for (const auto& [section, entries] : texts) {
        if (IsCredits(section)) {
            if (isEnglish) {
                EXPECT_EQ(entries, (std::map<int, QString>{{1, "Translator name"},
                                                           {2, "email to contact"}}));
            } else {
                EXPECT_NE(entries.at(1), "Translator name");
                EXPECT_EQ(entries.at(2), kSupportAddress);
            }
            continue;
        }
        for (const auto& [id, text] : entries) {
            ++all;
            if (text == english.at(section).at(id)) ++same;
        }
    }
    if (!isEnglish) {
        // Fewer than one entry in ten may equal the English text; with 100 entries, at most 9 may
        // match.
        EXPECT_LT(same * 10, all) << same << " of " << all << " entries are the English text";
    }
}

INSTANTIATE_TEST_SUITE_P(
    , BuiltInLanguages, ::testing::ValuesIn(kLanguages),
    [](const ::testing::TestParamInfo<BuiltInLanguage>& info) {
        // Test names cannot contain "-", so "en-ca" becomes "en_ca".
        return QString::fromLatin1(info.param.Code).replace('-', '_').toStdString();
    });

// Without a language chosen by the installer, the user's locale picks among the built-in files.
TEST(BuiltInStartUpLanguage, FollowsTheUsersLocale) {
    // Each case builds its own engine, because the locale is given only at construction.
    const struct {
        QLocale Locale;
        const char* Language;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::Canada), "en-ca"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "en"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "en"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "pt"},
        {QLocale(QLocale::Ukrainian, QLocale::Ukraine), "uk"},
        {QLocale(QLocale::French, QLocale::Canada), "fr"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "default"},
    };
    // French (Canada) gives "fr" and English (UK) gives "en", where only the language has a file.
    // Japanese, with no file at all, gives "default".
    for (const auto& c : cases) {
        TVarmothTranslator engine("Test", c.Locale);
        EXPECT_EQ(engine.GetDefaultAvailableLanguage(), c.Language)
            << c.Locale.name().toStdString();
    }
}

}  // namespace
