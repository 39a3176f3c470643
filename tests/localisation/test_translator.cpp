// The engine's registration of windows, language switching, search folders, start-up language
// and locale names.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "localisation/translator.h"
#include "tests/localisation/translation_doubles.h"

namespace {

const QLocale kEnglishCanada(QLocale::English, QLocale::Canada);

// Both files hold sections A and B with different texts. "de" is chosen before any window exists,
// so windows enrolled in a test start out in German.
class Switching : public ::testing::Test {
protected:
    Switching() : engine("Test", kEnglishCanada) {
        folder.Write("de.lng", "[A]\n1 = Eins\n[B]\n1 = Zwei\n");
        folder.Write("fr.lng", "[A]\n1 = Un\n[B]\n1 = Deux\n");
        engine.AppendPath(folder.Path());
        engine.SetLanguage("de");
    }

    LanguageFolder folder;
    TVarmothTranslator engine;
    std::vector<std::string> journal;
};

// Each window is translated as soon as it enrols, which fills the journal before any switch. C has
// no section in either file, so it only ever gets "post".
TEST_F(Switching, EveryRegisteredWindowIsTranslatedAgainInRegistrationOrder) {
    EnrolledWindow b(engine, "B", &journal);
    EnrolledWindow a(engine, "A", &journal);
    EnrolledWindow c(engine, "C", &journal);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"B:1=Zwei", "B:post", "A:1=Eins", "A:post", "C:post"}));
    journal.clear();

    // The switch translates the windows again in the order they enrolled (B, A, C), not in the
    // order of the sections in the file.
    engine.SetLanguage("fr");

    EXPECT_EQ(engine.Language(), "fr");
    EXPECT_EQ(journal,
              (std::vector<std::string>{"B:1=Deux", "B:post", "A:1=Un", "A:post", "C:post"}));
}

// A language with no file is still taken as current. Windows then get only "post".
TEST_F(Switching, LanguagesWithoutAFileAndRepeatedLanguagesStillReachEveryWindow) {
    EnrolledWindow a(engine, "A", &journal);
    EnrolledWindow b(engine, "B", &journal);
    journal.clear();

    engine.SetLanguage("xx-yy");
    EXPECT_EQ(engine.Language(), "xx-yy");
    EXPECT_EQ(journal, (std::vector<std::string>{"A:post", "B:post"}));
    journal.clear();

    // Setting the language already in use still translates every window again.
    engine.SetLanguage("xx-yy");
    EXPECT_EQ(journal, (std::vector<std::string>{"A:post", "B:post"}));
}

// The window is registered through Translate, and translating it twice must not add it twice.
// Otherwise the switch would record its entries twice.
TEST_F(Switching, AWindowTranslatedTwiceIsRegisteredOnce) {
    RecordingWindow a("A", &journal);
    engine.Translate(&a);
    engine.Translate(&a);
    journal.clear();

    engine.SetLanguage("fr");

    EXPECT_EQ(journal, (std::vector<std::string>{"A:1=Un", "A:post"}));
    // It is withdrawn explicitly because it was registered through Translate, not by enrolling.
    engine.RemoveForm(&a);
}

TEST_F(Switching, WithdrawnAndDestroyedWindowsAreNotVisited) {
    auto a = std::make_unique<EnrolledWindow>(engine, "A", &journal);
    RecordingWindow b("B", &journal);
    engine.Translate(&b);
    EnrolledWindow c(engine, "C", &journal);
    // Destroying an enrolled window withdraws it. Withdrawing b twice is accepted, and only C
    // remains for the switch.
    a.reset();
    engine.RemoveForm(&b);
    engine.RemoveForm(&b);  // withdrawing twice changes nothing
    journal.clear();

    engine.SetLanguage("fr");

    EXPECT_EQ(journal, (std::vector<std::string>{"C:post"}));
}

