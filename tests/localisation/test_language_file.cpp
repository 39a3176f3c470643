// How a language file's text becomes the entries a window receives, and how whole files are read
// back for editing.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "localisation/translator.h"
#include "tests/localisation/translation_doubles.h"

namespace {

// Each case is one language file written as xx.lng. The window asks for the section named here,
// and expected lists the calls the window records, in order: "id=text" for each entry, then a
// closing "post".
struct ParseCase {
    const char* name;
    QByteArray file;
    const char* section;
    std::vector<std::string> expected;
};

TEST(LanguageFile, WindowsReceiveTheEntriesOfTheirSection) {
    // In the id case, -1535 wraps to 64001 (-1535 + 65536), and 70001 becomes 70001 - 65536 =
    // 4465. -2147483648 keeps low bits of 0. Numbers outside the signed 32-bit range, text with
    // letters in it and an empty id all give 0. So no line is dropped; each reaches the window
    // under some id.
    const std::vector<ParseCase> cases = {
        {"signature and CR LF",
         "\xEF\xBB\xBF[TfmX]\r\n10003 = Browse\r\n10007 = Exit\r\n",
         "TfmX",
         {"10003=Browse", "10007=Exit", "post"}},
        {"signature before the first entry is skipped",
         "\xEF\xBB\xBF"
         "1 = a\r\n",
         "TfmX",
         {"1=a", "post"}},
        {"LF and no final line end", "[TfmX]\n1 = a\n2 = b", "TfmX", {"1=a", "2=b", "post"}},
        {"CR alone ends a line", "[TfmX]\r1 = a\r2 = b\r", "TfmX", {"1=a", "2=b", "post"}},
        {"mixed line ends and empty lines",
         "[TfmX]\r\n\r\n1 = a\n\n\r2 = b",
         "TfmX",
         {"1=a", "2=b", "post"}},
        {"UTF-8 text",
         "[TfmX]\n1 = Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC",
         "TfmX",
         {"1=Gr\xC3\xB6\xC3\x9F"
          "e \xE2\x82\xAC",
          "post"}},
        {"empty file", "", "TfmX", {"post"}},
        {"lines before the first header stand in for a missing section",
         "0 = d\n5 = e\n[TfmY]\n1 = a",
         "TfmX",
         {"0=d", "5=e", "post"}},
        {"an existing section is preferred to the lines before the first header",
         "0 = d\n[TfmY]\n1 = a",
         "TfmY",
         {"1=a", "post"}},
        {"missing section and nothing before the first header", "[TfmY]\n1 = a", "TfmX", {"post"}},
        {"section names compare without case", "[TFMX]\n1 = a", "tfmx", {"1=a", "post"}},
        {"text after the closing bracket",
         "[TfmX] by a translator\n1 = a",
         "TfmX",
         {"1=a", "post"}},
        {"header inside a line", "xx [TfmX] yy\n1 = a", "TfmX", {"1=a", "post"}},
        {"no closing bracket: the rest of the line", "[TfmX\n1 = a", "TfmX", {"1=a", "post"}},
        {"section names are not trimmed", "[TfmX \n1 = a", "TfmX", {"post"}},
        {"closing bracket before the opening one names the empty section",
         "][TfmX]\n1 = a",
         "",
         {"1=a", "post"}},
        {"closing bracket before the opening one does not name the bracketed text",
         "][TfmX]\n1 = a",
         "TfmX",
         {"post"}},
        {"a header directly followed by another creates no section",
         "0 = d\n[TfmX]\n[TfmY]\n1 = a",
         "TfmX",
         {"0=d", "post"}},
        {"the first of two sections with one name wins",
         "[TfmX]\n1 = a\n[TfmY]\n2 = b\n[TfmX]\n3 = c",
         "TfmX",
         {"1=a", "post"}},
        {"a repeated id is delivered each time, in order",
         "[TfmX]\n7 = first\n7 = second",
         "TfmX",
         {"7=first", "7=second", "post"}},
        {"ids are signed 32-bit numbers delivered as their low 16 bits",
         "[TfmX]\n64001 = a\n-1535 = b\n70001 = c\n-2147483648 = d\n2147483648 = e\n"
         "4294967297 = f\nabc = g\n12abc = h\n = i",
         "TfmX",
         {"64001=a", "64001=b", "4465=c", "0=d", "0=e", "0=f", "0=g", "0=h", "0=i", "post"}},
        {"lines without \"=\", a line of blanks among them, have id 0 and no text",
         "[TfmX]\nno separator\n42\n   \n",
         "TfmX",
         {"0=", "0=", "0=", "post"}},
        {"blanks and control characters around id and text",
         "[TfmX]\n \t 10003 \t=\t Browse files \t\x01\n",
         "TfmX",
         {"10003=Browse files", "post"}},
        {"texts are taken as written",
         "[TfmX]\n5 = a = b\n6 =%s of %d\n7 = \\n stays",
         "TfmX",
         {"5=a = b", "6=%s of %d", "7=\\n stays", "post"}},
        {"a \"[\" in a text starts a section",
         "[TfmX]\n1 = a\n2 = see [note]\n3 = c",
         "TfmX",
         {"1=a", "post"}},
        {"the section started inside a text",
         "[TfmX]\n1 = a\n2 = see [note]\n3 = c",
         "note",
         {"3=c", "post"}},
    };
    // Every case gets its own folder and engine, so no file or registration carries over from an
    // earlier case.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageFolder folder;
        folder.Write("xx.lng", c.file);
        // The language is set explicitly below, so this locale does not decide which file is read.
        TVarmothTranslator engine("Test", QLocale(QLocale::English, QLocale::UnitedStates));
        engine.AppendPath(folder.Path());
        // Setting "xx" makes the engine look for xx.lng in the search folders, here the one
        // written above.
        engine.SetLanguage("xx");
        RecordingWindow window(QString::fromUtf8(c.section));
        // A successful translation returns true even when the section is missing. The window then
        // gets only its "post" call.
        EXPECT_TRUE(engine.Translate(&window));
        EXPECT_EQ(window.calls, c.expected);
    }
}

