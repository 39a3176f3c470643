// How a record list looks and behaves on screen: a check box per row, grid lines, whole-row
// selection, sorting by a click on a column header, a 25-pixel header and 21-pixel rows.
#pragma once

class QTableView;
class TParsedListModel;

// Gives view the record lists' look; the presenter does it when it attaches a list's model.
void SetUpListView(QTableView* view);
// The view's record list model, or nullptr when it shows none.
TParsedListModel* ListModel(const QTableView* view);
