/*
 * Runs the statement presenter with no window: an offscreen QApplication, the program modules,
 * message boxes turned into stderr lines, the stored options and language read as the window reads
 * them, and three hidden table views for the presenter's lists. Each input is expanded into files,
 * each file is loaded through the presenter, and a failure is noted without stopping the loop. The
 * transactions model is then written once to the output. The guard objects are declared in the
 * order they must be set up and are torn down in reverse, which puts the previous message handler
 * and desktop services back.
 */
#include "app/quiet_conversion.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <cstdio>
#include <exception>

#include "app/CSVParser.h"
#include "app/CsvWriters.h"
#include "app/ParsedFilePresenter.h"
#include "app/command_line.h"
#include "app/main_window_texts.h"
#include "app/program_start.h"
#include "app/settings_helper.h"
#include "app/utils.h"
#include "localisation/translator.h"
#include "statement/DateHelper.h"

namespace {

// One line per warning on stderr, in the local 8-bit encoding: "brovane: subject: text".
void Warn(const QString& subject, const QString& text) {
    const QString line =
        QStringLiteral("brovane: ") + subject + QStringLiteral(": ") + text + u'\n';
    std::fputs(line.toLocal8Bit().constData(), stderr);
}

// Qt's own notes about the environment (no runtime folder, no fonts, ...) mean nothing to someone
// converting files; only its serious messages pass.
class QtNotesSilenced {
public:
    // The previous handler is kept in a static member because Filter is installed as a plain
    // function pointer with no object to read from.
    QtNotesSilenced() { FPrevious = qInstallMessageHandler(&Filter); }
    ~QtNotesSilenced() { qInstallMessageHandler(FPrevious); }
    QtNotesSilenced(const QtNotesSilenced&) = delete;
    QtNotesSilenced& operator=(const QtNotesSilenced&) = delete;

private:
    static void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Debug, info and warning messages are dropped; critical and fatal ones go to the earlier
        // handler, or straight to stderr when there was none.
        if (type != QtCriticalMsg && type != QtFatalMsg) return;
        if (FPrevious != nullptr) {
            FPrevious(type, context, text);
        } else {
            std::fputs(qUtf8Printable(qFormatLogMessage(type, context, text) + u'\n'), stderr);
        }
    }
    static inline QtMessageHandler FPrevious = nullptr;
};

// Message boxes become lines on stderr about the file being worked on.
class QuietDesktop : public IDesktopServices {
public:
    // Installs itself at construction and reinstalls the previous services in the destructor.
    QuietDesktop() : FPrevious(SetDesktopServices(this)) {}
    ~QuietDesktop() override { SetDesktopServices(FPrevious); }
    QuietDesktop(const QuietDesktop&) = delete;
    QuietDesktop& operator=(const QuietDesktop&) = delete;

    QString Subject;
    bool Reported = false;

    // Answers 0 whatever buttons were asked for; Reported lets the loop know that this file gave
    // trouble.
    int MessageBox(const QString& text, const QString&, unsigned) override {
        Warn(Subject, text);
        Reported = true;
        return 0;
    }
    void OpenUrl(const QUrl&) override {}

private:
    IDesktopServices* FPrevious;
};

struct StoredOptions {
    int DateFormatIndex = 0;
    bool Clean = false;
    bool FixReferences = false;
};

// The options that the main window would read at start.
StoredOptions ReadStoredOptions() {
    InitStorageFiles(QStringLiteral("Brovane"));
    const TStorage& storage = AppStorage();
    StoredOptions options;
    // -1 stands for no stored value, in which case the date helper chooses from an empty sample.
    // An index outside 0 to 2 becomes 0, so a stored 5 reads as 0.
    options.DateFormatIndex = storage.ReadInteger(QStringLiteral("inputdateformat"), -1);
    if (options.DateFormatIndex == -1)
        options.DateFormatIndex = TDateHelper::GetDateFormatIndex(std::string_view());
    if (options.DateFormatIndex < 0 || options.DateFormatIndex > 2) options.DateFormatIndex = 0;
    options.Clean = storage.ReadBoolean(QStringLiteral("cleanforquotes"), false);
    options.FixReferences = storage.ReadBoolean(QStringLiteral("fixreferences"), false);
    return options;
}

// The column captions and messages in the stored language, taken from the data folder first, as
// the window would have them. A language file that cannot be read leaves them in English.
void TranslateToStoredLanguage() {
    const QString product = QStringLiteral("Brovane");
    SetTranslatorAppName(product);
    try {
        TVarmothTranslator& translator = GetTranslator();
        const QString language =
            AppStorage().ReadString(QStringLiteral("language"), translator.Language());
        // The translator's language changes only when the stored one differs from it.
        if (language != translator.Language()) translator.SetLanguage(language);
        TranslateMainWindowTexts(GetTranslatorWithPath(
            GetAppDataFolder(product, QString(), CompanyStorage().StorageFolder())));
    } catch (const ELanguageFileError& e) {
        Warn(QString::fromStdString(e.FileName()), QString::fromUtf8(e.what()));
    }
}

