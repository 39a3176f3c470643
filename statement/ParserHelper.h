// The reader entry: picks the QIF or the OFX reader by a statement file's extension and hands
// it the file's lines and the caller's callbacks.
#pragma once

#include <string>
#include <string_view>

#include "statement/ParsedTransaction.h"
#include "statement/TextDecoding.h"

// The name part of a path: the text after the last "/" or "\" (Windows paths are accepted
// too, as files named on other systems arrive with them).
std::string_view ExtractFileNamePart(std::string_view path);

// The reader's result (the number of transactions it read), or 0 without calling any callback
// when the extension belongs to neither reader. The category, memorized and reset callbacks,
// the date order and the currency serve the QIF reader only. Exceptions of a reader pass
// through unchanged.
int ParseStringsByExtension(LineSource& lines, const std::string& filename,
                            const TLoadCallback& LoadCallback,
                            const TImportItemCallback& ViewCallback,
                            const TImportCategoryItemCallback& ViewCategoryCallback,
                            const TImportMemorizedItemCallback& ViewMemorizedCallback,
                            const TImportResetCallback& ResetCallback,
                            const std::string& aDateFormat, const std::string& aCurrency);
int ParseStringsByExtension(const TextLines& list, const std::string& filename,
                            const TLoadCallback& LoadCallback,
                            const TImportItemCallback& ViewCallback,
                            const TImportCategoryItemCallback& ViewCategoryCallback,
                            const TImportMemorizedItemCallback& ViewMemorizedCallback,
                            const TImportResetCallback& ResetCallback,
                            const std::string& aDateFormat, const std::string& aCurrency);
