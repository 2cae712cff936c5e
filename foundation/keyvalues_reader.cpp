// Tree text into KeyValues trees.
//
// The reader is tolerant: a syntax error is a console warning naming the file
// and the key path, the block being read ends there and the enclosing level
// goes on reading; a load as a whole always succeeds. Files pull in other
// files with "#include" (appended after the root) and "#base" (merged into the
// root as defaults), and keys may carry bracketed conditions.
//
// Text whose bytes are all in memory is tokenized through a plain pointer;
// a buffer that slides a window over a file is read through its own
// operations. Both give the same tokens.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <emmintrin.h>

#include <charconv>
#include <system_error>

#include "foundation/keynamehash.h"
#include "foundation/keynodememory.h"
#include "foundation/keyvalues.h"
#include "foundation/strtools.h"
#include "foundation/utlbuffer.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"
#include "host/filesystem.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"
#include "keel/threadtools.h"

namespace {

constexpr int kTokenSize = 1024;
constexpr int kErrorStackSize = 64;
constexpr int kIncludePathSize = 512;
// Included files include further files at most this deep, so that a file
// including itself ends.
constexpr int kMaxIncludeDepth = 8;
// And one load reads at most this many included files in all: within the
// depth limit, a file that includes another twice at each level would still
// read 2^8 files, and one that includes it 16 times 16^8.
constexpr int kMaxIncludesPerLoad = 64;

// Process-wide reader state, touched only under the reader lock. Every
// member is constant-initialized, so that the state needs no guard on each
// of the several asks a block read makes for it.
struct ReaderState
{
    char token[kTokenSize] = {};
    int tokenLength = 0;
    HKeySymbol errorStack[kErrorStackSize] = {};
    int errorDepth = 0;
    int errorMaxIndex = 0;
    const char* fileName = "NULL";
    int includeDepth = 0;
    // Included files read by the outermost load under way, and whether it
    // has said that it reads no more.
    int includesRead = 0;
    bool includeLimitReported = false;
    // Where the keys of the load under way, included files' among them, get
    // their memory; null between loads.
    KeyNodeArena* arena = nullptr;
    // The load under way met the end of its text (or a NUL byte, which ends
    // it too) inside a block or a quoted text: the text was cut short.
    bool textCutShort = false;
    // Where it first met the end: the blocks open there, and whether the
    // key it was reading ran into the end.
    int cutDepth = 0;
    bool cutKey = false;
    // Where the reports of the load under way are held until it is known
    // whether its text was whole; null while they are printed at once.
    CUtlDynArray<CUtlText>* heldReports = nullptr;
    // The last error reported in the load under way, as it was printed.
    struct Report
    {
        bool made = false;
        char message[160] = {};
        const char* fileName = nullptr;
        int depth = 0;
        int maxIndex = 0;
        HKeySymbol stack[kErrorStackSize] = {};
    } lastReport;
};

ReaderState& State()
{
    static ReaderState state;
    return state;
}

// The evaluator of bracketed conditions, used under the reader lock.
CExpressionEvaluator& ConditionEvaluator()
{
    static CExpressionEvaluator evaluator;
    return evaluator;
}

CThreadFastMutex& ReaderLock()
{
    static CThreadFastMutex lock;
    return lock;
}

// ---- Key names ----------------------------------------------------------------------------

// The host's symbols of recently read key names. A chamber file repeats a
// few dozen names tens of thousands of times, and the host keeps a name's
// symbols for the life of the process, so each is asked for once. Used
// under the reader lock; the table is static so that it takes no memory
// from the allocator.
class KeyNameSymbols
{
public:
    // Returns the name's entry, or -1 where the name is not kept.
    int Lookup(const char* name, int length, HKeySymbol* nameSymbol, HKeySymbol* caseSymbol)
    {
        if (length >= kMaxCachedName)
        {
            AskHost(name, nameSymbol, caseSymbol);
            m_nLast = kNoName;
            return -1;
        }
        // The keys of a file's blocks come in the same order block after
        // block: the names that followed the last one the last times are
        // tried first, and a match spares hashing the name.
        for (const int predicted : m_Entries[m_nLast].next)
        {
            if (Holds(m_Entries[predicted], name, length))
            {
                Take(predicted, nameSymbol, caseSymbol);
                Follow(predicted);
                return predicted;
            }
        }
        const uint32_t hash = HashKeyName(name, size_t(length));
        for (int probe = 0; probe < kMaxProbes; ++probe)
        {
            const int index = int((hash + uint32_t(probe)) & (kEntries - 1));
            Entry& entry = m_Entries[index];
            if (entry.length == 0)
            {
                AskHost(name, nameSymbol, caseSymbol);
                entry.hash = hash;
                entry.length = uint8_t(length + 1);
                memcpy(entry.text, name, size_t(length));
                entry.text[length] = '"';
                entry.plain = IsPlainName(name, length);
                entry.nameSymbol = *nameSymbol;
                entry.caseSymbol = *caseSymbol;
                entry.fields = KeyValues::FieldsOfSymbols(*nameSymbol, *caseSymbol);
                Follow(index);
                return index;
            }
            if (entry.hash == hash && Holds(entry, name, length))
            {
                Take(index, nameSymbol, caseSymbol);
                Follow(index);
                return index;
            }
        }
        AskHost(name, nameSymbol, caseSymbol);  // a crowded neighbourhood: not kept
        m_nLast = kNoName;
        return -1;
    }

    // The entry of a name predicted to follow the last one looked up whose
    // text, with its closing quote, is the text at p, which has 32 bytes to
    // read; -1 for none. A match is the name a quoted text opening just
    // before p holds, and its symbols, without finding its end or hashing it.
    int MatchPredicted(const unsigned char* p) const
    {
        for (const int predicted : m_Entries[m_nLast].next)
        {
            if (m_Entries[predicted].plain && HoldsQuoted(m_Entries[predicted], p))
                return predicted;
        }
        return -1;
    }

    int MatchedLength(int index) const { return m_Entries[index].length - 1; }

    // The entry of a name predicted to follow the last one looked up whose
    // key head (LearnHead) is the text at p, which has kMaxKeyHead bytes to
    // read; -1 for none. Written text repeats each key's line break,
    // indentation, quotes and gap exactly, so that one match takes them all.
    int MatchPredictedHead(const unsigned char* p) const
    {
        const int16_t(&next)[2] = m_Entries[m_nLast].next;
        if (HoldsHead(m_Entries[next[0]], p))
            return next[0];
        if (HoldsHead(m_Entries[next[1]], p))
            return next[1];
        return -1;
    }

    int HeadLength(int index) const { return m_Entries[index].headLength; }

    // Keeps the text of a plain key whose name is the entry's at index (-1:
    // none): from the end of the token before it, through whitespace, the
    // quoted name and whitespace, to the value's opening quote or the
    // block's brace. Only whitespace and a plain name lie in it, so that the
    // text matching it reads the same in either escape mode.
    void LearnHead(int index, const unsigned char* head, size_t length)
    {
        if (index < 0 || length > size_t(kMaxKeyHead) || !m_Entries[index].plain)
            return;
        Entry& entry = m_Entries[index];
        memcpy(entry.head, head, length);
        entry.headLength = uint8_t(length);
    }

    // The name of a MatchPredicted or MatchPredictedHead entry, looked up:
    // its symbols as a node keeps them, and the symbol as written.
    void TakeMatched(int index, KeyValues::SymbolFields* fields, HKeySymbol* caseSymbol)
    {
        *fields = m_Entries[index].fields;
        *caseSymbol = m_Entries[index].caseSymbol;
        Follow(index);
    }

    // Name bytes of a plain quoted text up to its closing quote, which the
    // entry's text holds after them: no quote, NUL or byte that escapes in
    // either mode, and the whole within two compares of sixteen bytes.
    static bool IsPlainName(const char* name, int length)
    {
        if (length + 1 > 32)
            return false;
        for (int i = 0; i < length; ++i)
        {
            if (name[i] == '"' || name[i] == '\\' || name[i] == 0x7F || name[i] == '\0')
                return false;
        }
        return true;
    }

    // The longest key head kept, which fills its entry's first cache line:
    // a chamber file's longest property name with its indentation, quotes
    // and gap is 34 bytes.
    static constexpr int kMaxKeyHead = 40;

private:
    static constexpr int kEntries = 2048;
    static constexpr int kMaxProbes = 8;
    static constexpr int kMaxCachedName = 40;
    // The entry after the table's, which stands for no name: never free, plain
    // or holding a name, it is last or next where no name is, so that no
    // step asks whether there is one.
    static constexpr int16_t kNoName = kEntries;
    static_assert(kEntries + 1 <= INT16_MAX, "an entry's index fits its successor field");

    // Two cache lines, so that an entry's place is its index shifted: the
    // first holds all that a key read by its head needs, the second the
    // name's text for the lookups by text.
    struct alignas(64) Entry
    {
        // The entries looked up after this one the last two different times,
        // the latest first: an item block's properties differ from kind to
        // kind, and two cover the kinds that alternate.
        int16_t next[2] = {kNoName, kNoName};
        uint8_t headLength = 0;  // 0 while no head is kept
        HKeySymbol nameSymbol;
        HKeySymbol caseSymbol;
        KeyValues::SymbolFields fields;  // of nameSymbol and caseSymbol
        unsigned char head[kMaxKeyHead];

