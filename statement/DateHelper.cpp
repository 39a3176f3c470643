/*
 * Recognizes dates in statement text and keeps the process-wide date settings that recognition
 * depends on. A text is first cleaned into fields joined by "/": time of day, zone notes, ordinal
 * suffixes, weekdays and foreign month words go, and separators are unified. Plain digit groups
 * instead take a quicker scan that gives the same result. The fields are then read as day, month
 * and year in each default order, starting with the requested one. DateState, built on first use,
 * holds the optional clock, the preferred and confirmed formats, the years used for two-digit and
 * missing years, and the cached separator list; Initialize takes the regional settings.
 */
#include "statement/DateHelper.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

#include "statement/FormatSettings.h"
#include "statement/MatchHelper.h"
#include "statement/TextPrimitives.h"

namespace {

// Preferred and confirmed start as this, and preferred falls back to it when the regional format
// starts with a year.
constexpr std::string_view kInitialFormat = "M/D/Y";

// The local date and time now, as a TDate: whole days plus the fraction of the day.
TDate SystemNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto msec =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    TDate day = 0;
    double time = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, day);
    // tm_sec may be 60 during a leap second, so it is held at 59.
    TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(msec),
                  time);
    return day + time;
}

struct DateState {
    // nullptr makes Now fall back to SystemNow.
    TDateHelper::TClock clock = nullptr;
    // nullopt until GetDateSeparators builds the list; reset by Initialize and
    // ConsiderDotAsSeparator.
    std::optional<std::vector<std::string>> separators;
    bool dotIsSeparator = true;
    std::string preferred{kInitialFormat};
    // The field order last proven by a day from 13 to 31; see DateFromCleanText.
    std::string confirmed{kInitialFormat};
    // Decides the two-digit year window in AcceptYear.
    int currentYear = 0;
    // Stands in for the year when a date has only day and month and the caller passed year 0.
    int defaultYear = 0;
};

int YearOf(TDate value) {
    return DecodeDateTime(value).Year;
}

DateState& State() {
    // The year comes from SystemNow, not Now: Now reads State().clock, so calling it here would
    // re-enter this static's initialization.
    static DateState state = [] {
        DateState s;
        s.currentYear = s.defaultYear = YearOf(SystemNow());
        return s;
    }();
    return state;
}

// The order in which one of the default formats names its three fields.
struct FieldOrder {
    std::string format;
    int day = -1, month = -1, year = -1;
};

// For each default format, which of the three fields holds day, month and year: "d/m/y" gives day
// 0, month 1, year 2. A format without three parts keeps -1 and is skipped when fields are read.
const std::vector<FieldOrder>& DefaultFieldOrders() {
    static const std::vector<FieldOrder> orders = [] {
        std::vector<FieldOrder> result;
        for (const std::string& format : TDateHelper::GetDefaultDateFormats()) {
            FieldOrder order{format};
            const std::vector<std::string> parts = text::SplitDelimited(format, '/');
            if (parts.size() == 3) {
                for (int i = 0; i < 3; ++i) {
                    const std::string first = text::LowerCase(text::LeftStr(parts[i], 1));
                    if (first == "d") order.day = i;
                    if (first == "m") order.month = i;
                    if (first == "y") order.year = i;
                }
            }
            result.push_back(order);
        }
        return result;
    }();
    return orders;
}

const TMatchHelper::TKeywords& MonthKeywords() {
    static const TMatchHelper::TKeywords keywords(
        R"("JAN","FEB","MAR","APR","MAY","JUN","JUL","AUG","SEP","OCT","NOV","DEC")");
    return keywords;
}

// FindDate also stops at "DIC", which this list adds.
const TMatchHelper::TKeywords& MonthKeywordsWithDic() {
    static const TMatchHelper::TKeywords keywords(
        R"("JAN","FEB","MAR","APR","MAY","JUN","JUL","AUG","SEP","OCT","NOV","DEC","DIC")");
    return keywords;
}

