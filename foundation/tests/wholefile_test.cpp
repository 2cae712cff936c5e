#include "foundation/wholefile.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"

namespace {

std::string BufferBytes(const CUtlBuffer& buffer)
{
    return std::string(static_cast<const char*>(buffer.Base()), size_t(buffer.TellPut()));
}

}  // namespace

// Sizes around the 4 KB pieces a buffer that cannot take the file at once
// is filled in, and the buffers that take each way.
TEST(WholeFile, ReadsEveryByteIntoOwnedAndCallerMemory)
{
    GameFolder folder;
    for (size_t size : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(4097), size_t(100000)})
    {
        SCOPED_TRACE(size);
        const std::string bytes = GameFolder::PatternBytes(size);
        folder.WriteFile("data.bin", bytes);
        const std::string path = folder.Root() + "/data.bin";

        CUtlBuffer owned;
        ASSERT_TRUE(ReadWholeFile(path.c_str(), owned));
        EXPECT_EQ(BufferBytes(owned), bytes);
        EXPECT_EQ(owned.TellMaxPut(), int(size));
        if (size > 0)
        {
            EXPECT_EQ(owned.String()[size], '\0');  // the data is terminated
        }

        CUtlBuffer appended;
        appended.WriteBytes("head", 4);
        ASSERT_TRUE(ReadWholeFile(path.c_str(), appended));
        EXPECT_EQ(BufferBytes(appended), "head" + bytes);

        std::string memory(size + 1, 'x');
        CUtlBuffer caller(&memory[0], int(memory.size()), 0);
        ASSERT_TRUE(ReadWholeFile(path.c_str(), caller));
        EXPECT_TRUE(caller.IsExternallyAllocated());
        EXPECT_EQ(memory.substr(0, size), bytes);
    }
}

TEST(WholeFile, FailsForMissingFilesAndMemoryTooSmall)
{
    GameFolder folder;
    CUtlBuffer buffer;
    EXPECT_FALSE(ReadWholeFile((folder.Root() + "/missing.bin").c_str(), buffer));
    EXPECT_FALSE(ReadWholeFile(nullptr, buffer));
    EXPECT_EQ(buffer.TellPut(), 0);

    folder.WriteFile("big.bin", GameFolder::PatternBytes(10000));
    char small[64];
    CUtlBuffer fixed(small, int(sizeof(small)), 0);
    EXPECT_FALSE(ReadWholeFile((folder.Root() + "/big.bin").c_str(), fixed));
}
