/*
 * Checks three conversions of the application's masks into spreadsheet form: number masks into
 * format codes, masks into rounding functions that give a value as the mask displays it, and date
 * masks into date format codes, or into nothing when the date must stay text. Each test walks a
 * table of cases, and SCOPED_TRACE names the mask of any failing comparison. A mask that cannot be
 * read raises FormatError from the number and rounding conversions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/spreadsheet/SpreadsheetFormats.h"
#include "statement/FormatMask.h"

namespace {

// A leading ',' becomes a grouped '#,##0' or '#,###', and literal text after the digits, such as
// 'EUR', kg, € or %, ends up in double quotes. A lower-case exponent marker becomes upper case. An
// empty second section is filled with the first section plus a minus sign. An empty third section
// repeats the first.
TEST(SpreadsheetFormatsTest, NumberMasksBecomeFormatCodes) {
    struct Case {
        const char* mask;
        const char* code;
    } cases[] = {
        {",0.00;-,0.00", "#,##0.00;-#,##0.00"},
        {"0.00;-0.00", "0.00;-0.00"},
        {"0.00;(0.00)", "0.00;(0.00)"},
        {"#.00;-#.00", "#.00;-#.00"},
        {",#.00;,#.00", "#,###.00;#,###.00"},
        {",0.0000;-,0.0000", "#,##0.0000;-#,##0.0000"},
        {"0;-0", "0;-0"},
        {"#;-#", "#;-#"},
        {"0,000.0", "0,000.0"},
        {"00,0", "#,000"},
        {"0.00,0", "0.000"},
        {"0.0.0", "0.00"},
        {"0.00 'EUR'", "0.00 \"EUR\""},
        {"0.00 \"%\"", "0.00 \"%\""},
        {"0%", "0\"%\""},
        {"0.00 kg", "0.00 \"kg\""},
        {"'say \"x\"' 0", "\"say\" \\\"\"x\"\\\" 0"},
        {"0.00 €", "0.00 \"€\""},
        {"$0.00", "$0.00"},
        {"0.00E+00", "0.00E+00"},
        {"0.00e-0", "0.00E-0"},
        {",0.00E+0", "0.00E+0"},
        // Empty sections print as the first one does.
        {"0.00;", "0.00;-0.00"},
        {"0.00;;", "0.00;-0.00;0.00"},
        {"0.00;(0.00);'zero'", "0.00;(0.00);\"zero\""},
        {"0.00;(0.00);", "0.00;(0.00);0.00"},
    };
    // The trace carries the mask, so one failing row in the table names itself in the output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(SpreadsheetNumberFormat(c.mask), c.code);
    }
    // An empty mask, an unclosed quote and bare letters that are neither digits nor quoted are
    // each refused rather than passed through.
    EXPECT_THROW(SpreadsheetNumberFormat(""), FormatError);
    EXPECT_THROW(SpreadsheetNumberFormat("'open"), FormatError);
    EXPECT_THROW(SpreadsheetNumberFormat("abc"), FormatError);
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The case 2.675 expects 2.68,
// although that double lies just below 2.675. Exponent masks keep significant digits: "0.00E+00"
// shows 123456 as 1.23E+05, which is 123000.
TEST(SpreadsheetFormatsTest, ValuesAreRoundedAsTheMaskShowsThem) {
    struct Case {
        const char* mask;
        double value;
        double rounded;
    } cases[] = {
        {",0.00;-,0.00", 1234.5, 1234.5},
        {",0.00;-,0.00", 2.675, 2.68},
        {",0.00;-,0.00", -2.675, -2.68},
        {",0.00;-,0.00", 0.004, 0},
        {",0.00;-,0.00", -0.004, 0},
        {"0;-0", 2.5, 3},
        {"0;-0", -2.5, -3},
        {"#.0000", 1.23456, 1.2346},
        // The negative section has its own decimals.
        {"0.00;-0", -1.26, -1},
        {"0.00;", -1.256, -1.26},
        {"0.00E+00", 123456, 123000},
        {"00.0E+0", 0.0123456, 0.0123},
        {"0.00", 1e20, 1e20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.value));
        // TMaskRounding returns something callable that is applied to the value, and
        // EXPECT_DOUBLE_EQ allows a few units in the last place.
        EXPECT_DOUBLE_EQ(TMaskRounding(c.mask)(c.value), c.rounded);
    }
    // -0.001 rounds to zero and must come back as +0, which only signbit can tell apart from -0.
    EXPECT_FALSE(std::signbit(TMaskRounding("0.00")(-0.001)));
    EXPECT_THROW(TMaskRounding("'open"), FormatError);
}

// Settings separators replace '/', '.' and ',' become backslash-escaped literals, "nn" minutes
// become "mm", and am/pm is written upper case.
TEST(SpreadsheetFormatsTest, OnlyPlainDateMasksBecomeDateFormats) {
    // The english case keeps default settings, german overrides both separators, and korean
    // overrides only the date separator with ". ".
    FormatSettings english;
    FormatSettings german;
    german.DateSeparator = ".";
    german.TimeSeparator = ":";
    FormatSettings korean;
    korean.DateSeparator = ". ";
    struct Case {
        const char* mask;
        const FormatSettings& fs;
        const char* code;  // empty: stays text
        bool showsTime;
    } cases[] = {
        {"YYYY-MM-DD", english, "yyyy-mm-dd", false},
        {"dd/mm/yyyy", english, "dd/mm/yyyy", false},
        {"dd/mm/yyyy", german, "dd\\.mm\\.yyyy", false},
        {"m/d/yy", english, "m/d/yy", false},
        {"yy/m/d", korean, "yy\\. m\\. d", false},
        {"d mmm yyyy", english, "d mmm yyyy", false},
        {"dddd, mmmm d, yyyy", english, "dddd\\, mmmm d\\, yyyy", false},
        {"yyyy-mm-dd hh:nn:ss", english, "yyyy-mm-dd hh:mm:ss", true},
        {"yyyy-mm-dd h:mm", english, "yyyy-mm-dd h:mm", true},
        {"d/m/yyyy h:nn am/pm", english, "d/m/yyyy h:mm AM/PM", true},
        {"h:nn ampm", english, "h:mm AM/PM", true},
        {"y", english, "yy", false},
        // Not plain: quoted or stray literals, regional and millisecond fields, and minutes a
        // spreadsheet would read as months (or months it would read as minutes).
        {"#YYYY-MM-DD#", english, "", false},
        {"yyyy-mm-dd 'x'", english, "", false},
        {"ddddd", english, "", false},
        {"c", english, "", false},
        {"hh:nn:ss.zzz", english, "", false},
        {"yyyy nn", english, "", false},
        {"mm:ss", english, "", false},
        {"am/pm h", english, "", false},
        {"(dd)", english, "", false},
        {"", english, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        const TSpreadsheetDateFormat format = SpreadsheetDateFormat(c.mask, c.fs);
        EXPECT_EQ(format.Code, c.code);
        // ShowsTime is compared only when a code came back, because the text cases carry false
        // merely to fill the field.
        if (!format.Code.empty()) {
            EXPECT_EQ(format.ShowsTime, c.showsTime);
        }
    }
}

}  // namespace
