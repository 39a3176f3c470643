/*
 * Returns one shared FormatSettings, built on the first call; changes through it reach every later
 * caller.
 */
#include "statement/FormatSettings.h"

FormatSettings& DefaultFormatSettings() {
    static FormatSettings settings;
    return settings;
}
