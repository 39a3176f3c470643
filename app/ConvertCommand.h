// The main window's Convert and Copy to Clipboard commands without the window: the proposed
// output file, the writer for the page and output chosen, the report of a failure, opening the
// written file, and the clipboard text of a list.
#pragma once

#include <QString>
#include <functional>

#include "app/ParsedRowTexts.h"

class TParsedFilePresenter;
class TParsedListModel;

// The outputs, in the order in which the window tests its radio buttons; CSV when none of the
// others is chosen.
enum class TOutputKind { POSH, CSVMint, XLS, XLSX, PDF, CSV };

// The Settings page's output options.
struct TOutputOptions {
    TOutputKind Kind = TOutputKind::CSV;
    bool FirstRowColumnNames = true;
    bool Clean = false;          // "Clean to avoid quotes"
    bool FixReferences = false;  // "Add R to references"
    bool OpenAfterSave = true;
};

// What the commands read and where they report.
struct TOutputSource {
    const TParsedFilePresenter& Presenter;
    TParsedListModel* Transactions = nullptr;
    TParsedListModel* Categories = nullptr;
    TParsedListModel* Memorized = nullptr;
    // The window's status bar; may be empty.
    std::function<void(const QString&)> SetStatusBar;
};

// The presenter with the models of its three lists.
TOutputSource OutputSourceOf(const TParsedFilePresenter& presenter,
                             std::function<void(const QString&)> setStatusBar = {});

// Texts of the "CSV Mint" success, English defaults.
namespace OutputTexts {
extern QString MintSaved;         // "CSV Mint file is saved"
extern QString MintInstructions;  // two lines: where to copy the file, how to import it
extern QString SavedTo;           // "%1 saved to %2": the output's name, the file
extern QString SavedAsCsvTo;      // "CSV saved to %1 (...)": a list that is written as CSV only
extern QString ReplaceFile;       // "%1 already exists. ..."
}  // namespace OutputTexts

// How the save dialog is set up for one Convert.
struct TSaveProposal {
    QString FileName;    // the name to preset
    QString Filter;      // "(*.csv)", in Qt's filter form
    QString DefaultExt;  // "csv", for a name typed without extension
};

// The proposal: the loaded file's name (fileBoxText) without its extension, followed by the page
// suffix ("-" and pageText on the Categories and Memorized pages), the output's suffix ("-posh",
// "-mint") and the output's extension (".csv" on the Categories and Memorized pages, which write
// CSV whatever the output). The full path while the dialog has no file name yet (the first
// Convert), the name alone afterwards.
TSaveProposal ProposeSaveFile(TListKind page, const QString& pageText, TOutputKind kind,
                              const QString& fileBoxText, const QString& dialogFileName);

// The writers of the Convert command. Each writes the checked rows of its list in display order
// and returns true, or shows "Cannot save to this file" and returns false, leaving any old file
// and the records as they were.
// The Transactions list as general CSV, or as POSH when options.Kind is POSH.
bool SaveCSVFile(const QString& aFileName, const TOutputSource& source,
                 const TOutputOptions& options);
bool SaveCSVFileCategories(const QString& aFileName, const TOutputSource& source,
                           const TOutputOptions& options);
bool SaveCSVFileMemorized(const QString& aFileName, const TOutputSource& source,
                          const TOutputOptions& options);
// Also puts the success into the status bar and tells the user how to import the file.
bool SaveCSVMintFile(const QString& aFileName, const TOutputSource& source);
// XLS or XLSX by the name's extension.
bool SaveXLSFile(const QString& aFileName, const TOutputSource& source,
                 const TOutputOptions& options);
// The transaction report as PDF; true when the file exists afterwards.
bool SavePDFFile(const QString& aFileName, const TOutputSource& source);

// The Convert command once the file is chosen: sets CleanForQuotes, runs the page's writer, says
// in the status bar what was saved where, and opens the file when it was written and
// options.OpenAfterSave. The Categories and Memorized pages always write their general CSV, under
// the chosen name with its extension changed to ".csv" when it had another (asking before such a
// file is replaced). True when the file was written.
bool ConvertToFile(const QString& chosenName, TListKind page, const TOutputSource& source,
                   const TOutputOptions& options);

// The checked rows of a list as tab-separated lines, each ended by CR LF, after its header line
// when firstRowColumnNames; nothing is encoded. May raise FormatError.
QString ClipboardText(const TParsedFilePresenter& presenter, const TParsedListModel& list,
                      bool firstRowColumnNames);
// Replaces the clipboard's content with the ClipboardText of the page's list; false (and the
// clipboard unchanged) when it could not be built.
bool CopyToClipboard(TListKind page, const TOutputSource& source, bool firstRowColumnNames);
