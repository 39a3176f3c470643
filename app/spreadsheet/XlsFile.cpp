/*
 * Writes a one-sheet workbook through a temporary TSafeFile, choosing XlsSheet (BIFF8 in a
 * compound file) or XlsxSheet (libxlsxwriter) by extension. Each cell first passes Accept, which
 * enforces 1-based indices, non-decreasing rows and the format's row limit. Errors are never
 * thrown from the setters: the first one is stored in error_, every later call is ignored, and
 * Save reports it. Save asks the sheet to write the whole file, then commits the temporary file
 * over the target.
 */
#include "app/spreadsheet/XlsFile.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <span>
#include <string_view>

#include "app/spreadsheet/Biff8Writer.h"
#include "app/spreadsheet/CompoundFile.h"
#include "statement/SafeFile.h"

namespace {

constexpr int MaxTextLength = 32767;
constexpr int kXlsxMaxRows = 1048576;  // UTF-16 units, in both formats
// Spreadsheet serials agree with date values from 1 March 1900 (their day 61) to the end of
// 9999; before that the formats count a 29 February 1900 that never was.
constexpr TDate FirstSpreadsheetDate = 61;
// Exclusive upper bound: a date equal to it is already out of range.
constexpr TDate PastLastSpreadsheetDate = 2958466;

// The view points into the QString's own buffer, so it is only valid while that string lives
// unchanged.
std::u16string_view Utf16(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Both return the "no format" value: style 0 for XLS, a null format for XLSX.
bool IsGeneral(const QString& format) {
    return format.isEmpty() || format.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
}

}  // namespace

class TXlsFile::Sheet {
public:
    virtual ~Sheet() = default;
    // 0-based row and column; raise on what the format cannot hold.
    virtual void Text(uint32_t row, uint32_t col, const QString& text) = 0;
    virtual void Number(uint32_t row, uint32_t col, double value, const QString& format) = 0;
    virtual void Width(uint32_t col, double characters) = 0;
    // Writes the complete file to the path that the sheet was made for.
    virtual void Write() = 0;
};

namespace {

// XLS: cells are kept until the end, since the shared strings come before the sheet.
class XlsSheet final : public TXlsFile::Sheet {
public:
    // Holds a reference only; TXlsFile declares temp_ before sheet_, so the file is destroyed
    // after the sheet.
    explicit XlsSheet(TSafeFile& file) : file_(file) {}

    void Text(uint32_t row, uint32_t col, const QString& text) override {
        book_.SetText(row, col, Utf16(text));
    }

    void Number(uint32_t row, uint32_t col, double value, const QString& format) override {
        book_.SetNumber(row, col, value, Style(format));
    }

    void Width(uint32_t col, double characters) override { book_.SetColumnWidth(col, characters); }

    void Write() override {
        // The whole BIFF8 stream is built in memory, then wrapped in a compound file whose bytes
        // go straight to the temporary file.
        const std::vector<uint8_t> stream = book_.Finish();
        cfb::WriteSingleStreamFile(u"Workbook", stream, [&](std::span<const uint8_t> bytes) {
            file_.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        });
    }

private:
    // Each distinct format string is cached, since every AddNumberFormat call adds a new style.
    uint16_t Style(const QString& format) {
        if (IsGeneral(format)) return 0;
        auto found = styles_.constFind(format);
        if (found == styles_.constEnd())
            found = styles_.insert(format, book_.AddNumberFormat(Utf16(format)));
        return *found;
    }

    TSafeFile& file_;
    TBiff8Workbook book_;
    QHash<QString, uint16_t> styles_;
};

// XLSX: libxlsxwriter in constant-memory mode writes each finished row to a scratch file, and
// builds the workbook's zip archive at the end.
class XlsxSheet final : public TXlsFile::Sheet {
public:
    explicit XlsxSheet(const std::string& path) {
        // The path bytes are kept in a member, so the pointer passed as tmpdir stays valid while
        // the workbook exists.
        scratchFolder_ = QFile::encodeName(QDir::tempPath());
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = scratchFolder_.data();
        options.use_zip64 = LXW_FALSE;
        book_ = workbook_new_opt(path.c_str(), &options);
        if (book_ == nullptr) throw TXlsError("cannot start an XLSX workbook");
        sheet_ = workbook_add_worksheet(book_, nullptr);
        if (sheet_ == nullptr) throw TXlsError("cannot add an XLSX sheet");
    }

    ~XlsxSheet() override {
        if (book_ != nullptr) lxw_workbook_free(book_);  // discards, writes nothing
    }

    // Strings go in as strings: libxlsxwriter never reads a formula or a number into them.
    void Text(uint32_t row, uint32_t col, const QString& text) override {
        CheckColumn(col);
        Check(worksheet_write_string(sheet_, row, static_cast<lxw_col_t>(col),
                                     text.toUtf8().constData(), nullptr));
    }

    void Number(uint32_t row, uint32_t col, double value, const QString& format) override {
        CheckColumn(col);
        Check(worksheet_write_number(sheet_, row, static_cast<lxw_col_t>(col), value,
                                     Format(format)));
    }

    void Width(uint32_t col, double characters) override {
        CheckColumn(col);
        // Widths over 255 characters are cut to 255.
        Check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                                   std::min(characters, 255.0), nullptr));
    }

