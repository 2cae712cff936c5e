// Fixture for tests that read the runtime stand-in: a clean console log and
// a check that every block the test allocated was freed again.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/keel/testcontrol.h"

class RuntimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        keeltest::ClearLog();
        m_StartStats = keeltest::GetAllocStats();
    }

    void TearDown() override
    {
        if (m_CheckBalance)
            ExpectAllocationsBalanced();
    }

    // Live blocks allocated since SetUp (negative when the test freed older ones).
    int64_t LiveBlocksSinceStart() const
    {
        return keeltest::GetAllocStats().liveBlocks - m_StartStats.liveBlocks;
    }

    void ExpectAllocationsBalanced() const
    {
        keeltest::AllocStats now = keeltest::GetAllocStats();
        EXPECT_EQ(now.liveBlocks, m_StartStats.liveBlocks) << "blocks leaked by the test";
        EXPECT_EQ(now.badFrees, m_StartStats.badFrees) << "double or foreign frees";
    }

    // Tests that keep blocks alive on purpose switch the check off.
    void SkipBalanceCheck() { m_CheckBalance = false; }

    size_t LogCountContaining(const char* fragment) const { return keeltest::LogCountContaining(fragment); }

    // The texts of the warnings logged since the log was last cleared, one
    // per Warning call.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (size_t i = 0; i < keeltest::LogCount(); ++i)
        {
            const keeltest::LogEntry entry = keeltest::LogAt(i);
            if (entry.level == keeltest::LogLevel::Warning)
                texts.push_back(entry.text);
        }
        return texts;
    }

private:
    keeltest::AllocStats m_StartStats{};
    bool m_CheckBalance = true;
};