constexpr std::array<std::string_view, 12> kEnglishLong{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kEnglishShort{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdaysLong{
    "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
constexpr std::array<std::string_view, 7> kWeekdaysShort{"MON", "TUE", "WED", "THU",
                                                         "FRI", "SAT", "SUN"};

// One replacement of MonthToEnglish; `unlessPresent` names an upper-case text whose presence
// suppresses it.
struct MonthWord {
    std::string_view from;
    std::string_view to;
    std::string_view unlessPresent = {};
};

// Applied in table order, each at most once, ignoring case. Longer forms stand before their
// prefixes: "diciembre" before "dic", "février" before "fév", "Januarie" before "Januar". The
// third column keeps "Januar" from matching inside a "JANUARY" already present, which would give
// "Januaryy".
constexpr std::array<MonthWord, 59> kMonthWords{{
    {"Januarie", "January"},
    {"Februarie", "February"},
    {"Maart", "March"},
    {"Mei", "May"},
    {"Junie", "June"},
    {"Julie", "July"},
    {"Augustus", "August"},
    {"Desember", "December"},
    {"janeiro", "January"},
    {"fevereiro", "February"},
    {"março", "March"},
    {"abril", "April"},
    {"maio", "May"},
    {"junho", "June"},
    {"julho", "July"},
    {"agosto", "August"},
    {"setembro", "September"},
    {"outubro", "October"},
    {"novembro", "November"},
    {"dezembro", "December"},
    {"enero", "January"},
    {"febrero", "February"},
    {"marzo", "March"},
    {"abril", "April"},
    {"mayo", "May"},
    {"junio", "June"},
    {"julio", "July"},
    {"agosto", "August"},
    {"septiembre", "September"},
    {"octubre", "October"},
    {"noviembre", "November"},
    {"diciembre", "December"},
    {"janvier", "January"},
    {"février", "February"},
    {"mars", "March"},
    {"avril", "April"},
    {"mai", "May"},
    {"juin", "June"},
    {"juillet", "July"},
    {"août", "August"},
    {"septembre", "September"},
    {"octobre", "October"},
    {"novembre", "November"},
    {"décembre", "December"},
    {"fév", "Feb"},
    {"avr", "Apr"},
    {"aoû", "Aug"},
    {"déc", "Dec"},
    {"dic", "Dec"},
    {"juin", "Jun"},
    {"juil", "Jul"},
    {"Januar", "January", "JANUARY"},
    {"Februar", "February", "FEBRUARY"},
    {"März", "March"},
    {"MYE", "May"},
    {"Juni", "June"},
    {"Juli", "July"},
    {"Oktober", "October"},
    {"Dezember", "December"},
}};

// The candidate sets keep one bit per table entry in a uint64_t.
static_assert(kMonthWords.size() <= 64, "one bit per month word");

// The month words upper-cased once, and for every byte value the set of words that begin with
// it: a text can only hold the words that begin with one of its bytes.
struct MonthWordIndex {
    std::array<std::string, kMonthWords.size()> upper;
    std::array<uint64_t, 256> startingWith{};
};

// Each word is keyed by the first byte of its upper-cased form, the lead byte when that character
// takes several.
const MonthWordIndex& MonthWords() {
    static const MonthWordIndex index = [] {
        MonthWordIndex result;
        for (std::size_t i = 0; i < kMonthWords.size(); ++i) {
            result.upper[i] = text::AnsiUpperCase(kMonthWords[i].from);
            result.startingWith[static_cast<unsigned char>(result.upper[i][0])] |= uint64_t{1} << i;
        }
        return result;
    }();
    return index;
}

// The union over the text's bytes is a superset of the words the text contains, so entries outside
// it need no search.
uint64_t CandidateMonthWords(std::string_view upper) {
    const MonthWordIndex& index = MonthWords();
    uint64_t candidates = 0;
    for (char c : upper) candidates |= index.startingWith[static_cast<unsigned char>(c)];
    return candidates;
}

// The names LocateMonth tests, upper-cased; rebuilt when the regional month names change.
struct MonthNames {
    std::array<std::string, 12> localeShort, localeLong;
    std::array<std::string, 12> upperShort, upperLong, upperLocaleShort, upperLocaleLong;
};

// The English names are upper-cased once. The regional names are compared with
// DefaultFormatSettings on every call and re-upper-cased on the first call, which `filled` marks,
// or when they differ.
const MonthNames& CurrentMonthNames() {
    static MonthNames names = [] {
        MonthNames n;
        for (std::size_t i = 0; i < 12; ++i) {
            n.upperShort[i] = text::UpperCase(kEnglishShort[i]);
            n.upperLong[i] = text::UpperCase(kEnglishLong[i]);
        }
        return n;
    }();
    static bool filled = false;
    const FormatSettings& fs = DefaultFormatSettings();
    if (!filled || names.localeShort != fs.ShortMonthNames ||
        names.localeLong != fs.LongMonthNames) {
        names.localeShort = fs.ShortMonthNames;
        names.localeLong = fs.LongMonthNames;
        for (std::size_t i = 0; i < 12; ++i) {
            names.upperLocaleShort[i] = text::UpperCase(names.localeShort[i]);
            names.upperLocaleLong[i] = text::UpperCase(names.localeLong[i]);
        }
        filled = true;
    }
    return names;
}

bool Contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// The search first: most texts hold none of the patterns, and the replace copies the text.
void ReplaceEvery(std::string& s, std::string_view from, std::string_view to) {
    if (Contains(s, from)) s = text::StringReplace(s, from, to, text::rfReplaceAll);
}

void ReplaceFirst(std::string& s, std::string_view from, std::string_view to) {
    if (Contains(s, from)) s = text::StringReplace(s, from, to, 0);
}

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool HasNonZeroDigit(std::string_view s) {
    return s.find_first_of("123456789") != std::string_view::npos;
}

// Cuts a trailing time of day: "12/31/2016 10:30" keeps "12/31/2016".
void CutTimeOfDay(std::string& s) {
    // text::Pos and text::Copy count from 1, and Pos gives 0 when the text is absent. In
    // "12/31/2016 10:30" the colon is at 14 and the last blank before it at 11; 14 is within three
    // characters of 11, so the text becomes "12/31/2016".
    const std::size_t colon = text::Pos(":", s);
    if (colon == 0) return;
    const std::string beforeColon = text::Copy(s, 1, colon - 1);
    const std::size_t lastBlank = beforeColon.rfind(' ');
    const std::size_t blankPos =
        lastBlank == std::string::npos ? 0 : text::Length(beforeColon.substr(0, lastBlank)) + 1;
    // A colon more than three characters after the blank is not taken as a time and nothing is
    // cut. With no blank, a colon at 1 to 3 ("10:30") empties the text.
    if (colon <= blankPos + 3) s = blankPos == 0 ? std::string() : text::Copy(s, 1, blankPos - 1);
}

// "DEC 31 2016 (UTC...)" style zone notes: the text after the first blank goes.
void CutTimeZone(std::string& s) {
    const std::size_t U = text::Pos("UTC", s);
    const std::size_t O = text::Pos("(", s);
    const std::size_t B = text::Pos(" ", s);
    // All three must be present, in the order blank, "(", "UTC": "31-12-2016 (UTC)" has them at
    // 11, 12 and 13 and becomes "31-12-2016".
    if (B > 0 && B < O && O < U) s = text::Copy(s, 1, B - 1);
}

// "31ST" loses its suffix; the same letters inside a word ("AUGUST", "AGOSTO", "MONDAY") stay,
// so that month and weekday words remain whole for the steps that look them up.
void RemoveOrdinalSuffix(std::string& s, std::string_view suffix) {
    // The search starts at index 1 so that s[at - 1] exists. Only the first occurrence right after
    // a digit is removed.
    for (std::size_t at = s.find(suffix, 1); at != std::string::npos; at = s.find(suffix, at + 1)) {
        if (s[at - 1] >= '0' && s[at - 1] <= '9') {
            s.erase(at, suffix.size());
            return;
        }
    }
}

void ApplyReplacementTable(std::string& s) {
    ReplaceEvery(s, "#", "");
    // " - " becomes "/" before the lone "-" rule, which would leave the blanks around it. Only the
    // first "-" turns here; NormalizeSeparators turns the rest with the other separators.
    ReplaceFirst(s, " - ", "/");
    ReplaceFirst(s, "-", "/");
    ReplaceFirst(s, "/ ", "/");
    RemoveOrdinalSuffix(s, "ST");
    // "DE C" is joined before "DE " goes, which would otherwise leave a lone "C".
    ReplaceEvery(s, "DE C", "DEC");
    // Both words of "5 DE AGOSTO DE 2016" go, or the year would stand as a fourth field.
    ReplaceEvery(s, "DE ", "");
    RemoveOrdinalSuffix(s, "ND");
    RemoveOrdinalSuffix(s, "RD");
    // The longest spelling goes first, so that the shorter ones do not leave "SDAY" or "RSDAY"
    // behind.
    ReplaceFirst(s, "THURSDAY", "");
    ReplaceFirst(s, "THUR", "");
    ReplaceFirst(s, "THU", "");
    RemoveOrdinalSuffix(s, "TH");
    ReplaceFirst(s, "' ", "/");
    ReplaceFirst(s, "'", "/");
    ReplaceFirst(s, "'", "/");
    ReplaceEvery(s, "Â", "");
    ReplaceEvery(s, "\u00A0", "");
    ReplaceEvery(s, "*", "");
}

bool IsMonthWord(std::string_view s) {
    return TMatchHelper::Match(TDateHelper::MonthToEnglish(s), MonthKeywords(), true, true);
}

// "15 DEC": the blanks become "/" so that day and month stay apart.
void SeparateDayFromMonth(std::string& s) {
    // Only a text without "/" or "," is changed, and only when its first blank is not leading and
    // the rest after that blank is a month word.
    const std::size_t blank = s.find(' ');
    if (blank == std::string::npos || blank == 0 || Contains(s, "/") || Contains(s, ",")) return;
    const std::string_view R = std::string_view(s).substr(blank + 1);
    if (!IsMonthWord(R)) return;
    // The blanks become "/" when the rest holds another blank or when the head reads as a number
    // below 32, a head that is no number counting as 0. "15 DEC" becomes "15/DEC", while "2016
    // DEC" stays.
    if (text::PosFrom(" ", R, 2) > 0 || text::StrToIntDef(s.substr(0, blank), 0) < 32)
        ReplaceEvery(s, " ", "/");
}

// "DEC31/DEC/2016": a month written twice keeps only the part before the "/".
void DropDoubledMonth(std::string& s) {
    const std::size_t S = text::Pos("/", s);
    // Only a slash at position 5 to 7 is examined: "DEC31/DEC/2016" has it at 6 and becomes
    // "DEC31", which the next steps split into day and month.
    if (S <= 4 || S > 7) return;
    const std::string head = text::Copy(s, 1, 3);
    if (head == text::Copy(s, S + 1, 3) && IsMonthWord(head)) s = text::Copy(s, 1, S - 1);
}

void RemoveWeekdays(std::string& s) {
    for (std::size_t i = 0; i < kWeekdaysLong.size(); ++i) {
        // Each day's long name goes before its short one, else "MON" would leave the "DAY" of
        // "MONDAY". Only the first occurrence of each goes.
        ReplaceFirst(s, kWeekdaysLong[i], "");
        ReplaceFirst(s, kWeekdaysShort[i], "");
    }
}

enum class CharClass { Digit, Separator, Other };

CharClass Classify(char32_t c) {
    if (IsDigit(c)) return CharClass::Digit;
    if (c == U' ' || c == U',' || c == U'-' || c == U'.' || c == U'/') return CharClass::Separator;
    return CharClass::Other;
}

// "12DEC2016" becomes "12/DEC/2016".
void SeparateDigitsFromLetters(std::string& s) {
    std::string out;
    out.reserve(s.size() + 4);
    std::optional<CharClass> previous;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        const CharClass current = Classify(text::NextCodePoint(s, i));
        // A "/" goes only where a digit meets a character that is neither digit nor separator, in
        // either direction; blanks, commas, dashes, points and slashes already part fields.
        if (previous && ((*previous == CharClass::Digit && current == CharClass::Other) ||
                         (*previous == CharClass::Other && current == CharClass::Digit)))
            out.push_back('/');
        out.append(s, start, i - start);
        previous = current;
    }
    s = std::move(out);
}

void NormalizeSeparators(std::string& s) {
    const std::size_t dot = s.find('.');
    // A point right after a month name is a separator: "DEC.31.2016" becomes "DEC/31.2016", and
    // the other points stay unless a later rule turns them.
    if (dot != std::string::npos && TDateHelper::LocateMonth(s.substr(0, dot)) > 0) s[dot] = '/';
    // A first point at position 3, as in "31.12.2016", turns every point into "/".
    if (text::Pos(".", s) == 3) ReplaceEvery(s, ".", "/");
    ReplaceEvery(s, ", ", "/");
    ReplaceEvery(s, ",", "/");
    // Points are included here only when the separator list holds ".".
    for (const std::string& separator : TDateHelper::GetDateSeparators())
        if (separator != "/") ReplaceEvery(s, separator, "/");
}

// Steps up to the separator clean-up: the text as the field split reads it; nullopt when the
// text cannot be a date.
std::optional<std::string> CleanDateText(std::string_view input) {
    std::string s(input);
    CutTimeOfDay(s);
    s = text::UpperCase(text::Trim(s));
    CutTimeZone(s);
    ApplyReplacementTable(s);
    SeparateDayFromMonth(s);
    ReplaceEvery(s, " ", "");
    DropDoubledMonth(s);
    // The check runs after the blanks went, so "BALANCE FORWARD" is caught as "BALANCEFORWARD"; a
    // text whose digits are all 0 cannot be a date either.
    if (!HasNonZeroDigit(s) || s.starts_with("BALANCE")) return std::nullopt;
    RemoveWeekdays(s);
    s = TDateHelper::MonthToEnglish(text::Trim(s));
    SeparateDigitsFromLetters(s);
    NormalizeSeparators(s);
    return s;
}

// The regional date separator decides whether an all-digit text can skip the general
// cleaning: a separator holding a digit would rewrite the figures themselves.
bool DigitSafeSeparators() {
    for (const std::string& separator : TDateHelper::GetDateSeparators())
        if (separator.find_first_of("0123456789") != std::string::npos) return false;
    return true;
}

bool DotIsSeparator() {
    for (const std::string& separator : TDateHelper::GetDateSeparators())
        if (separator == ".") return true;
    return false;
}

// Digits in one to three groups joined by single "/", "-", "'" or "." ("1/15'24",
// "01/15/2024", "31.12.2016", "20240115"): when the general cleaning would only turn the
// joints into "/", this gives its result directly. nullopt when the text is not of that form
// or the joints would not all become "/"; an empty text when it holds no digit 1 to 9.
std::optional<std::string> QuickCleanDateText(std::string_view input) {
    const std::string_view t = text::Trim(input);
    if (t.empty()) return std::nullopt;
    std::string s;
    s.reserve(t.size());
    int groups = 1;
    bool lastWasDigit = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            s.push_back(c);
            lastWasDigit = true;
        } else if ((c == '/' || c == '-' || c == '\'' || c == '.') && lastWasDigit && groups < 3) {
            s.push_back(c == '.' ? '.' : '/');
            lastWasDigit = false;
            ++groups;
        } else {
            return std::nullopt;
        }
    }
    // A trailing joint puts the text outside this form.
    if (!lastWasDigit || !DigitSafeSeparators()) return std::nullopt;
    // The empty result makes Convert return false without splitting fields.
    if (!HasNonZeroDigit(s)) return std::string();
    const std::size_t dot = s.find('.');
    if (dot != std::string::npos) {
        // Points all become "/" when points separate dates or when the first stands third (the
        // rule for a point after a month name then changes nothing). Points that would stay are
        // left to the general recognition.
        if (dot != 2 && !DotIsSeparator()) return std::nullopt;
        std::replace(s.begin(), s.end(), '.', '/');
    }
    return s;
}

