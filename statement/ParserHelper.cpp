/*
 * Sends a statement file's lines to the OFX or QIF reader, chosen by the file name's extension,
 * and returns that reader's result. The extension comes from the last path component only and is
 * upper-cased before it is matched against fixed lists. An unrecognised extension returns 0
 * without reading any line. The TextLines overload wraps the list in a TextLinesSource and calls
 * the LineSource version.
 */
#include "statement/ParserHelper.h"

#include "statement/OFXParser.h"
#include "statement/QIFParser.h"

std::string_view ExtractFileNamePart(std::string_view path) {
    // Both separator kinds are searched, so Windows and Unix paths work; with neither, the whole
    // text is the name.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int ParseStringsByExtension(LineSource& lines, const std::string& filename,
                            const TLoadCallback& LoadCallback,
                            const TImportItemCallback& ViewCallback,
                            const TImportCategoryItemCallback& ViewCategoryCallback,
                            const TImportMemorizedItemCallback& ViewMemorizedCallback,
                            const TImportResetCallback& ResetCallback,
                            const std::string& aDateFormat, const std::string& aCurrency) {
    // Taking the name first keeps a dot in a directory from counting as the extension, so
    // "dir.v2/statement" has none.
    const std::string_view name = ExtractFileNamePart(filename);
    const std::size_t dot = name.rfind('.');
    std::string extension;
    if (dot != std::string_view::npos) {
        for (char c : name.substr(dot + 1)) {
            // Only ASCII a to z are upper-cased, so "qif" and "Qif" both match "QIF".
            extension.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
    }
    // A plain substring test: a name without an extension, and the tail of a listed extension
    // ("FX", "O"), also go to the OFX reader, which finds nothing in a file without OFX body.
    if (std::string_view("OFX,QFX,OFC,QBO,ASO,").find(extension + ",") != std::string_view::npos) {
        // The OFX reader gets only the load and item callbacks; the other arguments serve the QIF
        // path alone.
        return TOFXParser::ParseStrings(lines, filename, LoadCallback, ViewCallback);
    }
    if (extension == "QIF" || extension == "QMTF") {
        return TQIFParser::ParseStrings(lines, filename, LoadCallback, ViewCallback,
                                        ViewCategoryCallback, ViewMemorizedCallback, ResetCallback,
                                        aDateFormat, aCurrency);
    }
    return 0;
}

int ParseStringsByExtension(const TextLines& list, const std::string& filename,
                            const TLoadCallback& LoadCallback,
                            const TImportItemCallback& ViewCallback,
                            const TImportCategoryItemCallback& ViewCategoryCallback,
                            const TImportMemorizedItemCallback& ViewMemorizedCallback,
                            const TImportResetCallback& ResetCallback,
                            const std::string& aDateFormat, const std::string& aCurrency) {
    TextLinesSource lines(list);
    return ParseStringsByExtension(lines, filename, LoadCallback, ViewCallback,
                                   ViewCategoryCallback, ViewMemorizedCallback, ResetCallback,
                                   aDateFormat, aCurrency);
}
