// A clean machine for every test, and a scratch directory as the current one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/machine.h"
#include "platform/vpc.h"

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
        previous_ = std::filesystem::current_path();
        char pattern[] = "/tmp/vpc-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        vpc::ResetMachine();  // closes what the test left open
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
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
    std::filesystem::path previous_, dir_;
};
