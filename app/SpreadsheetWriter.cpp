/*
 * Writes the Transactions list into a one-sheet workbook. The presenter supplies each row's texts.
 * TCellWriter decides, cell by cell, whether to store a date, a rounded number or the text, and
 * TColumnWidths keeps the longest text per column. The header comes first when asked for, then
 * each checked row in model order. Widths are set once after every cell is written, and Save comes
 * last.
 */
#include "app/SpreadsheetWriter.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "app/ParsedFilePresenter.h"
#include "app/listview/ParsedListModel.h"
#include "app/spreadsheet/SpreadsheetFormats.h"
#include "app/spreadsheet/XlsFile.h"
#include "statement/FormatSettings.h"

namespace {

// How the numbers of one column are written: rounded as their mask shows them (whole numbers
// without one), with the mask's cell format.
struct TNumberColumn {
    // Empty for the row-number column, whose values are stored as they are with the format "0".
    std::optional<TMaskRounding> Rounding;
    QString Format;
};

class TCellWriter {
public:
    // Builds the table of number formats once per file, so that Write only indexes it. Price,
    // quantity and commission take the shares mask, and the row number takes "0". Every other
    // column takes the currency mask, which Write reads only for right-aligned columns.
    explicit TCellWriter(const TParsedFilePresenter& presenter) {
        const std::string currency = presenter.CurrencyFormat().toStdString();
        const std::string shares = presenter.SharesFormat().toStdString();
        const TNumberColumn money{TMaskRounding(currency),
                                  QString::fromStdString(SpreadsheetNumberFormat(currency))};
        const TNumberColumn share{TMaskRounding(shares),
                                  QString::fromStdString(SpreadsheetNumberFormat(shares))};
        for (int column = 0; column < tcColumnCount; ++column) {
            if (column == tcRowNo)
                FNumbers[column] = {std::nullopt, QStringLiteral("0")};
            else if (column == tcPrice || column == tcQuantity || column == tcCommission)
                FNumbers[column] = share;
            else
                FNumbers[column] = money;
        }
        // An empty date code leaves Date cells as text.
        const TSpreadsheetDateFormat date =
            SpreadsheetDateFormat(presenter.DateFormat().toStdString(), DefaultFormatSettings());
        FDateFormat = QString::fromStdString(date.Code);
        FDateShowsTime = date.ShowsTime;
    }

    // Cell `column` of a row whose list text is `text` (never empty).
    void Write(TXlsFile& xls, int sheetRow, int column, const TParsedTransaction& T,
               const QString& text) const {
        // Sheet columns count from 1, so list column 0 goes to sheet column 1.
        const int sheetColumn = column + 1;
        if (column == tcDate && !FDateFormat.isEmpty()) {
            // Without a time in the format, the value is floored to a whole number, for example
            // 45000.75 becomes 45000.
            const TDate date = FDateShowsTime ? T.Date() : std::floor(T.Date());
            // When SetCellDate declines, the cell falls through to its text.
            if (xls.SetCellDate(sheetRow, sheetColumn, date, FDateFormat)) return;
        } else if (ColumnRightAligned(TListKind::Transactions, column)) {
            // A missing or non-finite value (NaN, infinity) cannot be stored as a number, so the
            // cell keeps its text.
            const std::optional<double> value = TransactionSortValue(T, column);
            if (value && std::isfinite(*value)) {
                const TNumberColumn& number = FNumbers[column];
                // Rounded as the mask shows it, so the stored number carries no digits beyond
                // those the list displays.
                const double shown = number.Rounding ? (*number.Rounding)(*value) : *value;
                xls.SetCellNumber(sheetRow, sheetColumn, shown, number.Format);
                return;
            }
        }
        xls.SetCellText(sheetRow, sheetColumn, text);
    }

private:
    // Indexed by TTransactionColumn, so Write needs column < tcColumnCount wherever it reads this
    // table.
    TNumberColumn FNumbers[tcColumnCount];
    QString FDateFormat;
    bool FDateShowsTime = false;
};

// Column widths that show the header and every date and amount whole (a column too narrow for a
// number or a date shows "###"); long texts stop widening their column at a readable width.
class TColumnWidths {
public:
    // Grows the table on demand; new columns start at 0. The count is capped at kWidest, so a
    // 100-character memo counts as 60.
    void Take(qsizetype column, const QString& text) {
        if (column >= static_cast<qsizetype>(FChars.size()))
            FChars.resize(static_cast<std::size_t>(column) + 1, 0);
        qsizetype& chars = FChars[static_cast<std::size_t>(column)];
        chars = std::max(chars, std::min(text.size(), kWidest));
    }
    // Each width is chars + 2, at least kNarrowest. For example, 10 characters give 12, and 3
    // characters give 8.43. A column below the highest one that never took a text stays at 0 and
    // gets 8.43.
    void Apply(TXlsFile& xls) const {
        for (std::size_t column = 0; column < FChars.size(); ++column)
            xls.SetColumnWidth(static_cast<int>(column) + 1,
                               std::max(kNarrowest, static_cast<double>(FChars[column]) + 2));
    }

private:
    static constexpr qsizetype kWidest = 60;
    static constexpr double kNarrowest = 8.43;  // the spreadsheets' own default
    std::vector<qsizetype> FChars;
};

}  // namespace

void WriteXLSFile(const QString& aFileName, const TParsedFilePresenter& presenter,
                  const TParsedListModel& transactions, bool firstRowColumnNames) {
    // Built before the workbook, so an invalid mask raises before any file object exists.
    const TCellWriter cells(presenter);
    TColumnWidths widths;
    TXlsFile xls(aFileName);
    int sheetRow = 1;
    QStringList texts;
    if (firstRowColumnNames) {
        // A null record makes the presenter fill the captions.
        presenter.PopulateHeaderOrRow(texts, nullptr);
        for (qsizetype column = 0; column < texts.size(); ++column) {
            xls.SetCellText(sheetRow, static_cast<int>(column) + 1, texts[column]);
            widths.Take(column, texts[column]);
        }
        ++sheetRow;
    }
    for (int row = 0; row < transactions.RowCount(); ++row) {
        const TParsedTransaction* T = transactions.Transaction(row);
        // Skipped rows take no sheet row, so the sheet has no gaps.
        if (T == nullptr || !transactions.IsChecked(row)) continue;
        presenter.PopulateHeaderOrRow(texts, T);
        for (qsizetype column = 0; column < texts.size(); ++column) {
            // An empty text is an empty cell, whatever the column.
            if (!texts[column].isEmpty()) {
                cells.Write(xls, sheetRow, static_cast<int>(column), *T, texts[column]);
                widths.Take(column, texts[column]);
            }
        }
        ++sheetRow;
    }
    // Applied after all rows, because each width is the maximum over every text of its column.
    widths.Apply(xls);
    xls.Save();
}