int64_t CurrentYearValue() {
    return State().currentYear;
}

// A year field read as written: whether the window accepts it, and the full year.
bool AcceptYear(int written, int& full) {
    const int64_t cy = CurrentYearValue();
    const int64_t y = written;
    // Two-digit years, and years from 70 to 1901, count only when the implied year is less than 30
    // years past the current one. With current year 2024, 24 is accepted (2024 < 2054), 85 is
    // accepted and 60 is refused (2060 is not below 2054).
    const bool inWindow =
        y > 1901 || (y < 70 && 2000 + y < cy + 30) || (y >= 70 && y <= 1901 && 1900 + y < cy + 30);
    if (!inWindow) return false;
    // Below 50 the century is 2000 and 50 to 99 take 1900; larger values stand as written: 24
    // gives 2024, 85 gives 1985.
    full = written < 50 ? 2000 + written : written < 100 ? 1900 + written : written;
    return true;
}

// Splits the cleaned text into day, month and year fields and tries the formats on them.
bool DateFromCleanText(std::string s, TDate& aDate, std::string_view aDateFormat, int YearToUse,
                       bool inputHasSlashOrDot) {
    // "20161231" has no slash, eight characters and a head above 1900, so it is read as
    // "2016/12/31".
    if (!Contains(s, "/") && text::Length(s) == 8 &&
        text::StrToIntDef(text::Copy(s, 1, 4), -1) > 1900)
        s = text::Copy(s, 1, 4) + "/" + text::Copy(s, 5, 2) + "/" + text::Copy(s, 7, 2);

    std::vector<std::string> fields = text::SplitDelimited(s, '/');
    if (fields.size() == 2) {
        // A day and month alone take YearToUse as their year; a YearToUse below 1, as FindDate
        // passes, refuses them.
        if (YearToUse < 1) return false;
        fields.push_back(std::to_string(YearToUse));
    }
    // Without three fields, a six-character text is cut 2/2/2 ("311216" into 31, 12, 16). An
    // eight-character one is cut 4/2/2 when the format starts with "Y", otherwise 2/2/4.
    if (fields.size() != 3) {
        const std::size_t length = text::Length(s);
        if (length == 6) {
            fields = {text::Copy(s, 1, 2), text::Copy(s, 3, 2), text::Copy(s, 5, 2)};
        } else if (length == 8 && aDateFormat.starts_with("Y")) {
            fields = {text::Copy(s, 1, 4), text::Copy(s, 5, 2), text::Copy(s, 7, 2)};
        } else if (length == 8) {
            fields = {text::Copy(s, 1, 2), text::Copy(s, 3, 2), text::Copy(s, 5, 4)};
        } else {
            return false;
        }
    }

    const std::vector<FieldOrder>& orders = DefaultFieldOrders();
    std::size_t start = 0;
    // The requested format is found with SameText and tried first, and the others follow in
    // default order, wrapping round. "D/M/Y" tries d/m/y, y/m/d, then m/d/y; an unknown format
    // starts at m/d/y.
    for (std::size_t i = 0; i < orders.size(); ++i) {
        if (text::SameText(orders[i].format, aDateFormat)) {
            start = i;
            break;
        }
    }
    for (std::size_t n = 0; n < orders.size(); ++n) {
        const FieldOrder& order = orders[(start + n) % orders.size()];
        if (order.day < 0 || order.month < 0 || order.year < 0) continue;

        const std::string_view dayField = text::Trim(fields[order.day]);
        if (text::Length(dayField) > 2) continue;
        const int day = text::StrToIntDef(dayField, 0);
        if (day < 1) continue;

        const std::string_view yearField = text::Trim(fields[order.year]);
        if (yearField.empty()) continue;
        const int written = text::StrToIntDef(yearField, 0);
        int year = 0;
        if (written < 0 || !AcceptYear(written, year)) continue;

        const std::string_view monthField = text::Trim(fields[order.month]);
        if (monthField.empty()) continue;
        int month = text::StrToIntDef(monthField, 0);
        // A month field that is not a number is looked up by name; "00" reads as 0 and, being
        // shorter than three characters, finds no name either.
        if (month == 0) month = TDateHelper::LocateMonth(monthField);
        if (month < 1) continue;

        TDate date = 0;
        if (TryEncodeDate(year, month, day, date)) {
            aDate = date;
        } else if (day == 29 && month == 2) {
            aDate = 0;
        } else {
            continue;
        }
        // A day from 13 to 31 cannot be a month, so this order is saved as the confirmed format.
        // That happens only when the cleaned text is not a bare number, the input held "/" or ".",
        // and the year was written with more than two digits.
        if (day >= 13 && day <= 31 && text::StrToIntDef(s, 0) == 0 && inputHasSlashOrDot &&
            written > 100)
            TDateHelper::SetConfirmedDateFormat(order.format);
        // Every date found is set to 13:00 of its day (780 of 1440 minutes); the zero of February
        // 29 stays zero.
        if (aDate > 0) aDate = std::floor(aDate) + 780.0 / 1440.0;
        return true;
    }
    return false;
}

