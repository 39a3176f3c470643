/*
 * Keeps the records of one list kind in load order, in parallel vectors of records, check marks
 * and mask ids. FOrder is a permutation that maps each display row to a load index. Append stores
 * records without telling the view; ShowPending makes them visible at the display end, and
 * TruncateTo drops records from the load end. Cells are written on demand by FColumns. Sorting
 * builds a new FOrder from per-row keys, and ApplyOrder moves persistent indices along with it.
 * Every per-row lookup goes through LoadIndex, so check marks and masks follow their record
 * whenever the order changes.
 */
#include "app/listview/ParsedListModel.h"

#include <QCollator>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>
#include <string_view>
#include <unordered_map>

// FColumns is held by reference, so the columns object must outlive the model.
TParsedListModel::TParsedListModel(TListKind kind, const TListColumns& columns, QObject* parent)
    : QAbstractTableModel(parent), FKind(kind), FColumns(columns) {}

TParsedListModel::~TParsedListModel() {
    // From the last, which is the cheapest order for the accounts that list the records.
    while (!FTransactions.empty()) FTransactions.pop_back();
    while (!FCategories.empty()) FCategories.pop_back();
}

int TParsedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RowCount();
}

int TParsedListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FCaptions.size());
}

// Takes a load index, not a display row. Only std::exception is caught; anything else thrown by
// the formatter propagates.
QString TParsedListModel::CellText(std::uint32_t load, int column) const {
    try {
        if (FKind == TListKind::Categories)
            return FColumns.CellText(*FCategories[load], column, FMaskIds[load]);
        return FColumns.CellText(FKind, *FTransactions[load], column, FMaskIds[load]);
    } catch (const std::exception&) {
        // A mask the formatter rejects, or a value it cannot write, leaves the cell empty.
        return {};
    }
}

std::optional<double> TParsedListModel::SortValue(std::uint32_t load, int column) const {
    if (FKind == TListKind::Categories) return FColumns.SortValue(*FCategories[load], column);
    return FColumns.SortValue(FKind, *FTransactions[load], column);
}

QVariant TParsedListModel::data(const QModelIndex& index, int role) const {
    // Rejects indices past the shown rows, so rows that are appended but still pending are never
    // read.
    if (!index.isValid() || index.row() >= RowCount() || index.column() >= columnCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return CellText(LoadIndex(index.row()), index.column());
        case Qt::CheckStateRole:
            if (index.column() != 0) return {};
            return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                Qt::AlignVCenter |
                (FColumns.RightAligned(FKind, index.column()) ? Qt::AlignRight : Qt::AlignLeft));
        default:
            return {};
    }
}

// Only Qt::Checked (2) sets the mark; any other value, Qt::PartiallyChecked included, clears it.
bool TParsedListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 ||
        index.row() >= RowCount())
        return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TParsedListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0) result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant TParsedListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= FCaptions.size()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return FCaptions[section];
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                Qt::AlignVCenter |
                (FColumns.RightAligned(FKind, section) ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::InitialSortOrderRole:
            return Qt::AscendingOrder;
        default:
            return {};
    }
}

void TParsedListModel::SetColumns(const QStringList& captions) {
    // With the same column count, the view only needs new header texts. A different count changes
    // the table's shape, so the model is reset.
    if (captions.size() == FCaptions.size()) {
        FCaptions = captions;
        if (!FCaptions.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, FCaptions.size() - 1);
        return;
    }
    beginResetModel();
    FCaptions = captions;
    endResetModel();
}

TParsedTransaction* TParsedListModel::Transaction(int row) const {
    if (FKind == TListKind::Categories || row < 0 || row >= RowCount()) return nullptr;
    return FTransactions[LoadIndex(row)].get();
}

TParsedCategory* TParsedListModel::Category(int row) const {
    if (FKind != TListKind::Categories || row < 0 || row >= RowCount()) return nullptr;
    return FCategories[LoadIndex(row)].get();
}

bool TParsedListModel::IsChecked(int row) const {
    return row >= 0 && row < RowCount() && FChecks[LoadIndex(row)] != 0;
}

void TParsedListModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= RowCount()) return;
    // The mark is stored by load index, so it stays with its record after a sort.
    FChecks[LoadIndex(row)] = checked ? 1 : 0;
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void TParsedListModel::SetAllChecked(bool checked) {
    std::fill(FChecks.begin(), FChecks.end(), checked ? 1 : 0);
    if (RowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, 0), {Qt::CheckStateRole});
}

