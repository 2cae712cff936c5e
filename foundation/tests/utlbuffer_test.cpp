/*
 * Pins down the observable behaviour of CUtlBuffer and its character conversions: memory growth
 * and ownership, positions and errors, binary values, text reading and writing, scanning and
 * line-end conversion. Tests compare results with literal bytes, often through a table of cases
 * whose name or text is attached to each failed check. Reading tests mostly wrap a string in
 * TextReader, while writing tests fill an owned buffer and compare its bytes through Written. The
 * get position, the put position and the error bits carry over from one call to the next, so the
 * order of calls within a test matters. The runtime fixture tracks live allocations, and some
 * tests leave it to the fixture to notice a block that was not freed.
 */
#include "foundation/utlbuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keel/memalloc.h"
#include "tests/support/runtimefixture.h"

namespace {

using UtlBufferTest = RuntimeTest;

// A read-only text buffer over a copy of text (kept alive by the fixture).
class TextReader
{
public:
    // The size passed on leaves out the string's own terminator, so the reader sees exactly the
    // characters of text. An empty text works too, because &m_Text[0] is a valid address even
    // then.
    explicit TextReader(const std::string& text, int extraFlags = 0)
        : m_Text(text), m_Buffer(&m_Text[0], int(m_Text.size()), CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER | extraFlags)
    {
    }
    CUtlBuffer& operator*() { return m_Buffer; }
    CUtlBuffer* operator->() { return &m_Buffer; }

private:
    // Must stay declared before m_Buffer. Members are initialised in declaration order, and
    // m_Buffer takes the address of this string's characters; swapped, it would point into a
    // string not yet constructed.
    std::string m_Text;
    CUtlBuffer m_Buffer;
};

// Copies by length instead of up to a NUL, so terminators embedded by binary writes show up in
// comparisons. The copy starts at the base, so bytes already read are included.
std::string Written(const CUtlBuffer& buffer)
{
    return std::string(static_cast<const char*>(buffer.Base()), size_t(buffer.TellMaxPut()));
}

// ---- Memory and growth -----------------------------------------------------------

TEST_F(UtlBufferTest, NewBufferIsEmptyAndTerminated)
{
    // The arguments are grow size, initial size and flags. An initial size allocates at once and
    // is taken as it is, unlike the stepped growth tested below.
    CUtlBuffer sized(0, 64, 0);
    EXPECT_EQ(sized.Size(), 64);
    EXPECT_EQ(sized.TellMaxPut(), 0);
    EXPECT_STREQ(sized.String(), "") << "the memory reads as an empty C string";

    CUtlBuffer unsized;
    EXPECT_EQ(unsized.Base(), nullptr) << "nothing is allocated before the first write";
    EXPECT_EQ(unsized.TellMaxPut(), 0);
    EXPECT_TRUE(unsized.IsValid());
    unsized.Purge();
    EXPECT_EQ(unsized.Base(), nullptr) << "emptying allocates nothing";
}

TEST_F(UtlBufferTest, GrowthStepsFollowTheGrowSize)
{
    // A grow size of 0 starts at 32 bytes and doubles; any other value is added step by step. With
    // 50 and 100 bytes, the data and its terminator need 101, so 50 and 100 are too small and the
    // size becomes 150.
    struct Case { int growSize; int bytes; int expectedSize; };
    const Case cases[] = {
        {0, 100, 128},  // 32, 64, 128
        {50, 100, 150}, // 100 hold the data; one more step holds the terminator
        {0, 31, 32},    // data and terminator fit the first block
        {0, 32, 64},    // the terminator needs the next step
        {0, 1, 32},
    };
    for (const Case& c : cases)
    {
        CUtlBuffer buffer(c.growSize, 0, 0);
        std::vector<char> data(size_t(c.bytes), 'x');
        // All the data goes in with one call, so a single write has to take as many growth steps
        // as it needs.
        buffer.WriteBytes(data.data(), c.bytes);
        EXPECT_EQ(buffer.Size(), c.expectedSize) << "grow size " << c.growSize << ", " << c.bytes << " bytes";
        EXPECT_EQ(buffer.TellPut(), c.bytes);
        // The index is one past the data. It lies inside the block because each expected size is
        // larger than the byte count.
        EXPECT_EQ(buffer.String()[c.bytes], '\0');
        EXPECT_TRUE(buffer.IsValid());
    }
}

TEST_F(UtlBufferTest, ReserveBytesAllocatesExactlyAndNeverShrinks)
{
    CUtlBuffer buffer;
    buffer.ReserveBytes(100);
    // 100 bytes asked for plus one for the terminator. The doubling steps do not apply here; they
    // would have given 128.
    EXPECT_EQ(buffer.Size(), 101);
    buffer.ReserveBytes(10);
    EXPECT_EQ(buffer.Size(), 101);

    char caller[8] = {};
    CUtlBuffer fixed(caller, sizeof(caller), 0);
    fixed.ReserveBytes(100);
    EXPECT_EQ(fixed.Base(), caller) << "caller memory is left alone";
    EXPECT_EQ(fixed.Size(), 8);

    // Same array and same request as above, so the growable flag alone makes the difference
    // between staying put and moving to owned memory.
    CUtlBuffer growable(caller, sizeof(caller), CUtlBuffer::GROWABLE_EXTERNAL);
    growable.ReserveBytes(100);
    EXPECT_NE(growable.Base(), caller) << "growable caller memory becomes an owned copy";
    EXPECT_FALSE(growable.IsExternallyAllocated());
    EXPECT_EQ(growable.Size(), 101);
}

TEST_F(UtlBufferTest, ReadOnlyCallerMemoryRefusesWrites)
{
    char data[5] = {'a', 'b', 'c', 'd', 'e'};
    CUtlBuffer buffer(data, sizeof(data), CUtlBuffer::READ_ONLY_BUFFER);
    EXPECT_EQ(buffer.TellMaxPut(), 5) << "every byte is readable data";
    // From position 0 two bytes would easily fit into five, so the refusal below comes from the
    // read-only flag and not from a lack of room.
    buffer.MoveWritePosition(CUtlBuffer::SEEK_HEAD, 0);
    buffer.WriteBytes("zz", 2);
    EXPECT_EQ(buffer.GetErrorBits(), CUtlBuffer::PUT_OVERFLOW_ERROR);
    // The array has no terminator, so the comparison has to give the length.
    EXPECT_EQ(std::string(data, 5), "abcde");
    EXPECT_EQ(buffer.GetChar(), 'a') << "reads still work";
}

TEST_F(UtlBufferTest, FixedCallerMemoryLimits)
{
    char data[4];
    // The filler makes the terminator written by the constructor visible; uninitialised memory
    // might hold a zero by chance.
    memset(data, 'q', sizeof(data));
    CUtlBuffer buffer(data, sizeof(data), 0);
    EXPECT_EQ(data[0], '\0') << "the empty data is terminated";

    buffer.WriteBytes("abc", 3);
    EXPECT_TRUE(buffer.IsValid());
    EXPECT_EQ(data[3], '\0') << "three bytes leave room for the terminator";

    // The fourth byte fills the array. The data has priority over the terminator, which is then
    // left out, so String() cannot be relied on for a full fixed buffer.
    buffer.PutChar('d');
    EXPECT_TRUE(buffer.IsValid()) << "a terminator that does not fit is no error";
    EXPECT_EQ(std::string(data, 4), "abcd");
    EXPECT_EQ(buffer.TellMaxPut(), 4);

    buffer.PutChar('e');
    EXPECT_EQ(buffer.GetErrorBits(), CUtlBuffer::PUT_OVERFLOW_ERROR);
    EXPECT_EQ(buffer.TellPut(), 4);
    buffer.PutChar('f');
    EXPECT_EQ(buffer.TellPut(), 4) << "later writes do nothing";
    EXPECT_EQ(buffer.Base(), data);
}

TEST_F(UtlBufferTest, GrowableCallerMemoryMovesToOwnedMemory)
{
    char data[4];
    CUtlBuffer buffer(data, sizeof(data), CUtlBuffer::GROWABLE_EXTERNAL);
    // Two bytes and a terminator fit into four. The next six bring the data to eight, which forces
    // the move.
    buffer.WriteBytes("ab", 2);
    EXPECT_EQ(buffer.Base(), data);
    buffer.WriteBytes("cdefgh", 6);
    EXPECT_TRUE(buffer.IsValid());
    EXPECT_FALSE(buffer.IsExternallyAllocated());
    EXPECT_EQ(Written(buffer), "abcdefgh") << "the bytes written so far were carried over";
    // Three bytes are compared by length so that the NUL after "ab" counts. The fourth byte was
    // never initialised and must stay out of the comparison.
    EXPECT_EQ(std::string(data, 3), std::string("ab\0", 3)) << "the caller's memory is not written again";
}

TEST_F(UtlBufferTest, DetachedAndAdoptedMemoryChangeOwner)
{
    CUtlBuffer buffer;
    buffer.WriteBytes("abc", 3);
    // Ownership passes to the test here. The block has to be adopted by another buffer or freed,
    // or the fixture would see it as a leak.
    void* memory = buffer.DetachMemory();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(buffer.Base(), nullptr);
    EXPECT_EQ(buffer.TellMaxPut(), 0) << "the data left with the memory";
    EXPECT_STREQ(static_cast<char*>(memory), "abc");

    // A buffer that held caller memory before still owns what it adopts.
    char caller[4];
    CUtlBuffer adopter(caller, sizeof(caller), 0);
    // 32 is the real size of the detached block: three bytes and a terminator fit the first growth
    // step. The 3 is the end of the data, so reading stops before the terminator.
    adopter.AdoptMemory(memory, 32, 3, CUtlBuffer::READ_ONLY_BUFFER);
    EXPECT_FALSE(adopter.IsExternallyAllocated());
    char text[4] = {};
    // ReadBytes copies just the three bytes; the terminator that the string comparison needs comes
    // from the zeroed array.
    adopter.ReadBytes(text, 3);
    EXPECT_STREQ(text, "abc");
    // The fixture checks that the adopted block is freed with the buffer.

    // A full adopted block grows like any owned one when its terminator does not fit.
    void* full = g_pMemAlloc->Alloc(4);
    // The block comes from g_pMemAlloc because the buffer takes it over and has to replace or
    // resize it. The data fills all four bytes, leaving no place for a terminator.
    memcpy(full, "wxyz", 4);
    CUtlBuffer grower;
    // After this call the block may have moved, so full must not be used again; the checks go
    // through grower alone.
    grower.AdoptMemory(full, 4, 4, CUtlBuffer::GROWABLE_EXTERNAL);
    EXPECT_GT(grower.Size(), 4);
    EXPECT_STREQ(grower.String(), "wxyz");

    char external[8];
    CUtlBuffer fixed(external, sizeof(external), 0);
    EXPECT_EQ(fixed.DetachMemory(), nullptr) << "caller memory is not handed out";
    EXPECT_EQ(fixed.Base(), external);
}

// Pointing a buffer at caller memory drops everything it held before: its
// own block at once, positions, indentation and errors; what follows is set
// by the new memory, its data and the given flags.
TEST_F(UtlBufferTest, ExternalMemoryReplacesWhatTheBufferHeld)
{
    // One way of handing over caller memory and the state expected afterwards. The expected end of
    // data equals initialPut in each row, and afterData tells whether a terminator was written
    // there.
    struct Case
    {
        const char* name;
        int size, initialPut, flags;
        int endOfData;
        char afterData;  // the caller's byte after the data: the terminator, or left alone
    };
    const Case cases[] = {
        {"writable, room for the terminator", 8, 3, CUtlBuffer::TEXT_BUFFER, 3, '\0'},
        {"writable and full", 4, 4, 0, 4, 'm'},
        {"read-only", 5, 5, CUtlBuffer::READ_ONLY_BUFFER, 5, 'm'},
        {"empty", 6, 0, CUtlBuffer::GROWABLE_EXTERNAL, 0, '\0'},
    };
    for (const Case& c : cases)
    {
        // The buffer is given an owned block, a tab depth, a get position past the start and an
        // error first, so that any of these surviving the switch would be noticed.
        CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
        buffer.SetTabDepth(3);
        buffer.WriteText("owned text");
        buffer.GetChar();
        // SEEK_TAIL counts back from the end, so a negative offset goes beyond it: the text has 10
        // bytes, and 10 - (-1) is 11.
        buffer.MoveReadPosition(CUtlBuffer::SEEK_TAIL, -1);  // past the end: the get error
        ASSERT_FALSE(buffer.IsValid()) << c.name;
        // Taken after the text was written, so the owned block is part of the count and its
        // release shows as exactly one less.
        const int64_t liveBefore = LiveBlocksSinceStart();

        char memory[8];
        memset(memory, 'm', sizeof(memory));
        buffer.UseExternalMemory(memory, c.size, c.initialPut, c.flags);
        EXPECT_EQ(LiveBlocksSinceStart(), liveBefore - 1) << c.name << ": the owned block is freed at once";
        EXPECT_EQ(buffer.Base(), memory) << c.name;
        EXPECT_TRUE(buffer.IsExternallyAllocated()) << c.name;
        EXPECT_EQ(buffer.TellGet(), 0) << c.name;
        EXPECT_EQ(buffer.TellPut(), c.initialPut) << c.name;
        EXPECT_EQ(buffer.TellMaxPut(), c.endOfData) << c.name;
        EXPECT_EQ(buffer.GetTabDepth(), 0) << c.name;
        EXPECT_TRUE(buffer.IsValid()) << c.name << ": errors cleared, a terminator that does not fit is none";
        EXPECT_EQ(buffer.GetFlags(), c.flags) << c.name;
        // In the two full rows this index equals the size given to the buffer. It still lies
        // within the eight-byte array, so a terminator written past the end would be caught here.
        EXPECT_EQ(memory[c.initialPut], c.afterData) << c.name;
        // The empty row has no data, and a read there would set the get error.
        if (c.initialPut > 0)
        {
            EXPECT_EQ(buffer.GetChar(), 'm') << c.name << ": the caller's bytes are the data";
        }
    }

    // Caller memory is never grown in place: without the growable flag a
    // write past its end fails, with it the data moves to owned memory.
    char fixed[4];
    CUtlBuffer refusing;
    refusing.UseExternalMemory(fixed, sizeof(fixed), 0, 0);
    // Five bytes for an array of four.
    refusing.WriteBytes("abcde", 5);
    EXPECT_EQ(refusing.GetErrorBits(), CUtlBuffer::PUT_OVERFLOW_ERROR);
    EXPECT_EQ(refusing.Base(), fixed);

    char growable[4];
    CUtlBuffer growing;
    growing.UseExternalMemory(growable, sizeof(growable), 0, CUtlBuffer::GROWABLE_EXTERNAL);
    growing.WriteBytes("abcde", 5);
    EXPECT_TRUE(growing.IsValid());
    EXPECT_FALSE(growing.IsExternallyAllocated());
    EXPECT_EQ(Written(growing), "abcde");
}

TEST_F(UtlBufferTest, ReadPositionAndGetError)
{
    char data[] = "abcd";
    // The size 4 leaves out the literal's NUL, so the end of the data is position 4, right after
    // 'd'.
    CUtlBuffer buffer(data, 4, CUtlBuffer::READ_ONLY_BUFFER);

    buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, 4);
    EXPECT_TRUE(buffer.IsValid()) << "the end of the data is a valid position";
    // One step from 4 leads to 5, outside the data. The position is refused and the error is set.
    buffer.MoveReadPosition(CUtlBuffer::SEEK_CURRENT, 1);
    EXPECT_EQ(buffer.GetErrorBits(), CUtlBuffer::GET_OVERFLOW_ERROR);
    // One back from the end is 4 - 1 = 3, the index of 'd'. Reading it brings the position to 4,
    // which the refused move below leaves as it is.
    buffer.MoveReadPosition(CUtlBuffer::SEEK_TAIL, 1);
    EXPECT_TRUE(buffer.IsValid()) << "moving back inside clears the error";
    EXPECT_EQ(buffer.GetChar(), 'd');
    buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, -1);
    EXPECT_FALSE(buffer.IsValid()) << "before the start is outside too";
    EXPECT_EQ(buffer.TellGet(), 4) << "and does not move";

    // A valid move clears the error left by the previous step. Two bytes remain from here, so a
    // read of three is refused as a whole instead of delivering "cd".
    buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, 2);
    char out[8] = "xxxxxxx";
    buffer.ReadBytes(out, 3);
    EXPECT_EQ(buffer.GetErrorBits(), CUtlBuffer::GET_OVERFLOW_ERROR) << "reading past the end";
    EXPECT_STREQ(out, "xxxxxxx") << "a refused read copies nothing";
    EXPECT_EQ(buffer.GetChar(), '\0');

    buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, 1);
    // Unlike ReadBytes, ReadUpTo delivers what is left: from position 1 that is three of the eight
    // bytes asked for, and at the end 0.
    EXPECT_EQ(buffer.ReadUpTo(out, 8), 3);
    EXPECT_EQ(std::string(out, 3), "bcd");
    EXPECT_EQ(buffer.ReadUpTo(out, 8), 0);
}