TEST_F(Switching, AWindowWithdrawnDuringASwitchIsNotTranslatedAgain) {
    EnrolledWindow a(engine, "A", &journal);
    EnrolledWindow b(engine, "B", &journal);
    // A's post call withdraws B in the middle of the switch. The switch must notice the removal
    // rather than go on to B.
    a.onPostTranslate = [&] { engine.RemoveForm(&b); };
    journal.clear();

    engine.SetLanguage("fr");

    EXPECT_EQ(journal, (std::vector<std::string>{"A:1=Un", "A:post"}));
}

// While A takes entry 1, it translates B from inside Translate. A must still receive its entry 2
// after B's calls, so the nested translation may not disturb the outer one's place in the file.
TEST_F(Switching, AWindowTranslatingAnotherWhileTakingItsEntriesGetsAllOfThem) {
    // fr.lng is rewritten before the switch to give section A a second entry.
    folder.Write("fr.lng", "[A]\n1 = Un\n2 = Deux\n[B]\n1 = Zwei\n");
    RecordingWindow b("B", &journal);
    struct Opener : RecordingWindow {
        using RecordingWindow::RecordingWindow;
        void Translate(quint16 iKey, const QString& value) override {
            RecordingWindow::Translate(iKey, value);
            if (iKey == 1) engine->Translate(child);
        }
        TVarmothTranslator* engine = nullptr;
        RecordingWindow* child = nullptr;
    } a("A", &journal);
    a.engine = &engine;
    a.child = &b;
    engine.SetLanguage("fr");

    engine.Translate(&a);

    EXPECT_EQ(journal,
              (std::vector<std::string>{"A:1=Un", "B:1=Zwei", "B:post", "A:2=Deux", "A:post"}));
    // Both windows were registered through Translate, so both are withdrawn before they go out of
    // scope.
    engine.RemoveForm(&a);
    engine.RemoveForm(&b);
}

// de.lng changes between the two enrolments. The second window sees the new text, so nothing is
// kept from the first read. The first window gets no new calls, because nothing switched.
TEST_F(Switching, TheFileIsReadAgainForEveryTranslation) {
    EnrolledWindow a(engine, "A");
    folder.Write("de.lng", "[A]\n1 = Neu\n");
    EnrolledWindow second(engine, "A");
    EXPECT_EQ(a.calls, (std::vector<std::string>{"1=Eins", "post"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"1=Neu", "post"}));
}

TEST_F(Switching, NoWindowIsNothingToDo) {
    // A null window is accepted and counts as success.
    EXPECT_TRUE(engine.Translate(nullptr));
}

// A file that is there but cannot be read reaches whoever asked for the translation.
TEST(UnreadableLanguageFile, ErrorReachesTheCallerAndLeavesTheWindowUnregistered) {
    // make puts something at the path that exists but cannot be read. needsPermissions marks cases
    // that rely on file modes.
    struct Case {
        const char* name;
        bool needsPermissions;
        std::function<void(const QString& path)> make;
    };
    const std::vector<Case> cases = {
        {"reading fails", false,
         [](const QString& path) { ASSERT_TRUE(QFile::link("/proc/self/mem", path)); }},
        {"no permission to open", true,
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[A]\n1 = x\n");
             file.close();
             ASSERT_TRUE(file.setPermissions(QFileDevice::WriteOwner));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores permission bits, so a write-only file would open for reading and the case
        // would not test anything.
        if (c.needsPermissions && geteuid() == 0) {
            std::cout << "skipping \"" << c.name << "\": permissions do not bind root\n";
            continue;
        }
        LanguageFolder folder;
        const QString path = folder.Path() + "de.lng";
        c.make(path);
        TVarmothTranslator engine("Test", kEnglishCanada);
        engine.AppendPath(folder.Path());
        // The file exists, so it is still reported as a file translation; the failure comes only
        // when it is read.
        EXPECT_EQ(engine.GetTranslationType("de"), tlftFile);
        engine.SetLanguage("de");

        RecordingWindow window("A");
        try {
            engine.Translate(&window);
            ADD_FAILURE() << "no error from Translate";
        } catch (const ELanguageFileError& e) {
            // The error carries the file's path both as FileName and inside its message.
            EXPECT_EQ(e.FileName(), path.toStdString());
            EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos);
        }
        QStringList lines;
        EXPECT_THROW(engine.GetLanguageFile("de", lines), ELanguageFileError);

        // The window never became registered, so the switch back reaches nobody.
        engine.SetLanguage("default");
        // The failed Translate left the window unregistered, so switching back does not reach it.
        EXPECT_TRUE(window.calls.empty());

        RecordingWindow enrolled("A");
        // Under "default", which has no file here, translating succeeds and registers the window.
        engine.Translate(&enrolled);
        EXPECT_THROW(engine.SetLanguage("de"), ELanguageFileError);
        // The switch throws while translating the window, yet the language has already become
        // "de".
        EXPECT_EQ(engine.Language(), "de");
        engine.RemoveForm(&enrolled);
    }
}