TMaskSetId TParsedListModel::MaskId(int row) const {
    // Out-of-range rows report id 0.
    return row >= 0 && row < RowCount() ? FMaskIds[LoadIndex(row)] : 0;
}

void TParsedListModel::Refill(int row, TMaskSetId id) {
    if (row < 0 || row >= RowCount()) return;
    FMaskIds[LoadIndex(row)] = id;
    if (columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TParsedListModel::RefillAll(TMaskSetId id) {
    std::fill(FMaskIds.begin(), FMaskIds.end(), id);
    if (RowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1));
}

// Display rows are ints, so RecordCount may not reach INT_MAX. Pending records count too, since
// they become rows at ShowPending.
void TParsedListModel::ReserveRow() const {
    if (RecordCount() >= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("too many rows for one list");
}

void TParsedListModel::Append(std::unique_ptr<TParsedTransaction> T, TMaskSetId id) {
    if (FKind == TListKind::Categories) throw std::logic_error("a transaction in a category list");
    ReserveRow();
    FTransactions.push_back(std::move(T));
    // New rows start checked.
    FChecks.push_back(1);
    FMaskIds.push_back(id);
}

void TParsedListModel::Append(std::unique_ptr<TParsedCategory> C, TMaskSetId id) {
    if (FKind != TListKind::Categories) throw std::logic_error("a category in a transaction list");
    ReserveRow();
    FCategories.push_back(std::move(C));
    FChecks.push_back(1);
    FMaskIds.push_back(id);
}

// Example: with 10 shown rows and 5 pending, rows 10 to 14 are inserted and FOrder gains load
// indices 10 to 14. New rows land at the end even in a sorted list, unsorted among themselves.
void TParsedListModel::ShowPending() {
    const std::size_t pending = PendingCount();
    if (pending == 0) return;
    const std::size_t first = FOrder.size();
    beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + pending - 1));
    FOrder.resize(first + pending);
    std::iota(FOrder.begin() + static_cast<std::ptrdiff_t>(first), FOrder.end(),
              static_cast<std::uint32_t>(first));
    endInsertRows();
    ReleaseSpareRoom();
}

void TParsedListModel::ReleaseSpareRoom() {
    FTransactions.shrink_to_fit();
    FCategories.shrink_to_fit();
    FChecks.shrink_to_fit();
    FMaskIds.shrink_to_fit();
    FOrder.shrink_to_fit();
}

// Example: with 8 records, 6 shown and count 4, the loop checks FOrder[4] and FOrder[5]. In load
// order these are 4 and 5, both at least 4, so display rows 4 and 5 are removed. After a sort,
// load index 5 may sit at row 1, and the model is reset instead.
void TParsedListModel::TruncateTo(std::size_t count) {
    if (count >= RecordCount()) return;
    const std::size_t shown = FOrder.size();
    // Removed rows that are shown all sit at the end of the display order unless the list was
    // sorted; then the view is told the list changed as a whole.
    bool atEnd = true;
    for (std::size_t i = count; i < shown && atEnd; ++i) atEnd = FOrder[i] >= count;
    const bool shownRemoved = count < shown;
    if (shownRemoved) {
        if (atEnd)
            beginRemoveRows(QModelIndex(), static_cast<int>(count), static_cast<int>(shown - 1));
        else
            beginResetModel();
    }
    // Records are popped one by one from the end, matching the destructor's order.
    for (std::size_t n = RecordCount(); n > count; --n) {
        if (FKind == TListKind::Categories)
            FCategories.pop_back();
        else
            FTransactions.pop_back();
    }
    FChecks.resize(count);
    FMaskIds.resize(count);
    if (shownRemoved) {
        if (atEnd) {
            FOrder.resize(count);
            endRemoveRows();
        } else {
            // Keeps the surviving rows in their sorted display order. They are load indices below
            // count, so they stay valid.
            std::erase_if(FOrder, [count](std::uint32_t load) { return load >= count; });
            endResetModel();
        }
    }
    ReleaseSpareRoom();
}

std::optional<std::string_view> TParsedListModel::TextField(std::uint32_t load, int column) const {
    if (FKind == TListKind::Categories) return FColumns.TextField(*FCategories[load], column);
    return FColumns.TextField(FKind, *FTransactions[load], column);
}

