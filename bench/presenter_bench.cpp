// Times the list presenter on a large statement file: reading it alone, loading it into the
// Transactions list, sorting, Select All, undo and clearing, and measures what the list adds per
// row beyond the records.
//   usage: presenter_bench FILE
#include <malloc.h>

#include <QApplication>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ParsedFilePresenter.h"
#include "app/listview/SourceTextView.h"
#include "statement/ParserHelper.h"

namespace {

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Heap blocks in use, large (mapped) ones included.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Every record the reader delivers, kept as a receiver that is not a list would keep it.
struct Kept {
    std::vector<std::unique_ptr<TParsedTransaction>> transactions;
    std::vector<std::unique_ptr<TParsedTransaction>> others;
    std::vector<std::unique_ptr<TParsedCategory>> categories;
};

void ReadAlone(const std::string& path, Kept& kept) {
    const TextLines lines = TextLines::FromFile(path);
    ParseStringsByExtension(
        lines, path, [](int, int) { return true; },
        [&](std::unique_ptr<TParsedTransaction> T) {
            for (TParsedTransaction* line : T->Split()) kept.transactions.emplace_back(line);
            kept.transactions.push_back(std::move(T));
        },
        [&](std::unique_ptr<TParsedCategory> C) { kept.categories.push_back(std::move(C)); },
        [&](std::unique_ptr<TParsedTransaction> M) {
            for (TParsedTransaction* line : M->Split()) kept.others.emplace_back(line);
            kept.others.push_back(std::move(M));
        },
        [] {}, "m/d/y", "");
}

struct Lists {
    QTableView transactions;
    QTableView categories;
    QTableView memorized;
    TSourceTextView source;
    QStatusBar statusBar;
    TParsedFilePresenter presenter;

    Lists() {
        presenter.Init(&transactions, &categories, &memorized, &source, &statusBar, nullptr,
                       nullptr);
        presenter.PopulateColumnHeader();
    }
    TParsedListModel& Rows() { return *presenter.TransactionsModel(); }
    // As a click on the column's header does.
    void SortBy(int column, Qt::SortOrder order) {
        transactions.horizontalHeader()->setSortIndicator(column, order);
    }
};

void Report(const char* what, double seconds) {
    std::printf("%-40s %8.3f s\n", what, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: presenter_bench FILE\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string path = argv[1];
    const QString file = QString::fromLocal8Bit(argv[1]);

    // Best of two runs each: the first run of a process also pays for fresh pages.
    double readSeconds = 1e9;
    for (int run = 0; run < 2; ++run) {
        Kept kept;
        readSeconds = std::min(readSeconds, Seconds([&] { ReadAlone(path, kept); }));
        if (run == 0) std::printf("%zu transaction rows\n", kept.transactions.size());
        kept = Kept();
        ShutdownStatementModel();
    }
    Report("reading alone", readSeconds);

    {
        Lists lists;
        double load = 1e9;
        for (int run = 0; run < 2; ++run) {
            if (run > 0) lists.presenter.ClearListView(nullptr, 0);
            load = std::min(load, Seconds([&] { lists.presenter.ShowFile(file, QString(), 0); }));
        }
        Report("loading into the Transactions list", load);
        std::printf("%-40s %8.2f x\n", "  load / read", load / readSeconds);
        Report("sort by Date, latest first",
               Seconds([&] { lists.SortBy(tcDate, Qt::DescendingOrder); }));
        Report("sort by Payee", Seconds([&] { lists.SortBy(tcPayee, Qt::AscendingOrder); }));
        Report("sort by Amount", Seconds([&] { lists.SortBy(tcAmount, Qt::AscendingOrder); }));
        Report("Select All (off, then on)", Seconds([&] {
                   lists.Rows().SetAllChecked(false);
                   lists.Rows().SetAllChecked(true);
               }));
        Report("undo the load (sorted list)",
               Seconds([&] { lists.presenter.ResetToPreviousState(); }));
        lists.presenter.ShowFile(file, QString(), 0);
        Report("clearing the lists", Seconds([&] { lists.presenter.ClearListView(nullptr, 0); }));
    }
    ShutdownStatementModel();

    {
        // The records exist before the list takes them, so the heap grows by the list alone.
        Kept kept;
        ReadAlone(path, kept);
        const std::size_t rows = kept.transactions.size();
        const std::size_t keptBuffer = kept.transactions.capacity() * sizeof(void*);
        Lists lists;
        const std::size_t before = HeapInUse();
        for (auto& T : kept.transactions) lists.Rows().Append(std::move(T), 0);
        lists.Rows().ShowPending();
        kept.transactions.clear();
        kept.transactions.shrink_to_fit();
        const std::size_t after = HeapInUse();
        // The holder's own buffer was freed meanwhile: it is not the list's.
        const double grown = static_cast<double>(after + keptBuffer) - static_cast<double>(before);
        std::printf("%-40s %8.1f bytes\n", "list memory per row beyond the record",
                    grown / static_cast<double>(rows));
        lists.presenter.ClearListView(nullptr, 0);
    }
    ShutdownStatementModel();
    return 0;
}
