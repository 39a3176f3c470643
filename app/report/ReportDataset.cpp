/*
 * Stores a report's records only after checking each one against the field list: number of values,
 * kind of each value, and length of text. Texts that are too long are cut to whole code points,
 * never half of a surrogate pair.
 */
#include "app/report/ReportDataset.h"

#include <stdexcept>
#include <utility>

namespace {

// The first size code points of s; a surrogate pair is never split.
QString LeftCodePoints(const QString& s, int size) {
    // units counts UTF-16 units and points counts code points; a valid surrogate pair advances by
    // 2, a lone surrogate by 1. For example "a😀b" with size 2 ends with units 3 and gives "a😀".
    qsizetype units = 0;
    for (int points = 0; units < s.size() && points < size; ++points)
        units +=
            (s[units].isHighSurrogate() && units + 1 < s.size() && s[units + 1].isLowSurrogate())
                ? 2
                : 1;
    return s.left(units);
}

}  // namespace

ReportDataset::ReportDataset(std::vector<ReportField> fields) : FFields(std::move(fields)) {}

int ReportDataset::FieldIndex(QStringView name) const noexcept {
    for (std::size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i].Name == name) return static_cast<int>(i);
    return -1;
}

void ReportDataset::Append(std::vector<ReportValue> values) {
    // Checked before anything is stored; a throw at any step leaves FRecords unchanged, because
    // values is this call's own vector.
    if (values.size() != FFields.size())
        throw std::invalid_argument("report record: wrong number of values");
    for (std::size_t i = 0; i < values.size(); ++i) {
        const ReportField& f = FFields[i];
        const bool isText = f.Type == ReportFieldType::Text;
        if (std::holds_alternative<QString>(values[i]) != isText)
            throw std::invalid_argument("report record: wrong kind of value for " +
                                        f.Name.toStdString());
        if (isText && f.Size > 0) {
            QString& s = std::get<QString>(values[i]);
            // size() counts UTF-16 units, so a text with surrogate pairs can get here and come
            // back whole when its code points fit the limit.
            if (s.size() > f.Size) s = LeftCodePoints(s, f.Size);
        }
    }
    FRecords.push_back(std::move(values));
}
