// The Convert command without its window: the proposed file, the writer chosen for the page and
// the output, what the user is told, and opening the written file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "output_fixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestApplication.h"

namespace {

using namespace output_test;

// The proposal takes the loaded file's name, replaces its extension with the output's, and adds
// "-posh" or "-mint" for those two outputs. Categories and Memorized put "-" and the page text
// before that suffix and always end in .csv. An empty dialog name marks the first Convert, which
// gets the full path; later ones get the file name alone. Only the name part loses its extension,
// whatever its case, so /data/bank.QIF gives /data/bank.pdf and /my.data/bank keeps its folder.
TEST(ConvertCommandTest, ProposesTheLoadedFileNameWithThePageAndOutputSuffixes) {
    const QString categories = QStringLiteral("Categories");
    const QString memorized = QStringLiteral("Memorized");
    struct Case {
        TListKind page;
        TOutputKind kind;
        const char* fileBox;
        const char* dialog;  // the dialog's file name before this Convert
        const char* proposal;
        const char* filter;
        const char* defaultExt;
    } cases[] = {
        // The first Convert proposes the full path, later ones the name alone.
        {TListKind::Transactions, TOutputKind::CSV, "/data/bank.qif", "", "/data/bank.csv",
         "(*.csv)", "csv"},
        {TListKind::Transactions, TOutputKind::POSH, "/data/bank.qif", "", "/data/bank-posh.csv",
         "(*.csv)", "csv"},
        {TListKind::Transactions, TOutputKind::POSH, "/data/bank.qif", "/out/old.csv",
         "bank-posh.csv", "(*.csv)", "csv"},
        {TListKind::Transactions, TOutputKind::CSVMint, "/data/bank.qif", "x.csv", "bank-mint.csv",
         "(*.csv)", "csv"},
        {TListKind::Transactions, TOutputKind::XLS, "/data/my.bank.qif", "", "/data/my.bank.xls",
         "(*.xls)", "xls"},
        {TListKind::Transactions, TOutputKind::XLSX, "/data/my.bank.qif", "x", "my.bank.xlsx",
         "(*.xlsx)", "xlsx"},
        {TListKind::Transactions, TOutputKind::PDF, "/data/bank.QIF", "", "/data/bank.pdf",
         "(*.pdf)", "pdf"},
        // The Categories and Memorized pages always write CSV, so their files are named ".csv"
        // whatever the output; the output's suffix still shapes the name.
        {TListKind::Categories, TOutputKind::XLS, "/data/bank.qif", "", "/data/bank-Categories.csv",
         "(*.csv)", "csv"},
        {TListKind::Categories, TOutputKind::XLSX, "/data/bank.qif", "x", "bank-Categories.csv",
         "(*.csv)", "csv"},
        {TListKind::Categories, TOutputKind::CSV, "/data/bank.qif", "x", "bank-Categories.csv",
         "(*.csv)", "csv"},
        {TListKind::Memorized, TOutputKind::POSH, "/data/bank.qif", "x", "bank-Memorized-posh.csv",
         "(*.csv)", "csv"},
        {TListKind::Memorized, TOutputKind::PDF, "/data/bank.qif", "", "/data/bank-Memorized.csv",
         "(*.csv)", "csv"},
        // Only the name part has an extension; nothing loaded proposes the bare extension.
        {TListKind::Transactions, TOutputKind::CSV, "/my.data/bank", "", "/my.data/bank.csv",
         "(*.csv)", "csv"},
        {TListKind::Transactions, TOutputKind::CSV, "/my.data/bank", "x", "bank.csv", "(*.csv)",
         "csv"},
        {TListKind::Transactions, TOutputKind::XLS, "", "", ".xls", "(*.xls)", "xls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileBox) + " -> " + c.proposal);
        // Only Categories and Memorized use the page text, so Transactions cases are given the
        // Memorized text and ignore it.
        const QString pageText = c.page == TListKind::Categories ? categories : memorized;
        const TSaveProposal p =
            ProposeSaveFile(c.page, pageText, c.kind, QString::fromLatin1(c.fileBox),
                            QString::fromLatin1(c.dialog));
        // Compared as std::string so that a failing case prints readable text.
        EXPECT_EQ(p.FileName.toStdString(), c.proposal);
        EXPECT_EQ(p.Filter.toStdString(), c.filter);
        EXPECT_EQ(p.DefaultExt.toStdString(), c.defaultExt);
    }
}

// Which writer runs for each page and output, and what the written file starts with. The
// Categories and Memorized pages write their general CSV whatever the output.
// Each page and output: the writer, the file written (a list that has CSV only gets ".csv" in
// place of another extension), what the status bar says, and opening the file.
TEST(ConvertCommandTest, RunsThePagesWriterAndOpensTheFileWhenAsked) {
    // chosen is the name picked in the dialog and written is the file actually created. They
    // differ when a CSV-only page puts .csv in place of another extension or adds it to a bare
    // name, and the status then carries the extra note; an upper-case .CSV is kept as it is,
    // without the note.
    struct Case {
        TListKind page;
        TOutputKind kind;
        const char* chosen;
        const char* written;
        QByteArray start;
        QString status;  // %1: the file written
    } cases[] = {
        {TListKind::Transactions, TOutputKind::CSV, "t.csv", "t.csv", "Row #,Date,Payee,",
         "CSV saved to %1"},
        {TListKind::Transactions, TOutputKind::POSH, "t.csv", "t.csv", "tran_date,tran_amount,desc",
         "POSH saved to %1"},
        {TListKind::Transactions, TOutputKind::CSVMint, "t.csv", "t.csv", "Date,Description,",
         "CSV Mint file is saved"},
        {TListKind::Transactions, TOutputKind::XLS, "t.xls", "t.xls", "\xD0\xCF\x11\xE0",
         "XLS saved to %1"},
        {TListKind::Transactions, TOutputKind::XLSX, "t.xlsx", "t.xlsx", "PK", "XLSX saved to %1"},
        {TListKind::Transactions, TOutputKind::PDF, "t.pdf", "t.pdf", "%PDF", "PDF saved to %1"},
        {TListKind::Categories, TOutputKind::XLS, "c.xls", "c.csv", "Row #,Name,Description,",
         "CSV saved to %1 (the Categories and Memorized lists are written as CSV only)"},
        {TListKind::Categories, TOutputKind::CSVMint, "c.CSV", "c.CSV", "Row #,Name,Description,",
         "CSV saved to %1"},
        {TListKind::Memorized, TOutputKind::PDF, "m.pdf", "m.csv", "Row,Payee,Memo,Amount,",
         "CSV saved to %1 (the Categories and Memorized lists are written as CSV only)"},
        {TListKind::Memorized, TOutputKind::XLSX, "m", "m.csv", "Row,Payee,Memo,Amount,",
         "CSV saved to %1 (the Categories and Memorized lists are written as CSV only)"},
        {TListKind::Memorized, TOutputKind::POSH, "m.csv", "m.csv", "Row,Payee,Memo,Amount,",
         "CSV saved to %1"},
    };
    for (const Case& c : cases) {
        // Each case runs twice, once with opening on and once off, each time with a fresh
        // environment.
        for (bool open : {true, false}) {
            SCOPED_TRACE(std::string(c.chosen) + (open ? " opened" : " not opened"));
            OutputEnvironment environment(EnglishSettings());
            // Only the PDF case creates the application object.
            if (c.kind == TOutputKind::PDF) TestApplication();
            auto lists = SampleLists();
            QTemporaryDir dir;
            const QString path = dir.filePath(QString::fromLatin1(c.written));
            TOutputOptions options;
            options.Kind = c.kind;
            options.OpenAfterSave = open;
            QString status;
            // The callback passed to Source keeps the last status text so it can be compared
            // below.
            EXPECT_TRUE(ConvertToFile(dir.filePath(QString::fromLatin1(c.chosen)), c.page,
                                      lists->Source([&](const QString& s) { status = s; }),
                                      options));
            // Only the first bytes of each file are compared.
            EXPECT_TRUE(ReadAll(path).startsWith(c.start));
            // The folder must hold the written file alone, so no temporary or extra file may be
            // left behind.
            EXPECT_EQ(Entries(dir), QStringList{QString::fromLatin1(c.written)});
            EXPECT_EQ(status,
                      c.status.contains(QLatin1String("%1")) ? c.status.arg(path) : c.status);
            // Opening goes through the recording desktop: one URL, the written path, when
            // OpenAfterSave is set, and none otherwise.
            ASSERT_EQ(environment.Desktop.Opened.size(), open ? 1u : 0u);
            if (open) {
                EXPECT_EQ(environment.Desktop.Opened[0].toLocalFile(), path);
            }
        }
    }
}

// The save dialog asked about the name chosen; the CSV file that takes its place is replaced
// only when the user agrees.
TEST(ConvertCommandTest, TheCsvInPlaceOfAnotherExtensionIsReplacedOnlyOnYes) {
    // IDNO must leave the existing CSV untouched and make ConvertToFile return false, while IDYES
    // overwrites it. Either way exactly one question names the CSV path, and no .xls file is
    // created.
    for (int answer : {IDNO, IDYES}) {
        OutputEnvironment environment(EnglishSettings());
        environment.Desktop.Answer = answer;
        auto lists = SampleLists();
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("c.csv"));
        WriteAll(csv, "keep me\r\n");
        TOutputOptions options;
        options.Kind = TOutputKind::XLS;
        options.OpenAfterSave = false;
        EXPECT_EQ(ConvertToFile(dir.filePath(QStringLiteral("c.xls")), TListKind::Categories,
                                lists->Source(), options),
                  answer == IDYES);
        ASSERT_EQ(environment.Desktop.Boxes.size(), 1u);
        EXPECT_EQ(environment.Desktop.Boxes[0].Text,
                  csv + QStringLiteral(" already exists.\nDo you want to replace it?"));
        EXPECT_EQ(ReadAll(csv).startsWith("Row #,Name,"), answer == IDYES);
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c.xls"))));
    }
}

// Writing into a folder that does not exist fails for every output kind. It shows one OK-only box
// made of a fixed line, a blank line and the system's error text, and nothing is opened.
TEST(ConvertCommandTest, AFailureIsReportedAndNothingIsOpened) {
    TestApplication();
    for (TOutputKind kind : {TOutputKind::CSV, TOutputKind::POSH, TOutputKind::CSVMint,
                             TOutputKind::XLS, TOutputKind::XLSX, TOutputKind::PDF}) {
        OutputEnvironment environment(EnglishSettings());
        auto lists = SampleLists();
        QTemporaryDir dir;
        TOutputOptions options;
        options.Kind = kind;
        const QString path = dir.filePath(QStringLiteral("missing/out.file"));
        EXPECT_FALSE(ConvertToFile(path, TListKind::Transactions, lists->Source(), options));
        ASSERT_EQ(environment.Desktop.Boxes.size(), 1u);
        EXPECT_EQ(environment.Desktop.Boxes[0].Text,
                  QStringLiteral("Cannot save to this file\n\nNo such file or directory"));
        EXPECT_EQ(environment.Desktop.Boxes[0].Flags, static_cast<unsigned>(MB_OK));
        EXPECT_TRUE(environment.Desktop.Opened.empty());
    }
}

// A disk that fills up, early or late in the file: every output keeps the old file byte for byte,
// leaves no temporary file, and the message says why.
TEST(ConvertCommandTest, AFullDiskKeepsTheOldFileAndSaysWhy) {
    TestApplication();
    const QByteArray old = "old file\r\n";
    for (TOutputKind kind : {TOutputKind::CSV, TOutputKind::POSH, TOutputKind::CSVMint,
                             TOutputKind::XLS, TOutputKind::XLSX, TOutputKind::PDF}) {
        // A 16-byte limit makes the write fail almost at once and an 8192-byte limit makes it fail
        // partway through. Every kind is expected to fail under both, since the output for 3000
        // transactions is larger than either limit.
        for (rlim_t limit : {rlim_t{16}, rlim_t{8192}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " limit " +
                         std::to_string(limit));
            OutputEnvironment environment(EnglishSettings());
            auto lists = ManyTransactions(3000);
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("out.file"));
            WriteAll(path, old);
            TOutputOptions options;
            options.Kind = kind;
            bool written = true;
            {
                const FileSizeLimit full(limit);
                written = ConvertToFile(path, TListKind::Transactions, lists->Source(), options);
            }
            EXPECT_FALSE(written);
            // Byte-for-byte equality means the old file must stay in place until the new content
            // is complete.
            EXPECT_EQ(ReadAll(path), old);
            EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("out.file")});
            ASSERT_EQ(environment.Desktop.Boxes.size(), 1u);
            // "File too large" is the system's text for exceeding the file size limit.
            EXPECT_EQ(environment.Desktop.Boxes[0].Text,
                      QStringLiteral("Cannot save to this file\n\nFile too large"));
            EXPECT_TRUE(environment.Desktop.Opened.empty());
        }
    }
}