// Dutch, because no file is built in for it.
TEST(SearchFolders, TheFirstFolderHoldingTheFileWins) {
    LanguageFolder first;
    LanguageFolder second;
    TVarmothTranslator engine("Test", kEnglishCanada);
    // With no search folder there is neither a file name nor a folder to write to.
    EXPECT_EQ(engine.GetFileName("nl"), "");
    EXPECT_EQ(engine.GetPathToWrite(), "");

    engine.AppendPath(first.Path());
    engine.AppendPath(second.Path());
    EXPECT_EQ(engine.GetPathToWrite(), first.Path());
    // While no folder holds nl.lng, the name given is in the last search folder, and the language
    // counts as unavailable.
    EXPECT_EQ(engine.GetFileName("nl"), second.Path() + "nl.lng") << "none exists: the last";
    EXPECT_EQ(engine.GetTranslationType("nl"), tlftNotAvailable);
    EXPECT_FALSE(engine.IsTranslationAvailable("nl"));

    second.Write("nl.lng", "[A]\n1 = zwei\n");
    EXPECT_EQ(engine.GetFileName("nl"), second.Path() + "nl.lng");
    EXPECT_EQ(engine.GetTranslationType("nl"), tlftFile);
    EXPECT_TRUE(engine.IsTranslationAvailable("nl"));

    first.Write("nl.lng", "[A]\n1 = eins\n");
    // Once both folders hold the file, the first folder's copy is the one named and the one read.
    EXPECT_EQ(engine.GetFileName("nl"), first.Path() + "nl.lng");
    engine.SetLanguage("nl");
    RecordingWindow window("A");
    engine.Translate(&window);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"1=eins", "post"}));
    engine.RemoveForm(&window);

    // An empty code means the current language, "nl", and an empty folder means the search
    // folders.
    EXPECT_EQ(engine.GetFileName("", ""), first.Path() + "nl.lng") << "empty: current language";
    // An explicit folder is used whether or not it ends in a slash.
    EXPECT_EQ(engine.GetFileName("fr", "/nowhere"), "/nowhere/fr.lng");
    EXPECT_EQ(engine.GetFileName("fr", "/nowhere/"), "/nowhere/fr.lng");
}

TEST(SearchFolders, AFolderNamedLikeALanguageFileIsNoFile) {
    LanguageFolder folder;
    // A directory called nl.lng does not count as the language's file.
    ASSERT_TRUE(QDir(folder.Path()).mkdir("nl.lng"));
    TVarmothTranslator engine("Test", kEnglishCanada);
    engine.AppendPath(folder.Path());
    EXPECT_EQ(engine.GetTranslationType("nl"), tlftNotAvailable);
}

TEST(SearchFolders, FoldersAreListedOnceIgnoringCase) {
    TVarmothTranslator engine("Test", kEnglishCanada);
    engine.AppendPath("/opt/Brovane");
    engine.InsertPathFirst("/home/u/Data/");
    engine.InsertPathFirst("/HOME/U/data");
    engine.AppendPath("/opt/brovane/");
    engine.InsertPathFirst("");
    // Folders gain a trailing slash. A folder equal to one already listed, ignoring case, is
    // dropped, so the earlier spelling and place stay. An empty path is ignored. For example,
    // "/HOME/U/data" matches "/home/u/Data/" and is not inserted again.
    EXPECT_EQ(engine.PathList(), (QStringList{"/home/u/Data/", "/opt/Brovane/"}));
}

