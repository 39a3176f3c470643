// A calendar day as a date serial, for tests that build or expect dated records.
#pragma once

#include <gtest/gtest.h>

#include "statement/DateSerial.h"

inline TDate Day(int year, int month, int day) {
    TDate date = 0;
    EXPECT_TRUE(TryEncodeDate(year, month, day, date));
    return date;
}