        alignas(64) uint32_t hash;
        uint8_t length;  // the name's length + 1; 0 for a free entry
        bool plain;      // a MatchPredicted candidate (IsPlainName)
        char text[kMaxCachedName];  // the name, then a double quote
    };
    static_assert(kMaxCachedName >= 32, "an entry holds two compares of sixteen bytes");
    static_assert(offsetof(Entry, hash) == 64 && sizeof(Entry) == 128, "an entry's head fills one cache line");

    // name lies in the reader's token, so that sixteen bytes can be read
    // from it as from an entry's text: most names are compared in one go.
    static bool Holds(const Entry& entry, const char* name, int length)
    {
        static_assert(kMaxCachedName >= 16 && kTokenSize >= 16, "sixteen bytes can be read from both names");
        if (entry.length != length + 1)
            return false;
        if (length > 16)
            return memcmp(entry.text, name, size_t(length)) == 0;
        const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entry.text)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(name)));
        const unsigned needed = (1u << length) - 1;
        return (unsigned(_mm_movemask_epi8(same)) & needed) == needed;
    }

    // Whether text starts with the entry's key head; text has kMaxKeyHead
    // bytes to read. Up to three compares of sixteen bytes, the last ending
    // where the head ends.
    static bool HoldsHead(const Entry& entry, const unsigned char* text)
    {
        static_assert(kMaxKeyHead <= 48, "three compares of sixteen bytes cover a head");
        const int bytes = entry.headLength;
        unsigned same = EqualBytes16(entry.head, text);
        if (bytes <= 16)
        {
            const unsigned needed = (1u << bytes) - 1;
            return bytes != 0 && (same & needed) == needed;
        }
        same &= EqualBytes16(entry.head + bytes - 16, text + bytes - 16);
        if (bytes > 32)
            same &= EqualBytes16(entry.head + 16, text + 16);
        return same == 0xFFFFu;
    }

    // A bit for each of the sixteen bytes at a and b that are equal (SSE2).
    static unsigned EqualBytes16(const void* a, const void* b)
    {
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(static_cast<const __m128i*>(a)),
                                                         _mm_loadu_si128(static_cast<const __m128i*>(b)))));
    }

    // Whether text holds the entry's name and closing quote; text has as
    // many bytes to read as that, and sixteen at least.
    static bool HoldsQuoted(const Entry& entry, const unsigned char* text)
    {
        const int bytes = entry.length;  // the name's and its closing quote's
        const unsigned first = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry.text)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text)))));
        if (bytes <= 16)
        {
            const unsigned needed = (1u << bytes) - 1;
            return (first & needed) == needed;
        }
        // The second sixteen end at the quote, overlapping the first.
        const unsigned second = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry.text + bytes - 16)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + bytes - 16)))));
        return (first & second) == 0xFFFFu;
    }

    void Take(int index, HKeySymbol* nameSymbol, HKeySymbol* caseSymbol)
    {
        *nameSymbol = m_Entries[index].nameSymbol;
        *caseSymbol = m_Entries[index].caseSymbol;
    }

    // Records that the entry at index followed the last one looked up.
    void Follow(int index)
    {
        int16_t(&next)[2] = m_Entries[m_nLast].next;
        if (next[0] != index)
        {
            next[1] = next[0];
            next[0] = int16_t(index);
        }
        m_nLast = int16_t(index);
    }

    static void AskHost(const char* name, HKeySymbol* nameSymbol, HKeySymbol* caseSymbol)
    {
        *nameSymbol = INVALID_KEY_SYMBOL;
        *caseSymbol = KeyValuesSystem()->GetSymbolForStringCaseSensitive(*nameSymbol, name, true);
    }

    Entry m_Entries[kEntries + 1];  // the table, then kNoName's
    int16_t m_nLast = kNoName;      // the entry of the name looked up last
};

KeyNameSymbols& NameSymbols()
{
    static KeyNameSymbols symbols;
    return symbols;
}

// ---- Error path ---------------------------------------------------------------------

// The entries a report prints as its key path: none before the load's first
// block, else every one up to the deepest key entry the load has used, so
// that the path ends at the key in fault (once a deeper block has closed, at
// the last key read in it, marked as closed).
int PrintedPathEntries(const ReaderState& state)
{
    if (state.errorMaxIndex <= 0)
        return 0;
    return state.errorMaxIndex < kErrorStackSize ? state.errorMaxIndex + 1 : kErrorStackSize;
}

// The report would print what the last one printed, the same message at the
// same place, with nothing read since that forgets it (a key, a block or an
// include line). Text that is no tree text at all (a note, a damaged file)
// would otherwise say "missing {" once for every word in it.
bool RepeatsLastReport(const ReaderState& state, const char* message)
{
    const ReaderState::Report& last = state.lastReport;
    if (!last.made || strncmp(last.message, message, sizeof(last.message)) != 0 || last.fileName != state.fileName ||
        last.depth != state.errorDepth || last.maxIndex != state.errorMaxIndex)
        return false;
    const int entries = PrintedPathEntries(state);
    for (int i = 0; i < entries; ++i)
        if (last.stack[i] != state.errorStack[i])
            return false;
    return true;
}

void RememberReport(ReaderState& state, const char* message)
{
    ReaderState::Report& last = state.lastReport;
    last.made = true;
    snprintf(last.message, sizeof(last.message), "%s", message);
    last.fileName = state.fileName;
    last.depth = state.errorDepth;
    last.maxIndex = state.errorMaxIndex;
    const int entries = PrintedPathEntries(state);
    for (int i = 0; i < entries; ++i)
        last.stack[i] = state.errorStack[i];
}

// Text read since the last report: a fault after it is a new one.
void ForgetLastReport(ReaderState& state) { state.lastReport.made = false; }

// One piece of a report: printed, or held for the load to print or drop.
void SayReportPiece(ReaderState& state, const CUtlText& piece)
{
    if (state.heldReports)
        state.heldReports->AddToTail(piece);
    else
        Warning("%s", piece.Text());
}

void ReportError(const char* message)
{
    ReaderState& state = State();
    if (RepeatsLastReport(state, message))
        return;
    RememberReport(state, message);
    CUtlText piece;
    piece.AssignFormatted("KeyValues Error: %s in file %s\n", message, state.fileName);
    SayReportPiece(state, piece);
    const int entries = PrintedPathEntries(state);
    for (int i = 0; i < entries; ++i)
    {
        if (state.errorStack[i] == INVALID_KEY_SYMBOL)
            continue;
        const char* name = KeyValuesSystem()->GetStringForSymbol(state.errorStack[i]);
        piece.AssignFormatted(i < state.errorDepth ? "%s, " : "(*%s*), ", name);
        SayReportPiece(state, piece);
    }
    SayReportPiece(state, CUtlText("\n"));
}

// The text ended where the reader stands: inside the block levels open now,
// and inside the key it reads when keyCut. The deepest place counts, where
// the end was met first; the blocks around it meet it again as they close.
void NoteTextCut(bool keyCut)
{
    ReaderState& state = State();
    const int depth = state.errorDepth / 2;
    if (!state.textCutShort || depth > state.cutDepth)
    {
        state.cutDepth = depth;
        state.cutKey = keyCut;
    }
    else if (depth == state.cutDepth)
    {
        state.cutKey = state.cutKey || keyCut;
    }
    state.textCutShort = true;
}

// Pushes an entry; returns its index. Entries past the stack's end are
// counted but not kept.
int PushErrorEntry(HKeySymbol symbol)
{
    ReaderState& state = State();
    int index = state.errorDepth++;
    if (index < kErrorStackSize)
        state.errorStack[index] = symbol;
    return index;
}

// The two entries of one block level: the block's name and its current key.
class ErrorStackLevel
{
public:
    explicit ErrorStackLevel(HKeySymbol blockName) : m_State(State())
    {
        PushErrorEntry(blockName);
        const int keyIndex = PushErrorEntry(INVALID_KEY_SYMBOL);
        if (keyIndex > m_State.errorMaxIndex)
            m_State.errorMaxIndex = keyIndex;
        m_pKey = keyIndex < kErrorStackSize ? &m_State.errorStack[keyIndex] : &m_UnkeptKey;
        ForgetLastReport(m_State);
    }
    ~ErrorStackLevel() { m_State.errorDepth -= 2; }
    ErrorStackLevel(const ErrorStackLevel&) = delete;
    ErrorStackLevel& operator=(const ErrorStackLevel&) = delete;

    // Set once per key read: a store to where the entry is kept, and one
    // that makes a fault on this key a new one.
    void SetKey(HKeySymbol symbol)
    {
        *m_pKey = symbol;
        ForgetLastReport(m_State);
    }
    // Block levels open around this one, this one included.
    static int Depth() { return State().errorDepth / 2; }

private:
    ReaderState& m_State;
    HKeySymbol* m_pKey;
    HKeySymbol m_UnkeptKey = INVALID_KEY_SYMBOL;  // the entry of a level past the stack's end
};

// ---- Tokens -----------------------------------------------------------------------------

bool IsWhitespace(int c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The character an escape sequence's letter stands for; 0 for a letter
// that is no escape.
char EscapedCharacter(unsigned char letter)
{
    switch (letter)
    {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case 'b':
        return '\b';
    case 'r':
        return '\r';
    case 'f':
        return '\f';
    case 'a':
        return '\a';
    case '\\':
    case '?':
    case '\'':
    case '"':
        return char(letter);
    default:
        return '\0';
    }
}

// Sixteen bytes of text at a time, where they are there to read: a mask with
// bit i set for each byte i that is not whitespace, and one for each byte
// that is a double quote, the escape byte or NUL.
int NonWhitespaceMask(__m128i bytes)
{
    const __m128i space = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
    // 9 to 13 are the control whitespace: bytes - 9 is at most 4 unsigned.
    const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(9));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(4)), shifted);
    return ~_mm_movemask_epi8(_mm_or_si128(space, control)) & 0xFFFF;
}

