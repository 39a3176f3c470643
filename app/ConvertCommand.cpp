/*
 * Carries out the Convert and Copy to Clipboard commands without the window. ProposeSaveFile
 * presets the save dialog. ConvertToFile then sets CleanForQuotes from the options, runs the Save
 * function for the page and output kind, and reports in the status bar. Each Save function runs
 * its writer inside Guarded, which shows a busy cursor, turns any exception into a "Cannot save"
 * message and returns false. The lists come through TOutputSource, and Require checks its model
 * pointers inside the guard, so a missing list becomes a reported failure. ClipboardText builds
 * tab-separated lines from the presenter's row texts, and CopyToClipboard puts them on the
 * clipboard only once they are complete.
 */
#include "app/ConvertCommand.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <stdexcept>

#include "app/CSVParser.h"
#include "app/CsvWriters.h"
#include "app/ParsedFilePresenter.h"
#include "app/listview/ParsedListModel.h"
#include "app/SpreadsheetWriter.h"
#include "app/TransactionPrinter.h"
#include "app/utils.h"

namespace OutputTexts {
// The texts are non-const, so they can be reassigned before a command uses them; SavedTo,
// SavedAsCsvTo and ReplaceFile are filled in with arg().
QString MintSaved = QStringLiteral("CSV Mint file is saved");
QString MintInstructions = QStringLiteral(
    "First copy the CSV file to your Mac.\n"
    "Then start Quicken 2015 for Mac and choose the Mint CSV import under File > Import.");
QString SavedTo = QStringLiteral("%1 saved to %2");
QString SavedAsCsvTo =
    QStringLiteral("CSV saved to %1 (the Categories and Memorized lists are written as CSV only)");
QString ReplaceFile = QStringLiteral("%1 already exists.\nDo you want to replace it?");
}  // namespace OutputTexts

