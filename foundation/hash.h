// Hash functions. The permutation hashes walk a fixed 256-entry table and
// give 16-bit results (in an unsigned int); saved string-pool images hold
// their bucket numbers, so the table must never change. The block hashes are
// MurmurHash2 and its 64-bit variant for 32-bit platforms, MurmurHash64B.
// All are pure and thread-safe; multi-byte reads are little-endian.
#pragma once

#include <stdint.h>

// ---- Permutation hashes (16-bit) -----------------------------------------------
// The characters up to the terminator.
unsigned int PermutationHashText(const char* text);
// The same with A to Z taken as upper case; other bytes as they are.
unsigned int PermutationHashTextCaseless(const char* text);
// Exactly count bytes, terminators included.
unsigned int PermutationHashBytes(const unsigned char* data, int count);
// The four bytes of value.
unsigned int PermutationHash32(unsigned int value);
// Keys of 1, 2, 3 or 4 32-bit words; key needs no particular alignment.
unsigned int PermutationHashKey4(const void* key);
unsigned int PermutationHashKey8(const void* key);
unsigned int PermutationHashKey12(const void* key);
unsigned int PermutationHashKey16(const void* key);

// ---- Multiplicative and block hashes (32 and 64 bits) ----------------------------
// h = h * 33 + byte over the text with A to Z lowered, from 0xAAAAAAAA.
unsigned int HashTextCaselessMul33(const char* text);
unsigned int MurmurHash2(const void* data, int length, unsigned int seed);
// MurmurHash2 of the text as if A to Z were lowered; the text is not copied.
unsigned int MurmurHash2Lowercase(const char* text, unsigned int seed);
// The seed's upper half is 0.
uint64_t MurmurHash64B(const void* data, int length, unsigned int seed);