int QuotedStopMask(__m128i bytes, unsigned char escape)
{
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i escapes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(escape)));
    const __m128i nul = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, escapes), nul));
}

__m128i LoadBytes(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Of the 32 bytes at p, those that are not whitespace and those that stop a
// plain quoted text (a double quote, the escape byte or NUL), a bit each.
struct KeyWindowMasks
{
    uint32_t nonWhitespace;
    uint32_t stops;
};

KeyWindowMasks MasksOf32(const unsigned char* p, unsigned char escape)
{
    const __m128i low = LoadBytes(p);
    const __m128i high = LoadBytes(p + 16);
    return {uint32_t(NonWhitespaceMask(low)) | (uint32_t(NonWhitespaceMask(high)) << 16),
            uint32_t(QuotedStopMask(low, escape)) | (uint32_t(QuotedStopMask(high, escape)) << 16)};
}

// The bits of mask above bit (0 to 31), without a branch: for bit 31 the
// unsigned 2 << 31 is 0, which keeps none.
uint32_t BitsAbove(uint32_t mask, int bit)
{
    return mask & ~((2u << bit) - 1u);
}

// Where the run of whitespace starting at p ends. Inlined, with the first
// byte tested alone: most keys' texts start where the last one's ended.
inline __attribute__((always_inline)) const unsigned char* SkipWhitespaceRun(const unsigned char* p,
                                                                              const unsigned char* end)
{
    if (p < end && !IsWhitespace(*p))
        return p;
    while (end - p >= 16)
    {
        const int mask = NonWhitespaceMask(LoadBytes(p));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
    while (p < end && IsWhitespace(*p))
        ++p;
    return p;
}

// SkipWhitespaceRun where whitespace is expected, between a key's name and
// value and after its value: sixteen bytes are tested at once from the
// start (SSE2), without first testing one alone.
inline __attribute__((always_inline)) const unsigned char* SkipExpectedWhitespace(const unsigned char* p,
                                                                                   const unsigned char* end)
{
    if (end - p >= 16)
    {
        const int mask = NonWhitespaceMask(LoadBytes(p));
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
    }
    return SkipWhitespaceRun(p, end);
}

// Copies the bytes of a quoted text from p that need no decoding (up to a
// quote, the escape byte, NUL or the end), at most room of them, into token;
// how many it copied. It reads and writes sixteen bytes at a time, so it
// stops short of the end and of the token's room: the caller's byte loop
// takes what remains.
int CopyPlainQuotedRun(const unsigned char* p, const unsigned char* end, unsigned char escape, char* token, int room)
{
    int copied = 0;
    while (end - p >= 16 && room - copied >= 16)
    {
        const __m128i bytes = LoadBytes(p);
        // All sixteen go in (there is room); the bytes from the first stop
        // on are written over or cut by the terminator.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(token + copied), bytes);
        const int mask = QuotedStopMask(bytes, escape);
        if (mask)
            return copied + __builtin_ctz(unsigned(mask));
        p += 16;
        copied += 16;
    }
    return copied;
}

// Appends the characters of an unquoted word to the token: past its room
// they are dropped, with one error for the token.
class WordCollector
{
public:
    explicit WordCollector(char* token) : m_pToken(token) {}
    void Add(char c)
    {
        if (m_nLength < kTokenSize - 1)
        {
            m_pToken[m_nLength++] = c;
        }
        else if (!m_bReportedOverflow)
        {
            m_bReportedOverflow = true;
            ReportError(" ReadToken overflow");
        }
    }
    // Terminates the token; its length.
    int Finish()
    {
        m_pToken[m_nLength] = '\0';
        return m_nLength;
    }

private:
    char* m_pToken;
    int m_nLength = 0;
    bool m_bReportedOverflow = false;
};

// Where a bracket section opens and closes inside a word; a closing bracket
// of an open section makes the word a condition.
void TrackBrackets(int c, bool* inBracket, bool* conditional)
{
    if (c == '[')
    {
        *inBracket = true;
    }
    else if (c == ']' && *inBracket)
    {
        *inBracket = false;
        *conditional = true;
    }
}

bool EndsWord(int c, bool inBracket)
{
    return c <= 0 || c == '"' || c == '{' || c == '}' || (!inBracket && IsWhitespace(c));
}

}  // namespace

// What KeyValuesTextSource::ReadPlainKey read.
enum class PlainStep
{
    None,      // nothing: the general reads take the text from where it was
    Value,     // a key with its value
    Block,     // a key and the brace opening its block
    BlockEnd,  // the brace closing the block being read
};

// A key read whole by KeyValuesTextSource::ReadPlainKey.
struct PlainQuotedKey
{
    KeyValues::SymbolFields name;
    HKeySymbol caseSymbol;
    // Not terminated: valueLength bytes, with sixteen to read when fewer;
    // null for a block.
    const char* value;
    size_t valueLength;
};

// The text a read takes its tokens from. Text mode buffers whose data is all
// in memory are read through a pointer, which goes back into the buffer's
// get position when the read ends; any other buffer through its own reads.
// A token read ahead and pushed back comes again from the next read, so
// that no token is read twice.
class KeyValuesTextSource
{
public:
    explicit KeyValuesTextSource(CUtlBuffer& buf) : m_Buffer(buf), m_pToken(State().token)
    {
        int length = 0;
        const char* data = buf.IsText() && buf.IsValid() ? buf.ResidentReadData(&length) : nullptr;
        if (data)
        {
            m_pStart = m_pNext = reinterpret_cast<const unsigned char*>(data);
            m_pEnd = m_pStart + length;
            m_nStartPosition = buf.TellGet();
        }
    }

    ~KeyValuesTextSource()
    {
        if (!m_pStart)
            return;
        m_Buffer.MoveReadPosition(CUtlBuffer::SEEK_HEAD, m_nStartPosition + int(m_pNext - m_pStart));
        if (m_bFailed)
            m_Buffer.CanRead(1);  // past the end, as a buffer read leaves it
    }

    KeyValuesTextSource(const KeyValuesTextSource&) = delete;
    KeyValuesTextSource& operator=(const KeyValuesTextSource&) = delete;

    bool IsValid() const { return m_pStart ? !m_bFailed : m_Buffer.IsValid(); }

    const char* ReadToken(bool useEscapes, bool* quoted, bool* conditional)
    {
        if (m_bPending)
        {
            m_bPending = false;
            *quoted = m_bLastQuoted;
            *conditional = m_bLastConditional;
            return m_pLastToken;
        }
        return ReadNextToken(useEscapes, quoted, conditional);
    }

    // The token just read is read again by the next ReadToken.
    void PushBack() { m_bPending = true; }

    // Reads, where the text is plainly quoted, what a block's loop reads
    // next: a key whose name and value are plain quoted texts (neither the
    // escape byte nor NUL in them, each shorter than a token, the name not
    // empty) and which a quoted text or a "}" follows, so that no condition
    // can; such a name followed by the "{" of its block; or the "}" closing
    // the block. The value stays in the text. The tree writer writes nearly
    // every key so, and one pass over the text spares copying the value and
    // reading the next token ahead. None, reading nothing, for anything else.
    PlainStep ReadPlainKey(bool useEscapes, KeyNameSymbols& symbols, PlainQuotedKey& key)
    {
        if (!m_pStart || m_bFailed || m_bPending)
            return PlainStep::None;
        const unsigned char* const start = m_pNext;
        const unsigned char* name = SkipWhitespaceRun(m_pNext, m_pEnd);
        if (name == m_pEnd)
            return PlainStep::None;
        if (*name == '}')
        {
            m_pNext = name + 1;
            return PlainStep::BlockEnd;
        }
        // A closing quote is only found with sixteen bytes of text to read
        // after the opening quote, the predicted name with 32.
        if (*name != '"' || m_pEnd - name <= 16)
            return PlainStep::None;
        const unsigned char escape = useEscapes ? '\\' : 0x7F;
        const int predicted = m_pEnd - name > 32 ? symbols.MatchPredicted(name + 1) : -1;
        const unsigned char* nameClose =
            predicted >= 0 ? name + symbols.MatchedLength(predicted) + 1 : PlainQuotedClose(name, escape);
        if (!nameClose || nameClose == name + 1)
            return PlainStep::None;
        const unsigned char* afterName = nameClose + 1;
        PlainStep step = m_pEnd - afterName >= kKeyWindowReadable ? ReadValueInWindow(afterName, escape, key)
                                                                   : PlainStep::None;
        if (step == PlainStep::None)
            step = ReadValueByScans(afterName, escape, key);
        if (step == PlainStep::None)
            return PlainStep::None;
        int entry = predicted;
        if (predicted >= 0)
            symbols.TakeMatched(predicted, &key.name, &key.caseSymbol);
        else
            entry = LookUpName(name + 1, int(nameClose - name - 1), symbols, key);
        const unsigned char* const headEnd =
            step == PlainStep::Block ? m_pNext - 1 : reinterpret_cast<const unsigned char*>(key.value) - 1;
        symbols.LearnHead(entry, start, size_t(headEnd - start + 1));
        return step;
    }

    // Reads, where the text at the read position is the key head kept for a
    // name predicted to come next, that key: with its value when that is a
    // plain quoted text, or with the brace opening its block. Unlike
    // ReadPlainKey it leaves what follows a value unread: the caller reads a
    // condition there before a key in the general form. None, reading
    // nothing, for anything else. (A read that failed left nothing to read.)
    PlainStep ReadPredictedKey(bool useEscapes, KeyNameSymbols& symbols, PlainQuotedKey& key)
    {
        if (m_bPending || m_pEnd - m_pNext < kPredictedKeyReadable)
            return PlainStep::None;
        const int predicted = symbols.MatchPredictedHead(m_pNext);
        if (predicted < 0)
            return PlainStep::None;
        const unsigned char* const headEnd = m_pNext + symbols.HeadLength(predicted) - 1;
        PlainStep step;
        if (*headEnd == '{')
        {
            step = TakeBlockOpen(headEnd, key);
        }
        else
        {
            const unsigned char* const close = ShortValueClose(headEnd, useEscapes ? '\\' : 0x7F);
            if (!close)
                return PlainStep::None;
            key.value = reinterpret_cast<const char*>(headEnd + 1);
            key.valueLength = size_t(close - headEnd - 1);
            m_pNext = close + 1;
            step = PlainStep::Value;
        }
        symbols.TakeMatched(predicted, &key.name, &key.caseSymbol);
        return step;
    }
    // The length of the text of the token ReadToken last returned.
    int LastTokenLength() const { return m_nLastLength; }

private:
    // ReadValueInWindow reads 32 bytes from where a name ends, and a value
    // opening in them must have sixteen to read after its opening quote.
    static constexpr ptrdiff_t kKeyWindowReadable = 32 + 16;
    // ReadPredictedKey compares a key head, and a value opening at its end
    // has sixteen to read.
    static constexpr ptrdiff_t kPredictedKeyReadable = KeyNameSymbols::kMaxKeyHead + 16;

    // PlainQuotedClose for the quote at open, which has sixteen bytes to read
    // after it: a value shorter than that, as most are, is found by one test.
    inline __attribute__((always_inline)) const unsigned char* ShortValueClose(const unsigned char* open,
                                                                               unsigned char escape) const
    {
        const int stops = QuotedStopMask(LoadBytes(open + 1), escape);
        if (!stops)
            return PlainQuotedClose(open, escape);
        const unsigned char* const stop = open + 1 + __builtin_ctz(unsigned(stops));
        return *stop == '"' ? stop : nullptr;
    }

    // ReadPlainKey's step after the name, where its text lies in the 32 bytes
    // at p: a key line of a chamber file nearly always does, and one set of
    // byte masks finds the value's quotes and the next key where three scans
    // would. None when it does not lie there, or is no plain value or block.
    // Inline in the loop over a block's keys, as ReadPlainKey is.
    inline __attribute__((always_inline)) PlainStep ReadValueInWindow(const unsigned char* p, unsigned char escape, PlainQuotedKey& key)
    {
        const KeyWindowMasks masks = MasksOf32(p, escape);
        if (!masks.nonWhitespace)
            return PlainStep::None;
        const int open = __builtin_ctz(masks.nonWhitespace);
        if (p[open] == '{')
            return TakeBlockOpen(p + open, key);
        const uint32_t stopsAfterOpen = BitsAbove(masks.stops, open);
        if (p[open] != '"' || !stopsAfterOpen)
            return PlainStep::None;
        const int close = __builtin_ctz(stopsAfterOpen);
        const uint32_t textAfterClose = BitsAbove(masks.nonWhitespace, close);
        if (p[close] != '"' || !textAfterClose)
            return PlainStep::None;
        const int following = __builtin_ctz(textAfterClose);
        if (p[following] != '"' && p[following] != '}')
            return PlainStep::None;
        return TakeValue(p + open, p + close, p + following, key);
    }

    // ReadPlainKey's step after the name, by scanning on from p.
    PlainStep ReadValueByScans(const unsigned char* p, unsigned char escape, PlainQuotedKey& key)
    {
        const unsigned char* value = SkipExpectedWhitespace(p, m_pEnd);
        if (value == m_pEnd)
            return PlainStep::None;
        if (*value == '{')
            return TakeBlockOpen(value, key);
        const unsigned char* valueClose = PlainQuotedClose(value, escape);
        if (!valueClose)
            return PlainStep::None;
        const unsigned char* following = SkipExpectedWhitespace(valueClose + 1, m_pEnd);
        if (following == m_pEnd || (*following != '"' && *following != '}'))
            return PlainStep::None;
        return TakeValue(value, valueClose, following, key);
    }

    PlainStep TakeBlockOpen(const unsigned char* brace, PlainQuotedKey& key)
    {
        key.value = nullptr;
        key.valueLength = 0;
        m_pNext = brace + 1;
        return PlainStep::Block;
    }

    PlainStep TakeValue(const unsigned char* open, const unsigned char* close, const unsigned char* following,
                        PlainQuotedKey& key)
    {
        key.value = reinterpret_cast<const char*>(open + 1);
        key.valueLength = size_t(close - open - 1);
        m_pNext = following;
        return PlainStep::Value;
    }

    // A name that was not predicted: looked up from the token, as the host's
    // symbol tables take terminated text.
    __attribute__((noinline)) int LookUpName(const unsigned char* name, int length, KeyNameSymbols& symbols,
                                             PlainQuotedKey& key)
    {
        memcpy(m_pToken, name, size_t(length));
        m_pToken[length] = '\0';
        HKeySymbol nameSymbol;
        const int entry = symbols.Lookup(m_pToken, length, &nameSymbol, &key.caseSymbol);
        key.name = KeyValues::FieldsOfSymbols(nameSymbol, key.caseSymbol);
        return entry;
    }

    // Kept out of line so that handing back a pushed-back token stays cheap
    // where it is inlined.
    __attribute__((noinline)) const char* ReadNextToken(bool useEscapes, bool* quoted, bool* conditional)
    {
        m_pLastToken = m_pStart ? ReadResidentToken(useEscapes, quoted, conditional)
                                : ReadWindowToken(useEscapes, quoted, conditional);
        if (!m_pStart && m_pLastToken)
            m_nLastLength = int(strlen(m_pLastToken));
        // A quoted text that runs to the end of the text was cut short.
        if (m_pLastToken && *quoted && !IsValid())
            NoteTextCut(true);
        m_bLastQuoted = *quoted;
        m_bLastConditional = *conditional;
        return m_pLastToken;
    }

    // ---- Text in memory ----

    // The closing quote of the plain quoted text opening at open, found
    // sixteen bytes at a time; null where open is no quote, where the text
    // holds the escape byte or NUL or fills a token, and near the end of the
    // text, which the general reads take.
    const unsigned char* PlainQuotedClose(const unsigned char* open, unsigned char escape) const
    {
        if (open == m_pEnd || *open != '"')
            return nullptr;
        for (const unsigned char* p = open + 1; m_pEnd - p >= 16 && p - open < kTokenSize - 16; p += 16)
        {
            const int mask = QuotedStopMask(LoadBytes(p), escape);
            if (!mask)
                continue;
            const unsigned char* stop = p + __builtin_ctz(unsigned(mask));
            return *stop == '"' && stop - open - 1 < kTokenSize - 1 ? stop : nullptr;
        }
        return nullptr;
    }

    void SkipResidentWhitespaceAndComments()
    {
        const unsigned char* p = m_pNext;
        for (;;)
        {
            p = SkipWhitespaceRun(p, m_pEnd);
            if (m_pEnd - p < 2 || p[0] != '/' || p[1] != '/')
                break;
            p += 2;
            while (p < m_pEnd && *p != '\n')
                ++p;
            if (p < m_pEnd)
                ++p;
        }
        m_pNext = p;
    }

    // A quoted text up to its closing quote, escapes decoded with escapes on.
    // Without escapes the byte 0x7F stands for no character, as the quoted
    // text conversion has it. A missing closing quote fails the read at the end.
    void ReadResidentQuoted(bool useEscapes, char* token)
    {
        const unsigned char* p = m_pNext + 1;
        const unsigned char escape = useEscapes ? '\\' : 0x7F;
        int length = 0;
        m_nLastLength = -1;
        for (;;)
        {
            const int plain = CopyPlainQuotedRun(p, m_pEnd, escape, token + length, kTokenSize - 1 - length);
            p += plain;
            length += plain;
            if (p == m_pEnd)
            {
                m_bFailed = true;
                break;
            }
            unsigned char c = *p++;
            if (c == '"')
                break;
            if (c == escape)
            {
                c = 0;
                if (useEscapes && p < m_pEnd && (c = static_cast<unsigned char>(EscapedCharacter(*p))) != 0)
                    ++p;
            }
            if (length < kTokenSize - 1)
            {
                if (c == 0 && m_nLastLength < 0)
                    m_nLastLength = length;  // the token's text ends at its first NUL
                token[length++] = char(c);
            }
        }
        token[length] = '\0';
        if (m_nLastLength < 0)
            m_nLastLength = length;
        m_pNext = p;
    }

    void ReadResidentWord(char* token, bool* conditional)
    {
        WordCollector word(token);
        bool inBracket = false;
        const unsigned char* p = m_pNext;
        for (; p < m_pEnd && !EndsWord(*p, inBracket); ++p)
        {
            TrackBrackets(*p, &inBracket, conditional);
            word.Add(char(*p));
        }
        m_nLastLength = word.Finish();
        m_pNext = p;
    }

    const char* ReadResidentToken(bool useEscapes, bool* quoted, bool* conditional)
    {
        *quoted = false;
        *conditional = false;
        if (m_bFailed)
            return nullptr;
        SkipResidentWhitespaceAndComments();
        if (m_pNext == m_pEnd)
            return nullptr;
        char* token = m_pToken;
        const unsigned char first = *m_pNext;
        if (first == '"')
        {
            *quoted = true;
            ReadResidentQuoted(useEscapes, token);
        }
        else if (first == '{' || first == '}')
        {
            ++m_pNext;
            token[0] = char(first);
            token[1] = '\0';
            m_nLastLength = 1;
        }
        else
        {
            ReadResidentWord(token, conditional);
        }
        return token;
    }

    // ---- A buffer's window ----

    // The next byte without consuming it; -1 at the end of the data.
    int PeekByte()
    {
        const char* next = static_cast<const char*>(m_Buffer.PeekPointer(1, 0));
        return next ? static_cast<unsigned char>(*next) : -1;
    }

    void ReadWindowWord(char* token, bool* conditional)
    {
        WordCollector word(token);
        bool inBracket = false;
        for (int c = PeekByte(); !EndsWord(c, inBracket); c = PeekByte())
        {
            m_Buffer.GetChar();
            TrackBrackets(c, &inBracket, conditional);
            word.Add(char(c));
        }
        word.Finish();
    }

    const char* ReadWindowToken(bool useEscapes, bool* quoted, bool* conditional)
    {
        *quoted = false;
        *conditional = false;
        if (!m_Buffer.IsValid())
            return nullptr;
        do
        {
            m_Buffer.SkipWhitespace();
        } while (PeekByte() == '/' && m_Buffer.SkipLineComment());
        if (!m_Buffer.IsValid())
            return nullptr;
        const int first = PeekByte();
        if (first < 0)
            return nullptr;

        char* token = State().token;
        if (first == '"')
        {
            *quoted = true;
            token[0] = '\0';
            m_Buffer.ReadDelimitedText(useEscapes ? CStringEscapeConversion() : QuotedNoEscapeConversion(), token,
                                       kTokenSize);
        }
        else if (first == '{' || first == '}')
        {
            m_Buffer.GetChar();
            token[0] = char(first);
            token[1] = '\0';
        }
        else
        {
            ReadWindowWord(token, conditional);
        }
        return token;
    }

    CUtlBuffer& m_Buffer;
    char* m_pToken;  // the reader's shared token text
    const unsigned char* m_pStart = nullptr;  // null: read through the buffer
    const unsigned char* m_pNext = nullptr;
    const unsigned char* m_pEnd = nullptr;
    int m_nStartPosition = 0;
    bool m_bFailed = false;  // a quoted text ran past the end
    bool m_bPending = false;
    const char* m_pLastToken = nullptr;
    bool m_bLastQuoted = false;
    bool m_bLastConditional = false;
    int m_nLastLength = 0;
};

namespace {

bool IsUnquoted(const char* token, bool quoted, char brace)
{
    return !quoted && token[0] == brace && token[1] == '\0';
}

// ---- Values ----------------------------------------------------------------------------

uint64_t ParseHex64(const char* digits)
{
    uint64_t value = 0;
    for (int i = 0; i < 16; ++i)
    {
        char c = digits[i];
        int digit = c < 'A' ? c - '0' : c < 'a' ? c - 'A' + 10 : c - 'a' + 10;
        value = (value << 4) + uint64_t(int64_t(digit));
    }
    return value;
}

// How far the integer and floating-point reads of a text get, and what they
// read, as strtol (base 10) and strtod read it.
struct NumberReads
{
    const char* intEnd;
    bool intRangeError;
    long long intValue;
    const char* floatEnd;
    float floatValue;
};

// Whether strtol or strtod can read anything from a text starting with c:
// whitespace, a sign, a digit, a point, or the first letter of inf or nan.
bool CanStartNumber(char c)
{
    return IsWhitespace(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'i' ||
           c == 'I' || c == 'n' || c == 'N';
}

// A text starting with a letter reads as a number only as "inf", "infinity"
// or "nan" in any case: a word such as "ITEM_DOOR" is then known to be text
// without the C library's two scans. True for a text starting otherwise.
bool CanBeInfinityOrNan(const char* text, size_t length)
{
    // Setting bit 5 lowers a letter's case, and gives 'i', 'n', 'f' or 'a'
    // from nothing but that letter in either case.
    const char first = char(text[0] | 0x20);
    if (first != 'i' && first != 'n')
        return true;
    const char* const rest = first == 'i' ? "nf" : "an";
    return length >= 3 && char(text[1] | 0x20) == rest[0] && char(text[2] | 0x20) == rest[1];
}

// Text starting the way a plain decimal number starts (a digit or a point,
// after at most a minus sign) and holding no hexadecimal marker near its
// start: both reads can be done without the C library's locale-aware
// scanners and end exactly where they would.
bool IsPlainNumberText(const char* text, size_t length)
{
    const size_t first = text[0] == '-' ? 1 : 0;
    if (first >= length || !((text[first] >= '0' && text[first] <= '9') || text[first] == '.'))
        return false;
    for (size_t i = 1; i < length && i < 3; ++i)
    {
        if (text[i] == 'x' || text[i] == 'X')
            return false;
    }
    return true;
}

bool ReadPlainNumber(const char* text, size_t length, NumberReads& reads)
{
    const char* end = text + length;
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const char* digits = p;
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
    {
        if (magnitude > 0xFFFFFFFFull)
            overflow = true;
        else
            magnitude = magnitude * 10 + unsigned(*p - '0');
    }
    reads.intEnd = p == digits ? text : p;
    const long long value = negative ? -(long long)magnitude : (long long)magnitude;
    reads.intValue = p == digits ? 0 : value;
    reads.intRangeError = overflow || value > INT32_MAX || value < INT32_MIN;

    // Digits followed by neither a point nor an exponent end the floating
    // read just where they end the integer read, which then decides.
    if (p != digits && (p == end || (*p != '.' && *p != 'e' && *p != 'E')))
    {
        reads.floatEnd = p;
        reads.floatValue = float(reads.intValue);
        return true;
    }

    double floatValue = 0.0;
    const std::from_chars_result result = std::from_chars(text, end, floatValue);
    if (result.ec == std::errc::result_out_of_range)
        return false;  // the C library's reading of overflow and underflow
    reads.floatEnd = result.ec == std::errc() ? result.ptr : text;
    reads.floatValue = float(floatValue);
    return true;
}

void ReadNumberWithCLibrary(const char* text, size_t length, NumberReads& reads)
{
    errno = 0;
    char* intEnd;
    const long intValue = strtol(text, &intEnd, 10);
    reads.intEnd = intEnd;
    reads.intValue = intValue;
    reads.intRangeError = errno == ERANGE || intValue > INT32_MAX || intValue < INT32_MIN;
    reads.floatEnd = text;
    reads.floatValue = 0.0f;
    if (!(length > 1 && (text[1] == 'x' || text[1] == 'X')))
    {
        char* floatEnd;
        reads.floatValue = float(strtod(text, &floatEnd));
        reads.floatEnd = floatEnd;
    }
}

}  // namespace

namespace {

// A value token as the reader types it.
struct TypedValue
{
    KeyValues::types_t type;
    int intValue;
    float floatValue;
    uint64_t uint64Value;
};

// Types the values a chamber file holds most, in one pass without the general
// reads: up to nine digits after at most a minus sign read as the same int
// whole by both C reads; digits followed by whitespace are text, since
// neither read takes whitespace after a digit. False for anything else.
inline __attribute__((always_inline)) bool TypeShortDecimal(const char* text, size_t length, TypedValue& value)
{
    const size_t firstDigit = text[0] == '-' ? 1 : 0;
    const size_t digitsEnd = length < firstDigit + 9 ? length : firstDigit + 9;
    size_t i = firstDigit;
    int magnitude = 0;
    for (; i < digitsEnd; ++i)
    {
        const unsigned digit = unsigned(static_cast<unsigned char>(text[i])) - '0';
        if (digit > 9)
            break;
        magnitude = magnitude * 10 + int(digit);
    }
    if (i == firstDigit)
        return false;
    if (i == length)
    {
        value.type = KeyValues::TYPE_INT;
        value.intValue = firstDigit ? -magnitude : magnitude;
        return true;
    }
    return IsWhitespace(static_cast<unsigned char>(text[i]));  // then text
}

// Types a value by what its text reads as: an 18-character "0x" hex number
// is 64-bit, a whole-text float is a float, a whole-text 32-bit integer an
// int, anything else text. The text is not empty and may start a number
// (CanStartNumber, CanBeInfinityOrNan).
__attribute__((noinline)) TypedValue TypeOtherValue(const char* text, size_t length)
{
    TypedValue value{KeyValues::TYPE_STRING, 0, 0.0f, 0};
    if (length == 18 && text[0] == '0' && text[1] == 'x')
    {
        value.type = KeyValues::TYPE_UINT64;
        value.uint64Value = ParseHex64(text + 2);
        return value;
    }
    NumberReads reads;
    if (!IsPlainNumberText(text, length) || !ReadPlainNumber(text, length, reads))
        ReadNumberWithCLibrary(text, length, reads);
    const char* textEnd = text + length;
    if (reads.floatEnd > reads.intEnd && reads.floatEnd == textEnd)
    {
        value.type = KeyValues::TYPE_FLOAT;
        value.floatValue = reads.floatValue;
    }
    else if (reads.intEnd == textEnd && !reads.intRangeError)
    {
        value.type = KeyValues::TYPE_INT;
        value.intValue = int(reads.intValue);
    }
    return value;
}

// Types a value as TypeOtherValue does, with the values a chamber file holds
// most typed inline: inlined in the loop over a block's keys, so that the
// typed value comes back in registers rather than through memory. Texts that
// cannot read as a number, such as the names of kinds and connections, are
// told apart here rather than after a call.
inline __attribute__((always_inline)) TypedValue TypeValue(const char* text, size_t length)
{
    TypedValue value{KeyValues::TYPE_STRING, 0, 0.0f, 0};
    if (length == 0 || TypeShortDecimal(text, length, value) || !CanStartNumber(text[0]) ||
        !CanBeInfinityOrNan(text, length))
        return value;
    return TypeOtherValue(text, length);
}

}  // namespace

bool KeyValues::TestCondition(const char* condition, GetSymbolProc_t symbolProc)
{
    bool result = false;
    if (!ConditionEvaluator().Evaluate(&result, condition, symbolProc, nullptr))
    {
        ReportError("KV Conditional Evaluation Error");
        return false;
    }
    return result;
}

const char* KeyValues::ReadToken(KeyValuesTextSource& source, bool* quoted, bool* conditional)
{
    return source.ReadToken(EscapesEnabled(), quoted, conditional);
}

// ---- Blocks ------------------------------------------------------------------------------

// Here rather than with the other node memory, and inline: the reader makes
// every node with text room, and has the arena's carving inlined in its loop.
inline __attribute__((always_inline)) void* KeyValues::operator new(size_t size, InlineTextBytes text)
{
    return text.arena ? text.arena->Allocate(size + text.count) : keynodememory::AllocateOwn(size + text.count);
}

void KeyValues::operator delete(void* memory, InlineTextBytes)
{
    keynodememory::Free(memory);
}

void KeyValues::RenameFromToken(const char* token)
{
    HKeySymbol nameSymbol, caseSymbol;
    NameSymbols().Lookup(token, int(strlen(token)), &nameSymbol, &caseSymbol);
    SetSymbols(nameSymbol, caseSymbol);
}

// Inline, in the loop of a block's keys, where a call's frame would cost as
// much as the node's making.
inline __attribute__((always_inline)) KeyValues* KeyValues::NewKeyAfter(KeyNodeArena* arena, KeyValues* last,
                                                                        SymbolFields name, const char* value,
                                                                        size_t length)
{
    KeyValues* key;
    if (!value)
    {
        key = new (InlineTextBytes{0, arena}) KeyValues(name, m_bHasEscapeSequences);
    }
    else
    {
        // Text and 64-bit values live in the node's own memory.
        const TypedValue typed = TypeValue(value, length);
        if (typed.type == TYPE_STRING)
        {
            // A short text goes over in one sixteen-byte copy (SSE2), given
            // room for it: a call to memcpy costs more than the copy.
            const bool shortText = length < kInlineTextReadableBytes;
            key = new (InlineTextBytes{shortText ? kInlineTextReadableBytes : length + 1, arena})
                KeyValues(name, m_bHasEscapeSequences);
            key->m_sValue = key->InlineText();
            if (shortText)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(key->m_sValue),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(value)));
            else
                memcpy(key->m_sValue, value, length);
            key->m_sValue[length] = '\0';
        }
        else if (typed.type == TYPE_UINT64)
        {
            key = new (InlineTextBytes{sizeof(uint64_t), arena}) KeyValues(name, m_bHasEscapeSequences);
            key->m_sValue = key->InlineText();
            memcpy(key->m_sValue, &typed.uint64Value, sizeof(uint64_t));
        }
        else
        {
            key = new (InlineTextBytes{0, arena}) KeyValues(name, m_bHasEscapeSequences);
            if (typed.type == TYPE_INT)
                key->m_iValue = typed.intValue;
            else
                key->m_flValue = typed.floatValue;
        }
        key->m_iDataType = static_cast<unsigned char>(typed.type);
    }
    if (last)
        last->m_pPeer = key;
    else
        AppendChild(key);
    return key;
}

