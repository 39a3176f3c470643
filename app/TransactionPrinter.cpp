/*
 * Fills a report table from the checked rows of the Transactions list and hands it to the report
 * engine, either for preview or for PDF. GetDataset creates the ten-field table on first use.
 * AddTransactions clears the table, then appends one row per non-null transaction. Print and PDF
 * prepare the report from a named template with the regional settings and today's date.
 * PrintTransactions shows any exception in a message box, while ExportTransactionsToPdf lets it
 * reach the caller.
 */
#include "app/TransactionPrinter.h"

#include <QDate>
#include <exception>

#include "app/ParsedFilePresenter.h"
#include "app/listview/ParsedListModel.h"
#include "app/report/ReportLayout.h"
#include "app/report/ReportRenderer.h"
#include "app/report/ReportTemplate.h"
#include "app/utils.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"

namespace {

// The name under which the template reads the table.
const QString kDatasetName = QStringLiteral("frDB");

// Returns 0 when TryEncodeDate cannot encode the current date.
TDate Today() {
    const QDate d = QDate::currentDate();
    TDate today = 0;
    TryEncodeDate(d.year(), d.month(), d.day(), today);
    return today;
}

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The Transactions list; null before the main window gave the presenter its lists.
const TParsedListModel* TransactionsList(const TParsedListModel* aList) {
    // Falls back to the presenter's own model when no list is given.
    return aList ? aList : GetParsedFilePresenter().TransactionsModel();
}

// The printer's table, filled from the list (empty without a list).
const ReportDataset* Fill(TTransactionPrinter& printer, const TParsedListModel* aList) {
    // Without a list the table is still returned, empty, so Print shows an empty report rather
    // than nothing.
    ReportDataset* table = printer.GetDataset();
    if (aList) TTransactionPrinter::AddTransactions(*table, *aList);
    return table;
}

}  // namespace

TTransactionPrinter::TTransactionPrinter() = default;
TTransactionPrinter::~TTransactionPrinter() = default;

ReportDataset* TTransactionPrinter::GetDataset() {
    if (!FDataset) {
        // Text fields are declared with size 255; date and number fields with 0.
        constexpr int kTextSize = 255;
        FDataset = std::make_unique<ReportDataset>(std::vector<ReportField>{
            {"tdate", ReportFieldType::Date, "Date", 0},
            {"amount", ReportFieldType::Number, "Amount", 0},
            {"inflow", ReportFieldType::Number, "In", 0},
            {"outflow", ReportFieldType::Number, "Out", 0},
            {"balance", ReportFieldType::Number, "Balance", 0},
            {"payee", ReportFieldType::Text, "Payee", kTextSize},
            {"memo", ReportFieldType::Text, "Memo", kTextSize},
            {"category", ReportFieldType::Text, "Category", kTextSize},
            {"checknum", ReportFieldType::Text, "Check #", kTextSize},
            {"filename", ReportFieldType::Text, "File Name", kTextSize},
        });
    }
    return FDataset.get();
}

void TTransactionPrinter::AddTransaction(ReportDataset& aDataSet, const TParsedTransaction& T) {
    // The values must follow the field order declared in GetDataset; the first goes to tdate, the
    // last to filename.
    aDataSet.Append({T.Date(), T.Amount(), T.AmountIn(), T.AmountOut(), T.Balance(),
                     Text(T.Payee()), Text(T.Memo()), Text(T.RawCategory()), Text(T.CheckNum()),
                     Text(T.FileName())});
}

void TTransactionPrinter::AddTransactions(
    ReportDataset& aDataSet, const std::vector<const TParsedTransaction*>& aTransactions) {
    // Cleared first, so filling again replaces the rows rather than adding to them.
    aDataSet.Clear();
    for (const TParsedTransaction* T : aTransactions)
        if (T) AddTransaction(aDataSet, *T);
}

void TTransactionPrinter::AddTransactions(ReportDataset& aDataSet, const TParsedListModel& aList) {
    std::vector<const TParsedTransaction*> checked;
    for (int row = 0; row < aList.RowCount(); ++row)
        if (aList.IsChecked(row)) checked.push_back(aList.Transaction(row));
    AddTransactions(aDataSet, checked);
}

void TTransactionPrinter::Print(const QString& aResourceName, const QString& aTitle,
                                const ReportDataset* aDataset, QWidget* parent) {
    // A null table prints nothing.
    if (!aDataset) return;
    const PreparedReport report(LoadReportTemplate(aResourceName), kDatasetName, *aDataset,
                                DefaultFormatSettings(), Today(), QtTextMeasure());
    PreviewReport(report, aTitle, parent);
}

void TTransactionPrinter::PDF(const QString& aFileName, const QString& aResourceName,
                              const QString& aTitle, const ReportDataset* aDataset) {
    if (!aDataset) return;
    const PreparedReport report(LoadReportTemplate(aResourceName), kDatasetName, *aDataset,
                                DefaultFormatSettings(), Today(), QtTextMeasure());
    ExportReportToPdf(report, aFileName, aTitle);
}

void PrintTransactions(QWidget* parent, const TParsedListModel* aList,
                       const QString& aResourceName) {
    // Exceptions from loading the template or preparing the report become a stop-icon message box.
    try {
        TTransactionPrinter printer;
        TTransactionPrinter::Print(aResourceName, QString(), Fill(printer, TransactionsList(aList)),
                                   parent);
    } catch (const std::exception& e) {
        MsgBox(QString::fromStdString(e.what()), MB_OK | MB_ICONSTOP);
    }
}

// No try block here, so failures propagate to the caller.
void ExportTransactionsToPdf(const QString& aFileName, const TParsedListModel* aList) {
    TTransactionPrinter printer;
    TTransactionPrinter::PDF(aFileName, REP_PARSED_TRANSACTIONS, QString(),
                             Fill(printer, TransactionsList(aList)));
}