TEST_F(UtlBufferTest, TextReadersStopWhileAnErrorIsSet)
{
    TextReader reader("word\nline\n\"quoted\" 12");
    // The data still holds text that each reader below could take, so the empty results come from
    // the error and not from running out of data.
    reader->MoveReadPosition(CUtlBuffer::SEEK_HEAD, 100);
    ASSERT_FALSE(reader->IsValid());

    char out[16] = "untouched";
    reader->ReadText(out, sizeof(out));
    EXPECT_STREQ(out, "");
    // The marker is put back before each reader, so every one of them has to empty the destination
    // itself.
    strcpy(out, "untouched");
    reader->ReadLine(out, sizeof(out));
    EXPECT_STREQ(out, "");
    strcpy(out, "untouched");
    reader->ReadDelimitedText(CStringEscapeConversion(), out, sizeof(out));
    EXPECT_STREQ(out, "");
    EXPECT_EQ(reader->ReadBreakToken(nullptr, out, sizeof(out), false), -1);
    int number = 7;
    EXPECT_EQ(reader->ScanFormatted("%d", &number), 0);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(reader->PeekTextLength(), 0);
    EXPECT_EQ(reader->PeekLineLength(), 0);
}

TEST_F(UtlBufferTest, OverflowHandlersCanBeReplaced)
{
    // Replaces both overflow handlers to show that a write without room asks the installed handler
    // and respects its answer.
    struct RefusingBuffer : CUtlBuffer
    {
        RefusingBuffer()
        {
            // A pointer to a member of the derived class needs the explicit cast to the base's
            // handler type. Calling through it is valid because the object really is a
            // RefusingBuffer.
            SetOverflowHandlers(static_cast<OverflowHandler_t>(&RefusingBuffer::RefuseGetOverflow),
                                static_cast<OverflowHandler_t>(&RefusingBuffer::Refuse));
        }
        // Returning false says that no room was made; the buffer then sets the put error and drops
        // the write. The count received is the size of the write, without a terminator.
        bool Refuse(int count)
        {
            lastPutCount = count;
            return false;
        }
        int lastPutCount = 0;
    };
    RefusingBuffer buffer;
    buffer.WriteBytes("abc", 3);
    EXPECT_EQ(buffer.lastPutCount, 3);
    EXPECT_EQ(buffer.GetErrorBits(), CUtlBuffer::PUT_OVERFLOW_ERROR);
    EXPECT_EQ(buffer.Base(), nullptr);
}