void KeyValues::SkipBlock(KeyValuesTextSource& source)
{
    int open = 1;
    bool quoted, conditional;
    while (open > 0)
    {
        const char* token = ReadToken(source, &quoted, &conditional);
        // An empty unquoted token is a NUL byte, which the tokenizer never
        // consumes: the data ends there just as it does for the block reader.
        if (!token || (!quoted && !*token))
            return;
        if (IsUnquoted(token, quoted, '{'))
            ++open;
        else if (IsUnquoted(token, quoted, '}'))
            --open;
    }
}

void KeyValues::ReadNestedBlock(const char* resourceName, KeyValuesTextSource& source, GetSymbolProc_t symbolProc)
{
    if (ErrorStackLevel::Depth() >= MAX_BLOCK_DEPTH)
    {
        ReportError("RecursiveLoadFromBuffer:  blocks nested too deep");
        SkipBlock(source);
        return;
    }
    RecursiveLoadFromBuffer(resourceName, source, symbolProc);
}

// Reads the keys of one block into it, up to and including its closing
// brace; a block nested in it gets a reader of its own.
class KeyValuesBlockReader
{
public:
    KeyValuesBlockReader(KeyValues* block, const char* resourceName, KeyValuesTextSource& source,
                         GetSymbolProc_t symbolProc)
        : m_pBlock(block),
          m_pResourceName(resourceName),
          m_Source(source),
          m_pfnSymbolProc(symbolProc),
          m_Level(block->GetCaseSymbol()),
          m_Symbols(NameSymbols()),
          m_pArena(State().arena),
          m_pLast(block->LastChild())
    {
    }
    KeyValuesBlockReader(const KeyValuesBlockReader&) = delete;
    KeyValuesBlockReader& operator=(const KeyValuesBlockReader&) = delete;