namespace {

// The reason, when known, goes below the message: the system's ("No space left on device") or
// the format's (its row limit).
void ReportSaveFailure(const QString& reason) {
    // An exception without a message, or one not derived from std::exception, gives an empty
    // reason, and then only the bare message is shown.
    MsgBox(reason.isEmpty() ? PresenterTexts::CannotSaveToFile
                            : PresenterTexts::CannotSaveToFile + QStringLiteral("\n\n") + reason,
           MB_OK);
}

// The busy cursor while a writer runs: a large workbook or report takes seconds.
class BusyCursor {
public:
    // The cursor is changed only under a QApplication. With no application object, or with a
    // QCoreApplication, qobject_cast yields null and nothing is set or restored. FShown makes the
    // destructor restore only what the constructor set.
    BusyCursor() : FShown(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        if (FShown) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor() {
        if (FShown) QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool FShown;
};

// Runs one writer at the command boundary, under the busy cursor: any failure is reported (with
// the normal cursor back), never passed on.
template <class Write>
bool Guarded(Write write) {
    QString reason;
    {
        // The inner block ends the BusyCursor before ReportSaveFailure, so the message box appears
        // with the normal cursor. The early return leaves through the same destructor.
        const BusyCursor busy;
        try {
            write();
            return true;
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        } catch (...) {
        }
    }
    ReportSaveFailure(reason);
    return false;
}

// What a save wrote, for the status bar.
QString OutputName(TListKind page, TOutputKind kind) {
    // The Categories and Memorized pages write CSV whatever kind is chosen, so only the
    // Transactions page names the kind.
    if (page != TListKind::Transactions) return QStringLiteral("CSV");
    switch (kind) {
        case TOutputKind::POSH:
            return QStringLiteral("POSH");
        case TOutputKind::CSVMint:
            return QStringLiteral("CSV Mint");
        case TOutputKind::XLS:
            return QStringLiteral("XLS");
        case TOutputKind::XLSX:
            return QStringLiteral("XLSX");
        case TOutputKind::PDF:
            return QStringLiteral("PDF");
        case TOutputKind::CSV:
            break;
    }
    return QStringLiteral("CSV");
}

TParsedListModel& Require(TParsedListModel* list) {
    // This is thrown inside Guarded's lambdas, so a list the source lacks is reported as a save
    // failure with this text as its reason.
    if (list == nullptr) throw std::logic_error("the list is missing");
    return *list;
}

// The name without its extension: the part from the last "." of the name part on.
QString WithoutExtension(const QString& path) {
    // Only a dot after the last slash counts. "/data/v1.2/bank" stays whole, "/data/bank.qif"
    // becomes "/data/bank", and a name with no dot is returned unchanged.
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.left(dot) : path;
}

QString NamePart(const QString& path) {
    // With no slash, lastIndexOf gives -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The list's header (row -1) or the texts of one of its rows; false for a row whose record is not
// of the list's kind.
bool FillRow(const TParsedFilePresenter& presenter, const TParsedListModel& list, int row,
             QStringList& cells) {
    // Row -1 passes a null record, which gives the header. For a real row, a null record from the
    // model means the row holds another kind, and false tells the caller to skip it.
    if (list.Kind() == TListKind::Categories) {
        const TParsedCategory* C = row < 0 ? nullptr : list.Category(row);
        if (row >= 0 && C == nullptr) return false;
        presenter.PopulateHeaderOrRowCategory(cells, C);
        return true;
    }
    const TParsedTransaction* T = row < 0 ? nullptr : list.Transaction(row);
    if (row >= 0 && T == nullptr) return false;
    if (list.Kind() == TListKind::Memorized)
        presenter.PopulateHeaderOrRowMemorized(cells, T);
    else
        presenter.PopulateHeaderOrRow(cells, T);
    return true;
}

}  // namespace

TOutputSource OutputSourceOf(const TParsedFilePresenter& presenter,
                             std::function<void(const QString&)> setStatusBar) {
    // The source keeps a reference to presenter, so it must not outlive the presenter.
    return {presenter, presenter.TransactionsModel(), presenter.CategoriesModel(),
            presenter.MemorizedModel(), std::move(setStatusBar)};
}

TSaveProposal ProposeSaveFile(TListKind page, const QString& pageText, TOutputKind kind,
                              const QString& fileBoxText, const QString& dialogFileName) {
    // Example: the Categories page with pageText "Categories", kind XLS, fileBoxText
    // "/home/u/bank.qif" and an empty dialogFileName. The suffix is "-Categories" and the
    // extension ".xls" is later forced to ".csv", giving "/home/u/bank-Categories.csv", filter
    // "(*.csv)" and default "csv". POSH and CSVMint add their suffix on every page, so a result
    // like "-Categories-posh.csv" is possible.
    QString suffix = page == TListKind::Transactions ? QString() : u'-' + pageText;
    QString extension = QStringLiteral(".csv");
    switch (kind) {
        case TOutputKind::POSH:
            suffix += QStringLiteral("-posh");
            break;
        case TOutputKind::CSVMint:
            suffix += QStringLiteral("-mint");
            break;
        case TOutputKind::XLS:
            extension = QStringLiteral(".xls");
            break;
        case TOutputKind::XLSX:
            extension = QStringLiteral(".xlsx");
            break;
        case TOutputKind::PDF:
            extension = QStringLiteral(".pdf");
            break;
        case TOutputKind::CSV:
            break;
    }
    // The Categories and Memorized pages write CSV whatever the output: under a workbook or PDF
    // name the file would be handed to a program that cannot read it.
    if (page != TListKind::Transactions) extension = QStringLiteral(".csv");
    const QString base = dialogFileName.isEmpty() ? WithoutExtension(fileBoxText)
                                                  : WithoutExtension(NamePart(fileBoxText));
    // extension.mid(1) drops the leading dot to give the dialog's default extension.
    return {base + suffix + extension, QStringLiteral("(*") + extension + u')', extension.mid(1)};
}

bool SaveCSVFile(const QString& aFileName, const TOutputSource& source,
                 const TOutputOptions& options) {
    return Guarded([&] {
        // The lambda captures by reference and runs at once inside Guarded, so the captured names
        // and options stay valid.
        WriteCSVFile(aFileName, source.Presenter, Require(source.Transactions),
                     options.Kind == TOutputKind::POSH ? TCsvLayout::POSH : TCsvLayout::General,
                     options.FirstRowColumnNames, options.FixReferences);
    });
}

bool SaveCSVFileCategories(const QString& aFileName, const TOutputSource& source,
                           const TOutputOptions& options) {
    return Guarded([&] {
        WriteCSVFileCategories(aFileName, source.Presenter, Require(source.Categories),
                               options.FirstRowColumnNames);
    });
}

bool SaveCSVFileMemorized(const QString& aFileName, const TOutputSource& source,
                          const TOutputOptions& options) {
    return Guarded([&] {
        WriteCSVFileMemorized(aFileName, source.Presenter, Require(source.Memorized),
                              options.FirstRowColumnNames);
    });
}

bool SaveCSVMintFile(const QString& aFileName, const TOutputSource& source) {
    // The status text and the instructions follow only a successful write, and they come after
    // Guarded, so the normal cursor is back.
    if (!Guarded([&] { WriteCSVMintFile(aFileName, Require(source.Transactions)); })) return false;
    if (source.SetStatusBar) source.SetStatusBar(OutputTexts::MintSaved);
    MsgBox(OutputTexts::MintInstructions, MB_OK | MB_ICONINFORMATION);
    return true;
}

bool SaveXLSFile(const QString& aFileName, const TOutputSource& source,
                 const TOutputOptions& options) {
    return Guarded([&] {
        WriteXLSFile(aFileName, source.Presenter, Require(source.Transactions),
                     options.FirstRowColumnNames);
    });
}

bool SavePDFFile(const QString& aFileName, const TOutputSource& source) {
    const bool written =
        Guarded([&] { ExportTransactionsToPdf(aFileName, &Require(source.Transactions)); });
    // Success also needs the file to exist afterwards, so a writer that returns without an
    // exception but leaves no file still yields false.
    return written && QFileInfo::exists(aFileName);
}

bool ConvertToFile(const QString& chosenName, TListKind page, const TOutputSource& source,
                   const TOutputOptions& options) {
    // The Categories and Memorized lists are written as CSV only: under another extension no
    // program would read the file.
    QString fileName = chosenName;
    // The test is on the name part and ignores case, so "Out.CSV" keeps its name and a dot in a
    // folder name does not count. On these pages "/x/list.xlsx" becomes "/x/list.csv".
    const bool renamed = page != TListKind::Transactions &&
                         !NamePart(chosenName).endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    if (renamed) {
        fileName = WithoutExtension(chosenName) + QStringLiteral(".csv");
        // The save dialog asked about the name chosen, not about this one.
        if (QFileInfo::exists(fileName) && !AskYesNo(OutputTexts::ReplaceFile.arg(fileName)))
            return false;
    }
    // This is set before any writer runs. The CSV writers read CleanForQuotes once at their start,
    // and QuoteCSVField reads it for every field.
    CleanForQuotes = options.Clean;
    bool written = false;
    if (page == TListKind::Categories) {
        written = SaveCSVFileCategories(fileName, source, options);
    } else if (page == TListKind::Memorized) {
        written = SaveCSVFileMemorized(fileName, source, options);
    } else {
        switch (options.Kind) {
            case TOutputKind::CSVMint:
                written = SaveCSVMintFile(fileName, source);
                break;
            case TOutputKind::XLS:
            case TOutputKind::XLSX:
                written = SaveXLSFile(fileName, source, options);
                break;
            case TOutputKind::PDF:
                written = SavePDFFile(fileName, source);
                break;
            case TOutputKind::POSH:
            case TOutputKind::CSV:
                written = SaveCSVFile(fileName, source, options);
                break;
        }
    }
    if (!written) return false;
    // A Transactions CSVMint save has already put its own text in the status bar, so it is not
    // overwritten here.
    if (source.SetStatusBar &&
        !(page == TListKind::Transactions && options.Kind == TOutputKind::CSVMint)) {
        if (renamed)
            source.SetStatusBar(OutputTexts::SavedAsCsvTo.arg(fileName));
        else
            source.SetStatusBar(OutputTexts::SavedTo.arg(OutputName(page, options.Kind), fileName));
    }
    if (options.OpenAfterSave) ShellOpen(fileName);
    return true;
}

QString ClipboardText(const TParsedFilePresenter& presenter, const TParsedListModel& list,
                      bool firstRowColumnNames) {
    QString text;
    QStringList cells;
    // Each line joins the cells with tabs and ends with CR LF, the last line included. Nothing is
    // encoded, so a tab or line break inside a cell goes to the clipboard unchanged.
    const auto addLine = [&] {
        text += cells.join(u'\t');
        text += QStringLiteral("\r\n");
    };
    if (firstRowColumnNames) {
        FillRow(presenter, list, -1, cells);
        addLine();
    }
    // IsChecked is tested first, so unchecked rows never reach the presenter. Rows of another
    // record kind are dropped by FillRow.
    for (int row = 0; row < list.RowCount(); ++row)
        if (list.IsChecked(row) && FillRow(presenter, list, row, cells)) addLine();
    return text;
}

bool CopyToClipboard(TListKind page, const TOutputSource& source, bool firstRowColumnNames) {
    // Any page other than Categories and Memorized uses the Transactions list.
    TParsedListModel* list = page == TListKind::Categories  ? source.Categories
                             : page == TListKind::Memorized ? source.Memorized
                                                            : source.Transactions;
    if (list == nullptr) return false;
    QString text;
    // Any exception while the text is built leaves the clipboard untouched, because setText runs
    // only after the text is complete.
    try {
        text = ClipboardText(source.Presenter, *list, firstRowColumnNames);
    } catch (...) {
        return false;
    }
    QGuiApplication::clipboard()->setText(text);
    return true;
}