// The busy cursor of a save is gone when it ends, and before a failure is told.
TEST(ConvertCommandTest, TheBusyCursorOfASaveIsGoneWhenItEnds) {
    TestApplication();
    // Extends the recording desktop to note, at each message box, whether an override cursor is
    // active.
    struct CursorDesktop : RecordingDesktop {
        std::vector<bool> busyAtBox;
        int MessageBox(const QString& text, const QString& caption, unsigned flags) override {
            busyAtBox.push_back(QApplication::overrideCursor() != nullptr);
            return RecordingDesktop::MessageBox(text, caption, flags);
        }
    } desktop;
    IDesktopServices* previous = SetDesktopServices(&desktop);
    auto lists = SampleLists();
    QTemporaryDir dir;
    TOutputOptions options;
    options.Kind = TOutputKind::PDF;
    options.OpenAfterSave = false;
    // A successful save shows no box and must leave no override cursor behind.
    EXPECT_TRUE(ConvertToFile(dir.filePath(QStringLiteral("t.pdf")), TListKind::Transactions,
                              lists->Source(), options));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(ConvertToFile(dir.filePath(QStringLiteral("missing/t.pdf")),
                               TListKind::Transactions, lists->Source(), options));
    // Exactly one box appears, from the failed save, and the cursor was already restored when it
    // appeared.
    EXPECT_EQ(desktop.busyAtBox, std::vector<bool>{false});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    SetDesktopServices(previous);
}

