/*
 * Two families of hashes built from small shared steps. The permutation hashes chain bytes through
 * a fixed table, each lookup feeding the next, and join two 8-bit values into a 16-bit result. The
 * Murmur hashes mix four-byte blocks, then the leftover bytes, then scramble the final state. Case
 * folding is a template argument applied to each byte as it is read, so the caseless variants need
 * no copy of the text. Nothing here keeps state between calls.
 */
#include "foundation/hash.h"

#include <string.h>

namespace {

// A permutation of 0 to 255. Saved string-pool images depend on these values.
const unsigned int g_PermutationTable[256] = {
    238, 164, 191, 168, 115, 16,  142, 11,  213, 214, 57,  151, 248, 252, 26,  198,
    13,  105, 102, 25,  43,  42,  227, 107, 210, 251, 86,  66,  83,  193, 126, 108,
    131, 3,   64,  186, 192, 81,  37,  158, 39,  244, 14,  254, 75,  30,  2,   88,
    172, 176, 255, 69,  0,   45,  116, 139, 23,  65,  183, 148, 33,  46,  203, 20,
    143, 205, 60,  197, 118, 9,   171, 51,  233, 135, 220, 49,  71,  184, 82,  109,
    36,  161, 169, 150, 63,  96,  173, 125, 113, 67,  224, 78,  232, 215, 35,  219,
    79,  181, 41,  229, 149, 153, 111, 217, 21,  72,  120, 163, 133, 40,  122, 140,
    208, 231, 211, 200, 160, 182, 104, 110, 178, 237, 15,  101, 27,  50,  24,  189,
    177, 130, 187, 92,  253, 136, 100, 212, 19,  174, 70,  22,  170, 206, 162, 74,
    247, 5,   47,  32,  179, 117, 132, 195, 124, 123, 245, 128, 236, 223, 12,  84,
    54,  218, 146, 228, 157, 94,  106, 31,  17,  29,  194, 34,  56,  134, 239, 246,
    241, 216, 127, 98,  7,   204, 154, 152, 209, 188, 48,  61,  87,  97,  225, 85,
    90,  167, 155, 112, 145, 114, 141, 93,  250, 4,   201, 156, 38,  89,  226, 196,
    1,   235, 44,  180, 159, 121, 119, 166, 190, 144, 10,  91,  76,  230, 221, 80,
    207, 55,  58,  53,  175, 8,   6,   52,  68,  242, 18,  222, 103, 249, 147, 129,
    138, 243, 28,  185, 62,  59,  240, 202, 234, 99,  77,  73,  199, 137, 95,  165,
};

inline unsigned int Permute(unsigned int index)
{
    return g_PermutationTable[index & 0xFF];
}

// Case folding of ASCII letters only, so that hashes do not depend on the
// process locale.
inline unsigned char UpperAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

inline unsigned char LowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline unsigned char Unchanged(unsigned char c)
{
    return c;
}

// Two accumulators: even-numbered bytes update one, odd-numbered the other.
class PermutationWalk
{
public:
    // Each accumulator is computed from the other one, so every byte depends on all those before
    // it. A single byte 0 sets m_Even to table entry 0, which is 238, and the result is 238 * 256
    // = 60928.
    void Add(unsigned char byte)
    {
        if (m_OddNext)
            m_Odd = Permute(m_Even ^ byte);
        else
            m_Even = Permute(m_Odd ^ byte);
        m_OddNext = !m_OddNext;
    }
    // Table entries stay below 256, so the halves cannot overlap. No input at all gives 0.
    unsigned int Result() const { return (m_Even << 8) | m_Odd; }

private:
    unsigned int m_Even = 0;
    unsigned int m_Odd = 0;
    bool m_OddNext = false;
};

// Stops at the terminator without hashing it; text must not be null.
template <unsigned char (*Fold)(unsigned char)>
unsigned int HashTerminatedText(const char* text)
{
    PermutationWalk walk;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        walk.Add(Fold(*c));
    return walk.Result();
}

inline uint32_t ReadWord(const unsigned char* bytes)
{
    // Assembled byte by byte, so the address needs no alignment and the result is the same on a
    // big-endian machine.
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

// Runs through each word from byte 3 down to byte 0, with seed carrying the chain into the next
// word. The starting seed reads byte 1 before the loop, so wordCount must be at least 1, and that
// byte counts twice in the first word.
unsigned int HashWords(const void* key, int wordCount)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(key);
    unsigned int seed = Permute(bytes[1]);
    unsigned int c = 0;
    for (int word = 0; word < wordCount; ++word, bytes += 4)
    {
        c = Permute(bytes[1] ^ Permute(bytes[2] ^ Permute(bytes[3] ^ seed)));
        seed = Permute(bytes[0] ^ c);
    }
    // The last word's b0 step doubles as the low byte of the result.
    return (c << 8) | seed;
}

// The standard MurmurHash2 constants; another value would change every hash built on them.
constexpr uint32_t kMurmurMultiplier = 0x5BD1E995;
constexpr int kMurmurShift = 24;

inline uint32_t MurmurMixBlock(uint32_t k)
{
    k *= kMurmurMultiplier;
    k ^= k >> kMurmurShift;
    return k * kMurmurMultiplier;
}

inline void MurmurAddBlock(uint32_t& h, uint32_t block)
{
    h *= kMurmurMultiplier;
    h ^= MurmurMixBlock(block);
}

// The last 1 to 3 bytes; nothing for none.
template <unsigned char (*Fold)(unsigned char)>
inline void MurmurAddTail(uint32_t& h, const unsigned char* tail, int remaining)
{
    // Expects 0 to 3 bytes. The cases fall through so that the multiplication runs once for any
    // tail: bytes 1, 2, 3 xor 0x030201 into h and then multiply.
    switch (remaining)
    {
    case 3:
        h ^= uint32_t(Fold(tail[2])) << 16;
        [[fallthrough]];
    case 2:
        h ^= uint32_t(Fold(tail[1])) << 8;
        [[fallthrough]];
    case 1:
        h ^= Fold(tail[0]);
        h *= kMurmurMultiplier;
        break;
    default:
        break;
    }
}

template <unsigned char (*Fold)(unsigned char)>
unsigned int MurmurHash2Folded(const unsigned char* data, int length, unsigned int seed)
{
    // The length enters the start value, so data differing only in trailing zero bytes starts from
    // different states. Empty data with seed 0 hashes to 0.
    uint32_t h = seed ^ uint32_t(length);
    int remaining = length;
    for (; remaining >= 4; remaining -= 4, data += 4)
    {
        // Folding before the word is assembled makes the lowercase hash equal the plain hash of
        // text that was lowered beforehand.
        unsigned char block[4] = {Fold(data[0]), Fold(data[1]), Fold(data[2]), Fold(data[3])};
        MurmurAddBlock(h, ReadWord(block));
    }
    MurmurAddTail<Fold>(h, data, remaining);
    // Shifts high bits down and multiplies again, so that the last bytes mixed in also reach the
    // low bits.
    h ^= h >> 13;
    h *= kMurmurMultiplier;
    h ^= h >> 15;
    return h;
}

}  // namespace

