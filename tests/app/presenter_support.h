// Shared set-up of the list presenter's tests: the application object, a recording desktop,
// a steady clock the tests move by hand, English-like regional settings, statement files written
// into a temporary folder, and the presenter wired to three lists.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/ParsedFilePresenter.h"
#include "app/listview/SourceTextView.h"
#include "app/form_import_loading.h"
#include "app/utils.h"
#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "tests/support/Dates.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/RegionalSettings.h"

// The application object lives from before the first test to after the last one, and is gone
// before the process ends, as Qt wants.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Application = std::make_unique<QApplication>(argc, argv); }
    void TearDown() override { Application.reset(); }
    static inline std::unique_ptr<QApplication> Application;

private:
    int argc = 1;
    char name[16] = "presenter_tests";
    char* argv[2] = {name, nullptr};
};

inline ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

inline QApplication& App() {
    return *QtEnvironment::Application;
}

// Milliseconds that only the test moves; Step is added at every reading.
struct ManualClock {
    static inline std::int64_t Now = 1'000'000;
    static inline std::int64_t Step = 0;
    static std::int64_t Ticks() {
        const std::int64_t now = Now;
        Now += Step;
        return now;
    }
};

using test_support::EnglishSettings;

// The row ranges of every rowsInserted or rowsRemoved of a model, and its resets.
class RowSignals {
public:
    template <class Signal>
    RowSignals(const QAbstractItemModel& model, Signal signal) {
        QObject::connect(
            &model, signal, &FContext,
            [this](const QModelIndex&, int first, int last) { Ranges.emplace_back(first, last); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &FContext, [this] { ++Resets; });
    }
    std::vector<std::pair<int, int>> Ranges;
    int Resets = 0;

private:
    QObject FContext;
};

// The texts of one column of a list, top to bottom.
inline QStringList ColumnTexts(const TParsedListModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.RowCount(); ++row)
        texts.append(model.data(model.index(row, column), Qt::DisplayRole).toString());
    return texts;
}

class PresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        savedSettings = DefaultFormatSettings();
        DefaultFormatSettings() = EnglishSettings();
        previousDesktop = SetDesktopServices(&desktop);
        ManualClock::Step = 0;
        TfmImportLoading::SetTickSource(&ManualClock::Ticks);
        presenter = std::make_unique<TParsedFilePresenter>();
        presenter->Init(&lvImport, &lvCategories, &lvMemorized, &source, &statusBar, nullptr,
                        nullptr);
        presenter->SetDateFormat(QStringLiteral("yyyy-mm-dd"));
        presenter->PopulateColumnHeader();
    }

    void TearDown() override {
        presenter->ClearListView(nullptr, 0);
        ShutdownStatementModel();
        TfmImportLoading::SetTickSource(nullptr);
        SetDesktopServices(previousDesktop);
        DefaultFormatSettings() = savedSettings;
    }

    QString WriteFile(const QString& name, const QByteArray& content) const {
        const QString path = folder.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    void Load(const QString& path) { presenter->ShowFile(path, QString(), 0); }

    TParsedListModel& Transactions() const { return *presenter->TransactionsModel(); }
    TParsedListModel& Categories() const { return *presenter->CategoriesModel(); }
    TParsedListModel& Memorized() const { return *presenter->MemorizedModel(); }

    QApplication& app = App();  // before any widget
    QTemporaryDir folder;
    FormatSettings savedSettings;
    RecordingDesktop desktop;
    IDesktopServices* previousDesktop = nullptr;
    QTableView lvImport;
    QTableView lvCategories;
    QTableView lvMemorized;
    TSourceTextView source;
    QStatusBar statusBar;
    std::unique_ptr<TParsedFilePresenter> presenter;
};
