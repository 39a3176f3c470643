// The process's one engine: created on first use with the executable's folder, and given the
// product's data folder as its first search folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "localisation/translator.h"

namespace {

TEST(GlobalTranslator, OneEngineWhoseDataFolderIsListedOnceIgnoringCase) {
    int argc = 1;
    char name[] = "localisation_test_global_translator";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString executableFolder = QCoreApplication::applicationDirPath() + "/";

    SetTranslatorAppName("Brovane");
    TVarmothTranslator& engine = GetTranslator();
    EXPECT_EQ(&GetTranslator(), &engine);
    EXPECT_EQ(engine.PathList(), QStringList{executableFolder});
    EXPECT_EQ(engine.Language(), "default") << "the C locale has no translation";

    EXPECT_EQ(&GetTranslatorWithPath("/home/someone/.config/Tarnwickel/Brovane"), &engine);
    GetTranslatorWithPath("/HOME/someone/.config/tarnwickel/brovane/");
    EXPECT_EQ(engine.PathList(),
              (QStringList{"/home/someone/.config/Tarnwickel/Brovane/", executableFolder}));
    EXPECT_EQ(engine.GetPathToWrite(), "/home/someone/.config/Tarnwickel/Brovane/");
}

}  // namespace
