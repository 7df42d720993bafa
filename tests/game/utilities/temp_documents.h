/*
 * Gives each test an empty directory of its own and resets the globals before and after, so no
 * file or setting passes between tests.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "game/app/globals.h"

namespace game::testing {

// A fresh documents directory per test, with the globals pointing at it.
class TempDocuments : public ::testing::Test {
  protected:
    void SetUp() override {
        resetGlobals();
        dir = std::filesystem::temp_directory_path() /
              ("orvanti-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        globals().documentsDirectory = dir;
        // Log output is dropped to keep test results readable.
        globals().logOutput = [](std::string_view) {};
    }
    void TearDown() override {
        resetGlobals();
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

}  // namespace game::testing
