// How a record list looks and behaves on screen: a check box per row, grid lines, whole-row
// selection, sorting by a click on a column header, a 25-pixel header and 21-pixel rows.
#pragma once

#include <vector>

class QTableView;
class TParsedListModel;

// Gives view the record lists' look; the presenter does it when it attaches a list's model.
void SetUpListView(QTableView* view);
// The view's record list model, or nullptr when it shows none.
TParsedListModel* ListModel(const QTableView* view);

// Fits every column to its texts as far as a bounded sample shows them: a few hundred rows spread
// over the list and the first few hundred characters of a cell, so that the cost grows neither
// with the number of rows nor with the size of one text. No column gets narrower than
// least[column] (where given).
void FitColumnsToTexts(QTableView* view, const std::vector<int>& least);
