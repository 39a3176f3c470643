/*
 * Reads keyed values out of an update information file, decides whether an offered version beats
 * the running one, and turns download progress into a rounded percentage. UpdateInfoValue drops a
 * UTF-8 byte order mark, converts the rest from ANSI to UTF-8 and scans it line by line.
 * IsNewerVersion cuts both versions down to their leading numeric fields and compares them pair by
 * pair. DownloadPercent uses integer arithmetic only.
 */
#include "update/update_info.h"

#include <QStringList>
#include <algorithm>
#include <string>

#include "update/AnsiText.h"

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The leading digits-and-dots part of a version, as its fields without leading zeros.
QStringList NumericFields(const QString& version) {
    qsizetype end = 0;
    while (end < version.size() && (IsDigit(version[end]) || version[end] == u'.'))
        ++end;
    // "3.01-beta" stops at the '-', giving ["3", "01"], which becomes ["3", "1"]; text without
    // leading digits yields one empty field.
    QStringList fields = version.left(end).split(u'.');
    for (QString& field : fields) {
        qsizetype zeros = 0;
        while (zeros < field.size() && field[zeros] == u'0') ++zeros;
        // An all-zero field such as "000" becomes empty, so it compares equal to 0 and to a
        // missing field.
        field = field.mid(zeros);
    }
    return fields;
}

// Compares two digit strings without leading zeros by value, whatever their length.
int CompareNumbers(const QString& a, const QString& b) {
    // Without leading zeros a longer digit string is the larger number ("10" beats "9"); at equal
    // length, character order is numeric order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

}  // namespace

QString UpdateInfoValue(const QByteArray& information, const QString& key) {
    QByteArray bytes = information;
    // The mark is removed before decoding so it cannot become part of the first line's key.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const std::string utf8 = AnsiToUtf8(std::string_view(bytes.constData(), bytes.size()));
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    qsizetype start = 0;
    // The <= lets empty text, or text after a final line break, be scanned as one empty line
    // before the break below ends the loop.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && line.left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).toString();
        if (end >= text.size()) break;
        // CR LF is skipped as one break, so "a\r\nb" yields the lines "a" and "b" with no empty
        // line between them.
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return QString();
}

bool IsNewerVersion(const QString& offered, const QString& running) {
    // Only the offered version must start with a digit; a running version such as "x" reduces to
    // one empty field, which counts as 0.
    if (offered.isEmpty() || !IsDigit(offered[0])) return false;
    const QStringList a = NumericFields(offered);
    const QStringList b = NumericFields(running);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        // QStringList::value returns an empty string past the end, so the shorter version's
        // missing fields act as 0.
        const int order = CompareNumbers(a.value(i), b.value(i));
        if (order != 0) return order > 0;
    }
    return false;
}

int DownloadPercent(qint64 received, qint64 contentLength) {
    if (contentLength <= 0 || contentLength < received) return 100;
    const qint64 scaled = received * 100;
    qint64 percent = scaled / contentLength;
    const qint64 twiceRest = 2 * (scaled % contentLength);
    // Exact halves round to even: 1 of 8 gives 100/8 = 12 rest 4, twiceRest 8 equals the length
    // and 12 is even, so 12. For 3 of 8, 300/8 = 37 rest 4 and 37 is odd, so 38.
    if (twiceRest > contentLength || (twiceRest == contentLength && percent % 2 != 0)) ++percent;
    return static_cast<int>(percent);
}