TEST_F(UtlBufferTest, BinaryValuesRoundTripWithAndWithoutSwapping)
{
    for (bool swap : {false, true})
    {
        CUtlBuffer buffer;
        buffer.SetByteSwap(swap);
        buffer.PutShort(-2);
        buffer.PutInt(0x01020304);
        buffer.PutInt64(-5);
        buffer.PutFloat(1.5f);
        buffer.PutDouble(-2.25);
        buffer.WriteText("name");
        // The last 5 is "name" with its NUL, which a buffer in binary mode stores as part of the
        // data. The total is 31 bytes.
        ASSERT_EQ(buffer.TellPut(), 2 + 4 + 8 + 4 + 8 + 5);
        const unsigned char* bytes = static_cast<const unsigned char*>(buffer.Base());
        // The short takes bytes 0 and 1, so index 2 is the first byte of 0x01020304: 0x04 in
        // little-endian order, 0x01 when swapped.
        EXPECT_EQ(bytes[2], swap ? 0x01 : 0x04) << "little-endian unless swapping";

        EXPECT_EQ(buffer.GetShort(), -2);
        EXPECT_EQ(buffer.GetInt(), 0x01020304);
        EXPECT_EQ(buffer.GetInt64(), -5);
        EXPECT_EQ(buffer.GetFloat(), 1.5f);
        EXPECT_EQ(buffer.GetDouble(), -2.25);
        char name[8];
        buffer.ReadText(name, sizeof(name));
        EXPECT_STREQ(name, "name");
        EXPECT_EQ(buffer.TellGet(), buffer.TellPut()) << "the NUL is consumed in binary mode";
        EXPECT_TRUE(buffer.IsValid());
        // Nothing is left to read, so the value is 0 and the get error is set. A caller has to ask
        // IsValid to tell this from a stored 0.
        EXPECT_EQ(buffer.GetInt(), 0);
        EXPECT_FALSE(buffer.IsValid());
    }
}

