// The translation editor's grid: one row per line of a language file, each entry described by
// the text of the language the translation is based on, and the lines a save writes back.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <vector>

class TVarmothTranslator;

struct TTranslationRow {
    QString Name;          // entries: the text before the first "=", blanks included
    QString Value;         // entries: the text after the first "=", untrimmed
    QString Description;   // entries: the base language's text for Name, else Value
    QString Line;          // section headers (lines without "="): the whole line
    bool ReadOnly = false;  // a section header
    // The line a save writes: an entry as Name, "=" and Value, so an unedited entry comes back
    // exactly as it was read.
    QString SavedLine() const;
};

// One row per line, not yet described.
std::vector<TTranslationRow> MakeTranslationRows(const QStringList& lines);
// Describes every entry by the value that baseLines give its name (the first such line, names
// compared ignoring case), or by its own value when the base has no such name or an empty value.
void DescribeTranslationRows(std::vector<TTranslationRow>& rows, const QStringList& baseLines);

// The editor's Load: the target language's lines, or the base's when the target has none (or
// an empty file), described by the base's texts. Rows stay as they are when neither language
// has a translation; they are described again either way. An empty code stands for the engine's
// current language. Throws ELanguageFileError when a language file cannot be read.
void LoadTranslation(const TVarmothTranslator& engine, const QString& BaseLanguage,
                     const QString& TargetLanguage, std::vector<TTranslationRow>& rows);

// A translated text must stay one entry on one line: a line end would start another entry and a
// "[" anywhere would turn the line into a section header when the file is read again.
bool IsAcceptableTranslation(const QString& text);

// The grid's rows: "Original" shows each entry's description, "Translation" its text or a
// section header's whole line. Only the texts of entries can be changed, and only to acceptable
// ones; the rows themselves are fixed.
class TTranslationModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<TTranslationRow> rows);
    const std::vector<TTranslationRow>& Rows() const { return FRows; }
    // The lines a save writes, one per row.
    QStringList Lines() const;
    void SetColumnTitle(int column, const QString& title);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Refuses read-only cells and texts that IsAcceptableTranslation refuses.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A translated text was changed.
    void Edited();

private:
    std::vector<TTranslationRow> FRows;
    QString FTitles[2] = {QStringLiteral("Original"), QStringLiteral("Translation")};
};
