#include "app/listview/ParsedListView.h"

#include <QHeaderView>
#include <QTableView>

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

TParsedListModel* ListModel(const QTableView* view) {
    return view != nullptr ? qobject_cast<TParsedListModel*>(view->model()) : nullptr;
}
