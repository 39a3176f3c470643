// Language files built into the executable as resources, and their precedence over files on
// disk. This executable carries builtin_languages.qrc: "de" and "en-ca".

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

const QLocale kEnglishCanada(QLocale::English, QLocale::Canada);

class BuiltInFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo(QString(kBuiltInLanguageRoot) + "LNG_DE").isFile())
            << "builtin_languages.qrc is not compiled into this test";
        engine.AppendPath(folder.Path());
    }

    std::vector<std::string> TranslateWindow(const QString& language) {
        engine.SetLanguage(language);
        RecordingWindow window("A");
        engine.Translate(&window);
        engine.RemoveForm(&window);
        return window.calls;
    }

    LanguageFolder folder;
    TVarmothTranslator engine{"Test", kEnglishCanada};
};

TEST_F(BuiltInFiles, FoundByTheirResourceName) {
    EXPECT_TRUE(engine.IsResourceLanguageFileAvailable("de"));
    EXPECT_TRUE(engine.IsResourceLanguageFileAvailable("en-ca"));
    EXPECT_FALSE(engine.IsResourceLanguageFileAvailable("en"));
    EXPECT_EQ(engine.GetTranslationType("de"), tlftResource);
    EXPECT_EQ(engine.GetTranslationType("en-ca"), tlftResource);
    EXPECT_EQ(engine.GetTranslationType("en"), tlftNotAvailable);

    EXPECT_EQ(TranslateWindow("de"), (std::vector<std::string>{"1=eingebaut", "2=Zwei", "post"}));
    EXPECT_EQ(TranslateWindow("en-ca"),
              (std::vector<std::string>{"1=built in", "2=colour", "post"}));

    QStringList lines;
    engine.GetLanguageFile("en-ca", lines);
    EXPECT_EQ(lines, (QStringList{"[credits]", "1 = Translator name", "[A]", "1 = built in",
                                  "2 = colour"}));
}

TEST_F(BuiltInFiles, AFileOnDiskWinsOverTheBuiltInOne) {
    folder.Write("de.lng", "[A]\n1 = von der Platte\n");
    EXPECT_EQ(engine.GetTranslationType("de"), tlftFile);
    EXPECT_EQ(TranslateWindow("de"), (std::vector<std::string>{"1=von der Platte", "post"}));
    QStringList lines;
    engine.GetLanguageFile("de", lines);
    EXPECT_EQ(lines, (QStringList{"[A]", "1 = von der Platte"}));
}

TEST_F(BuiltInFiles, CountForTheStartUpLanguage) {
    EXPECT_EQ(engine.GetDefaultAvailableLanguage(), "en-ca");
    TVarmothTranslator german("Test", QLocale(QLocale::German, QLocale::Switzerland));
    EXPECT_EQ(german.GetDefaultAvailableLanguage(), "de");
}

}  // namespace
