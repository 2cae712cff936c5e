// Conversions between multibyte, wide (4-byte), UTF-8 and UCS-2 text, hex and
// escape encoders, small list parsers, a strided block copy, a line-end
// normaliser and the rules for where a line of wide text may break.
//
// Sizes are capacities in bytes including the terminator, as for the other
// string tools. Wide text to UTF-8 is the runtime's V_UnicodeToUTF8.
#pragma once

#include <wchar.h>

// ---- Multibyte and wide text (current locale) ------------------------------------
// Both return the characters converted (the terminator not counted), or -1
// for text invalid in the locale, which leaves dest empty. dest is always
// terminated when it has room for one character; srcLength is not used.
int V_MultiByteToWide(const char* src, int srcLength, wchar_t* dest, int destBytes);
int V_MultiByteToWideTerminated(const char* src, wchar_t* dest, int destBytes);
// Bytes converted; never splits a multibyte character.
int V_WideToMultiByte(const wchar_t* src, int srcLength, char* dest, int destSize);
int V_WideToMultiByteTerminated(const wchar_t* src, char* dest, int destSize);

// ---- Unicode forms through iconv ---------------------------------------------------
// Each returns -1 when the conversion is not available, 0 when the text
// could not be converted (what fitted stays in dest), otherwise the value
// given per function.

// Terminated UCS-2 in (read no further than bytes), terminated wide text in
// bytes out; returns the output bytes left over.
int V_UCS2ToWide(const void* ucs2, wchar_t* dest, int bytes);
// srcBytes of wide text in (no terminator written); returns srcBytes / 4.
int V_WideToUCS2(const wchar_t* src, int srcBytes, void* dest, int destBytes);
// Terminated UCS-2 in, terminated UTF-8 out; returns the output bytes left over.
int V_UCS2ToUTF8(const unsigned short* ucs2, char* dest, int destSize);
// length bytes of UTF-8 in, terminated UCS-2 out; returns length.
int V_UTF8ToUCS2(const char* utf8, int length, unsigned short* dest, int destBytes);

// ---- Hex -------------------------------------------------------------------------------
// 0..15 for a hex digit, 48 for anything else.
int HexDigitValue(char c);
// 0..15 for a hex digit, -1 for anything else.
int HexDigitValueStrict(char c);
// Zero-fills out, then decodes whole digit pairs of the first hexLength
// characters until out is full.
void V_HexTextToBytes(const char* hex, int hexLength, unsigned char* out, int outSize);
// Lower-case digits, as many as fit.
void V_BytesToHexText(const unsigned char* bytes, int count, char* out, int outSize);
// False unless hex has exactly 2 * count digits, all valid.
bool V_HexDecode(const char* hex, unsigned char* out, int count);
// Upper-case digits; out needs 2 * count + 1 bytes.
bool V_HexEncode(char* out, const unsigned char* bytes, int count);

// ---- Escapes and parsing ---------------------------------------------------------------
// A new[] copy with tab, line feed, carriage return, double quote and
// backslash written as C escapes; the caller frees it with delete[].
char* V_EscapeText(const char* s);
// Up to count space-separated decimal ints (from the first 127 characters);
// the values not read are 0.
void V_ParseIntList(int* values, int count, const char* text);
// Four space-separated ints, each kept in one byte.
void V_ParseColor4(unsigned char* out, const char* text);
// Copies slices x rows rows of rowBytes bytes between two strided layouts.
void V_CopyStrided(void* dest, const void* src, int rowBytes, int rows, int slices, int srcRowStride,
                   int srcSliceStride, int destRowStride, int destSliceStride);
// Every "\r\n" becomes "\n", in place.
void V_CollapseCRLF(char* text);

// ---- Line breaking of wide text -------------------------------------------------------
bool V_CanBreakAfter(wchar_t c);
bool V_CanBreakBefore(wchar_t c);
// Whether a run of the same character may be broken inside.
bool V_CanSplitRepeated(wchar_t c);
// Whitespace other than the no-break spaces.
bool V_IsBreakingSpace(wchar_t c);
// Whether a line may break between pair[0] and pair[1].
bool V_CanBreakBetween(const wchar_t* pair);
