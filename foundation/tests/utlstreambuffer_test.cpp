// The file stream buffer: a window of a file that refills on reads and
// flushes on writes, through the headless game's file system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tests/gamefolder.h"
#include "foundation/utlstreambuffer.h"
#include "tests/support/runtimefixture.h"

namespace {

// Forwards to one game folder, so a test prepares its input, reads back its output and controls
// the file system in the same place the stream works on.
class StreamBufferTest : public RuntimeTest
{
protected:
    void WriteFile(const char* name, const std::string& bytes) { m_Folder.WriteFile(name, bytes); }
    std::string ReadFile(const char* name) const { return m_Folder.ReadFile(name); }
    standin::FileSystem& Files() { return m_Folder.Files(); }

    // gtest builds a new fixture object for each test, so each test gets its own GameFolder.
    GameFolder m_Folder;
};

TEST_F(StreamBufferTest, ReadOnlyStreamReadsFirstWindowAtOnceAndRefillsAcrossIt)
{
    // More than two windows of 16384 bytes (32768), so reading it through takes several refills.
    const std::string bytes = GameFolder::PatternBytes(40000);
    WriteFile("big.bin", bytes);

    CUtlStreamBuffer stream("big.bin", "GAME", CUtlBuffer::READ_ONLY_BUFFER);
    ASSERT_TRUE(stream.IsValid());
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.TellMaxPut(), 40000);
    // Size is the window held in memory, while TellMaxPut above gives the length of the whole
    // file.
    EXPECT_EQ(stream.Size(), 16384);
    EXPECT_EQ(Files().OpenFileCount(), 1);

    // Jumping past the window slides it to the get position.
    stream.MoveReadPosition(CUtlBuffer::SEEK_HEAD, 20000);
    EXPECT_EQ(stream.GetUnsignedChar(), static_cast<unsigned char>(bytes[20000]));

    // Backwards, and then byte by byte over two window edges to the end.
    stream.MoveReadPosition(CUtlBuffer::SEEK_HEAD, 100);
    // The 100 filler characters make positions in read equal to file offsets, so the comparison
    // can start at 100 on both sides.
    std::string read(100, '\0');
    for (size_t i = 100; i < bytes.size(); ++i)
        read.push_back(stream.GetChar());
    // Reading the very last byte is no error; only the read after it is.
    ASSERT_TRUE(stream.IsValid());
    EXPECT_TRUE(read.compare(100, std::string::npos, bytes, 100, std::string::npos) == 0);

    // Past the end: the get error, no file transfer.
    EXPECT_EQ(stream.GetChar(), '\0');
    EXPECT_FALSE(stream.IsValid());
    stream.Close();
    EXPECT_EQ(Files().OpenFileCount(), 0);
}

TEST_F(StreamBufferTest, ReadsOfBlocksStraddlingTheWindowEdge)
{
    const std::string bytes = GameFolder::PatternBytes(50000);
    WriteFile("blocks.bin", bytes);
    CUtlStreamBuffer stream("blocks.bin", "GAME", CUtlBuffer::READ_ONLY_BUFFER);

    struct Case
    {
        int position;
        int count;
    };
    // Counted in steps of 16384 from the file start, these cross an edge, take one byte on each
    // side of it, cover exactly one window after a jump back, ask for more than one window up to
    // the end of the file, and read the final byte alone.
    const Case cases[] = {{16000, 1000}, {16383, 2}, {0, 16384}, {33000, 17000}, {49999, 1}};
    for (const Case& c : cases)
    {
        stream.MoveReadPosition(CUtlBuffer::SEEK_HEAD, c.position);
        std::vector<char> out(size_t(c.count));
        stream.ReadBytes(out.data(), c.count);
        ASSERT_TRUE(stream.IsValid()) << c.position;
        EXPECT_EQ(std::string(out.begin(), out.end()), bytes.substr(size_t(c.position), size_t(c.count)))
            << c.position;
    }
}

TEST_F(StreamBufferTest, SmallFileEndsWhereTheFileEnds)
{
    WriteFile("small.bin", GameFolder::PatternBytes(100));
    CUtlStreamBuffer stream("small.bin", "GAME", CUtlBuffer::READ_ONLY_BUFFER);
    EXPECT_EQ(stream.TellMaxPut(), 100);

    char out[101];
    // One byte more than the file holds. The read fails as a whole: the get position stays at 0
    // rather than moving to 100.
    stream.ReadBytes(out, 101);
    EXPECT_FALSE(stream.IsValid());
    EXPECT_EQ(stream.TellGet(), 0);
}

