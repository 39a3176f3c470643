// Amount recognition: turns the many ways statements write money (currency signs and codes,
// trailing minus, parentheses, DR/CR suffixes, either decimal separator) into a number.
#pragma once

#include <string_view>

#include "statement/FormatSettings.h"

// True and the amount in Value when s holds an amount; false and Value = 0 otherwise. Strict
// refuses characters around the figure instead of dropping them. The decimal separator is the
// one of `fs` (DefaultFormatSettings() when not given), read at each call.
bool TryParseAmount(std::string_view s, double& Value, bool Strict = false) noexcept;
bool TryParseAmount(std::string_view s, double& Value, bool Strict,
                    const FormatSettings& fs) noexcept;

// The same recognition without the shortcut for plain figures ("-1,234.56", "12.50",
// "1.234,56"); TryParseAmount gives the same results faster.
bool TryParseAmountGeneral(std::string_view s, double& Value, bool Strict,
                           const FormatSettings& fs) noexcept;

// The amount of s, or 0 when s is not an amount.
double ParseAmount(std::string_view s) noexcept;
double ParseAmount(std::string_view s, const FormatSettings& fs) noexcept;
