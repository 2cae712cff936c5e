// Reading a whole file: only a regular file is opened, reached through a
// link or not. Anything else is refused at once: a FIFO or a device would
// keep the reader waiting for ever, or hand it bytes no file holds.
#include "foundation/wholefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "foundation/tests/fifowatch.h"
#include "foundation/tests/gamefolder.h"
#include "foundation/utlbuffer.h"

namespace {

TEST(WholeFileTest, OnlyARegularFileIsOpenedToBeRead)
{
    GameFolder folder;
    folder.WriteFile("data/chamber.jqc", "a chamber");
    const std::string root = folder.Root();
    ASSERT_EQ(symlink((root + "/data/chamber.jqc").c_str(), (root + "/data/linked.jqc").c_str()), 0);
    ASSERT_EQ(mkfifo((root + "/data/pipe.jqc").c_str(), 0644), 0);
    ASSERT_EQ(symlink((root + "/data/pipe.jqc").c_str(), (root + "/data/linkedpipe.jqc").c_str()), 0);
    const FifoReadWatch watch({root + "/data/pipe.jqc"});
    const struct
    {
        std::string path;
        bool read;
    } cases[] = {
        {"data/chamber.jqc", true},
        {root + "/data/chamber.jqc", true},
        {"data/linked.jqc", true},
        {"data/pipe.jqc", false},
        {"data/linkedpipe.jqc", false},
        {"data", false},
        {"data/missing.jqc", false},
        {"/dev/null", false},
    };
    for (const auto& c : cases)
    {
        CUtlBuffer buffer;
        EXPECT_EQ(ReadWholeFile(c.path.c_str(), buffer), c.read) << c.path;
        if (c.read)
        {
            EXPECT_EQ(std::string(static_cast<const char*>(buffer.Base()), size_t(buffer.TellPut())), "a chamber");
        }
    }
    EXPECT_FALSE(watch.WasOpenedToRead()) << "a read of the FIFO would have waited for ever";
    EXPECT_EQ(folder.Files().OpenFileCount(), 0);
}

}  // namespace