    void ReadKeys();

private:
    // A key the one-pass form read whole: its value, or its block read next.
    void AddPlainKey(PlainStep step, const PlainQuotedKey& plain);
    // What follows the last key's value, where it was left unread: a
    // condition there keeps or drops that key, anything else is read again
    // as the next key's.
    void ReadConditionAfterValue();
    // A key in the general form: unquoted, escaped, conditional or cut
    // short. False once the block ends: at its closing brace, or at an
    // error, which is reported.
    bool ReadGeneralKey();
    // The name token and its symbols; false once the block ends instead.
    bool ReadKeyName(HKeySymbol* nameSymbol, HKeySymbol* caseSymbol);
    // After the name and any condition: token is the key's value, the brace
    // that opens its block (which is read), or an error. A value may be
    // followed by a condition, which decides accepted. False once the block
    // ends.
    bool ReadValueOrBlock(KeyValues* key, const char* token, bool quoted, bool conditional, bool& accepted);
    // The last key, which its condition rejected, goes; previous was the
    // last before it.
    void DropLastKey(KeyValues* previous);
    const char* ReadToken(bool* quoted, bool* conditional)
    {
        return m_pBlock->ReadToken(m_Source, quoted, conditional);
    }

    KeyValues* const m_pBlock;
    const char* const m_pResourceName;
    KeyValuesTextSource& m_Source;
    const GetSymbolProc_t m_pfnSymbolProc;
    ErrorStackLevel m_Level;
    KeyNameSymbols& m_Symbols;
    KeyNodeArena* const m_pArena;
    // Keys are linked after the last one read, without walking the list
    // again for each key of a long block.
    KeyValues* m_pLast;
    KeyValues* m_pBeforeLast = nullptr;  // the key before a plain m_pLast
};