struct DateArguments {
    std::string format;
    int year;
};

DateArguments ResolveArguments(std::string_view aDateFormat, int YearToUse) {
    const DateState& state = State();
    // An empty format means the preferred one. Year 0 means the default year; any other value, -1
    // included, is passed on unchanged.
    return {aDateFormat.empty() ? state.preferred : std::string(aDateFormat),
            YearToUse == 0 ? state.defaultYear : YearToUse};
}

bool Convert(std::string_view s, TDate& aDate, std::string_view aDateFormat, int YearToUse,
             bool shortcuts) noexcept {
    aDate = 0;
    try {
        const DateArguments args = ResolveArguments(aDateFormat, YearToUse);
        std::optional<std::string> cleaned;
        // With shortcuts the quick scan comes first, and its nullopt sends the text the general
        // way.
        if (shortcuts) cleaned = QuickCleanDateText(s);
        if (!cleaned) cleaned = CleanDateText(s);
        if (!cleaned || cleaned->empty()) return false;
        // Read from the text as given, before cleaning turned its separators.
        const bool slashOrDot = Contains(s, "/") || Contains(s, ".");
        if (DateFromCleanText(std::move(*cleaned), aDate, args.format, args.year, slashOrDot))
            return true;
    } catch (...) {
    }
    aDate = 0;
    return false;
}

}  // namespace