// ---- Text reading ------------------------------------------------------------------

TEST_F(UtlBufferTest, ReadTextTakesOneWordAndCutsLongOnes)
{
    // destSize includes the terminator, and getAfter is the get position after the read. Two
    // spaces and "hello" end at 7, whether or not the word was cut; when no word is found the
    // position does not move past the whitespace.
    struct Case { const char* text; int destSize; const char* expected; int getAfter; bool valid; };
    const Case cases[] = {
        {"  hello world", 64, "hello", 7, true},
        {"  hello world", 3, "he", 7, true},     // cut, the rest of the word skipped
        {"\t\r\nx", 64, "x", 4, true},
        {"   ", 64, "", 0, false},                // nothing there
        {"", 64, "", 0, false},
    };
    for (const Case& c : cases)
    {
        TextReader reader(c.text);
        char out[64];
        // Filled with a non-zero byte so that a missing terminator makes the string comparison
        // fail.
        memset(out, 'z', sizeof(out));
        reader->ReadText(out, c.destSize);
        EXPECT_STREQ(out, c.expected) << c.text;
        EXPECT_EQ(reader->TellGet(), c.getAfter) << c.text;
        EXPECT_EQ(reader->IsValid(), c.valid) << c.text;
    }
}

TEST_F(UtlBufferTest, ZeroSizedDestinationsAreNeverWritten)
{
    // Not terminated, so each check compares four bytes by length. Any write to a destination of
    // size zero, even a lone terminator, would change it.
    char guard[4] = {'g', 'g', 'g', 'g'};

    TextReader words("  hello world");
    words->ReadText(guard, 0);
    EXPECT_EQ(std::string(guard, 4), "gggg");
    EXPECT_EQ(words->TellGet(), 7) << "the word is still skipped";

    TextReader quoted("\"a long quoted text\" next");
    quoted->ReadDelimitedText(CStringEscapeConversion(), guard, 0);
    EXPECT_EQ(std::string(guard, 4), "gggg");
    // The two quotes and the 18 characters between them are consumed although none could be
    // stored.
    EXPECT_EQ(quoted->TellGet(), 20);

    TextReader lines("line\n");
    lines->ReadLine(guard, 0);
    EXPECT_EQ(std::string(guard, 4), "gggg");

    TextReader tokens("token");
    EXPECT_EQ(tokens->ReadBreakToken(nullptr, guard, 0, false), -1);
    EXPECT_EQ(std::string(guard, 4), "gggg");
    EXPECT_FALSE(tokens->ReadBetween("t", "n", guard, 0));
    EXPECT_EQ(std::string(guard, 4), "gggg");
}

