// Times the Convert writers on a large statement file: reading it alone, then writing the loaded
// Transactions list as general CSV, POSH and CSV Mint, and its first 1,000,000 rows as XLSX (a
// sheet's limit is 1,048,576 rows; XLS holds at most 65,536). --csv leaves XLSX out.
//   usage: output_bench [--csv] FILE [OUTPUT_FOLDER]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CsvWriters.h"
#include "app/ParsedFilePresenter.h"
#include "app/listview/SourceTextView.h"
#include "app/SpreadsheetWriter.h"
#include "statement/ParserHelper.h"

namespace {

struct Timing {
    double wall = 0;
    double cpu = 0;  // all threads of the process
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // The process's CPU time as seconds.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

Timing Measure(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ProcessCpuSeconds();
    work();
    // Wall time from a steady clock; CPU time as the difference of two process CPU readings.
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            ProcessCpuSeconds() - cpu};
}

// The best of three runs; prepare runs before each, untimed.
Timing Best(
    const std::function<void()>& work, const std::function<void()>& prepare = [] {}) {
    // Starting above any real time makes the first run win; the best run is chosen by wall time
    // and its CPU time comes with it.
    Timing best{1e300, 0};
    for (int i = 0; i < 3; ++i) {
        prepare();
        const Timing t = Measure(work);
        if (t.wall < best.wall) best = t;
    }
    return best;
}

// From the file to the last delivered record, as a load reads it.
Timing ReadAlone(const std::string& path) {
    // Split lines are wrapped in unique_ptrs before their parent, so kept owns every record and
    // freeing stays out of the timing; prepare clears them before each run.
    std::vector<std::unique_ptr<TParsedTransaction>> kept;
    const Timing timing = Best(
        [&] {
            const TextLines lines = TextLines::FromFile(path);
            // Every row is accepted; categories and the third kind of record are discarded at
            // once.
            ParseStringsByExtension(
                lines, path, [](int, int) { return true; },
                [&](std::unique_ptr<TParsedTransaction> T) {
                    for (TParsedTransaction* line : T->Split()) kept.emplace_back(line);
                    kept.push_back(std::move(T));
                },
                [](std::unique_ptr<TParsedCategory>) {}, [](std::unique_ptr<TParsedTransaction>) {},
                [] {}, "m/d/y", "");
        },
        [&] { kept.clear(); });
    kept.clear();
    // The model is shut down after the records are freed, before the presenter loads.
    ShutdownStatementModel();
    return timing;
}

void Report(const char* what, const Timing& t, const Timing& read, qint64 bytes) {
    // Each writer's time is also shown as a multiple of reading alone, with the output size in MB
    // of 10^6 bytes.
    std::printf("%-24s %7.3f s %5.2f x reading  cpu %7.3f s  %7.1f MB\n", what, t.wall,
                t.wall / read.wall, t.cpu, static_cast<double>(bytes) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    // --csv counts only as the first argument.
    const bool csvOnly = argc > 1 && std::string(argv[1]) == "--csv";
    const int first = csvOnly ? 2 : 1;
    if (argc - first < 1 || argc - first > 2) {
        std::fprintf(stderr, "usage: output_bench [--csv] FILE [OUTPUT_FOLDER]\n");
        return 2;
    }
    // The offscreen platform unless one was chosen, so widgets can be made without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string path = argv[first];
    const QDir folder(argc - first == 2 ? QString::fromLocal8Bit(argv[first + 1])
                                        : QDir::tempPath());

    const Timing read = ReadAlone(path);
    std::printf("%-24s %7.3f s                  cpu %7.3f s\n", "reading alone", read.wall,
                read.cpu);

    QTableView transactions, categories, memorized;
    TSourceTextView source;
    QStatusBar statusBar;
    TParsedFilePresenter presenter;
    presenter.Init(&transactions, &categories, &memorized, &source, &statusBar, nullptr, nullptr);
    presenter.PopulateColumnHeader();
    // Loads the file through the presenter, filling the Transactions model that the writers below
    // read.
    presenter.ShowFile(QString::fromLocal8Bit(argv[first]), QString(), 0);
    TParsedListModel& rows = *presenter.TransactionsModel();
    std::printf("%d transaction rows\n", rows.RowCount());
    std::fflush(stdout);

    const struct {
        const char* what;
        const char* name;
        std::function<void(const QString&)> write;
    } outputs[] = {
        {"general CSV", "output_bench.csv",
         [&](const QString& file) {
             WriteCSVFile(file, presenter, rows, TCsvLayout::General, true, false);
         }},
        {"POSH", "output_bench_posh.csv",
         [&](const QString& file) {
             WriteCSVFile(file, presenter, rows, TCsvLayout::POSH, true, false);
         }},
        {"CSV Mint", "output_bench_mint.csv",
         [&](const QString& file) { WriteCSVMintFile(file, rows); }},
        {"XLSX, 1,000,000 rows", "output_bench.xlsx",
         [&](const QString& file) {
             // Unchecks every row from index 1,000,000 on, leaving the first million checked; this
             // runs inside the timed call.
             for (int row = 1000000; row < rows.RowCount(); ++row) rows.SetChecked(row, false);
             WriteXLSFile(file, presenter, rows, true);
         }},
    };
    for (const auto& output : outputs) {
        // Outputs carry no kind field, so XLSX is recognised by its file name.
        const bool xlsx = output.name == std::string("output_bench.xlsx");
        if (xlsx && csvOnly) continue;
        const QString file = folder.filePath(QString::fromLatin1(output.name));
        const Timing t =
            xlsx ? Measure([&] { output.write(file); }) : Best([&] { output.write(file); });
        Report(output.what, t, read, QFile(file).size());
        std::fflush(stdout);
        // Each output file is removed once its size is read.
        QFile::remove(file);
    }
    // The lists are cleared before the model is shut down.
    presenter.ClearListView(nullptr, 0);
    ShutdownStatementModel();
    return 0;
}
