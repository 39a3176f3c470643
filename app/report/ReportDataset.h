// The in-memory table that a report reads: named, typed fields and a plain vector of records.
#pragma once

#include <QString>
#include <cstddef>
#include <variant>
#include <vector>

enum class ReportFieldType { Text, Number, Date };

struct ReportField {
    QString Name;
    ReportFieldType Type = ReportFieldType::Text;
    QString DisplayLabel;
    // Text fields keep at most this many characters (code points); 0 means no limit.
    int Size = 0;
};

// Numbers and dates (days since 1899-12-30) are doubles, texts QStrings.
using ReportValue = std::variant<double, QString>;

class ReportDataset {
public:
    explicit ReportDataset(std::vector<ReportField> fields);

    const std::vector<ReportField>& Fields() const noexcept { return FFields; }
    // -1 when there is no field of that name.
    int FieldIndex(QStringView name) const noexcept;

    std::size_t RecordCount() const noexcept { return FRecords.size(); }
    const std::vector<ReportValue>& Record(std::size_t i) const { return FRecords.at(i); }

    // One value per field, in field order, of the field's kind (std::invalid_argument otherwise);
    // texts longer than their field are cut to its size.
    void Append(std::vector<ReportValue> values);
    void Clear() noexcept { FRecords.clear(); }

private:
    std::vector<ReportField> FFields;
    std::vector<std::vector<ReportValue>> FRecords;
};