// The presenter's three lists, never shown; they free their rows when the conversion ends.
class HiddenLists {
public:
    // The presenter gets the three views and null for its other controls; column fitting and the
    // loading indicator are turned off, as nothing is drawn.
    HiddenLists() {
        TParsedFilePresenter& presenter = GetParsedFilePresenter();
        presenter.Init(&FTransactions, &FCategories, &FMemorized, nullptr, nullptr, nullptr,
                       nullptr);
        presenter.SetFitColumns(false);
        presenter.SetShowLoading(false);
        presenter.ClearListView(nullptr, 0);
        // Reads the column captions as they are now, so these lists must be made after the texts
        // have been translated.
        presenter.PopulateColumnHeader();
    }
    // Runs before the member views are destroyed, so the rows are cleared while the views still
    // exist.
    ~HiddenLists() {
        GetParsedFilePresenter().ClearListView(nullptr, 0);
        GetParsedFilePresenter().SetFitColumns(true);
        GetParsedFilePresenter().SetShowLoading(true);
    }
    HiddenLists(const HiddenLists&) = delete;
    HiddenLists& operator=(const HiddenLists&) = delete;

private:
    QTableView FTransactions, FCategories, FMemorized;
};

// False after telling why, when the file exists but cannot be read.
bool Readable(const QString& file) {
    // The file is opened read-only only as a test and is closed again when probe goes out of
    // scope; QFile's error text goes into the warning.
    QFile probe(file);
    if (probe.open(QIODevice::ReadOnly)) return true;
    Warn(file, PresenterTexts::CannotOpenFile + QStringLiteral(" (") + probe.errorString() + u')');
    return false;
}

}  // namespace

int RunQuietConversion(const QStringList& inputs, const QString& output,
                       const std::function<void(int)>& atEnd) {
    // Nothing is shown, so no display is asked for; the file names stay out of Qt's option parsing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the QApplication so that the notes Qt prints while starting are filtered as
    // well.
    const QtNotesSilenced silenced;
    int argc = 1;
    char name[] = "brovane";
    // Qt requires argc and argv to outlive the QApplication; both live on this frame, which
    // outlasts it.
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // Declared after the application, so the modules end before it is destroyed.
    const TProgramModules modules;

    QuietDesktop desktop;
    // Must run before the translation below, which reads the language from the storage that this
    // call sets up.
    const StoredOptions options = ReadStoredOptions();
    TranslateToStoredLanguage();
    HiddenLists lists;
    TParsedFilePresenter& presenter = GetParsedFilePresenter();

    bool inputFailed = false;
    for (const QString& input : inputs) {
        const QStringList files = ExpandFileMask(input);
        // A name that matches nothing counts as a failure, but the remaining inputs are still
        // converted.
        if (files.isEmpty()) {
            Warn(input, QStringLiteral("no file matches this name"));
            inputFailed = true;
        }
        for (const QString& file : files) {
            if (!Readable(file)) {
                inputFailed = true;
                continue;
            }
            desktop.Subject = file;
            desktop.Reported = false;
            // A load that found transactions is recorded for Undo.
            const qsizetype loads = presenter.LoadList().size();
            try {
                presenter.ShowFile(file, QString(), options.DateFormatIndex);
            } catch (const std::exception& e) {
                Warn(file, QString::fromUtf8(e.what()));
                // A thrown load counts as reported: it is warned about once and makes the input
                // fail.
                desktop.Reported = true;
            }
            // If LoadList kept its size and nothing was reported, the file held no transactions:
            // for example 2 entries before and 2 after. That is a warning only and does not make
            // the input fail.
            if (!desktop.Reported && presenter.LoadList().size() == loads)
                Warn(file, PresenterTexts::NoTransactionsFound);
            inputFailed = inputFailed || desktop.Reported;
        }
    }

    // The global option is set just before writing, once every file has been loaded.
    CleanForQuotes = options.Clean;
    try {
        // The output is written even when every input failed, which leaves only the header row.
        WriteCSVFile(output, presenter, *presenter.TransactionsModel(), TCsvLayout::General, true,
                     options.FixReferences);
    } catch (const std::exception& e) {
        Warn(output, PresenterTexts::CannotSaveToFile + QStringLiteral(" (") +
                         QString::fromUtf8(e.what()) + u')');
        // Output failure outranks any input failure. atEnd receives the code before the return, so
        // in the program the process ends here.
        if (atEnd) atEnd(qeOutputNotWritten);
        return qeOutputNotWritten;
    }
    // For example, three inputs with one unreadable and the output written give qeInputNotRead, 2.
    const int code = inputFailed ? qeInputNotRead : qeConverted;
    if (atEnd) atEnd(code);
    return code;
}
