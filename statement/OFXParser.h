// Reader of OFX-family statements (SGML and XML forms): cuts the body into tags and values,
// builds accounts, transactions and securities, and hands the transactions to the caller; and
// its writer, whose blocks of lines make up an OFX 1.0.2 statement in SGML form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/TextDecoding.h"

// Decodes the five XML entities ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;", any letter case)
// and decimal or hexadecimal character references ("&#233;", "&#xE9;"), in one pass: a decoded
// "&" never starts another entity. Anything else that starts with "&" stays as written.
std::string UnescapeAmp(std::string_view s);

class TOFXParser {
public:
    TOFXParser() = delete;

    // Reads the file's lines; `filename`'s name part becomes the FileName of each account created.
    // Both callbacks are required (std::invalid_argument otherwise). Returns the number of
    // transactions created, whether or not all of them were handed over. An exception of a
    // callback ends the read and reaches the caller after the load callback's finish call.
    static int ParseStrings(LineSource& lines, const std::string& filename,
                            const TLoadCallback& LoadCallback,
                            const TImportItemCallback& ViewCallback);
    static int ParseStrings(const TextLines& list, const std::string& filename,
                            const TLoadCallback& LoadCallback,
                            const TImportItemCallback& ViewCallback);

    // Loads the file (UTF-8, else Windows-1252) and reads it with ParseStrings; throws
    // std::runtime_error when the file cannot be read.
    static int ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                         const TImportItemCallback& ViewCallback);

    // An OFX date-time ("YYYYMMDDHHMMSS.XXX[zone]") with its time of day; 0 when not a valid date.
    static double OFXStrToDate(std::string_view s);

    // -- writing (OFXWriter.cpp). Each operation appends one block of lines to OFXLines; a
    // statement is the header, then per account type its type header, per account its header,
    // transactions and footer, then the type footer, then the securities list and the footer.
    // The options below are process-wide. Numbers are written with a decimal point whatever
    // the regional settings say, as OFX readers expect. Values written through AddOFXTag and
    // the securities list are escaped (&amp; &lt; &gt;) and kept on one line.
    using TOFXLines = std::vector<std::string>;

    // The file header and the sign-on response; the INTUBID text is not written.
    static void AddOFXHeader(TOFXLines& OFXLines, std::string_view INTUBID);
    static void AddOFXFooter(TOFXLines& OFXLines);
    // Opens / closes the message set of the account's kind (bank, credit card, investment).
    static void AddAccountTypeHeader(TOFXLines& OFXLines, const TParsedAccount& A);
    static void AddAccountTypeFooter(TOFXLines& OFXLines, const TParsedAccount& A);
    // Opens the account's statement up to its transaction list / closes it with its balance.
    static void AddAccountHeader(TOFXLines& OFXLines, const TParsedAccount& A);
    static void AddAccountFooter(TOFXLines& OFXLines, const TParsedAccount& A);
    // One bank or credit-card transaction. A split parent is written as its split lines (while
    // split transactions are written separately), which first receive its date, payee and,
    // when they have none, a memo.
    static void AddTransaction(TOFXLines& OFXLines, TParsedTransaction& T);
    // One buy or sell; nothing for another action without a quantity.
    static void AddInvestmentTransaction(TOFXLines& OFXLines, const TParsedTransaction& T);
    // A cash movement of an investment account; nothing when its amount is 0.
    static void AddInvestmentBankTransaction(TOFXLines& OFXLines, TParsedTransaction& T);
    // The securities list message set.
    static void OFXSecurities(TOFXLines& OFXLines, const TSecurityList& LSecurities);

    // OFXTag (with its brackets) and the trimmed value, closed when CloseThisTag or the
    // close-all option says so; nothing when the trimmed value is empty.
    static void AddOFXTag(TOFXLines& OFXLines, std::string_view OFXTag, std::string_view value,
                          bool CloseThisTag);
    static void TransactionItemToOFX(TOFXLines& OFXLines, std::string_view OFXType,
                                     std::string_view OFXValue);

    // d as "yyyyMMDDHHNNSS.000" (or ADateFormat) plus the local zone's whole-hour offset in
    // brackets, as the target expects; a date of 0 stands for now where a zone is written.
    static std::string OFXDateToStr(TDate d, std::string_view ADateFormat = {});
    static std::string OFXDateToStrShort(TDate d);
    // Upper-cased and trimmed; BUY... gives BUY and SELL... gives SELL.
    static std::string GetInvestmentAction(std::string_view RawAction);
    // With the encoding "Western": letters with diacritics become their base letters,
    // typographic quotes, dashes, the ellipsis and special blanks their ASCII look-alikes, other
    // characters outside ASCII "?", control characters blanks. Unchanged otherwise.
    static std::string NormalizeASCII(std::string_view s);

    static std::string GetDefaultCurrency();
    static std::string GetDefaultBankID();
    static std::string GetDefaultAccountID();
    static std::string GetDefaultAccountType();
    static void SetDefaultCurrency(std::string_view s);
    static void SetDefaultAccountType(std::string_view s);
    static void SetEncoding(std::string_view encoding);
    // Trimmed; an empty text stores "1".
    static void SetDefaultBankID(std::string_view s);
    static void SetDefaultAccountID(std::string_view s);
    static void SetBranchID(std::string_view value);
    // Currency becomes the default currency; Force writes it for every account.
    static void SetForceCurrency(bool Force, std::string_view Currency);
    // The memo is cut to `limit` characters whatever `value` says.
    static void SetLimitMemo(bool value, int limit);
    // Target identifiers as filled by FillOFXVersions / FillQFXVersions.
    static void SetOFXVersion(int OFXVersion);
    static void SetQFXVersion(int QFXVersion);
    static void SetAddDescriptionToPayee(bool value);
    static void SetCloseAllTags(bool value);
    static void SetNonNumericChecks(bool value);
    static void SetGenerateUniqueReference(bool value);
    static void SetSwitchPayeeDescription(bool value);
    static void SetKeepAsInSource(bool value);
    static void SetDeterministicReference(bool value);
    static void SetPayeeMemoDuplicate(bool value);
    static void MakeSplitTransactionsSeparate(bool value);

    // Replace the list's contents by the target names; an entry's index becomes its identifier.
    // Until the OFX list is filled only "Regular OFX" (0) has one.
    static void FillOFXVersions(std::vector<std::string>& list);
    static void FillQFXVersions(std::vector<std::string>& list);
    // The encoding names SetEncoding takes.
    static void FillOFXEncoding(std::vector<std::string>& list);

    // What the writer takes from its surroundings, each replaceable (null or no value gives the
    // default back): the present moment, for dates of 0, DTSERVER and generated FITIDs
    // (TDateHelper::Now); the local zone's present offset from UTC in seconds, no value when it
    // cannot be told (the system's zone); the regional settings of date texts (the process-wide
    // ones).
    using TClock = TDate (*)();
    using TUTCOffset = std::optional<long> (*)();
    static void SetClock(TClock clock);
    static void SetUTCOffset(TUTCOffset offset);
    static void SetFormatSettings(std::optional<FormatSettings> settings);
};

// Entries of the OFX and QFX target lists, in list order.
enum TOFXTarget : int {
    otRegularOFX,
    otQBOnline,
    otYNAB,
    otIBank,
    otAriett,
    otMSMoney99,
    otGoDaddyOutright,
    otPeachTree,
    otDominioContabil,
    otXero,
    otSimplyAccounting,
};
enum TQFXTarget : int {
    qfQuicken2017,
    qfQuicken2016,
    qfQuicken2015,
    qfQuicken2014,
    qfYNAB,
    qfAsRegularQFX,
};

// Advances the process-wide reference counter and returns it (1 on the first call).
int NextReferenceNumber();
// "&", "<" and ">" as "&amp;", "&lt;" and "&gt;".
std::string EscapeXML(std::string_view s);