void TDateHelper::Initialize() {
    DateState& state = State();
    state.separators.reset();
    // Unlike State's first build, this goes through Now, so a clock set with SetClock decides the
    // year.
    state.currentYear = state.defaultYear = YearOf(Now());
    const std::string& locale = DefaultFormatSettings().ShortDateFormat;
    // The regional short date format becomes preferred unless it starts with a year.
    state.preferred =
        text::UpperCase(text::LeftStr(locale, 1)) == "Y" ? std::string(kInitialFormat) : locale;
    state.confirmed = kInitialFormat;
}

void TDateHelper::SetClock(TClock clock) {
    State().clock = clock;
}

TDate TDateHelper::Now() {
    const TClock clock = State().clock;
    return clock != nullptr ? clock() : SystemNow();
}

bool TDateHelper::ConvertDate(std::string_view s, TDate& aDate, std::string_view aDateFormat,
                              int YearToUse) noexcept {
    return Convert(s, aDate, aDateFormat, YearToUse, true);
}

bool TDateHelper::ConvertDateGeneral(std::string_view s, TDate& aDate, std::string_view aDateFormat,
                                     int YearToUse) noexcept {
    return Convert(s, aDate, aDateFormat, YearToUse, false);
}

bool TDateHelper::ConvertDate(std::string_view s, TDate& aDate, int YearToUse) noexcept {
    try {
        // GetCurrentDateFormat runs outside Convert's catch, so its failure is caught here.
        return ConvertDate(s, aDate, GetCurrentDateFormat(), YearToUse);
    } catch (...) {
        aDate = 0;
        return false;
    }
}

