// A one-sheet spreadsheet written as XLS (own BIFF8 writer) or XLSX (libxlsxwriter), the file
// name's extension deciding. Cells hold text, numbers or dates; nothing ever becomes a formula.
#pragma once

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>

#include "statement/DateSerial.h"

class TSafeFile;

class TXlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TXlsFile {
public:
    // Starts a workbook with one empty sheet for fileName: XLSX when its extension is ".xlsx"
    // (in any case), else XLS. Only a temporary file beside it is created before Save().
    explicit TXlsFile(const QString& fileName);
    // A workbook that was not saved leaves nothing behind.
    ~TXlsFile();
    TXlsFile(const TXlsFile&) = delete;
    TXlsFile& operator=(const TXlsFile&) = delete;

    // Rows and columns count from 1. Rows are filled in ascending order (an XLSX sheet is
    // streamed out row by row); within a row any order, and a cell set twice keeps the last
    // value. Nothing raises here: the first cell that the format cannot hold (a row past its
    // last, a text over 32,767 characters, a row out of order, a non-finite number) makes
    // Save() fail, so a file is never written with cells missing.

    // The text exactly as given; an empty text leaves the cell empty.
    void SetCellText(int row, int col, const QString& text);
    // A number shown with a spreadsheet number format such as "#,##0.00;-#,##0.00" ("General"
    // or empty for none).
    void SetCellNumber(int row, int col, double value, const QString& numberFormat);
    // A date shown with a spreadsheet date format such as "dd/mm/yyyy"; the date 0 (no date)
    // leaves the cell empty. Returns false and sets nothing for a date that a spreadsheet
    // cannot hold (before 1 March 1900 or after 9999): the caller writes such a date as text.
    [[nodiscard]] bool SetCellDate(int row, int col, TDate value, const QString& dateFormat);

    // The column's width in characters of the default font; wider than the format allows is cut
    // to its widest.
    void SetColumnWidth(int col, double characters);

    // Writes the workbook to a temporary file in the target's folder and renames it over the
    // target when complete; raises TXlsError (leaving any existing file as it was) otherwise.
    void Save();

    class Sheet;  // one per format

private:
    void Fail(const std::string& reason);
    bool Accept(int row, int col);

    std::unique_ptr<TSafeFile> temp_;  // receives the workbook, then replaces the target
    std::unique_ptr<Sheet> sheet_;
    std::string error_;  // the first problem, reported by Save()
    int lastRow_ = 0;
    int maxRows_ = 0;  // the format's
    bool saved_ = false;
};
