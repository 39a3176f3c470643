// The CSV layouts of the Convert command: the general layout of each list (the columns the list
// shows), the fixed "POSH" layout and the fixed "CSV Mint" layout. Each writes the checked rows
// of a list in display order, as a text file that is written whole or not at all, and raises on
// any failure (TOutputError, FormatError) without changing the records.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "statement/ParserCommons.h"

class TParsedFilePresenter;
class TParsedListModel;
class TParsedTransaction;
class TParsedCategory;

// A list's header (no record) or a record's cell texts from the presenter's row routines, each
// through PrepareFunction when one is given, joined by c.
std::string PopulateTransactionLine(const TParsedFilePresenter& presenter, std::string_view c,
                                    const TParsedTransaction* T, TPrepareFunction PrepareFunction);
std::string PopulateCategoryLine(const TParsedFilePresenter& presenter, std::string_view c,
                                 const TParsedCategory* Category, TPrepareFunction PrepareFunction);
std::string PopulateMemorizedLine(const TParsedFilePresenter& presenter, std::string_view c,
                                  const TParsedTransaction* M, TPrepareFunction PrepareFunction);

enum class TCsvLayout { General, POSH };

// The Transactions list. General: the header when firstRowColumnNames, then the cells, each
// field through QuoteCSVField, joined by the regional list separator; with fixReferences every
// written transaction's Reference begins with "R" once the file is saved. POSH: always the
// header "tran_date,tran_amount,description", then date, amount and memo joined by ",".
void WriteCSVFile(const QString& aFileName, const TParsedFilePresenter& presenter,
                  const TParsedListModel& transactions, TCsvLayout layout, bool firstRowColumnNames,
                  bool fixReferences);
// The general layout of the Categories and the Memorized lists.
void WriteCSVFileCategories(const QString& aFileName, const TParsedFilePresenter& presenter,
                            const TParsedListModel& categories, bool firstRowColumnNames);
void WriteCSVFileMemorized(const QString& aFileName, const TParsedFilePresenter& presenter,
                           const TParsedListModel& memorized, bool firstRowColumnNames);
// The nine fixed columns of the "CSV Mint" layout, always with their header, amounts written with
// "." as the decimal separator whatever the regional settings.
void WriteCSVMintFile(const QString& aFileName, const TParsedListModel& transactions);
