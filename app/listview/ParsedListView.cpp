/*
 * Sets up the record lists' table views and sizes their columns. SetUpListView fixes the look and
 * the selection and sort behaviour. FitColumnsToTexts measures sampled cell texts through the
 * model's DisplayRole, adds cell margins and room for the check box, and applies per-column
 * minimums. ListModel returns the view's model only when it is a TParsedListModel.
 */
#include "app/listview/ParsedListView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "app/listview/ParsedListModel.h"

void SetUpListView(QTableView* view) {
    view->setFrameShape(QFrame::NoFrame);
    view->setShowGrid(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    QHeaderView* header = view->horizontalHeader();
    header->setFixedHeight(25);
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QHeaderView* rows = view->verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(21);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->hide();
    // No sort until the user asks for one: the rows stay in load order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);
}

namespace {

constexpr int kSampleRows = 300;
constexpr int kSampleChars = 300;

// The start of a cell's text, never cut inside a character.
QString Sample(const QString& text) {
    if (text.size() <= kSampleChars) return text;
    // If the last kept unit would be a high surrogate, stopping one earlier keeps its pair whole.
    const int length =
        text.at(kSampleChars - 1).isHighSurrogate() ? kSampleChars - 1 : kSampleChars;
    return text.left(length);
}

}  // namespace

void FitColumnsToTexts(QTableView* view, const std::vector<int>& least) {
    const TParsedListModel* model = ListModel(view);
    if (model == nullptr) return;
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    const QFontMetrics metrics(view->font());
    QStyle* style = view->style();
    // The room a cell leaves around its text, as the item delegate draws it.
    const int margins =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 4;
    const int checkBox = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) +
                         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, view);
    // Example: 1000 rows give a step of 3, so rows 0, 3, ... 999 are measured, 334 in all. Lists
    // under 600 rows are measured in full.
    const int step = std::max(1, rows / kSampleRows);
    std::vector<int> widths(static_cast<std::size_t>(columns), 0);
    for (int row = 0; row < rows; row += step) {
        for (int column = 0; column < columns; ++column) {
            const QString text = model->data(model->index(row, column), Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            int& width = widths[static_cast<std::size_t>(column)];
            width = std::max(width, metrics.horizontalAdvance(Sample(text)));
        }
    }
    for (int column = 0; column < columns; ++column) {
        int width = widths[static_cast<std::size_t>(column)] + margins;
        // Only column 0 is checkable, so only it gets room for the box and its spacing.
        if (column == 0) width += checkBox;
        // Columns beyond least's size get no minimum.
        if (static_cast<std::size_t>(column) < least.size())
            width = std::max(width, least[static_cast<std::size_t>(column)]);
        view->setColumnWidth(column, width);
    }
}

TParsedListModel* ListModel(const QTableView* view) {
    // qobject_cast returns nullptr for another model type or for no model.
    return view != nullptr ? qobject_cast<TParsedListModel*>(view->model()) : nullptr;
}
