/*
 * Pins the results of the hash functions to fixed values, because saved data and lookups depend on
 * them staying the same. The permutation hash is checked through its text, byte and word forms,
 * which must agree with each other wherever they read the same bytes. The Murmur hashes are
 * checked with a procedure that folds many keys into one number, then for unaligned input and for
 * the lowercase form. The tests share no state and can run in any order.
 */
#include "foundation/hash.h"

#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The table as the one-byte walk shows it: T[c] << 8.
unsigned int TableEntry(unsigned char c)
{
    // A single byte leaves its table entry in the high half of the result: "a" hashes to 0xB500,
    // so its entry is 0xB5.
    return PermutationHashBytes(&c, 1) >> 8;
}

TEST(PermutationHashTest, TextWalkGivesTheKnownValues)
{
    struct Case
    {
        const char* text;
        unsigned int hash;
    };
    // Characters take turns on the two bytes of the hash: 'a' sets the high one to B5, 'b' the low
    // one to A6, and 'c' turns the high one into 72 while A6 stays.
    const Case cases[] = {
        {"", 0x0000}, {"a", 0xB500}, {"ab", 0xB5A6}, {"abc", 0x72A6}, {"hello world", 0x8C0B}, {"HELLO WORLD", 0x0F3E},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PermutationHashText(c.text), c.hash) << '"' << c.text << '"';
}

TEST(PermutationHashTest, TableIsTheFixedPermutation)
{
    std::set<unsigned int> entries;
    // The set below cannot see two entries that changed places. Weighting each entry by its index
    // can: a swap of entries i and j moves the sum by (i - j) times their difference.
    unsigned int weightedSum = 0;
    for (int c = 0; c < 256; ++c)
    {
        entries.insert(TableEntry(static_cast<unsigned char>(c)));
        weightedSum += unsigned(c) * TableEntry(static_cast<unsigned char>(c));
    }
    // 256 different values with a largest of 255 mean that each byte value occurs exactly once.
    EXPECT_EQ(entries.size(), 256u);
    EXPECT_EQ(*entries.rbegin(), 255u);
    // Saved string-pool images hold buckets from this table: any changed
    // entry moves this sum.
    EXPECT_EQ(weightedSum, 4221465u);
    EXPECT_EQ(TableEntry(0), 238u);
    EXPECT_EQ(TableEntry(255), 165u);
}

TEST(PermutationHashTest, CaselessFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(PermutationHashTextCaseless("Hello World"), PermutationHashTextCaseless("hELLO wORLD"));
    EXPECT_EQ(PermutationHashTextCaseless("hello world"), PermutationHashText("HELLO WORLD"));
    EXPECT_EQ(PermutationHashTextCaseless("\xe9t\xe9_1"), PermutationHashText("\xe9T\xe9_1"))
        << "bytes from 0x80 up and non-letters stay as they are";
    // These two bytes differ by 0x20, just as 'A' and 'a' do, so a fold that ignored the letter
    // range would make them equal.
    EXPECT_NE(PermutationHashTextCaseless("\xe9"), PermutationHashTextCaseless("\xc9"));
}

TEST(PermutationHashTest, ByteWalkCountsEveryByteIncludingTerminators)
{
    const unsigned char plain[] = {'m', 'a', 'p', 's'};
    EXPECT_EQ(PermutationHashBytes(plain, 4), PermutationHashText("maps"));
    const unsigned char withNul[] = {'m', 'a', 0, 's'};
    // The length decides where the byte walk ends, so the zero and the 's' after it both count.
    // The text form stops at the zero.
    EXPECT_NE(PermutationHashBytes(withNul, 4), PermutationHashText("ma"));
    EXPECT_EQ(PermutationHashBytes(withNul, 2), PermutationHashText("ma"));
    EXPECT_EQ(PermutationHashBytes(withNul, 0), 0u);
}

TEST(PermutationHashTest, WordWalkGivesTheKnownValues)
{
    EXPECT_EQ(PermutationHash32(0), 0x835Cu);
    EXPECT_EQ(PermutationHash32(1), 0x83BBu);
    // The form that reads four bytes through a pointer must match the one that takes the value.
    for (unsigned int value : {0u, 1u, 0x12345678u, 0xFFFFFFFFu})
        EXPECT_EQ(PermutationHashKey4(&value), PermutationHash32(value)) << value;

    // Bytes 1, 2, 3 ... read as little-endian words, one byte off alignment.
    unsigned char buffer[17];
    for (int i = 0; i < 16; ++i)
        buffer[1 + i] = static_cast<unsigned char>(i + 1);
    EXPECT_EQ(PermutationHashKey8(buffer + 1), 0xBDD1u);
    EXPECT_EQ(PermutationHashKey12(buffer + 1), 0xB9F1u);
    EXPECT_EQ(PermutationHashKey16(buffer + 1), 0xFBF0u);
}

