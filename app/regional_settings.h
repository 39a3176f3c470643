// The regional settings of the user's locale as the program's formatter reads them.
#pragma once

#include <QLocale>

#include "statement/FormatSettings.h"

// Separators, date and time masks, month and day names and AM/PM texts of the locale. The masks use
// "/" and ":" for the date and time separators; the list separator is ";" where the decimal
// separator is ",", else ",". The C locale, which names no region, reads as US English.
FormatSettings RegionalFormatSettings(const QLocale& locale);

// Makes the system locale's settings the process-wide default.
void LoadRegionalFormatSettings();
