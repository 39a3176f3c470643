/*
 * Shows a text's lines in a one-column table view with hidden headers. The model keeps the lines
 * as given and converts a line from UTF-8 only when the view asks for it. SetLines swaps in new
 * lines and sizes the column to fit the longest one. Copy puts the selected lines on the
 * clipboard, one per line.
 */
#include "app/listview/SourceTextView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

class TSourceLinesModel final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    const TextLines& Lines() const { return FLines; }
    void SetLines(TextLines lines) {
        beginResetModel();
        FLines = std::move(lines);
        endResetModel();
    }
    // Converts on every call; nothing is cached.
    QString Line(int row) const { return QString::fromUtf8(FLines[static_cast<std::size_t>(row)]); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // Lines past INT_MAX are not shown, since Qt rows are ints.
        return parent.isValid() ? 0
                                : static_cast<int>(std::min<std::size_t>(FLines.size(), INT_MAX));
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return Line(index.row());
    }

private:
    TextLines FLines;
};

TSourceTextView::TSourceTextView(QWidget* parent)
    : QTableView(parent), FModel(new TSourceLinesModel(this)) {
    setModel(FModel);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->hide();
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    // Row height is the fixed font's height plus 2 pixels.
    rows->setDefaultSectionSize(fontMetrics().height() + 2);
    rows->setSectionResizeMode(QHeaderView::Fixed);
}

TSourceTextView::~TSourceTextView() = default;

void TSourceTextView::SetLines(TextLines lines) {
    // The column is as wide as the longest line; the fixed-pitch font makes that a count of
    // characters.
    std::size_t longest = 0;
    // The size is measured before the move, while lines still holds the text.
    for (std::string_view line : lines) longest = std::max(longest, line.size());
    FModel->SetLines(std::move(lines));
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    // Example: a longest line of 80 with an 'M' 8 pixels wide gives 656 pixels. The width is
    // capped at 100000 characters and never falls below 100 pixels.
    const std::size_t width = std::min<std::size_t>(longest, 100000) * charWidth + 16;
    setColumnWidth(0, static_cast<int>(std::max<std::size_t>(width, 100)));
}

const TextLines& TSourceTextView::Lines() const {
    return FModel->Lines();
}

void TSourceTextView::keyPressEvent(QKeyEvent* event) {
    // Copy is handled here, and every other key goes to QTableView.
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TSourceTextView::CopySelection() const {
    QModelIndexList rows = selectionModel()->selectedRows();
    // Sorting the indices puts the copied lines in file order.
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const QModelIndex& row : rows) text += FModel->Line(row.row()) + QLatin1Char('\n');
    // An empty selection leaves the clipboard untouched.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}