void KeyValuesBlockReader::ReadKeys()
{
    const bool escapes = m_pBlock->EscapesEnabled();
    // The last key is a value read by its head, and what follows it unread.
    bool valueEndUnread = false;
    for (;;)
    {
        PlainQuotedKey plain;
        PlainStep step = m_Source.ReadPredictedKey(escapes, m_Symbols, plain);
        const bool byHead = step != PlainStep::None;
        if (!byHead)
            step = m_Source.ReadPlainKey(escapes, m_Symbols, plain);
        if (step == PlainStep::BlockEnd)
            return;
        if (step != PlainStep::None)
        {
            AddPlainKey(step, plain);
            valueEndUnread = byHead && step == PlainStep::Value;
            continue;
        }
        if (valueEndUnread)
            ReadConditionAfterValue();
        valueEndUnread = false;
        if (!ReadGeneralKey())
            return;
    }
}

// Inline: the loop over a block's keys runs this for nearly every key.
inline __attribute__((always_inline)) void KeyValuesBlockReader::AddPlainKey(PlainStep step,
                                                                             const PlainQuotedKey& plain)
{
    m_Level.SetKey(plain.caseSymbol);
    m_pBeforeLast = m_pLast;
    m_pLast = m_pBlock->NewKeyAfter(m_pArena, m_pLast, plain.name, plain.value, plain.valueLength);
    if (step == PlainStep::Block)
    {
        m_Level.SetKey(INVALID_KEY_SYMBOL);
        m_pLast->ReadNestedBlock(m_pResourceName, m_Source, m_pfnSymbolProc);
    }
}

void KeyValuesBlockReader::ReadConditionAfterValue()
{
    bool quoted, conditional;
    const char* const token = ReadToken(&quoted, &conditional);
    if (!token || !conditional)
        m_Source.PushBack();
    else if (!KeyValues::TestCondition(token, m_pfnSymbolProc))
        DropLastKey(m_pBeforeLast);
}

