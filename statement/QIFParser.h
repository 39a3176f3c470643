// Reader of QIF files: accounts, transactions with split lines, memorized transactions,
// categories and securities, each record handed over as soon as its closing "^" line is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
};
