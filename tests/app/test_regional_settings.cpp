/*
 * Checks RegionalFormatSettings, which turns a QLocale into FormatSettings: the decimal,
 * thousands, list and date separators, and the short and long date and time masks. Each date mask
 * is checked by writing dates with FormatDateTime and comparing the result with QLocale's own
 * short and long formats. Each short date must also read back through TryStrToDate to the same
 * day.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <string>

#include "app/regional_settings.h"
#include "statement/FormatMask.h"

namespace {

TEST(RegionalSettingsTest, SeparatorsAndTheShortDateMaskFollowTheLocale) {
    struct Case {
        const char* locale;
        const char* decimal;
        const char* thousands;
        const char* list;
        const char* dateSeparator;
        const char* shortDate;
    } cases[] = {
        {"en_US", ".", ",", ",", "/", "m/d/yy"},
        {"en_GB", ".", ",", ",", "/", "dd/mm/yyyy"},
        {"de_DE", ",", ".", ";", ".", "dd/mm/yy"},
        {"sv_SE", ",", "\xC2\xA0", ";", "-", "yyyy/mm/dd"},
        {"ko_KR", ".", ",", ",", ".", "yy/ m/ d/"},
        {"bg_BG", ",", "\xC2\xA0", ";", ".", "d/mm/yy \"\xD0\xB3\"/"},
        // No region chosen: month first, so US-written QIF dates are not read day first.
        {"C", ".", ",", ",", "/", "m/d/yy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // QLocale("C") stands for no chosen region and must still give month-first dates.
        const FormatSettings fs = RegionalFormatSettings(QLocale(c.locale));
        EXPECT_EQ(fs.DecimalSeparator, c.decimal);
        EXPECT_EQ(fs.ThousandSeparator, c.thousands);
        EXPECT_EQ(fs.ListSeparator, c.list);
        EXPECT_EQ(fs.DateSeparator, c.dateSeparator);
        EXPECT_EQ(fs.ShortDateFormat, c.shortDate);
    }
}

TEST(RegionalSettingsTest, DatesFormatAsTheLocaleWritesThemAndReadBack) {
    const QDate dates[] = {QDate(2024, 3, 5), QDate(1999, 12, 31), QDate(2010, 1, 15)};
    const char* const locales[] = {
        "en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "sv_SE", "nl_NL",
        "fi_FI", "pt_BR", "es_ES", "zh_CN", "ko_KR", "hu_HU", "bg_BG",
    };
    // The locales use different orders, separators, long month names and suffixes.
    for (const char* name : locales) {
        const QLocale locale(name);
        const FormatSettings fs = RegionalFormatSettings(locale);
        for (const QDate& date : dates) {
            SCOPED_TRACE(std::string(name) + " " + date.toString(Qt::ISODate).toStdString());
            // TDate counts days from 1899-12-30, so 2010-01-15 becomes 40193, a whole number that
            // means midnight.
            const TDate serial = static_cast<TDate>(QDate(1899, 12, 30).daysTo(date));
            const std::string text = FormatDateTime(fs.ShortDateFormat, serial, fs);
            // The short date must match QLocale's text character for character, including spaces
            // and suffixes.
            EXPECT_EQ(text, locale.toString(date, QLocale::ShortFormat).toStdString());
            EXPECT_EQ(FormatDateTime(fs.LongDateFormat, serial, fs),
                      locale.toString(date, QLocale::LongFormat).toStdString());
            TDate read = 0;
            // The text just written must parse with the same settings and give back the same day.
            EXPECT_TRUE(TryStrToDate(text, read, fs));
            EXPECT_EQ(read, serial);
        }
    }
}

TEST(RegionalSettingsTest, TimesFormatWithTheLocalesClock) {
    // 14:07:09 is 50829 seconds into the day, which is about 0.5883 of a day.
    const double afternoon = (14 * 3600 + 7 * 60 + 9) / 86400.0;
    struct Case {
        const char* locale;
        const char* shortTime;
    } cases[] = {
        {"en_US", "2:07 PM"}, {"de_DE", "14:07"},
        {"fi_FI", "14.07"},   {"ko_KR", "14:07"},  // AM/PM before the hour: a 24-hour clock instead
        {"zh_CN", "14:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const FormatSettings fs = RegionalFormatSettings(QLocale(c.locale));
        // The short time mask leaves out seconds, so 14:07:09 shows as 14:07.
        EXPECT_EQ(FormatDateTime(fs.ShortTimeFormat, afternoon, fs), c.shortTime);
        // Where the date and time separators are the same character, each mask keeps its own.
        EXPECT_EQ(fs.ShortTimeFormat.find('/'), std::string::npos);
    }
}

}  // namespace