    void Write() override {
        // errno is cleared first, so a value left over from an earlier call is not reported as the
        // cause.
        errno = 0;
        const lxw_error result = workbook_close(book_);  // frees the workbook in every case
        const int error = errno;
        // The pointer is dropped, so the destructor does not free the workbook a second time.
        book_ = nullptr;
        // The library tells only which step failed; the system says why.
        if (result != LXW_NO_ERROR && error != 0) throw TXlsError(SystemReason(error));
        Check(result);
    }

private:
    // lxw_col_t is 16 bits wide: a larger column would wrap around.
    static void CheckColumn(uint32_t col) {
        // Rows need no check here, because Accept has already limited them to the XLSX maximum.
        if (col >= LXW_COL_MAX) throw TXlsError("an XLSX sheet holds at most 16384 columns");
    }

    static void Check(lxw_error result) {
        if (result != LXW_NO_ERROR) throw TXlsError(lxw_strerror(result));
    }

    lxw_format* Format(const QString& format) {
        if (IsGeneral(format)) return nullptr;
        auto found = formats_.constFind(format);
        if (found == formats_.constEnd()) {
            lxw_format* added = workbook_add_format(book_);
            if (added == nullptr) throw TXlsError("cannot add an XLSX number format");
            format_set_num_format(added, format.toUtf8().constData());
            found = formats_.insert(format, added);
        }
        return *found;
    }

    QByteArray scratchFolder_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;       // owned by book_
    QHash<QString, lxw_format*> formats_;  // owned by book_
};

}  // namespace

// A failure here is only recorded. sheet_ may then stay null, but every later call stops at error_
// first, and Save throws the stored reason.
TXlsFile::TXlsFile(const QString& fileName) {
    try {
        temp_ = std::make_unique<TSafeFile>(QFile::encodeName(fileName).toStdString());
        // QFileInfo::suffix returns the part after the last dot, so "report.XLSX" selects XLSX and
        // anything else, including no extension, selects XLS.
        if (QFileInfo(fileName).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) {
            sheet_ = std::make_unique<XlsxSheet>(temp_->TempPath());
            maxRows_ = kXlsxMaxRows;
        } else {
            sheet_ = std::make_unique<XlsSheet>(*temp_);
            maxRows_ = static_cast<int>(TBiff8Workbook::MaxRows);
        }
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

TXlsFile::~TXlsFile() = default;

void TXlsFile::Fail(const std::string& reason) {
    // Only the first reason is kept; later failures are usually consequences of it.
    if (error_.empty()) error_ = reason;
}

// Equal rows are allowed, so a row's cells may come in any order. Example: rows 1, 1, 2 pass, then
// 1 fails. Columns have no upper bound here; each sheet raises for its own limit.
bool TXlsFile::Accept(int row, int col) {
    if (!error_.empty()) return false;
    if (row < 1 || col < 1) {
        Fail("rows and columns count from 1");
        return false;
    }
    if (row < lastRow_) {
        Fail("rows must be filled in ascending order");
        return false;
    }
    if (row > maxRows_) {
        Fail(maxRows_ == kXlsxMaxRows ? "An XLSX sheet holds at most 1,048,576 rows"
                                      : "An XLS sheet holds at most 65,536 rows");
        return false;
    }
    lastRow_ = row;
    return true;
}

void TXlsFile::SetCellText(int row, int col, const QString& text) {
    // Empty text is skipped after Accept, so the row still counts for the ordering check.
    if (!Accept(row, col) || text.isEmpty()) return;
    // QString::size counts UTF-16 units, the same unit as both formats' limit.
    if (text.size() > MaxTextLength) return Fail("a cell holds at most 32767 characters");
    try {
        sheet_->Text(static_cast<uint32_t>(row - 1), static_cast<uint32_t>(col - 1), text);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

void TXlsFile::SetCellNumber(int row, int col, double value, const QString& numberFormat) {
    if (!Accept(row, col)) return;
    if (!std::isfinite(value)) return Fail("a cell cannot hold an infinite or undefined number");
    try {
        sheet_->Number(static_cast<uint32_t>(row - 1), static_cast<uint32_t>(col - 1), value,
                       numberFormat);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

bool TXlsFile::SetCellDate(int row, int col, TDate value, const QString& dateFormat) {
    // Date 0 returns before Accept and does not affect row order. Out-of-range dates return false
    // without recording an error. Example: 60 is refused, since it is below day 61.
    if (value == 0) return true;
    if (value < FirstSpreadsheetDate || value >= PastLastSpreadsheetDate) return false;
    SetCellNumber(row, col, value, dateFormat);
    return true;
}

void TXlsFile::SetColumnWidth(int col, double characters) {
    if (!error_.empty()) return;
    // Widths do not depend on rows, so only the column is checked.
    if (col < 1) return Fail("rows and columns count from 1");
    try {
        sheet_->Width(static_cast<uint32_t>(col - 1), characters);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
}

void TXlsFile::Save() {
    // A second Save always throws, even after success, because the temporary file has already been
    // committed.
    if (saved_) throw TXlsError("the workbook was already saved");
    if (error_.empty()) {
        try {
            sheet_->Write();
            temp_->Commit();
            saved_ = true;
            return;
        } catch (const std::exception& e) {
            Fail(e.what());
        }
    }
    // Reached both for an error recorded earlier and for one raised while writing or committing;
    // in both cases saved_ stays false.
    throw TXlsError(error_);
}
