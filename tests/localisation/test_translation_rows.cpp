// Loading a translation into the editor's grid: which file fills it, how entries are described,
// which cells can be edited and which texts an edit may not bring in, and the lines a save
// writes back.

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

#include "localisation/translation_rows.h"
#include "localisation/translator.h"
#include "tests/localisation/translation_doubles.h"

namespace {

std::vector<QString> Descriptions(const std::vector<TTranslationRow>& rows) {
    std::vector<QString> texts;
    for (const TTranslationRow& row : rows) texts.push_back(row.ReadOnly ? "<header>" : row.Description);
    return texts;
}

QStringList SavedLines(const std::vector<TTranslationRow>& rows) {
    QStringList lines;
    for (const TTranslationRow& row : rows) lines.append(row.SavedLine());
    return lines;
}

TEST(TranslationRows, EntriesAreDescribedByTheBaseTextOfTheSameName) {
    const QStringList lines{"[credits]", "1 = Translator name", "[TfmMain]", "10003 = Parcourir",
                            "10007=Ouvrir", "10008 = a = b", "10009 = Seul", "10010 = Vide",
                            "", "sans signe"};
    const QStringList base{"[TfmMain]",         "10003 = Durchsuchen", "10007 = Alt",
                           "10007 = Zweites",   "10008 = Gleich",      "10010 =",
                           "1 = Übersetzer"};
    std::vector<TTranslationRow> rows = MakeTranslationRows(lines);
    DescribeTranslationRows(rows, base);

    // The name keeps its blank, so "10007" finds no "10007 " in the base; "1 " of the credits
    // does. An empty base text or a missing name leaves the row's own text.
    EXPECT_EQ(Descriptions(rows),
              (std::vector<QString>{"<header>", " Übersetzer", "<header>", " Durchsuchen",
                                    "Ouvrir", " Gleich", " Seul", " Vide", "<header>",
                                    "<header>"}));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[5].Name, "10008 ");
    EXPECT_EQ(rows[5].Value, " a = b");
    EXPECT_EQ(SavedLines(rows), lines) << "unedited rows come back exactly as read";
}

TEST(TranslationRows, NamesAreComparedIgnoringCase) {
    std::vector<TTranslationRow> rows = MakeTranslationRows({"Key = mine"});
    DescribeTranslationRows(rows, {"KEY = Basis"});
    EXPECT_EQ(rows[0].Description, " Basis");
}

class LoadingTranslation : public ::testing::Test {
protected:
    LoadingTranslation() : engine("Brovane", QLocale(QLocale::English, QLocale::Canada)) {
        folder.Write("de.lng", "\xEF\xBB\xBF[A]\r\n1 = Eins\r\n2 = Zwei\r\n");
        folder.Write("fr.lng", "[A]\n1 = Un\n");
        folder.Write("it.lng", "");
        engine.AppendPath(folder.Path());
        engine.SetLanguage("de");
    }

    LanguageFolder folder;
    TVarmothTranslator engine;
    std::vector<TTranslationRow> rows;
};

TEST_F(LoadingTranslation, ChoosesTheTargetThenTheBaseThenKeepsTheRows) {
    struct Case {
        const char* base;
        const char* target;
        QStringList lines;
        std::vector<QString> descriptions;
    };
    const Case cases[] = {
        // A new language with a file: its lines, described by the base.
        {"de", "fr", {"[A]", "1 = Un"}, {"<header>", " Eins"}},
        // A new language without a file: the base's lines, described by themselves.
        {"de", "sv", {"[A]", "1 = Eins", "2 = Zwei"}, {"<header>", " Eins", " Zwei"}},
        // An empty file fills nothing, so the base is shown.
        {"fr", "it", {"[A]", "1 = Un"}, {"<header>", " Un"}},
        // Empty codes stand for the current language.
        {"", "", {"[A]", "1 = Eins", "2 = Zwei"}, {"<header>", " Eins", " Zwei"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " -> " + c.target);
        rows.clear();
        LoadTranslation(engine, c.base, c.target, rows);
        EXPECT_EQ(SavedLines(rows), c.lines);
        EXPECT_EQ(Descriptions(rows), c.descriptions);
    }
}

TEST_F(LoadingTranslation, NeitherLanguageWithATranslationKeepsTheRowsDescribingThemAnew) {
    LoadTranslation(engine, "fr", "de", rows);
    EXPECT_EQ(Descriptions(rows), (std::vector<QString>{"<header>", " Un", " Zwei"}));
    LoadTranslation(engine, "sv", "fi", rows);
    EXPECT_EQ(SavedLines(rows), (QStringList{"[A]", "1 = Eins", "2 = Zwei"}));
    EXPECT_EQ(Descriptions(rows), (std::vector<QString>{"<header>", " Eins", " Zwei"}));
}

TEST(TranslationModel, OnlyEntryTextsAreEditableAndOnlyToOneLineWithoutABracket) {
    TTranslationModel model;
    std::vector<TTranslationRow> rows = MakeTranslationRows({"[credits]", "1 = Name", "10003 = Browse"});
    DescribeTranslationRows(rows, {"10003 = Parcourir"});
    model.SetRows(rows);
    int edited = 0;
    QObject::connect(&model, &TTranslationModel::Edited, [&] { ++edited; });

    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Original");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Translation");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "[credits]");
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), " Parcourir");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), " Browse");

    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable) << "section header";
    EXPECT_FALSE(model.flags(model.index(2, 0)) & Qt::ItemIsEditable) << "description";
    EXPECT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable) << "credits entry";
    EXPECT_FALSE(model.setData(model.index(0, 1), "[other]"));
    EXPECT_FALSE(model.setData(model.index(2, 0), "x"));

    for (const char* refused : {"two\nlines", "two\rlines", "[Section]", "a [b] c"}) {
        EXPECT_FALSE(model.setData(model.index(2, 1), QString(refused))) << refused;
    }
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(model.Lines(), (QStringList{"[credits]", "1 = Name", "10003 = Browse"}));

    EXPECT_TRUE(model.setData(model.index(2, 1), "Parcourir = ]"));
    EXPECT_TRUE(model.setData(model.index(1, 1), " Marie"));
    EXPECT_EQ(edited, 2);
    EXPECT_TRUE(model.setData(model.index(1, 1), " Marie"));
    EXPECT_EQ(edited, 2) << "the same text is no edit";
    // An edited row is its name as read (blank included), "=" and the new text.
    EXPECT_EQ(model.Lines(), (QStringList{"[credits]", "1 = Marie", "10003 =Parcourir = ]"}));
}

}  // namespace
