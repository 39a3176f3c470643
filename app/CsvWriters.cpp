#include "app/CsvWriters.h"

#include <QStringEncoder>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#include <vector>

#include "app/CSVParser.h"
#include "app/ParsedFilePresenter.h"
#include "app/ParsedListModel.h"
#include "app/TextFileWriter.h"
#include "statement/FormatMask.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/TextPrimitives.h"

namespace {

// A row routine's texts as UTF-8, reusing the buffers from row to row: the writers build
// millions of lines.
class TRowTexts {
public:
    template <class Record, class Routine>
    const std::vector<std::string>& Fill(const TParsedFilePresenter& presenter, Routine routine,
                                         const Record* record) {
        (presenter.*routine)(FTexts, record);
        FCells.resize(static_cast<std::size_t>(FTexts.size()));
        for (qsizetype i = 0; i < FTexts.size(); ++i)
            ToUtf8(FTexts[i], FCells[static_cast<std::size_t>(i)]);
        return FCells;
    }

    // The texts joined by separator, each encoded as QuoteCSVField does when encode is set.
    template <class Record, class Routine>
    std::string_view Line(const TParsedFilePresenter& presenter, Routine routine,
                          const Record* record, std::string_view separator, bool encode) {
        (presenter.*routine)(FTexts, record);
        FLine.clear();
        for (qsizetype i = 0; i < FTexts.size(); ++i) {
            if (i > 0) FLine.append(separator);
            ToUtf8(FTexts[i], FCell);
            if (encode)
                AppendCSVField(FLine, FCell, separator, CleanForQuotes);
            else
                FLine.append(FCell);
        }
        return FLine;
    }

private:
    void ToUtf8(const QString& text, std::string& out) {
        out.resize(static_cast<std::size_t>(FEncoder.requiredSpace(text.size())));
        char* end = FEncoder.appendToBuffer(out.data(), text);
        out.resize(static_cast<std::size_t>(end - out.data()));
    }

    QStringList FTexts;
    std::vector<std::string> FCells;
    std::string FCell;
    std::string FLine;
    QStringEncoder FEncoder{QStringEncoder::Utf8};
};

const std::string& ListSeparator() {
    return DefaultFormatSettings().ListSeparator;
}

template <class Record, class Routine>
std::string PopulateLine(const TParsedFilePresenter& presenter, Routine routine, std::string_view c,
                         const Record* record, TPrepareFunction PrepareFunction) {
    TRowTexts texts;
    return JoinStrings(c, texts.Fill(presenter, routine, record), PrepareFunction);
}

// Rows are formatted in blocks on a few threads (the row texts are most of a large file's
// cost) while the calling thread writes the blocks of the round before, in list order. The work
// only reads the records, the presenter's masks and the regional settings, none of which
// changes while the writer runs.
constexpr int kBlockRows = 4096;
constexpr int kMostWorkers = 8;

// The general layout of one list: the header as it is, the cells encoded.
template <class Record, class Routine, class RecordOfRow>
void WriteGeneral(const QString& aFileName, const TParsedFilePresenter& presenter,
                  const TParsedListModel& list, bool firstRowColumnNames, Routine routine,
                  RecordOfRow recordOfRow) {
    const std::string& separator = ListSeparator();
    const int rows = list.RowCount();
    const int workers =
        rows <= kBlockRows
            ? 1
            : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostWorkers);
    const auto blockCount = static_cast<std::size_t>(workers);
    std::vector<TRowTexts> texts(blockCount);
    // Two rounds of blocks: one being formatted, one being written.
    std::vector<std::string> blocks[2] = {std::vector<std::string>(blockCount),
                                          std::vector<std::string>(blockCount)};
    std::vector<std::exception_ptr> errors(blockCount);
    TTextFileWriter file(aFileName);
    if (firstRowColumnNames)
        file.WriteLine(texts[0].Line<Record>(presenter, routine, nullptr, separator, false));
    const auto writeRound = [&](const std::vector<std::string>& round) {
        for (const std::string& block : round) file.WriteLines(block);
    };
    int round = 0;
    for (int start = 0; start < rows; start += kBlockRows * workers, ++round) {
        std::vector<std::string>& current = blocks[round % 2];
        const auto formatBlock = [&](std::size_t w) {
            std::string& block = current[w];
            block.clear();
            try {
                const int first = start + static_cast<int>(w) * kBlockRows;
                const int last = std::min(rows, first + kBlockRows);
                for (int row = first; row < last; ++row) {
                    const Record* record = recordOfRow(list, row);
                    if (record == nullptr || !list.IsChecked(row)) continue;
                    block.append(texts[w].Line(presenter, routine, record, separator, true));
                    block.append("\r\n");
                }
            } catch (...) {
                errors[w] = std::current_exception();
            }
        };
        if (workers == 1) {
            formatBlock(0);
        } else {
            std::vector<std::jthread> helpers;
            for (std::size_t w = 0; w < blockCount; ++w) helpers.emplace_back(formatBlock, w);
            if (round > 0) writeRound(blocks[(round - 1) % 2]);
        }
        for (const std::exception_ptr& error : errors)
            if (error) std::rethrow_exception(error);
        if (workers == 1) writeRound(current);
    }
    if (workers > 1 && round > 0) writeRound(blocks[(round - 1) % 2]);
    file.Commit();
}

