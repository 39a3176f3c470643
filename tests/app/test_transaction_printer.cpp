/*
 * Checks that the transaction printer builds a fixed ten-field report table, copies transactions
 * into it and renders it as a PDF or a print preview, reading the PDFs back with the external
 * pdfinfo and pdftotext tools. Tests fill the table through AddTransaction or AddTransactions,
 * then hand the printer's dataset to PDF or Print with a report name. A null dataset makes both do
 * nothing, and an unknown name or unwritable path raises ReportError. The second fixture drives
 * the presenter's transactions list, whose checked rows and split lines become records in display
 * order. Format settings, desktop services and the application object are shared global state that
 * each fixture sets up and puts back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/ParsedFilePresenter.h"
#include "app/listview/ParsedListModel.h"
#include "app/report/ReportTemplate.h"
#include "app/TransactionPrinter.h"
#include "app/utils.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "tests/support/TestApplication.h"

namespace {

// Runs an external tool and returns its standard output. A 30 s timeout or a non-zero exit records
// a non-fatal failure and yields an empty string, so the caller's later checks on the text fail as
// well instead of crashing.
QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// unequal to any expected content.
QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from Put, so a failed open leaves the test running
// without the file.
void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Owns the transactions and their single account, and swaps in default format settings for the
// length of each test.
class TransactionPrinterTest : public ::testing::Test {
protected:
    // The widgets of derived fixtures need the application first.
    TransactionPrinterTest() { TestApplication(); }
    // The printed dates and amounts the tests expect assume default format settings; the caller's
    // settings are kept so they can be restored.
    void SetUp() override {
        saved = DefaultFormatSettings();
        DefaultFormatSettings() = FormatSettings{};
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        // Transactions point at the account, so they are destroyed before it.
        records.clear();
        account.reset();
        DefaultFormatSettings() = saved;
    }

    // A transaction of the test account (whose file name the report shows).
    TParsedTransaction* Make(TDate date, double in, double out, const std::string& payee,
                             const std::string& memo = "", const std::string& check = "") {
        // One account serves all transactions of a test and is created on first use; its path is
        // the file name every record and page is expected to show.
        if (!account) account = std::make_unique<TParsedAccount>("/data/bank.qif");
        auto t = std::make_unique<TParsedTransaction>(account.get());
        t->SetDate(date);
        t->SetAmountIn(in);
        t->SetAmountOut(out);
        // Balance defaults to the net amount; tests that need another value set it afterwards.
        t->SetBalance(in - out);
        t->SetPayee(payee);
        t->SetMemo(memo);
        t->SetCheckNum(check);
        // Every transaction gets the same category, which the record test reads back.
        t->SetRawCategory("Food/Lunch");
        records.push_back(std::move(t));
        return records.back().get();
    }
    // Returns raw pointers in creation order, the form AddTransactions takes; the fixture keeps
    // ownership.
    std::vector<const TParsedTransaction*> All() const {
        std::vector<const TParsedTransaction*> out;
        for (const auto& r : records) out.push_back(r.get());
        return out;
    }
    QString Path(const char* name) const { return dir.filePath(name); }

    FormatSettings saved;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<TParsedTransaction>> records;
    std::unique_ptr<TParsedAccount> account;
};

TEST_F(TransactionPrinterTest, TheTableIsMadeOnceWithTheReportFields) {
    TTransactionPrinter printer;
    ReportDataset* ds = printer.GetDataset();
    ASSERT_NE(ds, nullptr);
    // A second call returns the same table, so callers may fetch it repeatedly without rebuilding
    // it.
    EXPECT_EQ(printer.GetDataset(), ds);
    EXPECT_EQ(ds->RecordCount(), 0u);
    const struct {
        const char* name;
        ReportFieldType type;
        const char* label;
    } fields[] = {
        {"tdate", ReportFieldType::Date, "Date"},
        {"amount", ReportFieldType::Number, "Amount"},
        {"inflow", ReportFieldType::Number, "In"},
        {"outflow", ReportFieldType::Number, "Out"},
        {"balance", ReportFieldType::Number, "Balance"},
        {"payee", ReportFieldType::Text, "Payee"},
        {"memo", ReportFieldType::Text, "Memo"},
        {"category", ReportFieldType::Text, "Category"},
        {"checknum", ReportFieldType::Text, "Check #"},
        {"filename", ReportFieldType::Text, "File Name"},
    };
    // The order matters: other tests read payee at index 5 and memo at index 6 directly.
    ASSERT_EQ(ds->Fields().size(), std::size(fields));
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        EXPECT_EQ(ds->Fields()[i].Name, fields[i].name);
        EXPECT_EQ(ds->Fields()[i].Type, fields[i].type);
        EXPECT_EQ(ds->Fields()[i].DisplayLabel, fields[i].label);
    }
}

TEST_F(TransactionPrinterTest, ARecordCopiesTheTransactionAndItsAccountsFileName) {
    TTransactionPrinter printer;
    ReportDataset& ds = *printer.GetDataset();
    // 300 characters, to show the memo limit of 255.
    const std::string longMemo(300, 'm');
    // The payee is UTF-8 bytes, expected back as the same text decoded through fromUtf8.
    TParsedTransaction* t = Make(45000.5, 10.25, 3, "P\xC3\xA9rez", longMemo, "42");
    // Overrides the in - out balance, showing that the record copies the stored balance instead of
    // computing it.
    t->SetBalance(99.5);
    TTransactionPrinter::AddTransaction(ds, *t);
    TParsedTransaction loose;  // no account: no file name
    TTransactionPrinter::AddTransaction(ds, loose);

    ASSERT_EQ(ds.RecordCount(), 2u);
    const auto& r = ds.Record(0);
    const auto num = [&](const char* f) { return std::get<double>(r[ds.FieldIndex(QString(f))]); };
    const auto text = [&](const std::vector<ReportValue>& rec, const char* f) {
        return std::get<QString>(rec[ds.FieldIndex(QString(f))]);
    };
    EXPECT_DOUBLE_EQ(num("tdate"), 45000.5);
    // amount is inflow minus outflow: 10.25 - 3 = 7.25.
    EXPECT_DOUBLE_EQ(num("amount"), 7.25);
    EXPECT_DOUBLE_EQ(num("inflow"), 10.25);
    EXPECT_DOUBLE_EQ(num("outflow"), 3);
    EXPECT_DOUBLE_EQ(num("balance"), 99.5);
    EXPECT_EQ(text(r, "payee"), QString::fromUtf8("P\xC3\xA9rez"));
    // The memo is cut to its first 255 characters.
    EXPECT_EQ(text(r, "memo"), QString(255, u'm'));
    EXPECT_EQ(text(r, "category"), "Food/Lunch");
    EXPECT_EQ(text(r, "checknum"), "42");
    EXPECT_EQ(text(r, "filename"), "/data/bank.qif");
    EXPECT_EQ(text(ds.Record(1), "filename"), "");
}

TEST_F(TransactionPrinterTest, EveryFillStartsAnEmptyTable) {
    Make(45000, 1, 0, "a");
    Make(45001, 0, 2, "b");
    TTransactionPrinter printer;
    ReportDataset& ds = *printer.GetDataset();
    std::vector<const TParsedTransaction*> list = All();
    // A null entry between the two transactions is skipped without adding a record.
    list.insert(list.begin() + 1, nullptr);
    // Two rounds over the same list still give two records, so each call clears the table before
    // filling it; index 5 is the payee.
    for (int round = 0; round < 2; ++round) {
        TTransactionPrinter::AddTransactions(ds, list);
        ASSERT_EQ(ds.RecordCount(), 2u);
        EXPECT_EQ(std::get<QString>(ds.Record(1)[5]), "b");
    }
}

TEST_F(TransactionPrinterTest, APdfOfSomeHundredRecordsReadsBack) {
    // Day numbers from 45292 print as 2024-01-01 onward. Even i are inflows of 1000 + i and odd i
    // are outflows of 12.5. Every third transaction has a memo, and only i = 7 has a check number.
    for (int i = 0; i < 300; ++i)
        Make(45292 + i, i % 2 ? 0 : 1000 + i, i % 2 ? 12.5 : 0, "Payee " + std::to_string(i),
             i % 3 ? "" : "Memo " + std::to_string(i), i == 7 ? "1007" : "");
    TTransactionPrinter printer;
    TTransactionPrinter::AddTransactions(*printer.GetDataset(), All());
    const QString file = Path("report.pdf");
    TTransactionPrinter::PDF(file, "REP_PARSED_TRANSACTIONS", "", printer.GetDataset());

    const QString info = RunTool("pdfinfo", {file});
    const QRegularExpressionMatch pages = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    const int pageCount = pages.captured(1).toInt();
    // 300 rows must spill over several pages.
    EXPECT_GT(pageCount, 3);
    EXPECT_TRUE(info.contains("letter")) << info.toStdString();

    const QString text = RunTool("pdftotext", {"-layout", file, "-"});
    // pdftotext ends each page with a form feed. Dropping empty parts removes the piece after the
    // last one, so the count matches pdfinfo.
    const QStringList pageTexts = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pageTexts.size(), pageCount);
    for (int p = 0; p < pageCount; ++p) {
        SCOPED_TRACE(p + 1);
        const QString& page = pageTexts[p];
        EXPECT_TRUE(page.contains("Transactions"));
        EXPECT_TRUE(page.contains("/data/bank.qif"));
        EXPECT_TRUE(QRegularExpression(R"(Date\s+Payee\s+Check #\s+In\s+Out\s+Balance)")
                        .match(page)
                        .hasMatch());
        // Footer numbering counts from 1 and carries the total page count.
        EXPECT_TRUE(page.contains(QString("Page %1 of %2").arg(p + 1).arg(pageCount)));
    }
    // A row: date, payee, check number, inflow with two decimals and thousands separators,
    // balance; the memo on the line below.
    EXPECT_TRUE(QRegularExpression(R"(2024-01-01\s+Payee 0\s+1,000.00\s+1,000.00\n\s+Memo 0)")
                    .match(text)
                    .hasMatch())
        << text.left(2000).toStdString();
    // An outflow shows 12.50 in the Out column and a negative balance, since Make sets the balance
    // to in - out.
    EXPECT_TRUE(QRegularExpression(R"(2024-01-08\s+Payee 7\s+1007\s+12.50\s+-12.50)")
                    .match(text)
                    .hasMatch());
    // Sums: 150 inflows of 1000 + 2i (i = 0..149) and 150 outflows of 12.5.
    EXPECT_TRUE(QRegularExpression(R"(300 transaction\(s\)\s+Total:\s+172350\s+1875\b)")
                    .match(pageTexts.last())
                    .hasMatch())
        << pageTexts.last().toStdString();
    // The count and totals appear once, after the last row, and not on the first page.
    EXPECT_FALSE(pageTexts.first().contains("transaction(s)"));
}

TEST_F(TransactionPrinterTest, FailuresRaiseAndLeaveAnExistingFileAlone) {
    Make(45000, 1, 0, "a");
    TTransactionPrinter printer;
    TTransactionPrinter::AddTransactions(*printer.GetDataset(), All());
    const QString existing = Path("old.pdf");
    Put(existing, "old contents");

    // An unknown report name throws before the target file is touched.
    EXPECT_THROW(TTransactionPrinter::PDF(existing, "NO_SUCH_REPORT", "", printer.GetDataset()),
                 ReportError);
    EXPECT_EQ(Contents(existing), "old contents");
    EXPECT_THROW(TTransactionPrinter::PDF(Path("missing/folder/x.pdf"), "REP_PARSED_TRANSACTIONS",
                                          "", printer.GetDataset()),
                 ReportError);
    // Print passes the same error to its caller by throwing; PrintTransactions, tested further
    // down, catches it instead.
    EXPECT_THROW(TTransactionPrinter::Print("NO_SUCH_REPORT", "", printer.GetDataset()),
                 ReportError);

    // Without a table nothing happens at all.
    TTransactionPrinter::PDF(existing, "NO_SUCH_REPORT", "", nullptr);
    TTransactionPrinter::Print("NO_SUCH_REPORT", "", nullptr);
    EXPECT_EQ(Contents(existing), "old contents");

    // A good report replaces the existing file with a PDF, recognised by its %PDF- header.
    TTransactionPrinter::PDF(existing, "REP_PARSED_TRANSACTIONS", "", printer.GetDataset());
    EXPECT_TRUE(Contents(existing).startsWith("%PDF-"));
    // Only the target remains in the folder; no extra file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.pdf"});
}

// Closes the preview window once it is up, noting how many pages it showed.
class PreviewCloser {
public:
    // Polls every 20 ms. Print blocks in the dialog's modal loop, which still delivers these
    // timeouts, so the closer must exist before Print is called.
    PreviewCloser() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            // Between previews, or while no preview dialog is modal, a tick does nothing.
            if (!dialog) return;
            if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
                Pages.push_back(preview->pageCount());
            // The paper size comes from the page layout of the dialog's printer.
            Paper.push_back(dialog->printer()->pageLayout().pageSize().id());
            // Rejecting ends the modal loop, so the blocked Print call returns.
            dialog->reject();
        });
        FTimer.start(20);
    }
    std::vector<int> Pages;
    std::vector<QPageSize::PageSizeId> Paper;

private:
    QTimer FTimer;
};

TEST_F(TransactionPrinterTest, ThePreviewShowsTheReportAndCloses) {
    // 120 rows with ascending dates, which the test expects on three pages.
    for (int i = 0; i < 120; ++i) Make(45000 + i, i, 0, "Payee");
    TTransactionPrinter printer;
    PreviewCloser closer;
    // Refilling and printing twice from one printer must show the same page count both times.
    for (int round = 0; round < 2; ++round) {
        TTransactionPrinter::AddTransactions(*printer.GetDataset(), All());
        TTransactionPrinter::Print("REP_PARSED_TRANSACTIONS", "", printer.GetDataset());
    }
    ASSERT_EQ(closer.Pages.size(), 2u);
    EXPECT_EQ(closer.Pages[0], 3);
    EXPECT_EQ(closer.Pages[1], 3);
    EXPECT_EQ(closer.Paper[0], QPageSize::Letter);
}

// ---------------------------------------------------------------------------------------------
// The Transactions list as the presenter fills it

class RecordingDesktop : public IDesktopServices {
public:
    // Records each box and answers OK, so nothing waits for a user.
    int MessageBox(const QString& text, const QString&, unsigned flags) override {
        Texts.push_back(text);
        Flags.push_back(flags);
        return IDOK;
    }
    // Opening addresses is ignored in this fixture.
    void OpenUrl(const QUrl&) override {}
    std::vector<QString> Texts;
    std::vector<unsigned> Flags;
};

// Built after the base constructor, so the application object already exists when the table views
// are constructed.
class TransactionListReportTest : public TransactionPrinterTest {
protected:
    // Base SetUp runs first so default settings apply before the presenter initialises; message
    // boxes then go to the recording desktop.
    void SetUp() override {
        TransactionPrinterTest::SetUp();
        presenter.Init(&lvImport, &lvCategories, &lvMemorized, nullptr, nullptr, nullptr, nullptr);
        previous = SetDesktopServices(&desktop);
    }
    void TearDown() override {
        // Teardown reverses SetUp: the previous desktop services come back first, then the base
        // state.
        SetDesktopServices(previous);
        TransactionPrinterTest::TearDown();
    }

    // Hands a transaction with split lines of the given amounts to the presenter, as a reader
    // does.
    void Import(TDate date, double in, double out, const std::string& payee,
                const std::vector<double>& splits = {}) {
        // Has no account, so records from this list carry an empty file name.
        auto t = std::make_unique<TParsedTransaction>();
        t->SetDate(date);
        t->SetAmountIn(in);
        t->SetAmountOut(out);
        // A fixed balance of 100, which the zero-amount row is expected to show.
        t->SetBalance(100);
        t->SetPayee(payee);
        for (double amount : splits) {
            // Each split line carries only an amount and a memo naming it, which std::to_string
            // prints with six decimals, e.g. "split -12.500000".
            auto* line = new TParsedTransaction();
            line->SetSplitAmount(amount);
            line->SetMemo("split " + std::to_string(amount));
            t->AddSplitTransaction(line);
        }
        // The transaction is marked delivered, imported, and then the pending rows are shown, so
        // the list holds the rows before a test reads it.
        t->MarkDelivered();
        presenter.TryImportCallback(std::move(t));
        list().ShowPending();
    }
    TParsedListModel& list() { return *presenter.TransactionsModel(); }

    // Payee and memo of every record of a fresh fill.
    std::vector<std::string> Fill() {
        // Each call builds a fresh printer, so repeated fills share no table state.
        TTransactionPrinter printer;
        ReportDataset& ds = *printer.GetDataset();
        TTransactionPrinter::AddTransactions(ds, list());
        std::vector<std::string> out;
        // Fields 5 and 6 are payee and memo, in the order the first test pins.
        for (std::size_t i = 0; i < ds.RecordCount(); ++i)
            out.push_back(
                (std::get<QString>(ds.Record(i)[5]) + "/" + std::get<QString>(ds.Record(i)[6]))
                    .toStdString());
        return out;
    }

    QTableView lvImport, lvCategories, lvMemorized;
    TParsedFilePresenter presenter;
    RecordingDesktop desktop;
    IDesktopServices* previous = nullptr;
};

TEST_F(TransactionListReportTest, CheckedRowsAndSplitLinesBecomeRecordsInDisplayOrder) {
    Import(45000, 10, 0, "first");
    Import(45001, 0, 30, "parent", {-12.5, -17.5});
    Import(45002, 5, 0, "third");
    // Three parents plus two split lines make 5 rows.
    ASSERT_EQ(list().RowCount(), 5);
    // Split lines take their parent's payee and keep their own memo.
    const std::vector<std::string> all = {"first/", "parent/", "parent/split -12.500000",
                                          "parent/split -17.500000", "third/"};
    EXPECT_EQ(Fill(), all);
    // Printing again gives the same records.
    EXPECT_EQ(Fill(), all);

    // Row 2 is the first split line and row 4 is the third parent. An unchecked split drops only
    // itself, while its parent stays.
    list().SetChecked(2, false);
    list().SetChecked(4, false);
    EXPECT_EQ(Fill(), (std::vector<std::string>{"first/", "parent/", "parent/split -17.500000"}));

    // Sorting by date in descending order reverses the record order once all rows are checked
    // again.
    list().sort(tcDate, Qt::DescendingOrder);
    list().SetAllChecked(true);
    const std::vector<std::string> fill = Fill();
    ASSERT_EQ(fill.size(), 5u);
    EXPECT_EQ(fill.front(), "third/");
    EXPECT_EQ(fill.back(), "first/");
}

TEST_F(TransactionListReportTest, ThePdfCountsTheSplitLinesAndIsTheSameEveryTime) {
    Import(45000, 10, 0, "first");
    Import(45001, 0, 30, "parent", {-12.5, -17.5});
    // Zero in and out, to show blank amount columns.
    Import(45002, 0, 0, "nothing");
    const QString a = Path("a.pdf"), b = Path("b.pdf");
    // Two exports of the same list must read back identically.
    ExportTransactionsToPdf(a, &list());
    ExportTransactionsToPdf(b, &list());
    const QString text = RunTool("pdftotext", {"-layout", a, "-"});
    EXPECT_EQ(RunTool("pdftotext", {"-layout", b, "-"}), text);
    // Five records are counted, split lines included, yet the totals are 10 and 30: the split
    // amounts add nothing to the In and Out sums.
    EXPECT_TRUE(
        QRegularExpression(R"(5 transaction\(s\)\s+Total:\s+10\s+30\b)").match(text).hasMatch())
        << text.toStdString();
    // Zero In and Out are blank; the balance is shown.
    EXPECT_TRUE(
        QRegularExpression(R"(\n\s*2023-03-17\s+nothing\s+100.00\n)").match(text).hasMatch())
        << text.toStdString();

    // Unlike PrintTransactions, the export passes ReportError to its caller.
    EXPECT_THROW(ExportTransactionsToPdf(Path("no/such/folder/c.pdf"), &list()), ReportError);
}

TEST_F(TransactionListReportTest, PrintShowsThePreviewAndReportsFailuresInAMessageBox) {
    Import(45000, 10, 0, "first");
    PreviewCloser closer;
    // One row fits on one page; the preview is shown and closed by the closer, and no message box
    // appears.
    PrintTransactions(nullptr, &list());
    EXPECT_EQ(closer.Pages, std::vector<int>{1});
    EXPECT_TRUE(desktop.Texts.empty());

    // The unknown report is caught: no preview opens, and a single stop-icon box names the report.
    PrintTransactions(nullptr, &list(), "NO_SUCH_REPORT");
    EXPECT_EQ(closer.Pages.size(), 1u);
    ASSERT_EQ(desktop.Texts.size(), 1u);
    EXPECT_TRUE(desktop.Texts[0].contains("NO_SUCH_REPORT")) << desktop.Texts[0].toStdString();
    EXPECT_EQ(desktop.Flags[0], unsigned(MB_OK | MB_ICONSTOP));
}

TEST_F(TransactionListReportTest, OnlyThePresentersTransactionsListReachesTheReport) {
    const QString file = Path("default.pdf");
    ExportTransactionsToPdf(file);  // the presenter has no lists yet: an empty report
    EXPECT_TRUE(RunTool("pdftotext", {"-layout", file, "-"}).contains("Page 1 of 1"));

    TParsedFilePresenter& app = GetParsedFilePresenter();
    QTableView transactions, categories, memorized;
    // The global presenter has lists to export only after Init.
    app.Init(&transactions, &categories, &memorized, nullptr, nullptr, nullptr, nullptr);
    auto t = std::make_unique<TParsedTransaction>();
    t->SetPayee("listed");
    app.TryImportCallback(std::move(t));
    auto m = std::make_unique<TParsedTransaction>();
    m->SetPayee("memorized");
    // A memorized transaction goes into a separate list, which the export must leave out.
    app.TryImportMemorizedCallback(std::move(m));
    // Both lists show their pending rows, so the memorized transaction is really present when the
    // export skips it.
    app.TransactionsModel()->ShowPending();
    app.MemorizedModel()->ShowPending();

    ExportTransactionsToPdf(file);
    const QString text = RunTool("pdftotext", {"-layout", file, "-"});
    EXPECT_TRUE(text.contains("listed"));
    EXPECT_FALSE(text.contains("memorized"));
    EXPECT_TRUE(text.contains("1 transaction(s)"));
    // The global presenter outlives the test; clearing its list keeps later tests from seeing the
    // imported row.
    app.ClearListView(nullptr, 0);
}

}  // namespace
