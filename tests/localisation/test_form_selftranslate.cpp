// The translation editor driven headless through its own code, and the upload of a language
// file to a server on 127.0.0.1.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <vector>

#include "localisation/form_selftranslate.h"
#include "localisation/translation_rows.h"
#include "tests/localisation/translation_doubles.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TestApplication.h"
#include "ui_form_selftranslate.h"

using namespace std::chrono_literals;

namespace {

// Drives the translation editor window without a screen, through its own slots and model, and
// posts language files to servers on the local machine. For each EditorTest, ScriptedDesktop
// replaces the real dialogs: it records every message box and every Save question and answers them
// from its fields. Before each test the fixture writes a German and a French file into a fresh
// folder, adds the folder to the engine's path and selects German. UploadTest also shortens the
// send timeout and runs a scripted server, whose recorded request bodies Parts splits into
// multipart fields for checking.
const QLocale kDutchBelgium(QLocale::Dutch, QLocale::Belgium);
// Uses a signature and CR LF, as the editor writes. The Save test checks that de.lng still holds
// exactly these bytes after nl-be.lng is written.
const QByteArray kGerman =
    "\xEF\xBB\xBF[credits]\r\n1 = Translator name\r\n[TfmSelfTranslate]\r\n32010 = Speichern\r\n"
    "[TfmMain]\r\n10003 = Durchsuchen\r\n";

// Answers every message box with Answer and every Save dialog with the next of SaveNames (Cancel
// when none is left); runs the window through OnRun.
class ScriptedDesktop : public ISelfTranslateDesktop {
public:
    // One recorded message box, kept in the order the boxes were shown.
    struct Box {
        TMessageIcon Icon;
        QString Text;
        QString Caption;
    };
    int Run(TfmSelfTranslate& window) override {
        // With no script set, the window counts as rejected, as if it had been closed at once.
        return OnRun ? OnRun(window) : int(QDialog::Rejected);
    }
    bool Message(TMessageIcon icon, const QString& text, const QString& caption) override {
        Boxes.push_back({icon, text, caption});
        return Answer;
    }
    QString AskSaveFileName(QWidget*, const QString& title, const QString& fileName) override {
        Asked.push_back(title + "|" + fileName);
        // An empty name stands for Cancel.
        if (SaveNames.empty()) return {};
        const QString name = SaveNames.front();
        // Names are used from the front, so each Save takes one name.
        SaveNames.erase(SaveNames.begin());
        return name;
    }

    std::function<int(TfmSelfTranslate&)> OnRun;
    bool Answer = false;
    std::vector<QString> SaveNames;
    std::vector<Box> Boxes;
    std::vector<QString> Asked;
};

QByteArray Read(const QString& path) {
    QFile file(path);
    // Returns a readable marker rather than empty bytes, so a missing file shows up in a failure
    // message differently from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList Items(const QComboBox* combo) {
    QStringList captions;
    for (int i = 0; i < combo->count(); ++i) captions.append(combo->itemText(i));
    return captions;
}

// As the user picks an entry.
void Choose(QComboBox* combo, const QString& code) {
    // Finds the entry by its item data, the language code, not by its caption.
    const int index = combo->findData(code);
    ASSERT_GE(index, 0) << code.toStdString();
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user's pick
    // would emit it.
    emit combo->activated(index);
}

class EditorTest : public ::testing::Test {
protected:
    // Dutch (Belgium) has no file and German is active, so the editor opens for a new nl-be
    // translation based on de.
    EditorTest() : engine("Brovane", kDutchBelgium) {
        TestApplication();
        // SetSelfTranslateDesktop returns the desktop it replaces, which the destructor puts back.
        previous = SetSelfTranslateDesktop(&desktop);
        folder.Write("de.lng", kGerman);
        folder.Write("fr.lng", "[TfmMain]\n10003 = Parcourir\n");
        engine.AppendPath(folder.Path());
        engine.SetLanguage("de");
    }
    // Restoring the previous desktop keeps this fixture's ScriptedDesktop from staying installed
    // after it is destroyed.
    ~EditorTest() override { SetSelfTranslateDesktop(previous); }