// installer is what the engine's callback returns for the product name, with nullopt meaning no
// answer. files are the language codes given a .lng file, and expected is the code chosen.
struct StartUpCase {
    const char* name;
    std::optional<QLocale> installer;
    QLocale user;
    QStringList files;
    const char* expected;
};

// Languages without a built-in file, so that only the folder's files count.
const QLocale kDutchBelgium(QLocale::Dutch, QLocale::Belgium);

TEST(StartUpLanguage, InstallerLocaleThenUserLocaleThenDefault) {
    const QLocale swedishFinland(QLocale::Swedish, QLocale::Finland);
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    // Codes are tried in this order: installer language-country, installer language, user
    // language-country, user language, then "default". With the C locale as installer the user's
    // "cs" wins, though a "default" file exists. For Brazil "pt-br" is missing, so "pt" is taken
    // and "en" never is.
    const std::vector<StartUpCase> cases = {
        {"user's language when the country has no file", std::nullopt, kDutchBelgium, {"nl"}, "nl"},
        {"user's language and country first",
         std::nullopt,
         kDutchBelgium,
         {"nl", "nl-be"},
         "nl-be"},
        {"installer's language before the user's",
         swedishFinland,
         kDutchBelgium,
         {"nl", "sv"},
         "sv"},
        {"installer's language and country first",
         swedishFinland,
         kDutchBelgium,
         {"nl", "sv", "sv-fi"},
         "sv-fi"},
        {"installer's language without a file",
         QLocale(QLocale::Danish, QLocale::Denmark),
         czech,
         {"cs"},
         "cs"},
        {"installer's locale unknown to the system", QLocale::c(), czech, {"cs", "default"}, "cs"},
        {"Brazilian Portuguese",
         std::nullopt,
         QLocale(QLocale::Portuguese, QLocale::Brazil),
         {"pt", "en"},
         "pt"},
        {"nothing available", swedishFinland, kDutchBelgium, {"cs"}, "default"},
    };
    for (const StartUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageFolder folder;
        for (const QString& code : c.files) folder.Write(code + ".lng", "[A]\n1 = x\n");
        QStringList askedFor;
        // The callback records each product name it is asked about, so the test can check that the
        // engine's own name was passed.
        TVarmothTranslator engine("Brovane", c.user, [&](const QString& appName) {
            askedFor.append(appName);
            return c.installer;
        });
        engine.AppendPath(folder.Path());
        EXPECT_EQ(engine.GetDefaultAvailableLanguage(), c.expected);
        EXPECT_TRUE(askedFor.contains("Brovane"));
    }
}

TEST(StartUpLanguage, WithoutASourceTheUsersLocaleDecides) {
    LanguageFolder folder;
    folder.Write("nl.lng", "[A]\n1 = x\n");
    TVarmothTranslator engine("Test", kDutchBelgium);
    engine.AppendPath(folder.Path());
    // With no callback, the installer locale is the user's locale.
    EXPECT_EQ(engine.GetInstallerLocale(), kDutchBelgium);
    EXPECT_EQ(engine.GetDefaultAvailableLanguage(), "nl");
    // GetDefaultLanguage gives the user's language-country whether or not a file exists, unlike
    // GetDefaultAvailableLanguage.
    EXPECT_EQ(engine.GetDefaultLanguage(), "nl-be");
    EXPECT_EQ(engine.GetDefaultCountry(), "be");
}

// withCountry picks between the language code alone and language-country. code and caption are the
// expected results for that choice.
struct LocaleCase {
    QLocale locale;
    bool withCountry;
    const char* code;
    const char* caption;
};

