// Reader of OFX-family statements (SGML and XML forms): cuts the body into tags and values,
// builds accounts, transactions and securities, and hands the transactions to the caller.
#pragma once

#include <string>
#include <string_view>

#include "statement/ParsedTransaction.h"
#include "statement/TextDecoding.h"

// Every "&amp;" (any letter case) becomes "&"; no other entity is decoded.
std::string UnescapeAmp(std::string_view s);

class TOFXParser {
public:
    TOFXParser() = delete;

    // Reads the file's lines; `filename`'s name part becomes the FileName of each account created.
    // Both callbacks are required (std::invalid_argument otherwise). Returns the number of
    // transactions created, whether or not all of them were handed over. An exception of a
    // callback ends the read and reaches the caller after the load callback's finish call.
    static int ParseStrings(const TextLines& list, const std::string& filename,
                            const TLoadCallback& LoadCallback,
                            const TImportItemCallback& ViewCallback);

    // Loads the file (UTF-8, else Windows-1252) and reads it with ParseStrings; throws
    // std::runtime_error when the file cannot be read.
    static int ParseFile(const std::string& filename, const TLoadCallback& LoadCallback,
                         const TImportItemCallback& ViewCallback);

    // An OFX date-time ("YYYYMMDDHHMMSS.XXX[zone]") with its time of day; 0 when not a valid date.
    static double OFXStrToDate(std::string_view s);
};