unsigned int PermutationHashText(const char* text)
{
    return HashTerminatedText<Unchanged>(text);
}

unsigned int PermutationHashTextCaseless(const char* text)
{
    return HashTerminatedText<UpperAscii>(text);
}

unsigned int PermutationHashBytes(const unsigned char* data, int count)
{
    PermutationWalk walk;
    for (int i = 0; i < count; ++i)
        walk.Add(data[i]);
    return walk.Result();
}

unsigned int PermutationHash32(unsigned int value)
{
    // Split with the low byte first, so the result equals PermutationHashKey4 over the same value
    // stored little-endian.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return HashWords(bytes, 1);
}

unsigned int PermutationHashKey4(const void* key)
{
    return HashWords(key, 1);
}

unsigned int PermutationHashKey8(const void* key)
{
    return HashWords(key, 2);
}

unsigned int PermutationHashKey12(const void* key)
{
    return HashWords(key, 3);
}

unsigned int PermutationHashKey16(const void* key)
{
    return HashWords(key, 4);
}

unsigned int HashTextCaselessMul33(const char* text)
{
    // The arithmetic wraps at 32 bits. The start value times 33 wraps to 0xFFFFFFEA, so both "a"
    // and "A" give 0xFFFFFFEA + 97, which wraps to 75.
    uint32_t h = 0xAAAAAAAA;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        h = h * 33 + LowerAscii(*c);
    return h;
}

unsigned int MurmurHash2(const void* data, int length, unsigned int seed)
{
    return MurmurHash2Folded<Unchanged>(static_cast<const unsigned char*>(data), length, seed);
}

unsigned int MurmurHash2Lowercase(const char* text, unsigned int seed)
{
    return MurmurHash2Folded<LowerAscii>(reinterpret_cast<const unsigned char*>(text), int(strlen(text)), seed);
}

// Words go alternately to h1 and h2. With 15 bytes, the loop takes the first 8, bytes 8 to 11 go
// to h1, and the last 3 go to h2 as its tail.
uint64_t MurmurHash64B(const void* data, int length, unsigned int seed)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint32_t h1 = seed ^ uint32_t(length);
    uint32_t h2 = 0;
    int remaining = length;
    for (; remaining >= 8; remaining -= 8, bytes += 8)
    {
        MurmurAddBlock(h1, ReadWord(bytes));
        MurmurAddBlock(h2, ReadWord(bytes + 4));
    }
    if (remaining >= 4)
    {
        MurmurAddBlock(h1, ReadWord(bytes));
        remaining -= 4;
        bytes += 4;
    }
    MurmurAddTail<Unchanged>(h2, bytes, remaining);
    // Each half is folded into the other in turn, using the value just updated, so the order of
    // these steps is part of the result.
    h1 ^= h2 >> 18;
    h1 *= kMurmurMultiplier;
    h2 ^= h1 >> 22;
    h2 *= kMurmurMultiplier;
    h1 ^= h2 >> 17;
    h1 *= kMurmurMultiplier;
    h2 ^= h1 >> 19;
    h2 *= kMurmurMultiplier;
    return (uint64_t(h1) << 32) | h2;
}
