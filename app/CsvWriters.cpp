/*
 * Writes the lists to text files through TTextFileWriter in three layouts. The general layout
 * takes each row's cells from a presenter routine and encodes them with AppendCSVLine under the
 * regional list separator. It builds the rows in batches through MakeInOrder, whose texts are
 * written in row order. The POSH and CSVMint layouts instead fill fixed columns from each
 * transaction. Every writer reads CleanForQuotes once, skips unchecked rows and rows without a
 * record of its kind, and ends with Commit, while the Populate…Line functions build a single
 * joined line with a caller's item filter.
 */
#include "app/CsvWriters.h"

#include <cmath>
#include <vector>

#include "app/CSVParser.h"
#include "app/OrderedBatches.h"
#include "app/ParsedFilePresenter.h"
#include "app/listview/ParsedListModel.h"
#include "app/TextFileWriter.h"
#include "statement/FormatMask.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/TextPrimitives.h"

namespace {

// This is a const presenter member that fills the cells for one record, or the header cells when
// WriteGeneral passes a null record.
template <class Record>
using TRowRoutine = void (TParsedFilePresenter::*)(TRowCells&, const Record*) const;

const std::string& ListSeparator() {
    return DefaultFormatSettings().ListSeparator;
}

template <class Record>
std::string PopulateLine(const TParsedFilePresenter& presenter, TRowRoutine<Record> routine,
                         std::string_view c, const Record* record,
                         TPrepareFunction PrepareFunction) {
    TRowCells cells;
    (presenter.*routine)(cells, record);
    // The cells are copied into strings because JoinStrings takes a vector of them; c is the
    // separator, and PrepareFunction is passed on as the item filter.
    return JoinStrings(c, std::vector<std::string>(cells.begin(), cells.end()), PrepareFunction);
}

// The general layout of one list: the header and the cells encoded alike, so that a caption with
// the separator or a quote cannot shift the columns. The rows are made on several threads, each
// keeping its cells' buffers from row to row.
template <class Record, class RecordOfRow>
void WriteGeneral(const QString& aFileName, const TParsedFilePresenter& presenter,
                  const TParsedListModel& list, bool firstRowColumnNames,
                  TRowRoutine<Record> routine, RecordOfRow recordOfRow) {
    const std::string& separator = ListSeparator();
    // The separator and mode are read once, so every batch, whichever thread builds it, encodes
    // with the same values even if CleanForQuotes changes during the write.
    const bool clean = CleanForQuotes;
    TTextFileWriter file(aFileName);
    if (firstRowColumnNames) {
        TRowCells cells;
        (presenter.*routine)(cells, nullptr);
        // The header goes through PendingText and EndLine. The batch lambda below appends "\r\n"
        // itself, because its text is handed to WriteLines whole.
        AppendCSVLine(file.PendingText(), cells, separator, clean);
        file.EndLine();
    }
    MakeInOrder(
        list.RowCount(),
        [&](int first, int last, std::string& text) {
            TRowCells cells;
            for (int row = first; row < last; ++row) {
                const Record* record = recordOfRow(list, row);
                // The record is looked up before the check, and a row is skipped when either test
                // fails.
                if (record == nullptr || !list.IsChecked(row)) continue;
                (presenter.*routine)(cells, record);
                AppendCSVLine(text, cells, separator, clean);
                text.append("\r\n");
            }
        },
        [&](const std::string& text) { file.WriteLines(text); });
    // Commit is reached only if no step above threw.
    file.Commit();
}

const TParsedTransaction* TransactionOfRow(const TParsedListModel& list, int row) {
    return list.Transaction(row);
}
const TParsedCategory* CategoryOfRow(const TParsedListModel& list, int row) {
    return list.Category(row);
}

// A record without a date gets an empty date field: 0 would print as 30 December 1899, an
// invented date that the importing program would take at face value.
std::string DateText(std::string_view mask, TDate date, const FormatSettings& fs) {
    return date == 0 ? std::string() : FormatDateTime(mask, date, fs);
}

void WritePOSH(const QString& aFileName, const TParsedListModel& transactions) {
    const FormatSettings& fs = DefaultFormatSettings();
    const bool clean = CleanForQuotes;
    TTextFileWriter file(aFileName);
    // The header is fixed and always comma-separated, whatever firstRowColumnNames or the list
    // separator says. line is cleared rather than recreated, so its buffer is reused from row to
    // row.
    file.WriteLine("tran_date,tran_amount,description");
    std::string line;
    for (int row = 0; row < transactions.RowCount(); ++row) {
        const TParsedTransaction* T = transactions.Transaction(row);
        if (T == nullptr || !transactions.IsChecked(row)) continue;
        line.clear();
        AppendCommaField(line, DateText("dd/mm/yyyy", T->Date(), fs), clean);
        line += ',';
        // The amount is formatted with the regional settings. -12.5 gives "-12.50", or "-12,50"
        // where the decimal separator is a comma. AppendCommaField then wraps that value in double
        // quotes, or in clean mode turns it into "-12.50".
        AppendCommaField(line, FormatFloat("0.00;-0.00", T->Amount(), fs), clean);
        line += ',';
        AppendCommaField(line, T->Notes(), clean);
        file.WriteLine(line);
    }
    file.Commit();
}

// Once the file is saved: the references of the rows just written begin with "R".
void FixReferences(const TParsedListModel& transactions) {
    for (int row = 0; row < transactions.RowCount(); ++row) {
        TParsedTransaction* T = transactions.Transaction(row);
        if (T == nullptr || !transactions.IsChecked(row)) continue;
        // A reference "123" becomes "R123". One already starting with "R" is left alone, so saving
        // twice adds nothing, and an empty reference becomes "R". The records are changed through
        // the pointer the model returns, although the model is passed as const.
        if (!T->Reference().starts_with('R')) T->SetReference("R" + std::string(T->Reference()));
    }
}

// The account's name as it is, without a copy.
std::string_view AccountNameOf(const TParsedTransaction& T) {
    // The view points into the account's own name, so it is valid only while the account lives.
    // WriteCSVMintFile uses it within the same row.
    return T.Account() != nullptr ? std::string_view(T.Account()->AccountName())
                                  : std::string_view();
}

std::string MintDescription(const TParsedTransaction& T) {
    // The payee comes first, then the memo, both trimmed. When both are blank, the raw category is
    // used untrimmed; otherwise the result stays empty.
    std::string description(text::Trim(T.Payee()));
    if (description.empty()) description = text::Trim(T.Memo());
    if (description.empty() && !T.RawCategory().empty()) description = T.RawCategory();
    return description;
}

}  // namespace