TEST_F(UtlBufferTest, ReadLineKeepsTheLineBreak)
{
    // A line ends at the first carriage return or line feed, so "\r\n" gives two results:
    // "second\r" and then a line holding just "\n".
    TextReader reader("first\nsecond\r\nthird");
    std::vector<std::string> lines;
    char line[64];
    for (;;)
    {
        reader->ReadLine(line, sizeof(line));
        // Tested after the read, because the last line has no line break and is still delivered
        // without an error. The next read finds nothing, sets the error and ends the loop.
        if (!reader->IsValid())
            break;
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"first\n", "second\r", "\n", "third"}));

    TextReader cut("abcdefgh\nnext\n");
    // Room for three characters and the terminator. The rest of the line, "defgh", is skipped, but
    // not the line break.
    cut->ReadLine(line, 4);
    EXPECT_STREQ(line, "abc");
    cut->ReadLine(line, sizeof(line));
    EXPECT_STREQ(line, "\n") << "a cut line leaves its line break to be read";
    cut->ReadLine(line, sizeof(line));
    EXPECT_STREQ(line, "next\n");
}

TEST_F(UtlBufferTest, TakeLineHandsOutLinesInPlace)
{
    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    buffer.WriteText("one\ntwo\nlast");
    const char* line;
    int length;
    ASSERT_TRUE(buffer.TakeLine(&line, &length));
    // TakeLine returns a pointer and a length with the line break counted in, so the string is
    // built by length. TakeLineText returns a C string without the break.
    EXPECT_EQ(std::string(line, size_t(length)), "one\n");
    EXPECT_STREQ(buffer.TakeLineText(), "two");
    EXPECT_STREQ(buffer.TakeLineText(), "last") << "the terminator after the data ends the last line";
    EXPECT_EQ(buffer.TakeLineText(), nullptr);
    EXPECT_EQ(buffer.TellGet(), buffer.TellMaxPut());
}

TEST_F(UtlBufferTest, DelimitedTextDecodesEscapes)
{
    // expected is a std::string because some results contain a NUL in the middle. In the last row
    // the closing quote is missing: the text is still delivered, but the get error is set.
    struct Case { const char* text; CUtlCharConversion* conversion; std::string expected; bool valid; };
    const Case cases[] = {
        {"  \"a\\tb\\\"c\" rest", CStringEscapeConversion(), std::string("a\tb\"c"), true},
        {"\"a\\tb\"", QuotedNoEscapeConversion(), std::string("a\\tb"), true},
        // An unlisted escape yields NUL, then the letter is read normally.
        {"\"x\\qy\"", CStringEscapeConversion(), std::string("x\0qy", 4), true},
        {"\"x\x7Fy\"", QuotedNoEscapeConversion(), std::string("x\0y", 3), true},
        {"\"no end", CStringEscapeConversion(), std::string("no end"), false},
    };
    for (const Case& c : cases)
    {
        TextReader reader(c.text);
        char out[32];
        memset(out, 'z', sizeof(out));
        reader->ReadDelimitedText(c.conversion, out, sizeof(out));
        // Compared by length because of the embedded NULs; the terminator behind the result is
        // checked separately.
        EXPECT_EQ(std::string(out, c.expected.size()), c.expected) << c.text;
        EXPECT_EQ(out[c.expected.size()], '\0') << c.text;
        EXPECT_EQ(reader->IsValid(), c.valid) << c.text;
    }

    TextReader unquoted("word");
    char out[8] = "keep";
    unquoted->ReadDelimitedText(CStringEscapeConversion(), out, sizeof(out));
    EXPECT_STREQ(out, "keep") << "no delimiter: the destination is untouched";
    EXPECT_EQ(unquoted->TellGet(), 0);

    TextReader longText("\"abcdefgh\"X");
    longText->ReadDelimitedText(CStringEscapeConversion(), out, 4);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(longText->GetChar(), 'X') << "the dropped characters and the closing quote are read";
}

TEST_F(UtlBufferTest, EveryEscapeWrittenIsReadBack)
{
    // Holds the bytes 1 to 255. Zero is left out because the writer takes a C string, which it
    // would end.
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += char(c);
    const char* specials = "\n\t\v\b\r\f\a\\?'\"";

    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    buffer.SetTabDepth(2);  // indentation must not leak into quoted text
    // The line feed makes indentation due, so tabs precede the opening quote. The readers skip
    // them as leading whitespace, while line feeds inside the quotes must not produce any.
    buffer.WriteText("\n");
    buffer.WriteDelimitedText(CStringEscapeConversion(), all.c_str());
    buffer.WriteDelimitedText(QuotedNoEscapeConversion(), "line\nbreak\n");
    buffer.WriteDelimitedText(CStringEscapeConversion(), specials);
    ASSERT_TRUE(buffer.IsValid());

    // With true the decoded text is measured: 255 characters and a terminator, 256. With false the
    // raw form is measured: 255 + 11 escape characters + 2 quotes + 1 terminator, 269.
    EXPECT_EQ(buffer.PeekDelimitedLength(CStringEscapeConversion(), true), int(all.size()) + 1);
    EXPECT_EQ(buffer.PeekDelimitedLength(CStringEscapeConversion(), false), int(all.size()) + 11 + 2 + 1)
        << "each of the 11 escapes takes one more byte";

    std::vector<char> out(512);
    buffer.ReadDelimitedText(CStringEscapeConversion(), out.data(), int(out.size()));
    EXPECT_EQ(std::string(out.data()), all);
    buffer.ReadDelimitedText(QuotedNoEscapeConversion(), out.data(), int(out.size()));
    EXPECT_STREQ(out.data(), "line\nbreak\n");
    buffer.ReadDelimitedText(CStringEscapeConversion(), out.data(), int(out.size()));
    EXPECT_STREQ(out.data(), specials);
    EXPECT_TRUE(buffer.IsValid());

    // A fresh buffer without tab depth, so the written bytes can be compared exactly, escape by
    // escape.
    CUtlBuffer escaped(0, 0, CUtlBuffer::TEXT_BUFFER);
    escaped.WriteDelimitedText(CStringEscapeConversion(), specials);
    EXPECT_EQ(Written(escaped), "\"\\n\\t\\v\\b\\r\\f\\a\\\\\\?\\'\\\"\"");
}

