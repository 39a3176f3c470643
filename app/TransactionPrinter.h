// The transaction report: checked transactions copied into a report table, shown in the print
// preview or written as PDF through the report template "REP_PARSED_TRANSACTIONS".
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "app/report/ReportDataset.h"

class QWidget;
class TParsedListModel;
class TParsedTransaction;

// The resource name of the transaction report's template.
inline constexpr char REP_PARSED_TRANSACTIONS[] = "REP_PARSED_TRANSACTIONS";

class TTransactionPrinter {
public:
    TTransactionPrinter();
    ~TTransactionPrinter();
    TTransactionPrinter(const TTransactionPrinter&) = delete;
    TTransactionPrinter& operator=(const TTransactionPrinter&) = delete;

    // The report table, created empty on the first call: tdate, amount, inflow, outflow, balance,
    // payee, memo, category, checknum, filename.
    ReportDataset* GetDataset();

    // Appends one record filled from T.
    static void AddTransaction(ReportDataset& aDataSet, const TParsedTransaction& T);
    // Empties aDataSet, then appends the transactions in order (null entries are skipped).
    static void AddTransactions(ReportDataset& aDataSet,
                                const std::vector<const TParsedTransaction*>& aTransactions);
    // Empties aDataSet, then appends the transaction of every checked row of aList, in display
    // order; rows without a transaction are skipped.
    static void AddTransactions(ReportDataset& aDataSet, const TParsedListModel& aList);

    // Both do nothing when aDataset is null and raise ReportError when the template is missing
    // or broken or the report cannot be made. Print shows the preview window (from which the
    // user prints) and returns when it is closed; PDF writes aFileName without asking anything.
    static void Print(const QString& aResourceName, const QString& aTitle,
                      const ReportDataset* aDataset, QWidget* parent = nullptr);
    static void PDF(const QString& aFileName, const QString& aResourceName, const QString& aTitle,
                    const ReportDataset* aDataset);

private:
    std::unique_ptr<ReportDataset> FDataset;
};

// The Print command: the checked rows of aList (the presenter's Transactions list when null) in
// the preview window. A failure is reported to the user in a message box, never raised.
void PrintTransactions(QWidget* parent, const TParsedListModel* aList = nullptr,
                       const QString& aResourceName = REP_PARSED_TRANSACTIONS);

// The PDF output: the checked rows of aList (the presenter's Transactions list when null) written
// to aFileName. Raises ReportError on failure, for the output command to report.
void ExportTransactionsToPdf(const QString& aFileName, const TParsedListModel* aList = nullptr);