// Raw file bytes, and the list GetLanguageFile is expected to produce from them.
struct LinesCase {
    const char* name;
    QByteArray file;
    QStringList expected;
};

// Unlike translating a window, reading a whole file keeps blanks, empty lines and header text.
// Only the signature bytes and the line ends are taken away.
TEST(LanguageFile, WholeFilesAreReadLineByLineUnchanged) {
    const std::vector<LinesCase> cases = {
        {"signature and CR LF",
         "\xEF\xBB\xBF[TfmX]\r\n10003 = Browse\r\n",
         {"[TfmX]", "10003 = Browse"}},
        {"empty lines stay", "a\n\nb", {"a", "", "b"}},
        {"CR alone, and a final line end adds no line", "a\r\rb\r\n", {"a", "", "b"}},
        {"blanks stay", "  x = y  \n", {"  x = y  "}},
        {"an empty file empties the list", "", {}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageFolder folder;
        folder.Write("xx.lng", c.file);
        TVarmothTranslator engine("Test", QLocale(QLocale::English, QLocale::UnitedStates));
        engine.AppendPath(folder.Path());
        // The list starts non-empty. The empty-file case expecting {} then shows the list is
        // replaced, not appended to.
        QStringList lines = {"previous"};
        engine.GetLanguageFile("xx", lines);
        EXPECT_EQ(lines, c.expected);
    }
}

// With no xx.lng in the only search folder, GetLanguageFile returns without touching the list, so
// "previous" survives.
TEST(LanguageFile, ListIsLeftAloneWhenTheLanguageHasNoFile) {
    LanguageFolder folder;
    TVarmothTranslator engine("Test", QLocale(QLocale::English, QLocale::UnitedStates));
    engine.AppendPath(folder.Path());
    QStringList lines = {"previous"};
    engine.GetLanguageFile("xx", lines);
    EXPECT_EQ(lines, QStringList{"previous"});
}

}  // namespace
