// Small routines shared by the readers, writers and the main window: the line joiner, the
// choosers, the FNV text hash, the output-mask validators, the field remapping of a
// transaction, the split form of one QIF line, the payee cleaning and line-break flattening of
// the writers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "statement/DateSerial.h"
#include "statement/FormatSettings.h"

class TParsedTransaction;

// Item filter of JoinStrings; a null filter leaves items as they are.
using TPrepareFunction = std::string (*)(std::string_view s);

// The items in order, each through Transform when given, joined by Separator.
std::string JoinStrings(std::string_view Separator, const std::vector<std::string>& List,
                        TPrepareFunction Transform = nullptr);

std::string IfThenStr(bool Flag, std::string_view WhenTrue, std::string_view WhenFalse);
int IfThenInt(bool Flag, int WhenTrue, int WhenFalse);

// 32-bit FNV-1a of the text's UTF-8 bytes as unsigned decimal text.
std::string FnvHashAsText(std::string_view s);

// Whether the number formatter accepts the mask for 1234.5678, -1234.5678 and 0.
bool IsValidNumberFormat(std::string_view mask);
bool IsValidNumberFormat(std::string_view mask, const FormatSettings& fs);
// Whether the date formatter accepts the mask for the current date and time (or `when`).
bool IsValidDateFormat(std::string_view mask);
bool IsValidDateFormat(std::string_view mask, TDate when, const FormatSettings& fs);

// Sets Payee, Memo, CheckNum and RawCategory from the sources chosen by the selectors:
// 1 check number, 2 memo, 3 payee, 4 raw category (all read before any change), 5 the empty
// text; 0 and values above 5 leave the field as it is.
void RemapTransactionFields(TParsedTransaction& T, uint8_t PayeeAs, uint8_t MemoAs, uint8_t CheckAs,
                            uint8_t CategoryAs);

// One line of a QIF file: its field code, the part before a colon of "!" and "M" lines, the
// value, and the whole text after the field code.
struct TagValue {
    std::string Tag;
    std::string SubTag;
    std::string Value;
    std::string FullValue;
};

// A payee text without the bank phrases that often precede the merchant ("Direct Debit to",
// "Debit Card Purchase at", ...), "^" and "*", and without a date as its first or last word.
std::string CleanPayee(std::string_view s);

// Every line break (CR LF, CR or LF) replaced by one blank, so that the text fits on one line
// of an output file.
std::string FlattenLineBreaks(std::string_view s);
