// Wide text (UTF-32 on this platform) to UTF-8.
#include <string.h>

#include "keel/keyvaluessystem.h"

namespace {

// Bytes of the UTF-8 form of a code point; invalid ones become U+FFFD.
int EncodeCodePoint(unsigned long cp, char out[4])
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80)
    {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

int V_UnicodeToUTF8(const wchar_t* unicode, char* utf8, int size)
{
    if (!unicode || !utf8 || size <= 0)
        return 0;
    int written = 0;
    for (; *unicode; ++unicode)
    {
        char bytes[4];
        int count = EncodeCodePoint(static_cast<unsigned long>(*unicode), bytes);
        if (written + count >= size)
            break;  // a character never gets split
        memcpy(utf8 + written, bytes, size_t(count));
        written += count;
    }
    utf8[written] = '\0';
    return written + 1;
}