// One character at a time: in text mode through the conversion's escapes,
// in binary mode or without a conversion as the plain byte.
TEST_F(UtlBufferTest, DelimitedCharactersReadAndWriteOneEscapeAtATime)
{
    struct ReadCase
    {
        const char* name;
        std::string data;
        bool text;
        CUtlCharConversion* conversion;
        char expected;
        int position;  // of the get position after the read
        bool valid;
    };
    // The position tells how many raw bytes one character took: "\\n" in text mode takes 2. An
    // unlisted escape takes just the backslash, so the next read starts at the letter.
    const ReadCase reads[] = {
        {"plain character", "ab", true, CStringEscapeConversion(), 'a', 1, true},
        {"escaped line feed", "\\nb", true, CStringEscapeConversion(), '\n', 2, true},
        {"escaped quote", "\\\"", true, CStringEscapeConversion(), '"', 2, true},
        {"unlisted escape: NUL, the letter is read next", "\\qb", true, CStringEscapeConversion(), '\0', 1, true},
        {"escape character at the end", "\\", true, CStringEscapeConversion(), '\0', 1, true},
        {"the no-escape conversion's escape", "\x7Fx", true, QuotedNoEscapeConversion(), '\0', 1, true},
        {"binary mode", "\\n", false, CStringEscapeConversion(), '\\', 1, true},
        {"no conversion", "\\n", true, nullptr, '\\', 1, true},
        {"nothing left", "", true, CStringEscapeConversion(), '\0', 0, false},
    };
    for (const ReadCase& c : reads)
    {
        // The buffer wants writable memory, so it works on a copy of the const row. &data[0] stays
        // valid for the empty row.
        std::string data = c.data;
        CUtlBuffer buffer(&data[0], int(data.size()),
                          CUtlBuffer::READ_ONLY_BUFFER | (c.text ? CUtlBuffer::TEXT_BUFFER : 0));
        EXPECT_EQ(buffer.ReadDelimitedChar(c.conversion), c.expected) << c.name;
        EXPECT_EQ(buffer.TellGet(), c.position) << c.name;
        EXPECT_EQ(buffer.IsValid(), c.valid) << c.name;
    }

    struct WriteCase
    {
        const char* name;
        bool text;
        CUtlCharConversion* conversion;
        char c;
        std::string expected;  // after a line feed, with tab depth 2 (text mode)
    };
    // Each expected value starts with the line feed put in first. In text mode two tabs follow
    // before the character; an escaped line feed is then a backslash and an 'n', not a new line.
    const WriteCase writes[] = {
        {"plain character", true, CStringEscapeConversion(), 'a', "\n\t\ta"},
        {"line feed", true, CStringEscapeConversion(), '\n', "\n\t\t\\n"},
        {"tab", true, CStringEscapeConversion(), '\t', "\n\t\t\\t"},
        {"double quote", true, CStringEscapeConversion(), '"', "\n\t\t\\\""},
        {"the no-escape conversion writes every character unchanged", true, QuotedNoEscapeConversion(), '\x7F',
         "\n\t\t\x7F"},
        {"binary mode: the plain byte", false, CStringEscapeConversion(), '\n', "\n\n"},
    };
    for (const WriteCase& c : writes)
    {
        CUtlBuffer buffer(0, 0, c.text ? CUtlBuffer::TEXT_BUFFER : 0);
        buffer.SetTabDepth(2);
        buffer.PutChar('\n');
        buffer.WriteDelimitedChar(c.conversion, c.c);
        EXPECT_EQ(Written(buffer), c.expected) << c.name;
    }
    CUtlBuffer unconverted(0, 0, CUtlBuffer::TEXT_BUFFER);
    unconverted.WriteDelimitedChar(nullptr, '\n');
    EXPECT_EQ(Written(unconverted), "\n") << "without a conversion: the plain byte";
}

TEST_F(UtlBufferTest, ConversionTables)
{
    CUtlCharConversion* c = CStringEscapeConversion();
    EXPECT_EQ(c->GetEscapeChar(), '\\');
    EXPECT_STREQ(c->GetDelimiter(), "\"");
    EXPECT_EQ(c->GetDelimiterLength(), 1);
    EXPECT_EQ(c->GetMaxReplacementLength(), 1);
    // The replacement text leaves out the escape character, which is written before it. A length
    // of 0 marks a character that needs no escape.
    EXPECT_STREQ(c->GetReplacementText('\n'), "n");
    EXPECT_EQ(c->GetReplacementLength('x'), 0);
    int length = -1;
    // MatchEscape is given the text behind the escape character and reports how much of it belongs
    // to the escape. Length 0 means no match, which is why readers return NUL and then read the
    // next letter as it is.
    EXPECT_EQ(c->MatchEscape("t", &length), '\t');
    EXPECT_EQ(length, 1);
    EXPECT_EQ(c->MatchEscape("q", &length), '\0');
    EXPECT_EQ(length, 0);

    CUtlCharConversion* none = QuotedNoEscapeConversion();
    EXPECT_EQ(none->GetEscapeChar(), '\x7F');
    EXPECT_EQ(none->GetMaxReplacementLength(), 0);
    EXPECT_EQ(none->MatchEscape("", &length), '\0');

    // The base class matches whole replacement texts.
    static const CUtlCharConversion::ConversionArray_t rows[] = {{'<', "lt;"}, {'>', "gt;"}};
    // A conversion with escapes of several characters: '&' introduces them, a single quote
    // delimits the text, and the longest replacement, "lt;" or "gt;", has 3 characters.
    struct Entities : CUtlCharConversion
    {
        Entities() : CUtlCharConversion('&', "'", 2, rows) {}
    } entities;
    EXPECT_EQ(entities.GetMaxReplacementLength(), 3);
    EXPECT_EQ(entities.MatchEscape("gt;", &length), '>');
    EXPECT_EQ(length, 3);
    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    buffer.WriteDelimitedText(&entities, "a<b>");
    EXPECT_EQ(Written(buffer), "'a&lt;b&gt;'");
    char out[16];
    buffer.ReadDelimitedText(&entities, out, sizeof(out));
    EXPECT_STREQ(out, "a<b>");
}