// Load indices below FOrder.size() are exactly the shown rows, so one pass in load order covers
// them all.
std::vector<double> TParsedListModel::TextRanks(int column) const {
    const std::size_t shown = FOrder.size();
    // Rows mostly share few texts: each distinct text is collated once. Texts the record holds
    // are looked at where they are; only made texts are kept aside.
    std::deque<std::string> made;
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::vector<std::string_view> texts;
    std::vector<std::uint32_t> textOf(shown);
    for (std::uint32_t load = 0; load < shown; ++load) {
        std::string_view text;
        if (const auto field = TextField(load, column)) {
            text = *field;
        } else {
            text = made.emplace_back(CellText(load, column).toStdString());
        }
        // Equal texts map to one id; the first view of a text is kept as its key.
        const auto [it, added] = ids.try_emplace(text, static_cast<std::uint32_t>(texts.size()));
        if (added) texts.push_back(text);
        textOf[load] = it->second;
    }
    // The collator uses the default locale, so ranks follow the user's collation.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(texts.size());
    // Folded first: the collation of some locales (the C locale among them) keeps case.
    for (std::string_view text : texts) {
        const QString folded =
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded();
        sortKeys.push_back(collator.sortKey(folded));
    }
    std::vector<std::uint32_t> byText(texts.size());
    std::iota(byText.begin(), byText.end(), 0U);
    std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
        return sortKeys[a].compare(sortKeys[b]) < 0;
    });
    // Texts the collation finds equal share a rank, so their rows keep their order.
    std::vector<double> rank(texts.size());
    double current = 0;
    for (std::size_t k = 0; k < byText.size(); ++k) {
        // Ranks only step up where adjacent keys differ. Example: texts "b", "A", "a" fold to "b",
        // "a", "a", and get ranks 1, 0, 0.
        if (k > 0 && sortKeys[byText[k - 1]].compare(sortKeys[byText[k]]) != 0) ++current;
        rank[byText[k]] = current;
    }
    std::vector<double> keys(shown);
    for (std::size_t load = 0; load < shown; ++load) keys[load] = rank[textOf[load]];
    return keys;
}

std::vector<std::uint32_t> TParsedListModel::SortedOrder(int column, Qt::SortOrder order) const {
    std::vector<std::uint32_t> result = FOrder;
    // FOrder holds 0 to n-1 in some order, so sorting it gives the load order back.
    if (column < 0 || column >= FColumns.ColumnCount(FKind)) {
        std::sort(result.begin(), result.end());
        return result;
    }
    // Each row's key is computed once, in load order (the order the records lie in memory): a
    // number, or the rank of its text, so the sort itself never formats or collates.
    std::vector<double> keys;
    if (FColumns.SortsByValue(FKind, column)) {
        keys.resize(result.size());
        for (std::uint32_t load = 0; load < keys.size(); ++load) {
            // A missing value sorts as 0. NaN becomes minus infinity, which keeps the comparison a
            // strict ordering and puts NaN rows first when ascending.
            const double v = SortValue(load, column).value_or(0);
            keys[load] = std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
        }
    } else {
        keys = TextRanks(column);
    }
    struct Keyed {
        double key;
        std::uint32_t load;
    };
    std::vector<Keyed> keyed(result.size());
    // Pairs are built in the current display order, so the stable sort leaves rows with equal keys
    // in the order they were shown.
    for (std::size_t i = 0; i < result.size(); ++i) keyed[i] = {keys[result[i]], result[i]};
    // Releases the keys before sorting, since each row's key is now copied into keyed.
    keys = {};
    if (order == Qt::DescendingOrder) {
        // Descending compares b < a instead of reversing the result, so ties still keep their
        // current order.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed& a, const Keyed& b) { return b.key < a.key; });
    } else {
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    }
    for (std::size_t i = 0; i < keyed.size(); ++i) result[i] = keyed[i].load;
    return result;
}

void TParsedListModel::sort(int column, Qt::SortOrder order) {
    ApplyOrder(SortedOrder(column, order));
}

void TParsedListModel::ApplyOrder(std::vector<std::uint32_t> order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        // Inverse of the new order: rowOf[load] is that record's new display row.
        std::vector<std::uint32_t> rowOf(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            rowOf[order[i]] = static_cast<std::uint32_t>(i);
        for (const QModelIndex& from : persistent) {
            // from.row() is an old row, so this lookup has to run before FOrder is replaced.
            const QModelIndex to =
                index(static_cast<int>(rowOf[LoadIndex(from.row())]), from.column());
            changePersistentIndex(from, to);
        }
    }
    FOrder = std::move(order);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
