// Feeds arbitrary bytes to the amount recognition under both decimal separators, loose and
// strict, and checks that the shortcut for plain figures agrees with the general recognition
// (down to the sign of a zero). The first byte picks the variant.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "statement/AmountHelper.h"
#include "statement/FormatSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const FormatSettings point = [] {
        FormatSettings fs;
        fs.DecimalSeparator = ".";
        return fs;
    }();
    static const FormatSettings comma = [] {
        FormatSettings fs;
        fs.DecimalSeparator = ",";
        return fs;
    }();
    const FormatSettings& fs = (data[0] & 1) ? comma : point;
    const bool strict = (data[0] & 2) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    double value = -1;
    const bool ok = TryParseAmount(text, value, strict, fs);
    if (!ok && value != 0) std::abort();
    if (!std::isfinite(value) || value > 999999999999.99) std::abort();

    double general = -1;
    const bool generalOk = TryParseAmountGeneral(text, general, strict, fs);
    if (ok != generalOk || std::bit_cast<uint64_t>(value) != std::bit_cast<uint64_t>(general))
        std::abort();
    return 0;
}