TEST(HashTextCaselessMul33Test, StartsFromTheSeedAndIgnoresCase)
{
    EXPECT_EQ(HashTextCaselessMul33(""), 0xAAAAAAAAu);
    // Worked in 32 bits: the seed times 33 wraps to -22, and adding 'a' (97) gives 75. Then 75 *
    // 33 + 98 = 2573 and 2573 * 33 + 99 = 85008, which is 0x14C10. Capitals are lowered before
    // they are added.
    EXPECT_EQ(HashTextCaselessMul33("abc"), 0x00014C10u);
    EXPECT_EQ(HashTextCaselessMul33("ABC"), 0x00014C10u);
    EXPECT_NE(HashTextCaselessMul33("\xc9"), HashTextCaselessMul33("\xe9"));
}

// The published check of a hash: keys {}, {0}, {0, 1} ... {0 .. 254} hashed
// with seeds 256 down to 1, then the row of results hashed with seed 0; the
// low 32 bits of that are the verification value.
template <class Result, class HashFunction>
uint32_t VerificationValue(HashFunction hash)
{
    std::vector<unsigned char> key(256);
    std::vector<unsigned char> results(256 * sizeof(Result));
    for (int i = 0; i < 256; ++i)
    {
        key[i] = static_cast<unsigned char>(i);
        // The key is the first i bytes, so the byte just stored comes into use on the next pass.
        // The first pass hashes an empty key with seed 256.
        const Result h = hash(key.data(), i, 256 - i);
        // Results are laid out low byte first whatever the machine's own order, since the final
        // hash reads them as bytes. A 32-bit hash fills 1024 bytes, a 64-bit one 2048.
        for (size_t b = 0; b < sizeof(Result); ++b)
            results[i * sizeof(Result) + b] = static_cast<unsigned char>(uint64_t(h) >> (8 * b));
    }
    return uint32_t(hash(results.data(), int(results.size()), 0));
}

TEST(MurmurHashTest, AgreesWithThePublishedVerificationValues)
{
    EXPECT_EQ(VerificationValue<uint32_t>(MurmurHash2), 0x27864C1Eu);
    EXPECT_EQ(VerificationValue<uint64_t>(MurmurHash64B), 0xDD537C05u);
    EXPECT_EQ(MurmurHash2("", 0, 0), 0u);
}

TEST(MurmurHashTest, UnalignedDataHashesAsAligned)
{
    const char text[] = "The quick brown fox jumps over the lazy dog";
    std::vector<char> shifted(sizeof(text) + 3);
    memcpy(shifted.data() + 3, text, sizeof(text));
    // The lengths cover less than one word, whole words, words with a tail, and the full text of
    // 43 characters without its terminator.
    for (int length : {3, 4, 7, 8, 13, 43})
    {
        EXPECT_EQ(MurmurHash2(shifted.data() + 3, length, 7), MurmurHash2(text, length, 7)) << length;
        EXPECT_EQ(MurmurHash64B(shifted.data() + 3, length, 7), MurmurHash64B(text, length, 7)) << length;
    }
}

TEST(MurmurHashTest, LowercaseHashesTheLoweredTextOfAnyLength)
{
    // Far longer than any scratch buffer a copy could have used.
    std::string text;
    for (int i = 0; text.size() < 20000; ++i)
        text += (i % 3 == 0) ? "Maps/Puzzles/\xc9T\xc9_" : "chamber_";
    std::string lowered = text;
    for (char& c : lowered)
    {
        // Only A to Z are lowered. The 0xC9 bytes stay, so a fold that depended on the locale
        // would show up as a different hash.
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    for (size_t length : {size_t(0), size_t(1), size_t(5), size_t(31), text.size()})
    {
        const std::string part = text.substr(0, length);
        // The part ends at its terminator, which sets the length for the lowercase form. The plain
        // hash gets the same length as a number and reads the front of the full lowered text.
        EXPECT_EQ(MurmurHash2Lowercase(part.c_str(), 99), MurmurHash2(lowered.data(), int(length), 99)) << length;
    }
}

}  // namespace
