// The record lists' table model: rows own their records, carry a check mark and the id of the masks
// they were last filled with, and are shown in a sortable order. Cell texts are made when the view
// asks for them.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/listview/ListColumns.h"
#include "statement/ParsedTransaction.h"

class TParsedListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // A Transactions or Memorized list holds transactions, a Categories list categories.
    TParsedListModel(TListKind kind, const TListColumns& columns, QObject* parent = nullptr);
    ~TParsedListModel() override;

    TListKind Kind() const noexcept { return FKind; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Numeric columns sort by value, the others by their texts (ignoring case, in the user's
    // collation). Equal rows keep their order. A column of -1 restores the load order.
    void sort(int column, Qt::SortOrder order) override;

    // The columns' captions, one column each.
    void SetColumns(const QStringList& captions);
    const QStringList& Captions() const noexcept { return FCaptions; }

    // Rows as shown, in display order.
    int RowCount() const noexcept { return static_cast<int>(FOrder.size()); }
    // nullptr for a row out of range, and in a list of the other record kind.
    TParsedTransaction* Transaction(int row) const;
    TParsedCategory* Category(int row) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    void SetAllChecked(bool checked);
    TMaskSetId MaskId(int row) const;
    // Fills the row again with the masks of id.
    void Refill(int row, TMaskSetId id);
    void RefillAll(TMaskSetId id);

    // Rows in load order, counting the appended rows that are not shown yet.
    std::size_t RecordCount() const noexcept { return FChecks.size(); }
    // Appends a checked row (the record must suit the list's kind); it is shown by the next
    // ShowPending, at the end of the display order.
    void Append(std::unique_ptr<TParsedTransaction> T, TMaskSetId id);
    void Append(std::unique_ptr<TParsedCategory> C, TMaskSetId id);
    std::size_t PendingCount() const noexcept { return RecordCount() - FOrder.size(); }
    // Shows the appended rows with one insert notification (at the end of a load).
    void ShowPending();
    // Frees the rows added last (in load order, whatever the display order) until count rows
    // remain.
    void TruncateTo(std::size_t count);

private:
    // After a load or a removal: the room the vectors grew for more rows would stay unused.
    void ReleaseSpareRoom();
    // Throws when the list cannot take one more row (rows are numbered by int).
    void ReserveRow() const;
    std::uint32_t LoadIndex(int row) const { return FOrder[static_cast<std::size_t>(row)]; }
    QString CellText(std::uint32_t load, int column) const;
    std::optional<double> SortValue(std::uint32_t load, int column) const;
    std::optional<std::string_view> TextField(std::uint32_t load, int column) const;
    // Per shown row in load order: the rank of its text in the column's collation.
    std::vector<double> TextRanks(int column) const;
    // The display order of the shown rows sorted by column.
    std::vector<std::uint32_t> SortedOrder(int column, Qt::SortOrder order) const;
    void ApplyOrder(std::vector<std::uint32_t> order);

    const TListKind FKind;
    const TListColumns& FColumns;
    QStringList FCaptions;
    // Per row, in load order. Only one of the two record vectors is used.
    std::vector<std::unique_ptr<TParsedTransaction>> FTransactions;
    std::vector<std::unique_ptr<TParsedCategory>> FCategories;
    std::vector<std::uint8_t> FChecks;
    std::vector<TMaskSetId> FMaskIds;
    // Load indices of the shown rows in display order; the shown rows are always the first
    // FOrder.size() rows in load order.
    std::vector<std::uint32_t> FOrder;
};