bool KeyValuesBlockReader::ReadGeneralKey()
{
    HKeySymbol nameSymbol, caseSymbol;
    if (!ReadKeyName(&nameSymbol, &caseSymbol))
        return false;
    m_Level.SetKey(caseSymbol);
    KeyValues* const previous = m_pLast;
    bool accepted = true;
    bool quoted, conditional;
    const char* token = ReadToken(&quoted, &conditional);
    if (token && conditional)
    {
        accepted = KeyValues::TestCondition(token, m_pfnSymbolProc);
        token = ReadToken(&quoted, &conditional);
    }
    // The key's node is made once its value is known, so that a text value
    // can share the node's memory.
    const bool isValue = token && !IsUnquoted(token, quoted, '}') && !IsUnquoted(token, quoted, '{') && !conditional;
    KeyValues* const key = m_pBlock->NewKeyAfter(m_pArena, m_pLast, KeyValues::FieldsOfSymbols(nameSymbol, caseSymbol),
                                                 isValue ? token : nullptr,
                                                 isValue ? size_t(m_Source.LastTokenLength()) : 0);
    m_pLast = key;
    if (!ReadValueOrBlock(key, token, quoted, conditional, accepted))
        return false;
    if (!accepted)
        DropLastKey(previous);
    return true;
}

bool KeyValuesBlockReader::ReadKeyName(HKeySymbol* nameSymbol, HKeySymbol* caseSymbol)
{
    bool quoted, conditional;
    const char* token = ReadToken(&quoted, &conditional);
    if (!token)
    {
        NoteTextCut(false);
        ReportError("RecursiveLoadFromBuffer:  got EOF instead of keyname");
        return false;
    }
    if (!*token)
    {
        // An empty word, not an empty quoted name: the text's NUL end.
        if (!quoted)
            NoteTextCut(false);
        ReportError("RecursiveLoadFromBuffer:  got empty keyname");
        return false;
    }
    if (IsUnquoted(token, quoted, '}'))
        return false;
    m_Symbols.Lookup(token, m_Source.LastTokenLength(), nameSymbol, caseSymbol);
    return true;
}

bool KeyValuesBlockReader::ReadValueOrBlock(KeyValues* key, const char* token, bool quoted, bool conditional,
                                            bool& accepted)
{
    if (!token)
    {
        NoteTextCut(true);
        ReportError("RecursiveLoadFromBuffer:  got NULL key");
        return false;
    }
    if (IsUnquoted(token, quoted, '}'))
    {
        ReportError("RecursiveLoadFromBuffer:  got } in key");
        return false;
    }
    if (IsUnquoted(token, quoted, '{'))
    {
        m_Level.SetKey(INVALID_KEY_SYMBOL);
        key->ReadNestedBlock(m_pResourceName, m_Source, m_pfnSymbolProc);
        return true;
    }
    if (conditional)
    {
        ReportError("RecursiveLoadFromBuffer:  got conditional between key and value");
        return false;
    }
    // A condition may follow the value; anything else is the next key.
    token = ReadToken(&quoted, &conditional);
    if (token && conditional)
        accepted = KeyValues::TestCondition(token, m_pfnSymbolProc);
    else
        m_Source.PushBack();
    return true;
}

void KeyValuesBlockReader::DropLastKey(KeyValues* previous)
{
    KeyValues* const key = m_pLast;
    if (previous)
        previous->m_pPeer = nullptr;
    else
        m_pBlock->DetachChild(key);
    KeyValues::Destroy(key);
    m_pLast = previous;
}

void KeyValues::RecursiveLoadFromBuffer(const char* resourceName, KeyValuesTextSource& source,
                                        GetSymbolProc_t symbolProc)
{
    KeyValuesBlockReader(this, resourceName, source, symbolProc).ReadKeys();
}

// ---- Includes -------------------------------------------------------------------------

namespace {

bool IsComponentSeparator(char c)
{
    return c == '/' || c == '\\';
}

// An include name stays inside the including file's folder: it is relative
// and has no ".." component.
bool IsContainedRelativeName(const char* name)
{
    if (IsComponentSeparator(name[0]) || (name[0] && name[1] == ':'))
        return false;
    const char* component = name;
    for (const char* p = name;; ++p)
    {
        if (*p == '\0' || IsComponentSeparator(*p))
        {
            if (p - component == 2 && component[0] == '.' && component[1] == '.')
                return false;
            if (*p == '\0')
                return true;
            component = p + 1;
        }
    }
}

// The include's path: the folder of resourceName with includeName appended.
bool BuildIncludePath(const char* resourceName, const char* includeName, char* path)
{
    const char* folderEnd = resourceName;
    for (const char* p = resourceName; *p; ++p)
    {
        if (IsComponentSeparator(*p))
            folderEnd = p + 1;
    }
    size_t folderLength = size_t(folderEnd - resourceName);
    size_t nameLength = strlen(includeName);
    if (folderLength + nameLength + 1 > size_t(kIncludePathSize))
        return false;
    memcpy(path, resourceName, folderLength);
    memcpy(path + folderLength, includeName, nameLength + 1);
    return true;
}

void MergeBaseKeys(KeyValues* root, const KeyValues::KeyNodeList& bases)
{
    for (int i = 0; i < bases.Count(); ++i)
    {
        root->MergeFrom(bases[i]);
        KeyValues::Destroy(bases[i]);
    }
}

}  // namespace

void KeyValues::ParseIncludedKeys(const char* resourceName, const char* includeName, IHostFileSystem* fileSystem,
                                  const char* pathId, KeyNodeList& list, GetSymbolProc_t symbolProc)
{
    if (!fileSystem)
        return;
    ReaderState& state = State();
    if (!IsContainedRelativeName(includeName))
    {
        ReportError("#include or #base names a file outside the including file's folder");
        return;
    }
    if (state.includeDepth >= kMaxIncludeDepth)
    {
        ReportError("#include or #base nested too deep");
        return;
    }
    if (state.includesRead >= kMaxIncludesPerLoad)
    {
        if (!state.includeLimitReported)
        {
            char message[128];
            snprintf(message, sizeof(message),
                     "#include or #base: more than %d included files in one load; the rest are skipped",
                     kMaxIncludesPerLoad);
            ReportError(message);
        }
        state.includeLimitReported = true;
        return;
    }
    ++state.includesRead;

    char path[kIncludePathSize];
    KeyValues* included = nullptr;
    bool pathFits = BuildIncludePath(resourceName, includeName, path);
    if (pathFits)
    {
        included = new KeyValues(path);
        included->EnableEscapes(EscapesEnabled());
        ++state.includeDepth;
        bool loaded = included->ReadFile(fileSystem, path, pathId, symbolProc);
        --state.includeDepth;
        if (!loaded)
        {
            Destroy(included);
            included = nullptr;
        }
    }
    if (!included)
    {
        DevMsg("KeyValues::ParseIncludedKeys: Couldn't load included keyvalue file %s\n",
               pathFits ? path : includeName);
        return;
    }
    list.AddToTail(included);
}

void KeyValues::AppendIncludedKeys(const KeyNodeList& includes)
{
    KeyValues* last = this;
    for (int i = 0; i < includes.Count(); ++i)
    {
        while (last->m_pPeer)
            last = last->m_pPeer;
        last->m_pPeer = includes[i];
    }
}

// ---- Loading -------------------------------------------------------------------------------

namespace {

// The reader's state for one load. An included load runs inside its
// includer's: its messages name it, and the includer's name and node memory
// come back afterwards; the outermost load's nodes come from arena.
class ReaderLoadScope
{
public:
    ReaderLoadScope(const char* resourceName, KeyNodeArena& arena)
        : m_State(State()), m_pOuterFileName(m_State.fileName), m_pOuterArena(m_State.arena)
    {
        m_State.fileName = resourceName ? resourceName : "";
        m_State.errorMaxIndex = 0;
        ForgetLastReport(m_State);
        if (!m_pOuterArena)
        {
            m_State.arena = &arena;
            m_State.includesRead = 0;
            m_State.includeLimitReported = false;
        }
    }
    ~ReaderLoadScope()
    {
        m_State.fileName = m_pOuterFileName;
        m_State.errorMaxIndex = 0;
        ForgetLastReport(m_State);
        m_State.arena = m_pOuterArena;
    }
    ReaderLoadScope(const ReaderLoadScope&) = delete;
    ReaderLoadScope& operator=(const ReaderLoadScope&) = delete;

private:
    ReaderState& m_State;
    const char* const m_pOuterFileName;
    KeyNodeArena* const m_pOuterArena;
};

}  // namespace

// Reads the keys at the top of a text into the root and nodes linked after
// it: each a name, an optional condition and a block, with #include and
// #base lines among them whose files' keys are added at the end.
class KeyValuesTopReader
{
public:
    KeyValuesTopReader(KeyValues* root, const char* resourceName, IHostFileSystem* fileSystem, const char* pathId,
                       GetSymbolProc_t symbolProc)
        : m_pRoot(root),
          m_pResourceName(resourceName),
          m_pFileSystem(fileSystem),
          m_pPathId(pathId),
          m_pfnSymbolProc(symbolProc)
    {
    }
    KeyValuesTopReader(const KeyValuesTopReader&) = delete;
    KeyValuesTopReader& operator=(const KeyValuesTopReader&) = delete;

    void ReadKeys(CUtlBuffer& buf);
    // The included files' keys after the last node, the base files' merged in.
    void AddIncludedAndBaseKeys();

private:
    // An #include or #base line, whose file is read; false when token
    // starts no such line.
    bool ReadIncludeLine(const char* token, KeyValuesTextSource& source);
    // The key whose name is token, with its condition and block.
    void ReadKey(const char* name, KeyValuesTextSource& source);
    // A rejected key's node, the root for the first key, else a new node.
    KeyValues* NodeForNextKey();
    // An optional condition, then key's block; false when the condition
    // rejects the key.
    bool ReadConditionAndBlock(KeyValues* key, KeyValuesTextSource& source);

