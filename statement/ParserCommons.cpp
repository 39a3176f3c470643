/*
 * Small text and transaction helpers for the statement readers and writers; no function keeps
 * state between calls. The mask validators run the formatter on sample values and turn a
 * FormatError into false. RemapTransactionFields copies all four field texts before it writes any
 * of them. CleanPayee strips bank phrases and marks first, then checks both ends of what is left
 * for a date.
 */
#include "statement/ParserCommons.h"

#include <array>
#include <charconv>

#include "statement/DateHelper.h"
#include "statement/FormatMask.h"
#include "statement/ParsedTransaction.h"
#include "statement/TextPrimitives.h"

std::string JoinStrings(std::string_view Separator, const std::vector<std::string>& List,
                        TPrepareFunction Transform) {
    std::string result;
    // An empty list gives an empty text, and the separator goes before every item but the first,
    // so "a", "b" with ", " gives "a, b".
    for (std::size_t i = 0; i < List.size(); ++i) {
        if (i > 0) result += Separator;
        result += Transform != nullptr ? Transform(List[i]) : List[i];
    }
    return result;
}

std::string IfThenStr(bool Flag, std::string_view WhenTrue, std::string_view WhenFalse) {
    return std::string(Flag ? WhenTrue : WhenFalse);
}

int IfThenInt(bool Flag, int WhenTrue, int WhenFalse) {
    return Flag ? WhenTrue : WhenFalse;
}

std::string FnvHashAsText(std::string_view s) {
    // FNV-1a: each byte is XORed in before the multiply, and unsigned 32-bit arithmetic wraps
    // modulo 2^32.
    uint32_t hash = 2166136261u;
    for (char c : s) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // The largest 32-bit value has ten decimal digits, so 16 bytes always hold the text.
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, hash);
    return std::string(buffer, end);
}

bool IsValidNumberFormat(std::string_view mask, const FormatSettings& fs) {
    try {
        // The mask is rejected if any of the three samples makes the formatter throw; exceptions
        // other than FormatError reach the caller.
        for (double sample : {1234.5678, -1234.5678, 0.0}) FormatFloat(mask, sample, fs);
        return true;
    } catch (const FormatError&) {
        return false;
    }
}

bool IsValidNumberFormat(std::string_view mask) {
    return IsValidNumberFormat(mask, DefaultFormatSettings());
}

bool IsValidDateFormat(std::string_view mask, TDate when, const FormatSettings& fs) {
    try {
        FormatDateTime(mask, when, fs);
        return true;
    } catch (const FormatError&) {
        return false;
    }
}

bool IsValidDateFormat(std::string_view mask) {
    return IsValidDateFormat(mask, TDateHelper::Now(), DefaultFormatSettings());
}

void RemapTransactionFields(TParsedTransaction& T, uint8_t PayeeAs, uint8_t MemoAs, uint8_t CheckAs,
                            uint8_t CategoryAs) {
    // Sources are read before any field changes, so that two fields can swap texts.
    const std::array<std::string, 6> source{std::string(),
                                            std::string(T.CheckNum()),
                                            std::string(T.Memo()),
                                            std::string(T.Payee()),
                                            std::string(T.RawCategory()),
                                            std::string()};
    // Indices 1 to 5 pick from source, so 5 gives the empty text; 0 and values above 5 give null
    // and leave the field unchanged. With PayeeAs 2 and MemoAs 3, the payee and the memo swap
    // texts.
    auto chosen = [&](uint8_t selector) -> const std::string* {
        return selector >= 1 && selector <= 5 ? &source[selector] : nullptr;
    };
    if (const std::string* v = chosen(PayeeAs)) T.SetPayee(*v);
    if (const std::string* v = chosen(MemoAs)) T.SetMemo(*v);
    if (const std::string* v = chosen(CheckAs)) T.SetCheckNum(*v);
    if (const std::string* v = chosen(CategoryAs)) T.SetRawCategory(*v);
}

std::string CleanPayee(std::string_view s) {
    static constexpr std::string_view kPhrases[] = {
        "On-line Banking bill payment to", "Direct Debit to",      "Credit Payment to",
        "Debit Card Purchase at",          "Debit Card Purchase,", "Online Bill Payment,"};
    std::string result(s);
    for (std::string_view phrase : kPhrases)
        result = text::StringReplace(result, phrase, "", text::rfReplaceAll | text::rfIgnoreCase);
    result = text::StringReplace(result, "^", "", text::rfReplaceAll);
    result = text::StringReplace(result, "*", " ", text::rfReplaceAll);
    result = std::string(text::Trim(result));

    // A first word of eight or more characters may be a date that the bank put before the name.
    const std::size_t blank = text::Pos(" ", result);
    // Positions here are 1-based, as the Copy calls use them: a ten-character first word puts the
    // blank at 11, so characters 1 to 10 are tested and the text from 12 on is kept.
    if (blank > 8 && TDateHelper::IsDate(text::Copy(result, 1, blank - 1)))
        result = text::Copy(result, blank + 1, text::Length(result));
    // A ten-character date after the name.
    const std::size_t length = text::Length(result);
    // For a 20-character text, position 10 must be a blank and the last ten characters a date;
    // then the first 9 characters are kept.
    if (length >= 12 && text::Copy(result, length - 10, 1) == " " &&
        TDateHelper::IsDate(text::RightStr(result, 10)))
        result = text::LeftStr(result, length - 11);
    return std::string(text::Trim(result));
}

std::string FlattenLineBreaks(std::string_view s) {
    std::string result;
    result.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            result.push_back(' ');
            // A CR LF pair gives one blank, but LF LF gives two.
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else if (s[i] == '\n') {
            result.push_back(' ');
        } else {
            result.push_back(s[i]);
        }
    }
    return result;
}
