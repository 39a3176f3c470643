/*
 * Converts language-file lines into rows for the editor's grid and back again. LoadTranslation
 * reads the target or base language through the engine. MakeTranslationRows splits each line at
 * its first "=", and DescribeTranslationRows fills each entry's Original text from the base.
 * TTranslationModel shows the rows and lets only entry texts change. Lines rebuilds the file
 * through SavedLine, so untouched rows come back unchanged.
 */
#include "localisation/translation_rows.h"

#include <QHash>

#include "localisation/translator.h"

namespace {

constexpr int kOriginal = 0;
constexpr int kTranslation = 1;

// Names are looked up ignoring case; the first line of a name wins.
QHash<QString, QString> ValuesByName(const QStringList& lines) {
    QHash<QString, QString> values;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Section headers and other lines without "=" carry no value.
        if (eq < 0) continue;
        values.insert(line.left(eq).toCaseFolded(), line.mid(eq + 1));  // keeps the first
    }
    return values;
}

}  // namespace

QString TTranslationRow::SavedLine() const {
    return ReadOnly ? Line : Name + QLatin1Char('=') + Value;
}

std::vector<TTranslationRow> MakeTranslationRows(const QStringList& lines) {
    std::vector<TTranslationRow> rows;
    rows.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) {
        TTranslationRow row;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is kept whole and cannot be edited. This covers a section header such
        // as "[Main]" and also an empty line.
        if (eq < 0) {
            row.Line = line;
            row.ReadOnly = true;
        } else {
            // Only the first "=" splits the line: "10=a=b" gives Name "10" and Value "a=b".
            row.Name = line.left(eq);
            row.Value = line.mid(eq + 1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void DescribeTranslationRows(std::vector<TTranslationRow>& rows, const QStringList& baseLines) {
    const QHash<QString, QString> base = ValuesByName(baseLines);
    for (TTranslationRow& row : rows) {
        if (row.ReadOnly) continue;
        const QString text = base.value(row.Name.toCaseFolded());
        // Example: base line "10=Open" and entry "10=Ouvrir" give the description "Open". With no
        // base line for 10, the description is "Ouvrir".
        row.Description = text.isEmpty() ? row.Value : text;
    }
}

void LoadTranslation(const TVarmothTranslator& engine, const QString& BaseLanguage,
                     const QString& TargetLanguage, std::vector<TTranslationRow>& rows) {
    QStringList base;
    // The base is read whenever it exists, because the descriptions need it even when the target
    // supplies the rows.
    const bool hasBase = engine.IsTranslationAvailable(BaseLanguage);
    if (hasBase) engine.GetLanguageFile(BaseLanguage, base);
    bool filled = false;
    if (engine.IsTranslationAvailable(TargetLanguage)) {
        QStringList target;
        engine.GetLanguageFile(TargetLanguage, target);
        rows = MakeTranslationRows(target);
        filled = !rows.empty();
    }
    // An empty target file gives no rows, so the base's lines are offered instead as the start of
    // a new translation.
    if (!filled && hasBase) rows = MakeTranslationRows(base);
    // Runs even when the rows were left as they were, so they get the base's current descriptions.
    // With no base, each entry describes itself.
    DescribeTranslationRows(rows, base);
}

bool IsAcceptableTranslation(const QString& text) {
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) &&
           !text.contains(QLatin1Char('['));
}

void TTranslationModel::SetRows(std::vector<TTranslationRow> rows) {
    // A full reset, because the number of rows can change; views drop their indexes and read the
    // rows again.
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

QStringList TTranslationModel::Lines() const {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(FRows.size()));
    for (const TTranslationRow& row : FRows) lines.append(row.SavedLine());
    return lines;
}

void TTranslationModel::SetColumnTitle(int column, const QString& title) {
    // Only the two known columns have titles; any other column number is ignored without a signal.
    if (column != kOriginal && column != kTranslation) return;
    FTitles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int TTranslationModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TTranslationModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TTranslationModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const TTranslationRow& row = FRows[static_cast<std::size_t>(index.row())];
    // Section headers leave the Original column blank and show their whole line in the Translation
    // column.
    if (index.column() == kOriginal) return row.ReadOnly ? QString() : row.Description;
    return row.ReadOnly ? row.Line : row.Value;
}

QVariant TTranslationModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
        (section == kOriginal || section == kTranslation))
        return FTitles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TTranslationModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == kTranslation &&
        !FRows[static_cast<std::size_t>(index.row())].ReadOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TTranslationModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const QString text = value.toString();
    if (!IsAcceptableTranslation(text)) return false;
    TTranslationRow& row = FRows[static_cast<std::size_t>(index.row())];
    // An unchanged text counts as success but emits neither dataChanged nor Edited.
    if (row.Value == text) return true;
    row.Value = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit Edited();
    return true;
}