    KeyValues* const m_pRoot;
    const char* const m_pResourceName;
    IHostFileSystem* const m_pFileSystem;
    const char* const m_pPathId;
    const GetSymbolProc_t m_pfnSymbolProc;
    KeyValues::KeyNodeList m_Includes;
    KeyValues::KeyNodeList m_Bases;
    KeyValues* m_pLastAccepted = nullptr;
    KeyValues* m_pSpare = nullptr;  // a rejected key's node, reused for the next key
};

void KeyValuesTopReader::ReadKeys(CUtlBuffer& buf)
{
    KeyValuesTextSource source(buf);
    while (source.IsValid())
    {
        bool quoted, conditional;
        const char* token = m_pRoot->ReadToken(source, &quoted, &conditional);
        if (!source.IsValid() || !token || (!quoted && !*token))
            break;
        if (!ReadIncludeLine(token, source))
            ReadKey(token, source);
    }
    if (m_pSpare && m_pSpare != m_pRoot)
        KeyValues::Destroy(m_pSpare);
    m_pSpare = nullptr;
}

bool KeyValuesTopReader::ReadIncludeLine(const char* token, KeyValuesTextSource& source)
{
    const bool isInclude = V_CompareNoCase(token, "#include") == 0;
    if (!isInclude && V_CompareNoCase(token, "#base") != 0)
        return false;
    // Each line names its own file: its faults are its own.
    ForgetLastReport(State());
    bool quoted, conditional;
    const char* fileToken = m_pRoot->ReadToken(source, &quoted, &conditional);
    if (!fileToken || !*fileToken)
        ReportError(isInclude ? "#include is NULL " : "#base is NULL ");
    else
        m_pRoot->ParseIncludedKeys(m_pResourceName ? m_pResourceName : "", fileToken, m_pFileSystem, m_pPathId,
                                   isInclude ? m_Includes : m_Bases, m_pfnSymbolProc);
    return true;
}

void KeyValuesTopReader::ReadKey(const char* name, KeyValuesTextSource& source)
{
    KeyValues* const key = NodeForNextKey();
    key->RenameFromToken(name);
    if (m_pLastAccepted)
        m_pLastAccepted->m_pPeer = key;
    if (ReadConditionAndBlock(key, source))
    {
        m_pLastAccepted = key;
        return;
    }
    key->ClearChildren();
    if (m_pLastAccepted)
        m_pLastAccepted->m_pPeer = nullptr;
    m_pSpare = key;
}

KeyValues* KeyValuesTopReader::NodeForNextKey()
{
    KeyValues* key = m_pSpare;
    m_pSpare = nullptr;
    if (!key && !m_pLastAccepted)
        key = m_pRoot;
    if (!key)
    {
        key = new (KeyValues::InlineTextBytes{0, State().arena}) KeyValues();
        key->m_bHasEscapeSequences = m_pRoot->m_bHasEscapeSequences;
    }
    return key;
}

bool KeyValuesTopReader::ReadConditionAndBlock(KeyValues* key, KeyValuesTextSource& source)
{
    bool quoted, conditional;
    bool accepted = true;
    const char* token = m_pRoot->ReadToken(source, &quoted, &conditional);
    if (token && conditional)
    {
        accepted = KeyValues::TestCondition(token, m_pfnSymbolProc);
        token = m_pRoot->ReadToken(source, &quoted, &conditional);
    }
    if (token && IsUnquoted(token, quoted, '{'))
    {
        // Opening the block forgets the last report: a fault after it is a
        // new one, said again.
        key->RecursiveLoadFromBuffer(m_pResourceName, source, m_pfnSymbolProc);
        return accepted;
    }
    ReportError("LoadFromBuffer: missing {");
    // What stood there starts the next key.
    if (token)
        source.PushBack();
    else if (!m_pLastAccepted)
        NoteTextCut(false);  // the text ended before its first block opened
    return accepted;
}

void KeyValuesTopReader::AddIncludedAndBaseKeys()
{
    m_pRoot->AppendIncludedKeys(m_Includes);
    MergeBaseKeys(m_pRoot, m_Bases);
}

bool KeyValues::LoadFromBuffer(const char* resourceName, CUtlBuffer& buf, IHostFileSystem* fileSystem,
                               const char* pathId, GetSymbolProc_t symbolProc)
{
    CAutoLockT<CThreadFastMutex> lock(ReaderLock());
    KeyNodeArena arena;
    const ReaderLoadScope load(resourceName, arena);
    KeyValuesTopReader reader(this, resourceName, fileSystem, pathId, symbolProc);
    reader.ReadKeys(buf);
    reader.AddIncludedAndBaseKeys();
    return true;
}

bool KeyValues::LoadWholeFromBuffer(const char* resourceName, CUtlBuffer& buf, TextCut* cut,
                                    IHostFileSystem* fileSystem, const char* pathId, GetSymbolProc_t symbolProc)
{
    CAutoLockT<CThreadFastMutex> lock(ReaderLock());
    ReaderState& state = State();
    const bool outerCut = state.textCutShort;
    const int outerCutDepth = state.cutDepth;
    const bool outerCutKey = state.cutKey;
    CUtlDynArray<CUtlText>* const outerHeld = state.heldReports;
    state.textCutShort = false;
    CUtlDynArray<CUtlText> held;
    state.heldReports = cut ? &held : outerHeld;
    LoadFromBuffer(resourceName, buf, fileSystem, pathId, symbolProc);
    state.heldReports = outerHeld;
    const bool whole = !state.textCutShort;
    if (whole)
    {
        for (int i = 0; i < held.Count(); ++i)
            SayReportPiece(state, held[i]);
    }
    if (cut)
        *cut = whole ? TextCut() : TextCut{state.cutDepth, state.cutKey};
    state.textCutShort = outerCut || !whole;
    if (outerCut)
    {
        state.cutDepth = outerCutDepth;
        state.cutKey = outerCutKey;
    }
    return whole;
}

bool KeyValues::LoadWholeQuietly(const char* resourceName, CUtlBuffer& buf, TextCut* cut)
{
    CAutoLockT<CThreadFastMutex> lock(ReaderLock());
    ReaderState& state = State();
    // The load's reports, held or said, all land here and are dropped.
    CUtlDynArray<CUtlText>* const outerHeld = state.heldReports;
    CUtlDynArray<CUtlText> dropped;
    state.heldReports = &dropped;
    const bool whole = LoadWholeFromBuffer(resourceName, buf, cut);
    state.heldReports = outerHeld;
    // Unsaid, a fault must not pass as said when the text's own load meets it.
    ForgetLastReport(state);
    return whole;
}

bool KeyValues::LoadFromText(const char* resourceName, const char* text, IHostFileSystem* fileSystem,
                             const char* pathId, GetSymbolProc_t symbolProc)
{
    if (!text)
        return true;
    int length = int(strlen(text));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    if (length > 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    {
        // Little-endian UTF-16 after the byte-order mark.
        int units = (length - 2) / 2;
        wchar_t* wide = static_cast<wchar_t*>(g_pMemAlloc->Alloc(sizeof(wchar_t) * size_t(units + 1)));
        for (int i = 0; i < units; ++i)
            wide[i] = wchar_t(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
        wide[units] = 0;
        int utf8Size = units * 3 + 1;
        char* utf8 = static_cast<char*>(g_pMemAlloc->Alloc(size_t(utf8Size)));
        int written = V_UnicodeToUTF8(wide, utf8, utf8Size);
        g_pMemAlloc->Free(wide);
        int utf8Length = written > 0 ? int(strlen(utf8)) : 0;
        CUtlBuffer buf;
        buf.AdoptMemory(utf8, utf8Size, utf8Length, CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
        return LoadFromBuffer(resourceName, buf, fileSystem, pathId, symbolProc);
    }
    CUtlBuffer buf(const_cast<char*>(text), length, CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
    return LoadFromBuffer(resourceName, buf, fileSystem, pathId, symbolProc);
}

bool KeyValues::ReadFile(IHostFileSystem* fileSystem, const char* path, const char* pathId,
                         GetSymbolProc_t symbolProc)
{
    if (!fileSystem)
        return false;
    FileHandle_t file = fileSystem->Open(path, "rb", pathId);
    if (!file)
        return false;

    unsigned fileSize = fileSystem->Size(file);
    unsigned offsetAlign = 0, sizeAlign = 0, bufferAlign = 0;
    bool aligned = fileSystem->GetOptimalIOConstraints(file, &offsetAlign, &sizeAlign, &bufferAlign);
    uint64_t bufferSize = uint64_t(fileSize) + 2;
    if (aligned && sizeAlign > 1)
        bufferSize = (bufferSize + sizeAlign - 1) / sizeAlign * sizeAlign;
    if (bufferSize > uint64_t(INT32_MAX))
    {
        fileSystem->Close(file);
        return false;
    }

    char* data = static_cast<char*>(fileSystem->AllocOptimalReadBuffer(file, unsigned(bufferSize), 0));
    int read = fileSystem->Read(data, int(fileSize), file);
    fileSystem->Close(file);

    bool result = false;
    if (read > 0)
    {
        data[read] = '\0';
        data[read + 1] = '\0';
        CUtlBuffer buf(data, int(strlen(data)), CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
        result = LoadFromBuffer(path, buf, fileSystem, pathId, symbolProc);
    }
    fileSystem->FreeOptimalReadBuffer(data);
    return result;
}