// The language part of a caption is the language's own name, never a regional variant of it
// ("Canadian English"), since the country follows in brackets.
TEST(LocaleNames, CodesAndCaptions) {
    const std::vector<LocaleCase> cases = {
        {kEnglishCanada, true, "en-ca", "en - English ( Canada )"},
        {kEnglishCanada, false, "en", "en - English"},
        {QLocale(QLocale::English, QLocale::UnitedStates), false, "en", "en - English"},
        {QLocale(QLocale::German, QLocale::Germany), true, "de-de", "de - Deutsch ( Deutschland )"},
        {QLocale(QLocale::German, QLocale::Austria), true, "de-at",
         "de - Deutsch ( \xC3\x96sterreich )"},
        {QLocale(QLocale::German, QLocale::Austria), false, "de", "de - Deutsch"},
        {QLocale(QLocale::Spanish, QLocale::Spain), true, "es-es",
         "es - espa\xC3\xB1ol ( Espa\xC3\xB1"
         "a )"},
        {QLocale(QLocale::Spanish, QLocale::Mexico), false, "es", "es - espa\xC3\xB1ol"},
        {QLocale(QLocale::French, QLocale::Canada), true, "fr-ca",
         "fr - fran\xC3\xA7"
         "ais ( Canada )"},
        {QLocale(QLocale::French, QLocale::Canada), false, "fr",
         "fr - fran\xC3\xA7"
         "ais"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), true, "pt-br",
         "pt - portugu\xC3\xAAs ( Brasil )"},
        {QLocale(QLocale::Portuguese, QLocale::Portugal), true, "pt-pt",
         "pt - portugu\xC3\xAAs ( Portugal )"},
        // The name is written in the locale's own script.
        {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan), true,
         "zh-tw",
         "zh - \xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87 ( \xE5\x8F\xB0\xE7\x81\xA3 )"},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + (c.withCountry ? " with" : " without"));
        const TMyLocaleInfo info = TVarmothTranslator::GetMyLocaleInfo(c.locale, c.withCountry);
        // The info's language code is Qt's code for the language, and its country is Qt's
        // territory code in lower case.
        EXPECT_EQ(info.Language, QLocale::languageToCode(c.locale.language()));
        EXPECT_EQ(info.Country, QLocale::territoryToCode(c.locale.territory()).toLower());
        EXPECT_EQ(info.CountryLanguage, c.code);
        EXPECT_EQ(info.Caption.toStdString(), c.caption);
        EXPECT_EQ(TVarmothTranslator::GetLanguageForLocale(c.locale, c.withCountry), c.code);
    }
}

// The Language menu merges locales by caption, so every locale of one language must give the
// same caption without its country.
TEST(LocaleNames, SystemLocalesOfOneLanguageShareOneCaptionWithoutCountry) {
    // The list includes en-CA and never the C locale, and each locale in it has a language code.
    const QList<QLocale> locales = TVarmothTranslator::GetSystemLocales();
    ASSERT_TRUE(locales.contains(kEnglishCanada));
    std::map<QString, QString> captionByCode;
    for (const QLocale& locale : locales) {
        ASSERT_NE(locale.language(), QLocale::C);
        const TMyLocaleInfo info = TVarmothTranslator::GetMyLocaleInfo(locale, false);
        ASSERT_FALSE(info.Language.isEmpty()) << locale.name().toStdString();
        // emplace keeps the first caption seen for a code. Every later locale with that code must
        // then give the same caption.
        const auto [it, inserted] = captionByCode.emplace(info.CountryLanguage, info.Caption);
        EXPECT_EQ(it->second, info.Caption) << locale.name().toStdString();
    }
}

// Only the first dash becomes an underscore, so "sr-latn-rs" becomes "SR_LATN-RS". An empty code
// stays empty.
TEST(ResourceNames, UpperCaseWithTheFirstDashAsUnderscore) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"en-ca", "EN_CA"}, {"de", "DE"}, {"", ""}, {"sr-latn-rs", "SR_LATN-RS"}};
    for (const auto& [code, name] : cases) {
        EXPECT_EQ(TVarmothTranslator::GetResourceLanguageName(code), name) << code.toStdString();
    }
    TVarmothTranslator engine("Test", kEnglishCanada);
    engine.SetLanguage("pt-br");
    // The resource file name is "LNG_" before the resource name. An empty code means the current
    // language, here "pt-br".
    EXPECT_EQ(engine.GetResourceLanguageFileName(""), "LNG_PT_BR");
    EXPECT_EQ(engine.GetResourceLanguageFileName("en-ca"), "LNG_EN_CA");
}

}  // namespace