std::string PopulateTransactionLine(const TParsedFilePresenter& presenter, std::string_view c,
                                    const TParsedTransaction* T, TPrepareFunction PrepareFunction) {
    return PopulateLine<TParsedTransaction>(presenter, &TParsedFilePresenter::PopulateHeaderOrRow,
                                            c, T, PrepareFunction);
}

std::string PopulateCategoryLine(const TParsedFilePresenter& presenter, std::string_view c,
                                 const TParsedCategory* Category,
                                 TPrepareFunction PrepareFunction) {
    return PopulateLine<TParsedCategory>(presenter,
                                         &TParsedFilePresenter::PopulateHeaderOrRowCategory, c,
                                         Category, PrepareFunction);
}

std::string PopulateMemorizedLine(const TParsedFilePresenter& presenter, std::string_view c,
                                  const TParsedTransaction* M, TPrepareFunction PrepareFunction) {
    return PopulateLine<TParsedTransaction>(
        presenter, &TParsedFilePresenter::PopulateHeaderOrRowMemorized, c, M, PrepareFunction);
}

void WriteCSVFile(const QString& aFileName, const TParsedFilePresenter& presenter,
                  const TParsedListModel& transactions, TCsvLayout layout, bool firstRowColumnNames,
                  bool fixReferences) {
    if (layout == TCsvLayout::POSH) {
        WritePOSH(aFileName, transactions);
        return;
    }
    WriteGeneral<TParsedTransaction>(aFileName, presenter, transactions, firstRowColumnNames,
                                     &TParsedFilePresenter::PopulateHeaderOrRow, TransactionOfRow);
    // This runs only after WriteGeneral has returned, so references change only when the file was
    // committed.
    if (fixReferences) FixReferences(transactions);
}

void WriteCSVFileCategories(const QString& aFileName, const TParsedFilePresenter& presenter,
                            const TParsedListModel& categories, bool firstRowColumnNames) {
    WriteGeneral<TParsedCategory>(aFileName, presenter, categories, firstRowColumnNames,
                                  &TParsedFilePresenter::PopulateHeaderOrRowCategory,
                                  CategoryOfRow);
}

void WriteCSVFileMemorized(const QString& aFileName, const TParsedFilePresenter& presenter,
                           const TParsedListModel& memorized, bool firstRowColumnNames) {
    WriteGeneral<TParsedTransaction>(aFileName, presenter, memorized, firstRowColumnNames,
                                     &TParsedFilePresenter::PopulateHeaderOrRowMemorized,
                                     TransactionOfRow);
}

void WriteCSVMintFile(const QString& aFileName, const TParsedListModel& transactions) {
    const std::string& separator = ListSeparator();
    const bool clean = CleanForQuotes;
    // Amounts always with a decimal point; the regional settings themselves stay untouched.
    FormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = ".";
    fs.ThousandSeparator = ",";
    TTextFileWriter file(aFileName);
    const std::string_view header[] = {"Date",         "Description",      "Original Description",
                                       "Amount",       "Transaction Type", "Category",
                                       "Account Name", "Labels",           "Notes"};
    // The header goes through the same encoder as the rows, so it follows the same separator and
    // clean mode.
    AppendCSVLine(file.PendingText(), header, separator, clean);
    file.EndLine();
    for (int row = 0; row < transactions.RowCount(); ++row) {
        const TParsedTransaction* T = transactions.Transaction(row);
        if (T == nullptr || !transactions.IsChecked(row)) continue;
        const std::string date = DateText("m/dd/yyyy", T->Date(), fs);
        const std::string description = MintDescription(*T);
        // The sign moves to Transaction Type. -42.5 gives "42.50" and "debit", 42.5 gives "42.50"
        // and "credit", and zero counts as debit.
        const std::string amount = FormatFloat("0.00;-0.00", std::abs(T->Amount()), fs);
        const std::string category = T->RawJustCategory();
        // The first four views refer to the locals above, which live until AppendCSVLine has
        // appended them. The one description fills both description columns.
        const std::string_view fields[] = {date,
                                           description,
                                           description,
                                           amount,
                                           T->Amount() > 0 ? "credit" : "debit",
                                           category,
                                           AccountNameOf(*T),
                                           T->RawClass(),
                                           T->Memo()};
        AppendCSVLine(file.PendingText(), fields, separator, clean);
        file.EndLine();
    }
    file.Commit();
}
