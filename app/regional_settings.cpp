#include "app/regional_settings.h"

#include <QRegularExpression>
#include <algorithm>
#include <string>

namespace {

std::string Utf8(const QString& s) {
    return s.toStdString();
}

// The first character of a format that is neither a letter nor quoted text: the separator.
QChar SeparatorOf(const QString& format, QChar fallback) {
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

std::string Quoted(const QString& literal) {
    if (literal.isEmpty()) return {};
    const QChar quote = literal.contains(u'"') ? u'\'' : u'"';
    return Utf8(quote + literal + quote);
}

// Rewrites a Qt date or time format in the formatter's mask language.
std::string MaskFromQtFormat(const QString& format, QChar dateSeparator, QChar timeSeparator) {
    std::string mask;
    QString literal;
    bool hourSeen = false;
    auto flush = [&] {
        mask += Quoted(literal);
        literal.clear();
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            // Quoted text, '' standing for one quote.
            const qsizetype close = format.indexOf(u'\'', i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            literal += end == i + 1 ? QStringLiteral("'") : format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        const auto letters = [&](char letter, qsizetype most) {
            flush();
            mask.append(static_cast<std::size_t>(std::min(run, most)), letter);
        };
        switch (c.unicode()) {
            case u'd':
                letters('d', 4);
                break;
            case u'M':
                letters('m', 4);
                break;
            case u'y':
                flush();
                mask += run == 2 ? "yy" : "yyyy";
                break;
            case u'h':
            case u'H':
                hourSeen = true;
                letters('h', 2);
                break;
            case u'm':
                letters('n', 2);
                break;
            case u's':
                letters('s', 2);
                break;
            case u'z':
                letters('z', run >= 3 ? 3 : 1);
                break;
            case u'A':
            case u'a':
                if (i + run < format.size() && (format[i + run] == u'P' || format[i + run] == u'p'))
                    ++run;
                if (hourSeen) {
                    flush();
                    mask += "AMPM";
                } else {
                    // The formatter counts hours from 1 to 12 only when AM/PM follows them: before
                    // the hour it would stand beside a 24-hour time, so the clock stays 24-hour
                    // without it.
                    while (i + run < format.size() && format[i + run].isSpace()) ++run;
                }
                break;
            case u't':
                break;  // the time zone: the formatter has none
            default:
                if (c == dateSeparator && c != u':') {
                    flush();
                    mask += '/';
                } else if (c == timeSeparator && c != u'/') {
                    flush();
                    mask += ':';
                } else if (c.isLetter() || c == u'/' || c == u':' || c == u'"') {
                    literal += format.mid(i, run);
                } else {
                    flush();
                    mask += Utf8(format.mid(i, run));
                }
        }
        i += run;
    }
    flush();
    return mask;
}

// The formatter has no time zone: "t" goes with its brackets and the blank before it.
QString WithoutTimeZone(QString format) {
    static const QRegularExpression zone(QStringLiteral(R"(\s*\(t\)|\s+t\b|^t\s+)"));
    return format.remove(zone);
}

}  // namespace

FormatSettings RegionalFormatSettings(const QLocale& requested) {
    // The C locale chooses no region (cron jobs, servers, bare containers). Its day-first short
    // date would make the readers take QIF dates such as 6/1/94 as 6 January, so it stands for
    // the US conventions that QIF files are written in.
    const QLocale locale = requested.language() == QLocale::C
                               ? QLocale(QLocale::English, QLocale::UnitedStates)
                               : requested;
    FormatSettings fs;
    fs.DecimalSeparator = Utf8(locale.decimalPoint());
    fs.ThousandSeparator = Utf8(locale.groupSeparator());
    fs.ListSeparator.assign(1, fs.DecimalSeparator == "," ? ';' : ',');

    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const QChar dateSeparator = SeparatorOf(shortDate, u'/');
    const QChar timeSeparator = SeparatorOf(shortTime, u':');
    fs.DateSeparator = Utf8(dateSeparator);
    fs.TimeSeparator = Utf8(timeSeparator);
    // A date format holds no time separator and a time format no date separator, which matters
    // where both are the same character.
    fs.ShortDateFormat = MaskFromQtFormat(shortDate, dateSeparator, QChar());
    fs.LongDateFormat =
        MaskFromQtFormat(locale.dateFormat(QLocale::LongFormat), dateSeparator, QChar());
    fs.ShortTimeFormat = MaskFromQtFormat(WithoutTimeZone(shortTime), QChar(), timeSeparator);
    fs.LongTimeFormat = MaskFromQtFormat(WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)),
                                         QChar(), timeSeparator);
    fs.TimeAMString = Utf8(locale.amText());
    fs.TimePMString = Utf8(locale.pmText());
    for (int month = 1; month <= 12; ++month) {
        fs.ShortMonthNames[month - 1] = Utf8(locale.monthName(month, QLocale::ShortFormat));
        fs.LongMonthNames[month - 1] = Utf8(locale.monthName(month, QLocale::LongFormat));
    }
    // Qt counts days from Monday (1) to Sunday (7); the settings start on Sunday.
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day;
        fs.ShortDayNames[day] = Utf8(locale.dayName(qtDay, QLocale::ShortFormat));
        fs.LongDayNames[day] = Utf8(locale.dayName(qtDay, QLocale::LongFormat));
    }
    return fs;
}

void LoadRegionalFormatSettings() {
    DefaultFormatSettings() = RegionalFormatSettings(QLocale::system());
}