const TParsedTransaction* TransactionOfRow(const TParsedListModel& list, int row) {
    return list.Transaction(row);
}
const TParsedCategory* CategoryOfRow(const TParsedListModel& list, int row) {
    return list.Category(row);
}

void WritePOSH(const QString& aFileName, const TParsedListModel& transactions) {
    const FormatSettings& fs = DefaultFormatSettings();
    const bool clean = CleanForQuotes;
    TTextFileWriter file(aFileName);
    file.WriteLine("tran_date,tran_amount,description");
    std::string line;
    for (int row = 0; row < transactions.RowCount(); ++row) {
        const TParsedTransaction* T = transactions.Transaction(row);
        if (T == nullptr || !transactions.IsChecked(row)) continue;
        line.clear();
        AppendCommaField(line, FormatDateTime("dd/mm/yyyy", T->Date(), fs), clean);
        line += ',';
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
        if (!T->Reference().starts_with('R')) T->SetReference("R" + T->Reference());
    }
}

std::string MintDescription(const TParsedTransaction& T) {
    std::string description(text::Trim(T.Payee()));
    if (description.empty()) description = text::Trim(T.Memo());
    if (description.empty() && !T.RawCategory().empty()) description = T.RawCategory();
    return description;
}

}  // namespace

std::string PopulateTransactionLine(const TParsedFilePresenter& presenter, std::string_view c,
                                    const TParsedTransaction* T, TPrepareFunction PrepareFunction) {
    return PopulateLine(presenter, &TParsedFilePresenter::PopulateHeaderOrRow, c, T,
                        PrepareFunction);
}

std::string PopulateCategoryLine(const TParsedFilePresenter& presenter, std::string_view c,
                                 const TParsedCategory* Category,
                                 TPrepareFunction PrepareFunction) {
    return PopulateLine(presenter, &TParsedFilePresenter::PopulateHeaderOrRowCategory, c, Category,
                        PrepareFunction);
}

std::string PopulateMemorizedLine(const TParsedFilePresenter& presenter, std::string_view c,
                                  const TParsedTransaction* M, TPrepareFunction PrepareFunction) {
    return PopulateLine(presenter, &TParsedFilePresenter::PopulateHeaderOrRowMemorized, c, M,
                        PrepareFunction);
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
    // Amounts always with a decimal point; the regional settings themselves stay untouched.
    FormatSettings fs = DefaultFormatSettings();
    fs.DecimalSeparator = ".";
    fs.ThousandSeparator = ",";
    TTextFileWriter file(aFileName);
    file.WriteLine(JoinStrings(separator,
                               {"Date", "Description", "Original Description", "Amount",
                                "Transaction Type", "Category", "Account Name", "Labels", "Notes"},
                               QuoteCSVField));
    for (int row = 0; row < transactions.RowCount(); ++row) {
        const TParsedTransaction* T = transactions.Transaction(row);
        if (T == nullptr || !transactions.IsChecked(row)) continue;
        const std::string description = MintDescription(*T);
        file.WriteLine(
            JoinStrings(separator,
                        {FormatDateTime("m/dd/yyyy", T->Date(), fs), description, description,
                         FormatFloat("0.00;-0.00", std::abs(T->Amount()), fs),
                         T->Amount() > 0 ? "credit" : "debit", T->RawJustCategory(),
                         T->AccountName(), T->RawClass(), T->Memo()},
                        QuoteCSVField));
    }
    file.Commit();
}