TEST_F(UtlBufferTest, BreakTokensFollowConsoleRules)
{
    // Collects tokens as "length:text", so one comparison covers both the returned length and the
    // stored text. The limit of 20 rounds ends the loop even if the reader stopped advancing.
    auto tokens = [](const char* text, const char* breakSet, int destSize = 64) {
        TextReader reader(text);
        std::vector<std::string> result;
        char token[64];
        for (int guard = 0; guard < 20; ++guard)
        {
            int length = reader->ReadBreakToken(breakSet, token, destSize, true);
            if (length < 0)
                break;
            result.push_back(std::to_string(length) + ":" + token);
        }
        return result;
    };
    // A break set is a table indexed by byte value, where a non-zero entry makes that character a
    // token of its own. Passing nullptr uses the reader's default set.
    char noBreaks[256] = {};
    char braces[256] = {};
    braces['{'] = braces['}'] = 1;

    EXPECT_EQ(tokens("ab\"cd\" ef", noBreaks), (std::vector<std::string>{"2:ab", "2:cd", "2:ef"}));
    EXPECT_EQ(tokens("bind x{y}", braces), (std::vector<std::string>{"4:bind", "1:x", "1:{", "1:y", "1:}"}));
    // Two slashes start a comment where a token would begin, but not inside a word, so "b//c"
    // stays whole.
    EXPECT_EQ(tokens("a // comment\n b//c", nullptr), (std::vector<std::string>{"1:a", "4:b//c"}));
    EXPECT_EQ(tokens("\"open quote", nullptr), (std::vector<std::string>{"10:open quote"}));
    EXPECT_EQ(tokens("ab\xC3\xA9", nullptr), (std::vector<std::string>{"2:ab", "1:\xC3", "1:\xA9"}))
        << "bytes from 0x80 end a word";
    // With room for 4, "abc" and the terminator are stored and 4 is returned instead of 3. The 'd'
    // was already read and is lost, so the next token is "ef".
    EXPECT_EQ(tokens("abcdef", nullptr, 4), (std::vector<std::string>{"4:abc", "2:ef"}))
        << "a token that does not fit reports the room";
}

TEST_F(UtlBufferTest, ScanFormattedReadsNumbersAndBoundedStrings)
{
    TextReader reader("12 -3 ff 4000000000 1.5 2.25 x name:rest 99");
    int i = 0, negative = 0;
    unsigned int hex = 0;
    long long big = 0;
    float f = 0;
    double d = 0;
    char c = 0;
    char word[8];
    // Returns the number of values converted. The width 5 needs six bytes with the terminator,
    // which word has; "rest" is skipped, so the scans below go on at 99.
    EXPECT_EQ(reader->ScanFormatted("%d %i %x %lld %f %lf %c %5s", &i, &negative, &hex, &big, &f, &d, &c, word), 8);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(negative, -3);
    EXPECT_EQ(hex, 0xffu);
    EXPECT_EQ(big, 4000000000LL);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 2.25);
    EXPECT_EQ(c, 'x');
    EXPECT_STREQ(word, "name:") << "the width bounds the string; the rest of it is skipped";

    char guard[4] = {'g', 'g', 'g', 'g'};
    EXPECT_EQ(reader->ScanFormatted(" %s", guard), 0) << "a string without a width cannot be bounded";
    EXPECT_EQ(std::string(guard, 4), "gggg");

    TextReader huge("word");
    char wide[8];
    // The width limits the string but does not fill it: reading stops at the end of "word", so
    // five bytes are written to wide.
    EXPECT_EQ(huge->ScanFormatted("%9999999999999s", wide), 1) << "an absurd width still ends";
    EXPECT_STREQ(wide, "word");

    char bounded[4];
    EXPECT_EQ(reader->ScanFormatted(" %3s", bounded), 1);
    EXPECT_STREQ(bounded, "99");

    TextReader mismatch("7,8");
    int a = 0, b = 0;
    // "7" is converted, then ';' meets ','. The comma is not consumed, so the position stays at 1
    // and a later scan can still see it.
    EXPECT_EQ(mismatch->ScanFormatted("%d;%d", &a, &b), 1) << "a literal that does not match ends the scan";
    EXPECT_EQ(mismatch->TellGet(), 1);

    TextReader atEnd("5");
    EXPECT_EQ(atEnd->ScanFormatted("%d %d", &a, &b), 1);
    EXPECT_FALSE(atEnd->IsValid()) << "scanning at the end of the data is a get error";

    CUtlBuffer text(0, 0, CUtlBuffer::TEXT_BUFFER);
    text.PutInt(-42);
    // The space keeps the two numbers apart. In text mode they are stored as digits, and GetInt
    // would otherwise run on into the float.
    text.PutChar(' ');
    text.PutFloat(0.5f);
    EXPECT_EQ(Written(text), "-42 0.500000");
    EXPECT_EQ(text.GetInt(), -42);
    EXPECT_EQ(text.GetFloat(), 0.5f);
}

TEST_F(UtlBufferTest, ScanFormattedKnowsEachSpellingOfAConversion)
{
    short shortValue = 0;
    unsigned short unsignedShort = 0;
    unsigned int unsignedValue = 0;
    long long longLong = 0;
    // One reader serves all the scans, each continuing where the last one stopped; the leading
    // space in the later formats skips the gap between the numbers.
    TextReader reader("-12 -13 65535 4000000000 -9000000000");
    EXPECT_EQ(reader->ScanFormatted("%hd", &shortValue), 1);
    EXPECT_EQ(shortValue, -12);
    EXPECT_EQ(reader->ScanFormatted(" %hi", &shortValue), 1);
    EXPECT_EQ(shortValue, -13);
    EXPECT_EQ(reader->ScanFormatted(" %hu", &unsignedShort), 1);
    EXPECT_EQ(unsignedShort, 65535);
    EXPECT_EQ(reader->ScanFormatted(" %u", &unsignedValue), 1);
    EXPECT_EQ(unsignedValue, 4000000000u);
    EXPECT_EQ(reader->ScanFormatted(" %I64d", &longLong), 1);
    EXPECT_EQ(longLong, -9000000000LL);

    // Spellings that are not converted end the scan and read nothing.
    TextReader unknown("5");
    // Starts at a non-zero value so that the clearing by %I64u can be seen, unlike the spellings
    // below, which leave their argument alone.
    unsigned long long unsignedLongLong = 7;
    EXPECT_EQ(unknown->ScanFormatted("%I64u", &unsignedLongLong), 0);
    EXPECT_EQ(unsignedLongLong, 0u) << "cleared, never converted";
    // All of these run on the same reader, so a failed scan must neither consume the "5" nor
    // change the argument, even for a lone '%'.
    for (const char* format : {"%ld", "%hx", "%q", "%"})
    {
        int untouched = 3;
        EXPECT_EQ(unknown->ScanFormatted(format, &untouched), 0) << format;
        EXPECT_EQ(untouched, 3) << format;
    }
    EXPECT_EQ(unknown->TellGet(), 0);
}

