// The pinned files under tests/fixtures, read whole for comparison. Only test
// programs include this: they are built with the source root.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// The bytes of tests/fixtures/<relativePath>; a test failure and "" when the
// file cannot be opened.
inline std::string ReadFixtureFile(const std::string& relativePath)
{
    std::ifstream file(std::string(CW_SOURCE_ROOT) + "/tests/fixtures/" + relativePath, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << relativePath;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}
