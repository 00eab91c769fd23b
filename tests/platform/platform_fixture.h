// A clean machine for every test, and a scratch directory as the current one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/machine.h"
#include "platform/vpc.h"
#include "tests/support/files.h"

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        vpc::SetCurrentBackend(nullptr);
        vpc::ResetMachine();
    }
};

// Runs the test inside a fresh temporary directory.
class ScratchDirTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(scratch_.Enter("vpc-test"));
        dir_ = scratch_.path;
    }
    void TearDown() override {
        vpc::ResetMachine();  // closes what the test left open
        scratch_.Leave();
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Spit(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    bm14::test::ScratchDirectory scratch_;
    std::filesystem::path dir_;
};
