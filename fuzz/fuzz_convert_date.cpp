// Feeds arbitrary bytes to the date recognition. The first byte picks the format and the year
// to use; the shortcut and the general recognition must agree on every text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "statement/DateHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::string_view formats[] = {"m/d/y", "d/m/y", "y/m/d", "Y/M/D", ""};
    static const int years[] = {0, -1, 1999};
    const std::string_view format = formats[data[0] % 5];
    const int year = years[(data[0] / 5) % 3];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    TDateHelper::SetConfirmedDateFormat("M/D/Y");
    TDate date = -1;
    const bool ok = TDateHelper::ConvertDate(text, date, format, year);
    const std::string confirmed = TDateHelper::ConfirmedDateFormat();
    if (!ok && date != 0) std::abort();
    if (ok && date > 0 && std::fabs(date - std::floor(date) - 780.0 / 1440.0) > 1e-9) std::abort();

    TDateHelper::SetConfirmedDateFormat("M/D/Y");
    TDate general = -1;
    const bool generalOk = TDateHelper::ConvertDateGeneral(text, general, format, year);
    if (generalOk != ok || general != date || TDateHelper::ConfirmedDateFormat() != confirmed)
        std::abort();
    return 0;
}
