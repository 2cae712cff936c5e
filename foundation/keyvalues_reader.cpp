// Tree text into KeyValues trees.
//
// The reader is tolerant: a syntax error is a console warning naming the file
// and the key path, the block being read ends there and the enclosing level
// goes on reading; a load as a whole always succeeds. Files pull in other
// files with "#include" (appended after the root) and "#base" (merged into the
// root as defaults), and keys may carry bracketed conditions.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/keyvalues.h"
#include "foundation/strtools.h"
#include "foundation/utlbuffer.h"
#include "foundation/utldynarray.h"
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

typedef CUtlDynArray<KeyValues*> KeyNodeList;

// Process-wide reader state, touched only under the reader lock.
struct ReaderState
{
    char token[kTokenSize];
    HKeySymbol errorStack[kErrorStackSize];
    int errorDepth = 0;
    int errorMaxIndex = 0;
    const char* fileName = "NULL";
    int includeDepth = 0;
    CExpressionEvaluator evaluator;
};

ReaderState& State()
{
    static ReaderState state;
    return state;
}

CThreadFastMutex& ReaderLock()
{
    static CThreadFastMutex lock;
    return lock;
}

// ---- Error path ---------------------------------------------------------------------

void ReportError(const char* message)
{
    ReaderState& state = State();
    Warning("KeyValues Error: %s in file %s\n", message, state.fileName);
    for (int i = 0; i < state.errorMaxIndex && i < kErrorStackSize; ++i)
    {
        if (state.errorStack[i] == INVALID_KEY_SYMBOL)
            continue;
        const char* name = KeyValuesSystem()->GetStringForSymbol(state.errorStack[i]);
        Warning(i < state.errorDepth ? "%s, " : "(*%s*), ", name);
    }
    Warning("\n");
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

void SetErrorEntry(int index, HKeySymbol symbol)
{
    if (index < kErrorStackSize)
        State().errorStack[index] = symbol;
}

// The two entries of one block level: the block's name and its current key.
class ErrorStackLevel
{
public:
    explicit ErrorStackLevel(HKeySymbol blockName)
    {
        PushErrorEntry(blockName);
        m_KeyIndex = PushErrorEntry(INVALID_KEY_SYMBOL);
        ReaderState& state = State();
        if (m_KeyIndex > state.errorMaxIndex)
            state.errorMaxIndex = m_KeyIndex;
    }
    ~ErrorStackLevel() { State().errorDepth -= 2; }
    ErrorStackLevel(const ErrorStackLevel&) = delete;
    ErrorStackLevel& operator=(const ErrorStackLevel&) = delete;

    void SetKey(HKeySymbol symbol) { SetErrorEntry(m_KeyIndex, symbol); }
    // Block levels open around this one, this one included.
    static int Depth() { return State().errorDepth / 2; }

private:
    int m_KeyIndex;
};

// ---- Tokens -----------------------------------------------------------------------------

bool IsWhitespace(int c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

// The next byte without consuming it; -1 at the end of the data.
int PeekByte(CUtlBuffer& buf)
{
    const char* next = static_cast<const char*>(buf.PeekPointer(1, 0));
    return next ? static_cast<unsigned char>(*next) : -1;
}

void SkipWhitespaceAndComments(CUtlBuffer& buf)
{
    do
    {
        buf.SkipWhitespace();
    } while (PeekByte(buf) == '/' && buf.SkipLineComment());
}

// An unquoted word: up to NUL, a double quote, a brace or whitespace outside
// brackets, none of them consumed. Characters past the token's room are
// dropped with one error.
void ReadWord(CUtlBuffer& buf, char* token, bool* conditional)
{
    bool inBracket = false;
    bool reportedOverflow = false;
    int length = 0;
    for (;;)
    {
        int c = PeekByte(buf);
        if (c <= 0 || c == '"' || c == '{' || c == '}' || (!inBracket && IsWhitespace(c)))
            break;
        buf.GetChar();
        if (c == '[')
            inBracket = true;
        else if (c == ']' && inBracket)
        {
            inBracket = false;
            *conditional = true;
        }
        if (length < kTokenSize - 1)
        {
            token[length++] = char(c);
        }
        else if (!reportedOverflow)
        {
            reportedOverflow = true;
            ReportError(" ReadToken overflow");
        }
    }
    token[length] = '\0';
}

// The next token in the shared token buffer, or null at the end of the data
// or once the buffer has an error. useEscapes picks the conversion of
// quoted tokens.
const char* ReadToken(CUtlBuffer& buf, bool useEscapes, bool* quoted, bool* conditional)
{
    *quoted = false;
    *conditional = false;
    if (!buf.IsValid())
        return nullptr;
    SkipWhitespaceAndComments(buf);
    if (!buf.IsValid())
        return nullptr;
    int first = PeekByte(buf);
    if (first < 0)
        return nullptr;

    char* token = State().token;
    if (first == '"')
    {
        *quoted = true;
        token[0] = '\0';
        buf.ReadDelimitedText(useEscapes ? CStringEscapeConversion() : QuotedNoEscapeConversion(), token,
                              kTokenSize);
        return token;
    }
    if (first == '{' || first == '}')
    {
        buf.GetChar();
        token[0] = char(first);
        token[1] = '\0';
        return token;
    }
    ReadWord(buf, token, conditional);
    return token;
}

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

// Types a value by what its text reads as: an 18-character "0x" hex number
// is 64-bit, a whole-text float is a float, a whole-text 32-bit integer an
// int, anything else text.
void AssignTypedValue(KeyValues* key, const char* text)
{
    size_t length = strlen(text);
    if (length == 0)
    {
        key->WriteString(nullptr, "");
        return;
    }
    if (length == 18 && text[0] == '0' && text[1] == 'x')
    {
        key->WriteUint64(nullptr, ParseHex64(text + 2));
        return;
    }

    errno = 0;
    char* intEnd;
    long intValue = strtol(text, &intEnd, 10);
    bool intRangeError = errno == ERANGE || intValue > INT32_MAX || intValue < INT32_MIN;

    const char* floatEnd = text;
    float floatValue = 0.0f;
    if (!(length > 1 && (text[1] == 'x' || text[1] == 'X')))
    {
        char* end;
        floatValue = float(strtod(text, &end));
        floatEnd = end;
    }

    const char* textEnd = text + length;
    if (floatEnd > intEnd && floatEnd == textEnd)
        key->WriteFloat(nullptr, floatValue);
    else if (intEnd == textEnd && !intRangeError)
        key->WriteInt(nullptr, int(intValue));
    else
        key->WriteString(nullptr, text);
}

bool TestCondition(const char* condition, GetSymbolProc_t symbolProc)
{
    bool result = false;
    if (!State().evaluator.Evaluate(&result, condition, symbolProc, nullptr))
    {
        ReportError("KV Conditional Evaluation Error");
        return false;
    }
    return result;
}

// ---- Blocks ------------------------------------------------------------------------------

// Skips a block whose '{' was read, to its matching '}' or the end of the data,
// without building anything.
void SkipBlock(CUtlBuffer& buf, bool useEscapes)
{
    int open = 1;
    bool quoted, conditional;
    while (open > 0)
    {
        const char* token = ReadToken(buf, useEscapes, &quoted, &conditional);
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

void ReadBlock(KeyValues* block, CUtlBuffer& buf, GetSymbolProc_t symbolProc);

// A new last child of block, as CreateChild makes it (it takes the block's
// escape flag), linked after last, the block's current last child.
KeyValues* NewKeyAfter(KeyValues* block, KeyValues* last, const char* name)
{
    KeyValues* key = new KeyValues(name);
    key->EnableEscapes(block->EscapesEnabled());
    if (last)
        last->SetNextSibling(key);
    else
        block->AppendChild(key);
    return key;
}

// A key's block, or a syntax error when it would nest too deep.
void ReadNestedBlock(KeyValues* key, CUtlBuffer& buf, GetSymbolProc_t symbolProc)
{
    if (ErrorStackLevel::Depth() >= KeyValues::MAX_BLOCK_DEPTH)
    {
        ReportError("RecursiveLoadFromBuffer:  blocks nested too deep");
        SkipBlock(buf, key->EscapesEnabled());
        return;
    }
    ReadBlock(key, buf, symbolProc);
}

// Reads the pairs of one block into block, up to and including its '}'.
void ReadBlock(KeyValues* block, CUtlBuffer& buf, GetSymbolProc_t symbolProc)
{
    ErrorStackLevel level(block->GetCaseSymbol());
    const bool useEscapes = block->EscapesEnabled();
    bool quoted, conditional;
    // Keys are linked after the last one read, without walking the list again
    // for each key of a long block.
    KeyValues* last = block->FirstChild();
    while (last && last->NextSibling())
        last = last->NextSibling();
    for (;;)
    {
        const char* token = ReadToken(buf, useEscapes, &quoted, &conditional);
        if (!token)
        {
            ReportError("RecursiveLoadFromBuffer:  got EOF instead of keyname");
            return;
        }
        if (!*token)
        {
            ReportError("RecursiveLoadFromBuffer:  got empty keyname");
            return;
        }
        if (IsUnquoted(token, quoted, '}'))
            return;

        KeyValues* key = NewKeyAfter(block, last, token);
        KeyValues* previous = last;
        last = key;
        level.SetKey(key->GetCaseSymbol());
        bool accepted = true;

        token = ReadToken(buf, useEscapes, &quoted, &conditional);
        if (token && conditional)
        {
            accepted = TestCondition(token, symbolProc);
            token = ReadToken(buf, useEscapes, &quoted, &conditional);
        }
        if (!token)
        {
            ReportError("RecursiveLoadFromBuffer:  got NULL key");
            return;
        }
        if (IsUnquoted(token, quoted, '}'))
        {
            ReportError("RecursiveLoadFromBuffer:  got } in key");
            return;
        }
        if (IsUnquoted(token, quoted, '{'))
        {
            level.SetKey(INVALID_KEY_SYMBOL);
            ReadNestedBlock(key, buf, symbolProc);
        }
        else
        {
            if (conditional)
            {
                ReportError("RecursiveLoadFromBuffer:  got conditional between key and value");
                return;
            }
            AssignTypedValue(key, token);

            // A condition may follow the value; anything else is the next key.
            int lookAhead = buf.TellGet();
            token = ReadToken(buf, useEscapes, &quoted, &conditional);
            if (token && conditional)
                accepted = TestCondition(token, symbolProc);
            else
                buf.MoveReadPosition(CUtlBuffer::SEEK_HEAD, lookAhead);
        }

        if (!accepted)
        {
            if (previous)
                previous->SetNextSibling(nullptr);
            else
                block->DetachChild(key);
            KeyValues::Destroy(key);
            last = previous;
        }
    }
}

// ---- Includes -------------------------------------------------------------------------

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

void ParseIncludedKeys(const KeyValues* includer, const char* resourceName, const char* includeName,
                       IHostFileSystem* fileSystem, const char* pathId, KeyNodeList& list,
                       GetSymbolProc_t symbolProc)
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

    char path[kIncludePathSize];
    KeyValues* included = nullptr;
    bool pathFits = BuildIncludePath(resourceName, includeName, path);
    if (pathFits)
    {
        included = new KeyValues(path);
        included->EnableEscapes(includer->EscapesEnabled());
        ++state.includeDepth;
        bool loaded = included->ReadFile(fileSystem, path, pathId, symbolProc);
        --state.includeDepth;
        if (!loaded)
        {
            KeyValues::Destroy(included);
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

// Links every included tree, in include order, after the last sibling of root.
void AppendIncludedKeys(KeyValues* root, const KeyNodeList& includes)
{
    KeyValues* last = root;
    for (int i = 0; i < includes.Count(); ++i)
    {
        while (last->NextSibling())
            last = last->NextSibling();
        last->SetNextSibling(includes[i]);
    }
}

void MergeBaseKeys(KeyValues* root, const KeyNodeList& bases)
{
    for (int i = 0; i < bases.Count(); ++i)
    {
        root->MergeFrom(bases[i]);
        KeyValues::Destroy(bases[i]);
    }
}

}  // namespace

// ---- Loading -------------------------------------------------------------------------------

bool KeyValues::LoadFromBuffer(const char* resourceName, CUtlBuffer& buf, IHostFileSystem* fileSystem,
                               const char* pathId, GetSymbolProc_t symbolProc)
{
    CAutoLockT<CThreadFastMutex> lock(ReaderLock());
    ReaderState& state = State();
    // An included load runs inside its includer's; its messages name it, and
    // the includer's name comes back afterwards.
    const char* outerFileName = state.fileName;
    state.fileName = resourceName ? resourceName : "";
    state.errorMaxIndex = 0;

    KeyNodeList includes;
    KeyNodeList bases;
    KeyValues* lastAccepted = nullptr;
    KeyValues* spare = nullptr;  // a rejected key's node, reused for the next key
    bool quoted, conditional;
    const bool useEscapes = EscapesEnabled();

    while (buf.IsValid())
    {
        const char* token = ReadToken(buf, useEscapes, &quoted, &conditional);
        if (!buf.IsValid() || !token || (!quoted && !*token))
            break;

        bool isInclude = V_CompareNoCase(token, "#include") == 0;
        if (isInclude || V_CompareNoCase(token, "#base") == 0)
        {
            const char* fileToken = ReadToken(buf, useEscapes, &quoted, &conditional);
            if (!fileToken || !*fileToken)
                ReportError(isInclude ? "#include is NULL " : "#base is NULL ");
            else
                ParseIncludedKeys(this, resourceName ? resourceName : "", fileToken, fileSystem, pathId,
                                  isInclude ? includes : bases, symbolProc);
            continue;
        }

        KeyValues* key = spare;
        spare = nullptr;
        if (!key && !lastAccepted)
            key = this;
        if (key)
        {
            key->Rename(token);
        }
        else
        {
            key = new KeyValues(token);
            key->EnableEscapes(useEscapes);
        }
        if (lastAccepted)
            lastAccepted->SetNextSibling(key);

        bool accepted = true;
        int beforeBrace = buf.TellGet();
        token = ReadToken(buf, useEscapes, &quoted, &conditional);
        if (token && conditional)
        {
            accepted = TestCondition(token, symbolProc);
            beforeBrace = buf.TellGet();
            token = ReadToken(buf, useEscapes, &quoted, &conditional);
        }
        if (token && IsUnquoted(token, quoted, '{'))
        {
            ReadBlock(key, buf, symbolProc);
        }
        else
        {
            ReportError("LoadFromBuffer: missing {");
            // What stood there starts the next key.
            buf.MoveReadPosition(CUtlBuffer::SEEK_HEAD, beforeBrace);
        }

        if (accepted)
        {
            lastAccepted = key;
        }
        else
        {
            key->ClearChildren();
            if (lastAccepted)
                lastAccepted->SetNextSibling(nullptr);
            spare = key;
        }
    }
    if (spare && spare != this)
        Destroy(spare);

    AppendIncludedKeys(this, includes);
    MergeBaseKeys(this, bases);

    state.fileName = outerFileName;
    state.errorMaxIndex = 0;
    return true;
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