    // AppName becomes the caption of the editor's message boxes.
    std::unique_ptr<TfmSelfTranslate> Open() {
        auto window = std::make_unique<TfmSelfTranslate>(engine);
        window->AppName = "Brovane";
        window->AppVer = "1.2.3";
        return window;
    }
    // Reads the model cell by cell. Column 0 holds the text of the existing language, column 1 the
    // translation being edited.
    static QStringList Column(TfmSelfTranslate& window, int column) {
        QStringList texts;
        const TTranslationModel& model = window.Model();
        for (int row = 0; row < model.rowCount(); ++row)
            texts.append(model.data(model.index(row, column)).toString());
        return texts;
    }

    ScriptedDesktop desktop;
    ISelfTranslateDesktop* previous = nullptr;
    LanguageFolder folder;
    TVarmothTranslator engine;
};

TEST_F(EditorTest, CreateNewWithoutAFileShowsTheExistingLanguageDescribedByItself) {
    auto window = Open();
    Ui::TfmSelfTranslate& ui = window->ui();
    EXPECT_TRUE(ui.rbCreateNewTranslation->isChecked());
    EXPECT_FALSE(ui.cbLanguageLocale->isHidden());
    EXPECT_FALSE(ui.laBasedOn->isHidden());
    EXPECT_EQ(ui.btSave->text(), "Speichern") << "translated from the section of the window";
    // The built-in languages and the files on disk, de and fr listed once each though both
    // have a file and a built-in one.
    EXPECT_EQ(Items(ui.cbExistingLanguageLocale),
              (QStringList{"de - Deutsch", "en - English", "en - English ( Canada )",
                           "es - español", "fr - français", "it - italiano", "pl - polski",
                           "pt - português", "ru - русский", "uk - українська"}));
    EXPECT_EQ(window->GetExistingLanguage(), "de");
    EXPECT_EQ(window->GetActiveLanguage(), "nl-be");
    EXPECT_EQ(ui.cbLanguageLocale->currentText(), "nl - Nederlands ( België )");
    // The list for a new language offers locales at large, not only languages with files, hence
    // more than 100 entries.
    EXPECT_GT(ui.cbLanguageLocale->count(), 100);

    // Untouched texts keep the blank that followed "=" in the file. Header rows have empty
    // reference cells and cannot be edited.
    EXPECT_EQ(Column(*window, 1),
              (QStringList{"[credits]", " Translator name", "[TfmSelfTranslate]", " Speichern",
                           "[TfmMain]", " Durchsuchen"}));
    EXPECT_EQ(Column(*window, 0),
              (QStringList{"", " Translator name", "", " Speichern", "", " Durchsuchen"}));
    EXPECT_FALSE(window->Model().flags(window->Model().index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(window->Model().flags(window->Model().index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(ui.btSave->isEnabled());
}

TEST_F(EditorTest, ALanguageChoiceReloadsUntilTheFirstEditOnlyLoadAfterIt) {
    auto window = Open();
    Ui::TfmSelfTranslate& ui = window->ui();
    Choose(ui.cbLanguageLocale, "fr");
    EXPECT_EQ(Column(*window, 1), (QStringList{"[TfmMain]", " Parcourir"}));
    // Choosing fr changes only the translation column; the reference column stays German, because
    // the existing language is still de.
    EXPECT_EQ(Column(*window, 0), (QStringList{"", " Durchsuchen"}));

    // Row 1 is the Parcourir entry. An edited text is stored exactly as typed, without the leading
    // blank.
    ASSERT_TRUE(window->Model().setData(window->Model().index(1, 1), "Feuilleter"));
    EXPECT_TRUE(window->Dirty());
    // After an edit, picking languages changes only the selection, and the grid keeps the edits.
    Choose(ui.cbLanguageLocale, "sv");
    Choose(ui.cbExistingLanguageLocale, "fr");
    EXPECT_EQ(Column(*window, 1), (QStringList{"[TfmMain]", "Feuilleter"})) << "edits kept";

    // Once Dirty is set, Load is the only way to reload the grid.
    ui.btLoad->click();
    EXPECT_EQ(Column(*window, 1), (QStringList{"[TfmMain]", " Parcourir"}))
        << "Load discards the edits: sv has no file, so fr is shown";
    EXPECT_TRUE(window->Dirty()) << "stays set while the window lives";
    // Dirty is still set, so this later pick does not reload either.
    Choose(ui.cbExistingLanguageLocale, "de");
    EXPECT_EQ(Column(*window, 1), (QStringList{"[TfmMain]", " Parcourir"}));
}

TEST_F(EditorTest, TheTranslationCellTakesNoLineEndAndNoBracket) {
    auto window = Open();
    QTableView* grid = window->ui().listTranslation;
    const QModelIndex cell = window->Model().index(1, 1);
    // Uses the grid's own delegate for column 1, as the view does when editing starts. The
    // returned editor belongs to the caller and is deleted below.
    QWidget* editor = grid->itemDelegateForColumn(1)->createEditor(grid->viewport(), {}, cell);
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->validator(), nullptr);
    // Every "[" and every CR or LF is refused, wherever it stands. The accepted case shows that
    // "]", "=" and non-ASCII letters pass.
    for (QString text : {"a[b", "two\nlines", "[x", "carriage\rreturn"}) {
        int pos = 0;
        EXPECT_EQ(line->validator()->validate(text, pos), QValidator::Invalid) << text.toStdString();
    }
    QString accepted = "Übersetzer = ] (2)";
    int pos = 0;
    EXPECT_EQ(line->validator()->validate(accepted, pos), QValidator::Acceptable);
    delete editor;
}

TEST_F(EditorTest, SaveWritesTheGridUnderTheActiveLanguageAndAsksBeforeSending) {
    auto window = Open();
    // Row 5 is entry 10003 of TfmMain.
    ASSERT_TRUE(window->Model().setData(window->Model().index(5, 1), "Browse it"));
    window->ui().btSave->click();

    // The file is written under the active language into the first folder on the path, with
    // signature and CR LF. The edited entry comes out as "10003 =Browse it", because edits carry
    // no leading blank while untouched rows keep theirs.
    EXPECT_EQ(Read(folder.Path() + "nl-be.lng"),
              QByteArray("\xEF\xBB\xBF[credits]\r\n1 = Translator name\r\n[TfmSelfTranslate]\r\n"
                         "32010 = Speichern\r\n[TfmMain]\r\n10003 =Browse it\r\n"));
    EXPECT_EQ(Read(folder.Path() + "de.lng"), kGerman);
    // Saving is followed by one question about sending the file. Answer is false, so nothing is
    // uploaded.
    ASSERT_EQ(desktop.Boxes.size(), 1u);
    EXPECT_EQ(desktop.Boxes[0].Icon, TMessageIcon::Question);
    EXPECT_EQ(desktop.Boxes[0].Text, SendLanguageFileQuestion);
    EXPECT_EQ(desktop.Boxes[0].Caption, "Brovane");
    EXPECT_EQ(window->result(), QDialog::Accepted) << "answered No: nothing sent, closed";
}

TEST_F(EditorTest, AFolderThatCannotBeWrittenGivesTheMessageThenTheSaveDialog) {
    const QString missing = folder.Path() + "missing/";
    // The missing folder now comes first on the path, so Save tries to write there.
    engine.InsertPathFirst(missing);
    auto window = Open();
    window->ui().btSave->click();

    ASSERT_EQ(desktop.Boxes.size(), 1u);
    EXPECT_EQ(desktop.Boxes[0].Icon, TMessageIcon::Error);
    // The error text adds the file path and the system's reason on a line of their own.
    EXPECT_EQ(desktop.Boxes[0].Text,
              CouldNotSaveText + "\n" + missing + "nl-be.lng: No such file or directory");
    // The Save dialog is then offered with the same path. No names are queued, so it returns
    // empty, which means Cancel.
    EXPECT_EQ(desktop.Asked, std::vector<QString>{SaveLanguageFileTitle + "|" + missing + "nl-be.lng"});
    EXPECT_NE(window->result(), QDialog::Accepted) << "cancelled: the editor stays open";

    // The second click takes this name from the queue and writes the file there.
    desktop.SaveNames = {folder.Path() + "chosen.lng"};
    window->ui().btSave->click();
    // Only the first 14 bytes are compared: the signature, "[credits]" and CR LF.
    EXPECT_EQ(Read(folder.Path() + "chosen.lng").left(14), QByteArray("\xEF\xBB\xBF[credits]\r\n"));
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(EditorTest, NothingIsSavedUntilALanguageIsChosen) {
    engine.SetLanguage("fi");  // no translation: the existing-language list selects nothing
    auto window = Open();
    Ui::TfmSelfTranslate& ui = window->ui();
    ui.rbEditExistingTranslation->setChecked(true);
    EXPECT_TRUE(ui.cbLanguageLocale->isHidden());
    EXPECT_TRUE(ui.laBasedOn->isHidden());
    // In edit mode the active language is the selected existing one. With nothing selected it is
    // empty, and Save is disabled.
    EXPECT_EQ(window->GetActiveLanguage(), "");
    EXPECT_FALSE(ui.btSave->isEnabled());
    // Calling the slot directly gets past the disabled button. With no active language it returns
    // before any dialog appears or any file is written.
    window->btSaveClick();
    EXPECT_TRUE(desktop.Boxes.empty());
    EXPECT_TRUE(desktop.Asked.empty());
    // An empty language would give a file named just ".lng".
    EXPECT_FALSE(QFileInfo::exists(folder.Path() + ".lng"));
    EXPECT_NE(window->result(), QDialog::Accepted);

    // Back in create mode, the user's locale supplies the active language again.
    ui.rbCreateNewTranslation->setChecked(true);
    EXPECT_EQ(window->GetActiveLanguage(), "nl-be");
    EXPECT_TRUE(ui.btSave->isEnabled());

    // Neither language has a translation, so the grid is empty: nothing is written, the Save
    // dialog is offered.
    ASSERT_EQ(window->Model().rowCount(), 0);
    window->btSaveClick();
    EXPECT_TRUE(desktop.Boxes.empty());
    EXPECT_EQ(desktop.Asked, std::vector<QString>{SaveLanguageFileTitle + "|" + folder.Path() + "nl-be.lng"});
    EXPECT_FALSE(QFileInfo::exists(folder.Path() + "nl-be.lng"));
    EXPECT_NE(window->result(), QDialog::Accepted);
}

TEST_F(EditorTest, ShowSelfTranslateReturnsTheSavedLanguageElseTheOneGiven) {
    folder.Write("nl-be.lng", "[TfmMain]\r\n10003 = Browse\r\n");
    struct Case {
        const char* current;
        bool save;
        bool editMode;
        const char* expected;
    };
    // A run that saves returns the language it saved; a run closed without saving returns the
    // language passed in.
    const Case cases[] = {
        {"nl-be", true, true, "nl-be"},  // the user's own language: "Edit Existing"
        {"de", true, false, "nl-be"},    // a new translation for the user's language
        {"de", false, false, "de"},      // closed without saving
    };
    // All three cases share one desktop and one folder, and OnRun is replaced for each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        engine.SetLanguage(c.current);
        bool ran = false;
        desktop.OnRun = [&](TfmSelfTranslate& window) {
            ran = true;
            Ui::TfmSelfTranslate& ui = window.ui();
            EXPECT_EQ(ui.rbEditExistingTranslation->isChecked(), c.editMode);
            EXPECT_EQ(ui.cbLanguageLocale->isHidden(), c.editMode);
            EXPECT_EQ(window.UrlHome, "https://www.tarnwickel.example/");
            if (c.editMode) {
                EXPECT_EQ(Column(window, 1), (QStringList{"[TfmMain]", " Browse"}))
                    << "the grid is not reloaded for the mode";
                // The window is shown only long enough to render an image of it into the build
                // directory.
                window.show();
                window.grab().save(QStringLiteral(BROVANE_BINARY_DIR "/selftranslate.png"));
                window.hide();
            }
            if (c.save) window.ui().btSave->click();
            return window.result();
        };
        EXPECT_EQ(TfmSelfTranslate::ShowSelfTranslate(engine, c.current, "Brovane", "1.2.3",
                                                      "https://www.tarnwickel.example/"),
                  c.expected);
        EXPECT_TRUE(ran);
    }
}

// One part of a multipart/form-data body.
struct FormPart {
    QByteArray Headers;
    QByteArray Content;
};

// Splits a body of the form "--B CRLF part CRLF --B CRLF part CRLF --B--CRLF" by searching for CR
// LF followed by the delimiter. After each delimiter it checks for the closing "--" CR LF;
// otherwise it skips the CR LF that opens the next part.
std::vector<FormPart> Parts(const TRecordedRequest& request) {
    const QByteArray type = request.Headers.value("content-type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    EXPECT_TRUE(type.startsWith(prefix)) << type.toStdString();
    const QByteArray delimiter = "--" + type.mid(prefix.size());
    const QByteArray& body = request.Body;
    std::vector<FormPart> parts;
    EXPECT_TRUE(body.startsWith(delimiter + "\r\n"));
    // Begins right after the first delimiter and its CR LF.
    qsizetype at = delimiter.size() + 2;
    for (;;) {
        const qsizetype end = body.indexOf("\r\n" + delimiter, at);
        if (end < 0) break;
        const QByteArray part = body.mid(at, end - at);
        const qsizetype split = part.indexOf("\r\n\r\n");
        // A part's headers run up to its first empty line; the content starts after those four
        // bytes.
        parts.push_back({part.left(split), part.mid(split + 4)});
        // Steps over the CR LF and the delimiter: with a 10-byte delimiter found at offset 50, the
        // check for the close begins at 62.
        at = end + 2 + delimiter.size();
        if (body.mid(at) == "--\r\n") return parts;
        at += 2;
    }
    ADD_FAILURE() << "no closing delimiter";
    return parts;
}

class UploadTest : public EditorTest {
protected:
    // SendTimeout is static, so the fixture sets a short value and puts 60 s back afterwards,
    // keeping the change out of other tests.
    UploadTest() { TfmSelfTranslate::SendTimeout = 5s; }
    ~UploadTest() override { TfmSelfTranslate::SendTimeout = 60s; }

    bool Send(const QString& url) {
        return TfmSelfTranslate::SendLanguageFile("de", folder.Path() + "de.lng", "Brovane",
                                                  "1.2.3", url);
    }

    ScriptedHttpServer server;
};

TEST_F(UploadTest, FieldsInOrderThenTheFileUnderItsName) {
    // The server answers only this path; the upload appends it to the home URL it is given.
    server.Answer("/lib/translate.php", {.Body = "Thank you"});
    EXPECT_TRUE(Send(server.Url("/").toString()));

    ASSERT_EQ(server.Requests().size(), 1u);
    const TRecordedRequest& request = server.Requests()[0];
    EXPECT_EQ(request.Method, "POST");
    EXPECT_EQ(request.Path, "/lib/translate.php");
    // The length header must match the body size exactly.
    EXPECT_EQ(request.Headers.value("content-length").toLongLong(), request.Body.size());
    const std::vector<FormPart> parts = Parts(request);
    ASSERT_EQ(parts.size(), 4u);
    const char* expected[][2] = {
        {"Content-Disposition: form-data; name=\"type\"", "Brovane"},
        {"Content-Disposition: form-data; name=\"version\"", "1.2.3"},
        {"Content-Disposition: form-data; name=\"language\"", "de"},
        {"Content-Disposition: form-data; name=\"file\"; filename=\"de.lng\"\r\n"
         "Content-Type: application/octet-stream",
         nullptr},
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].Headers, expected[i][0]);
        // The file part carries the file's bytes unchanged, signature and CR LF included.
        EXPECT_EQ(parts[i].Content, expected[i][1] ? QByteArray(expected[i][1]) : kGerman);
    }
    ASSERT_EQ(desktop.Boxes.size(), 1u);
    EXPECT_EQ(desktop.Boxes[0].Icon, TMessageIcon::Information);
    // The server's answer follows the fixed text, on a new line.
    EXPECT_EQ(desktop.Boxes[0].Text, ReceivedResponseText + "\nThank you");
    EXPECT_EQ(desktop.Boxes[0].Caption, "Brovane");
}

TEST_F(UploadTest, ALongAnswerIsCutAtCharacterBounds) {
    // 299 characters, then one outside the Basic Multilingual Plane that would be cut in two.
    const QByteArray answer = "<b>" + QByteArray(296, 'a') + "\xF0\x9F\x98\x80" + "tail";
    server.Answer("/lib/translate.php", {.Body = answer});
    EXPECT_TRUE(Send(server.Url("/").toString()));
    ASSERT_EQ(desktop.Boxes.size(), 1u);
    EXPECT_EQ(desktop.Boxes[0].Text,
              ReceivedResponseText + "\n<b>" + QString(296, 'a') + "...");
}

TEST_F(UploadTest, AnAnswerThatIsNotUtf8IsReadAsWindows1252) {
    // A lone \xF6 is not valid UTF-8, so the whole answer is decoded as Windows-1252.
    server.Answer("/lib/translate.php", {.Body = "Danke sch\xF6n"});
    EXPECT_TRUE(Send(server.Url("/").toString()));
    ASSERT_EQ(desktop.Boxes.size(), 1u);
    EXPECT_EQ(desktop.Boxes[0].Text, ReceivedResponseText + "\nDanke sch\u00F6n");
}

// The answer comes from the network: Qt's box must not read it as rich text.
TEST_F(UploadTest, QtsMessageBoxShowsTheAnswerAsPlainText) {
    // Passing null drops the scripted desktop, so real QMessageBox dialogs appear.
    SetSelfTranslateDesktop(nullptr);
    server.Answer("/lib/translate.php", {.Body = "<b>bold</b>"});
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer closer;
    // Every 10 ms the timer finds any visible box, records its format and text and closes it,
    // since the box would otherwise block Send.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible()) continue;
            format = box->textFormat();
            shown = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(10);
    EXPECT_TRUE(Send(server.Url("/").toString()));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, ReceivedResponseText + "\n<b>bold</b>");
}

TEST_F(UploadTest, AnErrorStatusOrAClosedPortIsReportedAsUnableToSend) {
    // A 500 status counts as a failure even though a body comes with it.
    server.Answer("/lib/translate.php", {.Status = 500, .Body = "broken"});
    EXPECT_FALSE(Send(server.Url("/").toString()));
    ScriptedHttpServer closed;
    const QString url = closed.Url("/").toString();
    // The URL is taken before the server closes, so the second send meets a closed port.
    closed.Close();
    EXPECT_FALSE(Send(url));

    ASSERT_EQ(desktop.Boxes.size(), 2u);
    for (const ScriptedDesktop::Box& box : desktop.Boxes) {
        EXPECT_EQ(box.Icon, TMessageIcon::Information);
        EXPECT_EQ(box.Text, UnableToSendText);
    }
    // The failure text must include kSupportEmail.
    EXPECT_TRUE(UnableToSendText.contains(kSupportEmail));
}

TEST_F(UploadTest, ASilentServerTimesOut) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Accepted sockets are parented to the server, kept open and never answered, so only the
    // timeout ends the wait.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection()) socket->setParent(&silent);
    });
    // Lowered to 1 s; finishing in under 10 s shows that this timeout, not a longer one, ended the
    // wait.
    TfmSelfTranslate::SendTimeout = 1s;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(Send(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    EXPECT_LT(timer.elapsed(), 10000);
    ASSERT_EQ(desktop.Boxes.size(), 1u);
    EXPECT_EQ(desktop.Boxes[0].Text, UnableToSendText);
}

TEST_F(UploadTest, TheEditorSendsTheSavedFileWhenTheUserAgrees) {
    // The answer arrives one byte per 100 ms, which keeps the upload going long enough for the
    // watch timer to sample the controls.
    server.Answer("/lib/translate.php", {.Body = "ok", .ChunkSize = 1, .ChunkDelayMs = 100});
    desktop.Answer = true;
    auto window = Open();
    window->UrlHome = server.Url("/").toString();
    std::vector<bool> enabledDuringUpload;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const Ui::TfmSelfTranslate& ui = window->ui();
        // Records at each tick whether any control that starts a command was enabled.
        enabledDuringUpload.push_back(ui.btSave->isEnabled() || ui.btLoad->isEnabled() ||
                                      ui.cbLanguageLocale->isEnabled() ||
                                      ui.listTranslation->isEnabled());
    });
    watch.start(10);
    window->ui().btSave->click();
    watch.stop();
    // At least one tick must have run; otherwise the check below would pass without testing
    // anything.
    EXPECT_FALSE(enabledDuringUpload.empty());
    EXPECT_EQ(std::count(enabledDuringUpload.begin(), enabledDuringUpload.end(), true), 0)
        << "no command can start while the upload waits";

    ASSERT_EQ(server.Requests().size(), 1u);
    const std::vector<FormPart> parts = Parts(server.Requests()[0]);
    ASSERT_EQ(parts.size(), 4u);
    // The editor sends the active language, nl-be, together with the file it has just saved.
    EXPECT_EQ(parts[2].Content, "nl-be");
    EXPECT_TRUE(parts[3].Headers.contains("filename=\"nl-be.lng\""));
    EXPECT_EQ(parts[3].Content, Read(folder.Path() + "nl-be.lng"));
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

}  // namespace