TEST_F(StreamBufferTest, OneLargeReadGrowsTheWindowInWholeSteps)
{
    const std::string bytes = GameFolder::PatternBytes(40000);
    WriteFile("grow.bin", bytes);
    CUtlStreamBuffer stream("grow.bin", "GAME", CUtlBuffer::READ_ONLY_BUFFER);

    std::vector<char> out(20000);
    stream.ReadBytes(out.data(), 20000);
    ASSERT_TRUE(stream.IsValid());
    // 20000 bytes do not fit in 16384, so the window grows to two steps, 2 * 16384 = 32768.
    EXPECT_EQ(stream.Size(), 32768);
    EXPECT_EQ(std::string(out.begin(), out.end()), bytes.substr(0, 20000));
}

TEST_F(StreamBufferTest, TextModeIsRefusedAndEveryReadFails)
{
    WriteFile("text.txt", "hello world");
    CUtlStreamBuffer stream("text.txt", "GAME", CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
    EXPECT_EQ(LogCountContaining("CUtlStreamBuffer does not support TEXT_BUFFER's use CUtlBuffer"), 1u);
    EXPECT_TRUE(stream.GetErrorBits() & CUtlBuffer::FILE_OPEN_ERROR);
    EXPECT_FALSE(stream.IsOpen());

    // Starts with other contents to show that the failed read writes an empty string and does not
    // leave the caller's buffer as it was.
    char word[16] = "unchanged";
    stream.ReadText(word, sizeof(word));
    EXPECT_STREQ(word, "");
    EXPECT_EQ(Files().OpenFileCount(), 0);
}

TEST_F(StreamBufferTest, MissingFileSetsTheOpenError)
{
    CUtlStreamBuffer stream("absent.bin", "GAME", CUtlBuffer::READ_ONLY_BUFFER);
    EXPECT_TRUE(stream.GetErrorBits() & CUtlBuffer::FILE_OPEN_ERROR);
    // Reads after a failed open return zero, so a caller has to look at the error bits to tell
    // this from a real zero byte.
    EXPECT_EQ(stream.GetChar(), '\0');
    EXPECT_EQ(stream.TellMaxPut(), 0);
}

TEST_F(StreamBufferTest, DelayedReadOpensAtTheFirstReadAndLearnsTheSize)
{
    const std::string bytes = GameFolder::PatternBytes(30000);
    WriteFile("later.bin", bytes);
    CUtlStreamBuffer stream("later.bin", "GAME", CUtlBuffer::READ_ONLY_BUFFER, true);
    // With the delay flag the stream counts as open although the file system has no open file yet.
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_EQ(Files().OpenFileCount(), 0);

    std::vector<char> out(30000);
    // The first read has to open the file, learn its length and fetch more than one window, all in
    // one call.
    stream.ReadBytes(out.data(), 30000);
    ASSERT_TRUE(stream.IsValid());
    EXPECT_EQ(Files().OpenFileCount(), 1);
    EXPECT_EQ(stream.TellMaxPut(), 30000);
    EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
    EXPECT_EQ(stream.GetChar(), '\0');
    EXPECT_FALSE(stream.IsValid());
}

TEST_F(StreamBufferTest, DelayedReadOfMissingFileFailsTheReadNotTheProcess)
{
    CUtlStreamBuffer stream("nowhere.bin", "GAME", CUtlBuffer::READ_ONLY_BUFFER, true);
    // The absence of the file is not known yet, so a delayed stream that looks valid says nothing
    // about the file.
    EXPECT_TRUE(stream.IsValid());

    int value = stream.GetInt();
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(stream.GetErrorBits() & CUtlBuffer::FILE_OPEN_ERROR);
    // Both bits are set: one for the open that failed, one for the read that got no data.
    EXPECT_TRUE(stream.GetErrorBits() & CUtlBuffer::GET_OVERFLOW_ERROR);
    EXPECT_EQ(LogCountContaining("Unable to read file nowhere.bin!"), 1u);
    // Later reads fail at once, without another attempt.
    stream.GetInt();
    EXPECT_EQ(LogCountContaining("Unable to read file"), 1u);
}

TEST_F(StreamBufferTest, WritesFlushAcrossTheWindowAndCloseWritesTheRest)
{
    const std::string bytes = GameFolder::PatternBytes(70000);
    {
        CUtlStreamBuffer stream("out.bin", "GAME", 0);
        ASSERT_TRUE(stream.IsValid());
        // 70 writes of 1000 bytes pass more than four windows (65536), so bytes must go out to the
        // file during the loop.
        for (size_t i = 0; i < bytes.size(); i += 1000)
            stream.WriteBytes(bytes.data() + i, 1000);
        ASSERT_TRUE(stream.IsValid());
        // The put position counts from the start of the file, while the window stays at 16384
        // because flushing makes room in it.
        EXPECT_EQ(stream.TellPut(), 70000);
        EXPECT_EQ(stream.Size(), 16384);
        EXPECT_TRUE(stream.Close());
    }
    EXPECT_EQ(ReadFile("out.bin"), bytes);
}

TEST_F(StreamBufferTest, WriteLargerThanTheWindowGrowsIt)
{
    const std::string bytes = GameFolder::PatternBytes(40000);
    CUtlStreamBuffer stream("large.bin", "GAME", 0);
    // A single write that exceeds the window enlarges it, unlike the many small writes above,
    // which only flush it.
    stream.WriteBytes(bytes.data(), 40000);
    ASSERT_TRUE(stream.IsValid());
    EXPECT_GE(stream.Size(), 40002);
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(ReadFile("large.bin"), bytes);
}

TEST_F(StreamBufferTest, MovingTheWritePositionFlushesAndSeeksTheFile)
{
    std::string expected = GameFolder::PatternBytes(20000);
    {
        // Close is not called here; the destructor at the end of the block has to write what is
        // still buffered.
        CUtlStreamBuffer stream("seek.bin", "GAME", 0);
        stream.WriteBytes(expected.data(), 20000);
        stream.MoveWritePosition(CUtlBuffer::SEEK_HEAD, 10);
        stream.WriteBytes("ABCD", 4);
        stream.MoveWritePosition(CUtlBuffer::SEEK_HEAD, 19998);
        stream.WriteBytes("wxyz", 4);
        EXPECT_TRUE(stream.IsValid());
    }
    expected.replace(10, 4, "ABCD");
    // Offsets 19998 and 19999 are overwritten and two more bytes are added, so two characters are
    // replaced by four and the expected length becomes 20002.
    expected.replace(19998, 2, "wxyz");
    EXPECT_EQ(ReadFile("seek.bin"), expected);
}

TEST_F(StreamBufferTest, DelayedWriteCreatesTheFileOnlyWhenBytesGoOut)
{
    {
        CUtlStreamBuffer stream("delayed.bin", "GAME", 0, true);
        stream.PutInt(0x01020304);
        // The four bytes are still in the buffer, so no file exists. They go out when the stream
        // is destroyed at the end of the block.
        EXPECT_EQ(ReadFile("delayed.bin"), "(missing)");
    }
    // The low byte comes first. The explicit length builds the string from exactly four bytes.
    EXPECT_EQ(ReadFile("delayed.bin"), std::string("\x04\x03\x02\x01", 4));
}

TEST_F(StreamBufferTest, FullDiskIsReportedAndStopsFurtherWrites)
{
    const std::string bytes = GameFolder::PatternBytes(50000);
    // The first full window of 16384 bytes fits under this limit and a second one, 32768 in total,
    // does not, so the failure comes in the middle of the loop.
    Files().FailWritesAfter(20000);
    CUtlStreamBuffer stream("full.bin", "GAME", 0);
    for (size_t i = 0; i < bytes.size(); i += 1000)
        stream.WriteBytes(bytes.data() + i, 1000);
    EXPECT_TRUE(stream.GetErrorBits() & CUtlBuffer::PUT_OVERFLOW_ERROR);
    EXPECT_FALSE(stream.Close());
    // What reached the file is a prefix: nothing was written twice.
    std::string written = ReadFile("full.bin");
    // An upper bound only, since part of the last flush may or may not have been stored before it
    // failed.
    EXPECT_LE(written.size(), 20000u);
    EXPECT_EQ(written, bytes.substr(0, written.size()));
}

TEST_F(StreamBufferTest, FullDiskAtCloseIsReported)
{
    Files().FailWritesAfter(10);
    CUtlStreamBuffer stream("tail.bin", "GAME", 0);
    stream.WriteBytes(GameFolder::PatternBytes(100).data(), 100);
    // 100 bytes fit in the window and none have been flushed, so the error cannot show before
    // Close.
    EXPECT_TRUE(stream.IsValid());
    // The result of Close is what tells the caller about a failed final flush.
    EXPECT_FALSE(stream.Close());
}

TEST_F(StreamBufferTest, OpenSwitchesAStreamToAnotherFile)
{
    WriteFile("first.bin", "first");
    CUtlStreamBuffer stream;
    EXPECT_FALSE(stream.IsOpen());
    stream.Open("first.bin", "GAME", CUtlBuffer::READ_ONLY_BUFFER);
    // Zeroed and one byte longer than the read, so the five bytes end up terminated for the string
    // comparison.
    char out[6] = {};
    stream.ReadBytes(out, 5);
    EXPECT_STREQ(out, "first");

    // Opened without a Close in between, so Open itself must let go of the first file and change
    // from reading to writing.
    stream.Open("second.bin", "GAME", 0);
    stream.WriteBytes("second", 6);
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(ReadFile("second.bin"), "second");

    stream.Open("absent.bin", "GAME", CUtlBuffer::READ_ONLY_BUFFER);
    EXPECT_TRUE(stream.GetErrorBits() & CUtlBuffer::FILE_OPEN_ERROR);
}

}  // namespace