// Replacing a file keeps its permission bits, and a link stays a link to the file it names.
TEST(ConvertCommandTest, AReplacedFileKeepsItsModeAndItsLink) {
    // ConvertToFile is given the link. The file it points to gets the new content and keeps its
    // read-only 0444 mode, and the link stays a link.
    OutputEnvironment environment(EnglishSettings());
    auto lists = SampleLists();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    WriteAll(path, "old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ASSERT_TRUE(QFile::link(path, link));
    TOutputOptions options;
    options.OpenAfterSave = false;
    ASSERT_TRUE(ConvertToFile(link, TListKind::Transactions, lists->Source(), options));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(ReadAll(path).startsWith("Row #,"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masks off the file-type bits so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A Mint export sets one fixed status line and shows one information box whose text spans two
// lines.
TEST(ConvertCommandTest, TheMintFileIsAnnouncedWithImportInstructions) {
    OutputEnvironment environment(EnglishSettings());
    auto lists = SampleLists();
    QTemporaryDir dir;
    QStringList status;
    TOutputOptions options;
    options.Kind = TOutputKind::CSVMint;
    options.OpenAfterSave = false;
    EXPECT_TRUE(ConvertToFile(dir.filePath(QStringLiteral("m.csv")), TListKind::Transactions,
                              lists->Source([&](const QString& s) { status << s; }), options));
    EXPECT_EQ(status, QStringList{QStringLiteral("CSV Mint file is saved")});
    ASSERT_EQ(environment.Desktop.Boxes.size(), 1u);
    EXPECT_EQ(environment.Desktop.Boxes[0].Flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(environment.Desktop.Boxes[0].Text.count(u'\n'), 1);
}

// The clean switch comes from the options of each Convert.
TEST(ConvertCommandTest, EachConvertSetsTheCleanSwitch) {
    OutputEnvironment environment(EnglishSettings());
    auto lists = SampleLists();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    TOutputOptions options;
    options.OpenAfterSave = false;
    // CleanForQuotes is a global that each Convert sets from its options. With it off, the payee
    // containing a comma is written quoted as "Smith, J."; with it on, that quoted form is absent.
    for (bool clean : {true, false}) {
        options.Clean = clean;
        ASSERT_TRUE(ConvertToFile(path, TListKind::Transactions, lists->Source(), options));
        EXPECT_EQ(CleanForQuotes, clean);
        EXPECT_EQ(ReadAll(path).contains("\"Smith, J.\""), !clean);
    }
}

// Reads the PDF back through the external pdftotext program in layout mode, to check that visible
// rows and the count line appear and that the row named Hidden does not.
TEST(ConvertCommandTest, ThePdfHoldsTheCheckedRows) {
    TestApplication();
    OutputEnvironment environment(EnglishSettings());
    auto lists = SampleLists();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.pdf"));
    TOutputOptions options;
    options.Kind = TOutputKind::PDF;
    options.OpenAfterSave = false;
    ASSERT_TRUE(ConvertToFile(path, TListKind::Transactions, lists->Source(), options));
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // If the program is missing or runs past 60 seconds, waitForFinished returns false and the
    // assertion stops the test.
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* expected : {"Smith, J.", "Market", "Buy ACME", "7 transaction(s)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Hidden")));
}

}  // namespace