TEST_F(UtlBufferTest, SkipPastTextAndReadBetween)
{
    TextReader reader("header <Title>  Hello World  </TITLE> tail");
    // The match ignores case, and the position ends right behind the six matched characters.
    EXPECT_TRUE(reader->SkipPastText("HEADER"));
    EXPECT_EQ(reader->TellGet(), 6);
    EXPECT_FALSE(reader->SkipPastText("missing"));
    EXPECT_EQ(reader->TellGet(), 6) << "not found: no move";

    char out[64];
    EXPECT_TRUE(reader->ReadBetween("<title>", "</title>", out, sizeof(out)));
    EXPECT_STREQ(out, "Hello World") << "the leading and trailing whitespace is left out";
    // 7 for "header ", 7 for the opening tag, 15 for the padded text and 8 for the closing tag
    // make 37, so the closing tag is consumed as well.
    EXPECT_EQ(reader->TellGet(), 37);

    TextReader failing("<a> text");
    strcpy(out, "x");
    // The start marker is found but the end marker is not. The destination is emptied, the
    // position stays at 0 and no error is set, so a caller can try other markers.
    EXPECT_FALSE(failing->ReadBetween("<a>", "</a>", out, sizeof(out)));
    EXPECT_STREQ(out, "");
    EXPECT_EQ(failing->TellGet(), 0);
    EXPECT_TRUE(failing->IsValid());

    TextReader spaced("key   =   value;");
    // The single space in "key =" matches the run of three in the text, and the spaces before the
    // value are dropped. Room for 4 cuts "value" to "val" and still counts as success.
    EXPECT_TRUE(spaced->ReadBetween("key =", ";", out, 4));
    EXPECT_STREQ(out, "val");
}

// ---- Text writing ------------------------------------------------------------------

TEST_F(UtlBufferTest, IndentationFollowsLineFeeds)
{
    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    buffer.SetTabDepth(2);
    buffer.WriteText("a\nb\n");
    // No tabs follow the last line feed yet: they are written when the next character arrives, so
    // a text ending in a line feed leaves no trailing tabs.
    EXPECT_EQ(Written(buffer), "a\n\t\tb\n");
    buffer.WriteText("c");
    EXPECT_EQ(Written(buffer), "a\n\t\tb\n\t\tc");
    buffer.PutChar('\n');
    buffer.PutChar('d');
    EXPECT_EQ(Written(buffer), "a\n\t\tb\n\t\tc\n\t\td");

    CUtlBuffer untabbed(0, 0, CUtlBuffer::TEXT_BUFFER | CUtlBuffer::NO_AUTO_TABS);
    untabbed.SetTabDepth(2);
    untabbed.WriteText("a\nb");
    EXPECT_EQ(Written(untabbed), "a\nb");

    CUtlBuffer binary;
    // A null text is written like an empty one, which in binary mode is a lone NUL and accounts
    // for the first of the four bytes.
    binary.WriteText(nullptr);
    binary.WriteText("ab");
    EXPECT_EQ(Written(binary), std::string("\0ab\0", 4)) << "binary text keeps its terminators";
}

TEST_F(UtlBufferTest, FormattedOutputOfAnyLength)
{
    CUtlBuffer buffer(0, 0, CUtlBuffer::TEXT_BUFFER);
    std::string edge(8191, 'e');
    buffer.WriteFormatted("%s", edge.c_str());
    EXPECT_EQ(buffer.TellPut(), 8191);

    std::string longText(20000, 'l');
    // The brackets on both sides show that neither end of the long result is cut off; the call
    // adds 20002 characters to the 8191 already there.
    buffer.WriteFormatted("[%s]", longText.c_str());
    EXPECT_EQ(Written(buffer), edge + "[" + longText + "]") << "long results are written whole";
    EXPECT_TRUE(buffer.IsValid());
}

TEST_F(UtlBufferTest, ConvertLineEndingsBothWays)
{
    CUtlBuffer unix(0, 0, CUtlBuffer::TEXT_BUFFER);
    unix.WriteText("a\nb\nc");
    unix.MoveReadPosition(CUtlBuffer::SEEK_HEAD, 4);  // on 'c'
    CUtlBuffer dos(0, 0, CUtlBuffer::TEXT_BUFFER | CUtlBuffer::CRLF_LINES);
    ASSERT_TRUE(unix.ConvertLineEndings(dos));
    EXPECT_EQ(Written(dos), "a\r\nb\r\nc");
    // The get position is carried over to the same character. Two carriage returns were inserted
    // before 'c', so 4 becomes 6; the put position goes from 5 to 7 in the same way.
    EXPECT_EQ(dos.TellGet(), 6);
    EXPECT_EQ(dos.TellPut(), 7);

    CUtlBuffer back(0, 0, CUtlBuffer::TEXT_BUFFER);
    // Adds a carriage return without a line feed, which must survive, next to a full pair, which
    // must shrink to one line feed.
    dos.WriteText("\rx\r\n");
    ASSERT_TRUE(dos.ConvertLineEndings(back));
    EXPECT_EQ(Written(back), "a\nb\nc\rx\n") << "a lone carriage return stays";
    // The get position of dos is still 6, on 'c'. Two carriage returns before it were removed,
    // which gives 4 again.
    EXPECT_EQ(back.TellGet(), 4);

    CUtlBuffer same(0, 0, CUtlBuffer::TEXT_BUFFER);
    EXPECT_FALSE(unix.ConvertLineEndings(same)) << "both sides use the same line ends";
}

}  // namespace