bool TDateHelper::IsDate(std::string_view s, bool /*ignorealphas*/) noexcept {
    TDate date = 0;
    // Year 0 lets a day and month alone count, completed with the default year.
    return ConvertDate(s, date, 0);
}

bool TDateHelper::FindDate(std::string_view s, TDate& d1) noexcept {
    d1 = 0;
    try {
        std::string rest(s);
        // Leading words go until one starts with a digit or matches a month keyword. The last word
        // has no blank after it and is never dropped, so "PAID ON 12/31/2016" leaves "12/31/2016".
        for (;;) {
            const std::size_t blank = rest.find(' ');
            if (blank == std::string::npos) break;
            const std::string_view word = std::string_view(rest).substr(0, blank);
            if ((!word.empty() && word[0] >= '0' && word[0] <= '9') ||
                TMatchHelper::Match(word, MonthKeywordsWithDic(), false, true))
                break;
            rest.erase(0, blank + 1);
        }
        // Year -1 refuses a day and month without a year.
        return ConvertDate(rest, d1, -1);
    } catch (...) {
        d1 = 0;
        return false;
    }
}

bool TDateHelper::FindDateRange(std::string_view s, TDate& d1, TDate& d2) noexcept {
    d1 = 0;
    d2 = 0;
    auto complete = [&] {
        if (d1 == 0 && d2 > 0) d1 = d2;
        if (d2 == 0 && d1 > 0) d2 = d1;
    };
    try {
        struct Joint {
            std::string_view word;
            std::size_t skip;  // characters from the word's start to the second date
        };
        constexpr std::array<Joint, 5> joints{
            {{"TO", 3}, {"THROUGH", 8}, {"THRU", 5}, {"-", 1}, {"AU", 3}}};
        const std::string t = text::UpperCase(s);
        for (const Joint& joint : joints) {
            // Joints are tried in table order, and one that is absent or at position 1 is skipped.
            // text::Pos finds a joint anywhere, inside words as well.
            const std::size_t P = text::Pos(joint.word, t);
            if (P <= 1) continue;
            FindDate(text::Copy(t, 1, P - 1), d1);
            // The second date starts `skip` characters after the joint's start: past the joint,
            // and for words one character more.
            FindDate(text::Copy(t, P + joint.skip, text::Length(t)), d2);
            if (d1 > 0 || d2 > 0) {
                complete();
                return true;
            }
        }
        // Each FindDate call resets its date, so both dates are 0 here and the result is false.
        complete();
        return d1 > 0;
    } catch (...) {
        d1 = 0;
        d2 = 0;
        return false;
    }
}

