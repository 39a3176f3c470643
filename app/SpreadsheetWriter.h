// The XLS and XLSX output of the Transactions list: the columns the list shows, in a one-sheet
// workbook whose money, share and row-number cells are numbers and whose Date cells are dates.
#pragma once

#include <QString>

class TParsedFilePresenter;
class TParsedListModel;

// The header when firstRowColumnNames, then the checked rows in display order, one sheet row
// each. The numeric columns hold the record's values rounded as their masks show them, with the
// masks as number formats; the Date column holds dates when the date mask is a plain pattern;
// every other cell is text exactly as the list shows it (never a formula). The file's extension
// picks XLSX or XLS. Raises (TXlsError, FormatError) on failure, leaving any old file as it was.
void WriteXLSFile(const QString& aFileName, const TParsedFilePresenter& presenter,
                  const TParsedListModel& transactions, bool firstRowColumnNames);
