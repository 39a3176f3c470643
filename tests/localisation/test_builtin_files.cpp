// Language files built into the executable as resources, and their precedence over files on
// disk. Besides the program's own files this executable carries builtin_languages.qrc with two
// languages no real file uses: "qq" (LF, no signature) and "qq-zz" (signature, CR LF, no final
// line end).

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "localisation/translator.h"
#include "tests/localisation/translation_doubles.h"

namespace {

// Checks that the translator finds the test languages compiled in as resources, delivers their
// entries and returns their stored lines, lets a same-named file on disk replace one, and counts
// them when picking the start-up language. SetUp appends a fresh empty folder to the engine's
// search path, so a file on disk exists only where a test writes one. TranslateWindow switches the
// language, translates a recording window for section "A", detaches it again and returns the calls
// it recorded.
const QLocale kEnglishCanada(QLocale::English, QLocale::Canada);

class BuiltInFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops every test at once if the resource bundle is missing, instead of letting each one
        // report misleading not-available results.
        ASSERT_TRUE(QFileInfo(QString(kBuiltInLanguageRoot) + "LNG_QQ").isFile())
            << "builtin_languages.qrc is not compiled into this test";
        engine.AppendPath(folder.Path());
    }

    std::vector<std::string> TranslateWindow(const QString& language) {
        engine.SetLanguage(language);
        RecordingWindow window("A");
        engine.Translate(&window);
        // The window lives only inside this call, so it is removed from the engine again before
        // the call returns.
        engine.RemoveForm(&window);
        return window.calls;
    }

    LanguageFolder folder;
    // Its English-Canada locale is what makes "en-ca" the answer in CountForTheStartUpLanguage.
    TVarmothTranslator engine{"Test", kEnglishCanada};
};

TEST_F(BuiltInFiles, FoundByTheirResourceName) {
    EXPECT_TRUE(engine.IsResourceLanguageFileAvailable("qq"));
    EXPECT_TRUE(engine.IsResourceLanguageFileAvailable("qq-zz"));
    EXPECT_FALSE(engine.IsResourceLanguageFileAvailable("qq-yy"));
    EXPECT_EQ(engine.GetTranslationType("qq"), tlftResource);
    EXPECT_EQ(engine.GetTranslationType("qq-zz"), tlftResource);
    EXPECT_EQ(engine.GetTranslationType("qq-yy"), tlftNotAvailable);

    // Each recording holds id=text pairs in file order, then a closing "post". The blanks around
    // "=" in the stored lines do not reach the texts.
    EXPECT_EQ(TranslateWindow("qq"), (std::vector<std::string>{"1=eingebaut", "2=Zwei", "post"}));
    EXPECT_EQ(TranslateWindow("qq-zz"),
              (std::vector<std::string>{"1=built in", "2=colour", "post"}));

    QStringList lines;
    // The lines come back without signature or line ends. So qq-zz, stored with CR LF and no final
    // line end, still gives five clean lines.
    engine.GetLanguageFile("qq-zz", lines);
    EXPECT_EQ(lines, (QStringList{"[credits]", "1 = Translator name", "[A]", "1 = built in",
                                  "2 = colour"}));
}

TEST_F(BuiltInFiles, AFileOnDiskWinsOverTheBuiltInOne) {
    folder.Write("qq.lng", "[A]\n1 = von der Platte\n");
    EXPECT_EQ(engine.GetTranslationType("qq"), tlftFile);
    // The disk file replaces the built-in one as a whole: entry 2, present only in the resource,
    // is no longer delivered.
    EXPECT_EQ(TranslateWindow("qq"), (std::vector<std::string>{"1=von der Platte", "post"}));
    QStringList lines;
    engine.GetLanguageFile("qq", lines);
    EXPECT_EQ(lines, (QStringList{"[A]", "1 = von der Platte"}));
}

TEST_F(BuiltInFiles, CountForTheStartUpLanguage) {
    EXPECT_EQ(engine.GetDefaultAvailableLanguage(), "en-ca");
    TVarmothTranslator german("Test", QLocale(QLocale::German, QLocale::Switzerland));
    EXPECT_EQ(german.GetDefaultAvailableLanguage(), "de");
}

}  // namespace