int TDateHelper::LocateMonth(std::string_view s) {
    // Foreign month words become English before the upper-casing. A text shorter than three
    // characters never names a month.
    const std::string t(text::Trim(text::UpperCase(MonthToEnglish(s))));
    if (text::Length(t) < 3) return 0;
    const MonthNames& names = CurrentMonthNames();
    for (std::size_t i = 0; i < 12; ++i) {
        // The test is for a prefix, in month order, against English and regional names, short and
        // long. "SEPT" gives 9, while "DECEMBER2016" matches no name.
        if (names.upperShort[i].starts_with(t) || names.upperLong[i].starts_with(t) ||
            names.upperLocaleShort[i].starts_with(t) || names.upperLocaleLong[i].starts_with(t))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

bool TDateHelper::HasMonth(std::string_view s) {
    const int month = LocateMonth(s);
    return month >= 1 && month <= 12;
}

std::string TDateHelper::MonthToEnglish(std::string_view s) {
    std::string result(s);
    std::string upper = text::AnsiUpperCase(result);
    uint64_t candidates = CandidateMonthWords(upper);
    const MonthWordIndex& index = MonthWords();
    // The loop ends once no candidate bit at or above i remains. After each replacement the
    // candidates are recomputed from the new text, but earlier entries are not visited again.
    for (std::size_t i = 0; i < kMonthWords.size() && candidates >> i != 0; ++i) {
        const MonthWord& word = kMonthWords[i];
        if ((candidates >> i & 1) == 0 || !Contains(upper, index.upper[i])) continue;
        // The guard is tested on the current text, so a word produced by an earlier entry counts.
        if (!word.unlessPresent.empty() && Contains(text::UpperCase(result), word.unlessPresent))
            continue;
        result = text::StringReplace(result, word.from, word.to, text::rfIgnoreCase);
        upper = text::AnsiUpperCase(result);
        candidates = CandidateMonthWords(upper);
    }
    return result;
}

const std::vector<std::string>& TDateHelper::GetDefaultDateFormats() {
    // This order is the order of tries after the requested format in DateFromCleanText.
    static const std::vector<std::string> formats = text::SplitCommaText("m/d/y,d/m/y,y/m/d");
    return formats;
}

const std::vector<std::string>& TDateHelper::GetDateSeparators() {
    DateState& state = State();
    if (!state.separators) {
        std::vector<std::string> list;
        auto add = [&list](std::string_view separator) {
            for (const std::string& present : list)
                if (present == separator) return;
            list.emplace_back(separator);
        };
        const std::string& regional = DefaultFormatSettings().DateSeparator;
        // The regional separator comes first, and it is listed even when it is "." and dots are
        // switched off; add skips separators already listed.
        if (!regional.empty()) list.push_back(regional);
        add("/");
        add("-");
        if (state.dotIsSeparator) add(".");
        add("'");
        state.separators = std::move(list);
    }
    return *state.separators;
}

std::string TDateHelper::GetDateFormatByIndex(int i, const std::vector<std::string>* list) {
    const std::vector<std::string>& formats = list != nullptr ? *list : GetDefaultDateFormats();
    // A negative index gives the first format, and one past the end an empty text. So
    // GetCurrentDateFormat gives "m/d/y" when the preferred format matches none.
    const std::size_t index = i < 0 ? 0 : static_cast<std::size_t>(i);
    return index < formats.size() ? formats[index] : std::string();
}

int TDateHelper::GetDateFormatIndex(std::string_view aShortDateFormat) {
    std::string format(aShortDateFormat);
    if (format.empty()) format = text::Trim(State().preferred);
    if (format.empty()) return -1;
    // Only the first letter decides: "DD.MM.YYYY" gives "d", index 1.
    const std::string first = text::LowerCase(text::LeftStr(format, 1));
    const std::vector<std::string>& formats = GetDefaultDateFormats();
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (text::LeftStr(formats[i], 1) == first) return static_cast<int>(i);
    return -1;
}

std::string TDateHelper::GetCurrentDateFormat() {
    return GetDateFormatByIndex(GetDateFormatIndex(""), nullptr);
}

std::string TDateHelper::NormalizeDateFormat(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        const char32_t c = text::NextCodePoint(s, i);
        // Quotes in the input are dropped, and every character but D, M and Y in either case is
        // put in quotes: "M/D/Y" becomes M"/"D"/"Y.
        if (c == U'"') continue;
        const bool kept =
            c == U'D' || c == U'M' || c == U'Y' || c == U'd' || c == U'm' || c == U'y';
        if (!kept) out.push_back('"');
        out.append(s.substr(start, i - start));
        if (!kept) out.push_back('"');
    }
    return out;
}

std::string TDateHelper::PreferredDateFormat() {
    return State().preferred;
}

void TDateHelper::SetPreferredDateFormat(std::string_view s) {
    State().preferred = s;
}

std::string TDateHelper::ConfirmedDateFormat() {
    return State().confirmed;
}

void TDateHelper::SetConfirmedDateFormat(std::string_view s) {
    State().confirmed = s;
}

void TDateHelper::SetConfirmedAsPreferredDateFormat() {
    State().preferred = State().confirmed;
}

bool TDateHelper::RescanNeeded() {
    return NormalizeDateFormat(State().preferred) != State().confirmed;
}

void TDateHelper::ConsiderDotAsSeparator(bool value) {
    DateState& state = State();
    state.dotIsSeparator = value;
    // Resetting the cache makes the next GetDateSeparators rebuild the list with the new setting.
    state.separators.reset();
}

int TDateHelper::CurrentYear() {
    return State().currentYear;
}

void TDateHelper::InitCurrentYear() {
    State().currentYear = YearOf(Now());
}

// This moves only the two-digit year window. The year used for dates without one stays as
// Initialize set it.
void TDateHelper::SetCurrentYear(int y) {
    State().currentYear = y;
}
