// Reader of QIF files: accounts, transactions with split lines, memorized transactions,
// categories and securities, each record handed over as soon as its closing "^" line is read;
// and its writer, which turns records back into QIF lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statement/FormatSettings.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserCommons.h"
#include "statement/TextDecoding.h"

// One line split into its field code and texts; a line that is empty once trimmed (or holds
// only a pair of quotes) leaves all four texts empty.
void SplitQIFLine(std::string_view line, TagValue& tv);

class TQIFParser {
public:
    TQIFParser() = delete;

    // Reads the lines top to bottom. `filename`'s name part becomes the FileName of the accounts
    // created, aCurrency their Currency; aDateFormat ("m/d/y", "d/m/y", "y/m/d") is the preferred
    // date order. The load callback sees mode 0 first and mode 2 last on every path out, and
    // mode 1 with the record count before every line. ResetCallback is never called. Returns
    // the number of records completed in transaction and memorized lists, delivered or not.
    // An exception raised on the way (by a callback, say) reaches the caller after mode 2; the
    // receiver of a record owns its split lines too.
    static int ParseStrings(LineSource& lines, const std::string& filename,
                            const TLoadCallback& LoadCallback,
                            const TImportItemCallback& ViewCallback,
                            const TImportCategoryItemCallback& ViewCategoryCallback,
                            const TImportMemorizedItemCallback& ViewMemorizedCallback,
                            const TImportResetCallback& ResetCallback,
                            const std::string& aDateFormat, const std::string& aCurrency);
    static int ParseStrings(const TextLines& list, const std::string& filename,
                            const TLoadCallback& LoadCallback,
                            const TImportItemCallback& ViewCallback,
                            const TImportCategoryItemCallback& ViewCategoryCallback,
                            const TImportMemorizedItemCallback& ViewMemorizedCallback,
                            const TImportResetCallback& ResetCallback,
                            const std::string& aDateFormat, const std::string& aCurrency);

    // Loads and decodes the file, then reads it with ParseStrings; any failure gives 0.
    static int ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                         const TImportItemCallback& ViewCallback,
                         const TImportCategoryItemCallback& ViewCategoryCallback,
                         const TImportMemorizedItemCallback& ViewMemorizedCallback,
                         const TImportResetCallback& ResetCallback, const std::string& aDateFormat,
                         const std::string& aCurrency);

    // Field moves applied to every completed record (see RemapTransactionFields); all 0 at
    // start, which delivers records as read.
    static void SetRemap(std::uint8_t PayeeAs, std::uint8_t MemoAs, std::uint8_t CheckAs,
                         std::uint8_t CategoryAs);

    // -- writing (QIFWriter.cpp): records back into QIF lines, tuned to the program that is to
    // import them (a QIFTarget index of the target list). The options below are process-wide.

    // Date pattern of the targets YNAB and "MS Money or other" ("MM/DD'YYYY" at start).
    static void SetDateFormat(std::string_view value);
    // Payee and memo cut to 64 characters instead of 255.
    static void SetLimitMemo(bool value);
    // Category cut to 32 characters instead of 255.
    static void SetLimitCategory(bool value);
    // A record without a check number writes its Reference in its "N" line.
    static void SetPassTransactionID(bool value);
    // The regional settings of the written texts: the decimal separator that the target "old MS
    // Money non US" reads, and any names that a date pattern asks for (no value: the
    // process-wide ones).
    static void SetFormatSettings(std::optional<FormatSettings> settings);
    // Stored only; no output depends on them.
    static void SetBuyChangeToReinvDiv(bool value);
    static void SetDuplicatePayeeMemo(bool value);
    static void SetUseMemoForPayee(bool value);

    // Appends QIFType + QIFValue unless the value is empty. A line break inside the value
    // becomes a blank: it would otherwise start a line of its own, which a reader takes for a
    // field or for the record's end.
    static void TransactionItemToQIF(std::vector<std::string>& QIFLines, std::string_view QIFType,
                                     std::string_view QIFValue);
    // "*" becomes "-", "!" becomes "." and an apostrophe a blank.
    static std::string Cleanup(std::string_view s);
    // Upper-cased and trimmed; BUY... (but BUYX) gives BUY, SELL... (but SELLX) gives SELL.
    static std::string GetInvestmentAction(std::string_view RawAction);
    // "Bank", "CCard", "Cash", "Invst", "Oth A" or "Oth L" for the type text (DefaultAccountType
    // when it is empty).
    static std::string QIFAccountType(std::string_view RawAccountType,
                                      std::string_view DefaultAccountType);

    // Replaces QIFLines by the header of one account's record list: the "!ACCOUNT" block where
    // the target expects it, then "!Type:". A null account takes the defaults.
    static std::vector<std::string>& QIFAccountInfo(const TParsedAccount* A,
                                                    std::vector<std::string>& QIFLines,
                                                    std::string_view DefaultAccountType,
                                                    std::string_view DefaultAccountLabel,
                                                    int QIFTarget);
    // Inserts the account-list block of a multi-account file at the top of QIFLines; null
    // entries are skipped.
    static std::vector<std::string>& QIFAccountListInfo(
        const std::vector<const TParsedAccount*>& AccList, std::vector<std::string>& QIFLines,
        std::string_view DefaultAccountType, std::string_view DefaultAccountLabel);
    // Replaces QIFLines by the lines of one record, "^" included. QIFNumberFormat is the mask of
    // money amounts, QIFSharesFormat that of prices, quantities and commissions; amounts use "."
    // as decimal separator except for the target "old MS Money non US". Every "+" is removed
    // from T's Reference. A record without a date writes no "D" line. Throws FormatError when a
    // mask is invalid (QIFLines is then left as it was).
    static std::vector<std::string>& TransactionToQIF(TParsedTransaction& T,
                                                      std::vector<std::string>& QIFLines,
                                                      std::string_view QIFNumberFormat,
                                                      std::string_view QIFSharesFormat,
                                                      bool AlwaysMarkCleared, int QIFTarget);
};

// The QIF target list, in the order of the QIFTarget indexes.
enum TQIFTarget : int {
    qtQuicken2017PC,
    qtQuicken2015PC,
    qtQuicken2014,
    qtQuickenMac2007,
    qtYNAB,
    qtMSMoney,
    qtNetSuite,
    qtMYOB,
    qtAccountEdge,
    qtOldMSMoneyNonUS,
    qtQuickenFrench2015,
    qtQuickenFrenchOld,
};

// Replaces the list's contents by the target names (nothing to fill when list is null).
void FillQIFTargets(std::vector<std::string>* list = nullptr);
