// Tree text as it is written, straight into one block of memory that grows
// by doubling: what KeyValues::SaveToFile writes, and what a writer that
// knows its keys without building a tree of them writes line by line in the
// same form. Names and text values are quoted and escaped as the tree they
// belong to would have them (a backslash before every double quote, and
// before every backslash when escapes are enabled).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "foundation/replacingfile.h"
#include "foundation/utlbuffer.h"
#include "keel/keyvaluessystem.h"

class IHostFileSystem;
class KeyValues;

class KeyValuesTextWriter
{
private:
    // A node's name as written and as it goes into the text, quoted and
    // escaped, when that fits the entry; 0 in quotedLength when it does not.
    struct NameEntry
    {
        HKeySymbol symbol = INVALID_KEY_SYMBOL;
        const char* text = nullptr;
        size_t length = 0;
        size_t quotedLength = 0;
        char quoted[48];
    };

public:
    // A key's name that is written again and again, quoted and escaped once,
    // for a writer with the same escapes. The name's text must outlive it.
    class KeyName
    {
    public:
        KeyName() = default;
        KeyName(const char* name, bool escapes);
        const char* Text() const { return m_Entry.text; }

    private:
        friend class KeyValuesTextWriter;
        NameEntry m_Entry;
    };

    // The text goes at the buffer's put position; the buffer must grow in
    // memory (CUtlBuffer::GrowsInMemory).
    KeyValuesTextWriter(CUtlBuffer& buffer, bool escapes);
    KeyValuesTextWriter(const KeyValuesTextWriter&) = delete;
    KeyValuesTextWriter& operator=(const KeyValuesTextWriter&) = delete;

    bool Escapes() const { return m_bEscapes; }

    // ---- Lines ----
    // The block's name line and its opening brace; EndBlock its closing brace.
    void BeginBlock(int depth, const char* name);
    void EndBlock(int depth);
    // One key line: indent, quoted name, two tabs, quoted value. The string
    // form writes nothing for an empty value, as a tree leaves such a key out.
    void WriteKeyLine(int depth, const char* name, size_t nameLength, const char* value, size_t valueLength);
    void WriteStringKey(int depth, const char* name, const char* value);
    void WriteIntKey(int depth, const char* name, int value);
    void BeginBlock(int depth, const KeyName& name);
    void WriteStringKey(int depth, const KeyName& name, const char* value);
    void WriteIntKey(int depth, const KeyName& name, int value);
    void WriteUint64Key(int depth, const char* name, uint64_t value);
    void WriteFloatKey(int depth, const char* name, float value);
    // A node as a child of a block at depth - 1 is written: a block when it
    // has children, else its value line (nothing for values a tree leaves out).
    void WriteNode(KeyValues* node, int depth);

    // ---- Raw pieces, for the lines above and the tree writer ----
    // Room for count more bytes at the end; null once memory ran out.
    char* Room(size_t count)
    {
        if (m_nPut + count + 1 > size_t(m_Buffer.Size()) && !Grow(count))
            return nullptr;
        return static_cast<char*>(m_Buffer.Base()) + m_nPut;
    }
    void Advance(size_t count) { m_nPut += count; }
    // A node's name line and opening brace, and its key line.
    void BeginNodeBlock(const KeyValues* node, int depth);
    void WriteNodeKeyLine(const KeyValues* node, int depth, const char* value, size_t valueLength);
    // The key line of a node's text value; text must have sixteen bytes to
    // read (as a node's own text has), and nothing is written when it is empty.
    void WriteNodeTextLine(const KeyValues* node, int depth, const char* text);
    // The key line of a node's number, formatted as WriteIntKey,
    // WriteFloatKey and WriteUint64Key format it.
    void WriteNodeIntLine(const KeyValues* node, int depth, int value);
    void WriteNodeFloatLine(const KeyValues* node, int depth, float value);
    void WriteNodeUint64Line(const KeyValues* node, int depth, uint64_t value);

    // ---- The end ----
    // Moves the buffer's put position past the text; false when it did not fit.
    bool Finish();
    // Finish, then the text into a file beside path's that takes its place
    // only once all of it was stored; false with the messages of
    // KeyValues::SaveToFile when the file cannot be opened or written. A
    // link at the path is followed or replaced as linkAtName says.
    bool SaveToFile(IHostFileSystem* fileSystem, const char* path, const char* pathId,
                    LinkAtName linkAtName = LinkAtName::Follow);

private:
    static constexpr uint32_t kNameEntries = 256;

    bool Grow(size_t count);
    // The quoted form of a name into its entry, when it fits.
    static void QuoteName(NameEntry& entry, bool escapes);
    // The name of a node through a small cache keyed by symbol, so that the
    // host is asked for each name, and it is escaped, once per write.
    const NameEntry& NameOf(const KeyValues* node);
    // A name given as text, escaped as it is written.
    static NameEntry UncachedName(const char* name, size_t length);
    char* PutQuotedName(char* at, const NameEntry& name) const;
    // A block's name line and opening brace.
    void PutBlockStart(int depth, const NameEntry& name);
    // A key line in two steps: StartKeyLine takes room for a value of up to
    // valueLength bytes escaped, puts the indent, the name and the value's
    // opening quote, and returns where the value goes (null once memory ran
    // out); EndKeyLine closes the line after the value, which ends at at.
    char* StartKeyLine(int depth, const NameEntry& name, size_t valueLength);
    void EndKeyLine(char* at);
    // A key line of a text value.
    void WriteTextLine(int depth, const NameEntry& name, const char* value, size_t valueLength);
    // A key line whose value putText formats straight into the line.
    template <class Value>
    void WriteNumberLine(int depth, const NameEntry& name, Value value, size_t (*putText)(char*, Value));

    CUtlBuffer& m_Buffer;
    size_t m_nPut;
    const bool m_bEscapes;
    bool m_bOutOfMemory = false;
    NameEntry m_Names[kNameEntries];
};
