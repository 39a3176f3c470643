// The real-world statement files kept beside the clone. Only some workplaces have them, so the
// tests that read them skip, saying where the files would be, when the folder is absent.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#define BROVANE_SKIP_WITHOUT_SAMPLES()                       \
    if (!std::filesystem::is_directory(BROVANE_SAMPLES_DIR)) \
    GTEST_SKIP() << "real-world statement files not found; they would be in " BROVANE_SAMPLES_DIR
