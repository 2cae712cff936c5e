// Node of the tree-text format: a name and either a typed value or a list of
// child nodes. The nodes of one level form a singly linked sibling list.
//
// Names are not stored as text: they are symbols of the host's key-values
// system, which also provides the memory of every node. Names match ignoring
// letter case everywhere except in MergeFrom. A node owns its values, its
// children and every sibling that follows it.
//
// Every getter and setter takes a path of names separated by '/' ("" or null
// for the node itself). Getters never fail: a missing key gives the default.
// Setters do nothing when the path cannot be resolved.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include "foundation/color32.h"
#include "foundation/expressionevaluator.h"
#include "foundation/utldynarray.h"
#include "keel/keyvaluessystem.h"

class CUtlBuffer;
class IHostFileSystem;
class IKeyValuesDumpContext;
class KeyNodeArena;
class KeyNodeFreeBatch;
class KeyValuesTextSource;
class KeyValuesTextWriter;
struct UnpackField;

class KeyValues
{
public:
    enum types_t
    {
        TYPE_NONE = 0,  // a block, or a key whose value was never set
        TYPE_STRING,
        TYPE_INT,
        TYPE_FLOAT,
        TYPE_POINTER,
        TYPE_WIDESTRING,
        TYPE_COLOR,
        TYPE_UINT64,
        TYPE_NUMTYPES,
    };

    explicit KeyValues(const char* name);
    // A node with one or two children set by the matching setter.
    KeyValues(const char* name, const char* firstKey, int firstValue);
    KeyValues(const char* name, const char* firstKey, int firstValue, const char* secondKey, int secondValue);
    KeyValues(const char* name, const char* firstKey, const char* firstValue);
    KeyValues(const char* name, const char* firstKey, const char* firstValue, const char* secondKey,
              const char* secondValue);
    KeyValues(const char* name, const char* firstKey, const wchar_t* firstValue);
    KeyValues(const KeyValues&) = delete;
    KeyValues& operator=(const KeyValues&) = delete;

    // Node memory comes from the host's key-values system.
    static void* operator new(size_t size);
    static void* operator new(size_t size, int blockType, const char* file, int line);
    static void operator delete(void* memory);
    static void operator delete(void* memory, int blockType, const char* file, int line);
    // A node with room for count bytes of value text right after it, in the
    // same block of node memory; carved from arena when one is given. Only
    // the tree-text reader makes them: its file defines the new inline.
    struct InlineTextBytes
    {
        size_t count;
        KeyNodeArena* arena;
    };
    static void* operator new(size_t size, InlineTextBytes text);
    static void operator delete(void* memory, InlineTextBytes text);

    // Frees node (null-safe) with its children and every sibling after it: a
    // caller removing one child detaches it first.
    static void Destroy(KeyValues* node);
    // Switches the name lookups (GetKeyNameLookups) to the growable name
    // table and back; no node operation uses them.
    static void UseGrowableNameTable(bool use);
    // Destroys the children and the following siblings and frees the values.
    void RemoveEverything();
    // Clears every field, the name included, without freeing anything.
    void ClearFields();

    // ---- Name ----
    void Rename(const char* name);
    // The name as written.
    const char* KeyName() const;
    // Symbol of the name ignoring letter case, and of the name as written.
    // Inline: the writer asks for every node's.
    HKeySymbol GetNameSymbol() const { return m_iKeyName == kNoSymbol24 ? INVALID_KEY_SYMBOL : HKeySymbol(m_iKeyName); }
    HKeySymbol GetCaseSymbol() const
    {
        const uint32_t written = m_iKeyNameCaseSensitive1 | (uint32_t(m_iKeyNameCaseSensitive2) << 8);
        return written == kNoSymbol24 ? INVALID_KEY_SYMBOL : HKeySymbol(written);
    }
    // A name's two symbols as a node keeps them: 24 bits each, kNoSymbol24
    // for none. The tree-text reader works them out once for each name it
    // keeps rather than once per key.
    struct SymbolFields
    {
        uint32_t name;
        uint32_t written;
    };
    static SymbolFields FieldsOfSymbols(HKeySymbol nameSymbol, HKeySymbol caseSymbol)
    {
        return {nameSymbol < 0 ? kNoSymbol24 : uint32_t(nameSymbol) & kNoSymbol24,
                caseSymbol < 0 ? kNoSymbol24 : uint32_t(caseSymbol) & kNoSymbol24};
    }
    // Quoted strings of this node's block use C escapes when read and written.
    void EnableEscapes(bool on) { m_bHasEscapeSequences = on; }
    bool EscapesEnabled() const { return m_bHasEscapeSequences != 0; }

    // ---- Navigation ----
    KeyValues* FirstChild() const { return m_pSub; }
    KeyValues* NextSibling() const { return m_pPeer; }
    void SetNextSibling(KeyValues* node) { m_pPeer = node; }
    // Links child, with any siblings it has, after the last child.
    void AppendChild(KeyValues* child);
    // Unlinks child from the children and clears its sibling link.
    void DetachChild(KeyValues* child);
    // A new last child named name; it inherits the escape flag.
    KeyValues* CreateChild(const char* name);
    // A new last child named 1 + the largest number among the children's names.
    KeyValues* CreateNumberedChild();
    // The node a path names, or null. With create, missing keys are appended
    // as new children and the node receiving one becomes TYPE_NONE. Inline
    // for the node itself, which every getter of a key in hand asks for.
    KeyValues* LookupPath(const char* path, bool create = false)
    {
        return path && *path ? LookupPathComponents(path, create) : this;
    }
    KeyValues* FindChildBySymbol(HKeySymbol symbol) const;
    // Index 0 puts child first, index k after the k-th child; an index beyond
    // the last child inserts nothing.
    void InsertChildAt(int index, KeyValues* child);
    bool HasChild(const KeyValues* child) const;
    // newChild takes oldChild's place; oldChild is unlinked, not freed.
    void ReplaceChild(KeyValues* oldChild, KeyValues* newChild);
    // child's own children take its place in order, then child is destroyed.
    void ElideChild(KeyValues* child);
    // Destroys all children; the node becomes TYPE_NONE.
    void ClearChildren();
    // Iteration over the children without a value (blocks) or with one.
    KeyValues* FirstBlockChild() const;
    KeyValues* NextBlockSibling() const;
    KeyValues* FirstValueChild() const;
    KeyValues* NextValueSibling() const;
    // A second node kept alongside; nothing reads it.
    void SetChain(KeyValues* chain) { m_pChain = chain; }

    // ---- Values ----
    types_t GetValueType(const char* path = nullptr);
    // True for a missing key and for a TYPE_NONE key without children.
    bool IsEmpty(const char* path = nullptr);

    // Numbers and wide text are converted to text, which then becomes the
    // key's value: the key turns into TYPE_STRING. The pointer stays valid
    // until the key's value changes.
    const char* ReadString(const char* path = nullptr, const char* defaultValue = "");
    int ReadInt(const char* path = nullptr, int defaultValue = 0);
    float ReadFloat(const char* path = nullptr, float defaultValue = 0.0f);
    uint64_t ReadUint64(const char* path = nullptr, uint64_t defaultValue = 0);
    // Null for an existing key that holds no pointer.
    void* ReadPointer(const char* path = nullptr, void* defaultValue = nullptr);
    // Text and numbers are converted to wide text, which then becomes the
    // key's value: the key turns into TYPE_WIDESTRING.
    const wchar_t* ReadWideString(const char* path = nullptr, const wchar_t* defaultValue = L"");
    // A text gives up to four numbers; components it lacks keep the default's.
    Color32_t ReadColor(const char* path = nullptr, Color32_t defaultValue = Color32_t{0, 0, 0, 0});

    void WriteString(const char* path, const char* value);
    void WriteInt(const char* path, int value);
    void WriteFloat(const char* path, float value);
    void WriteUint64(const char* path, uint64_t value);
    void WriteWideString(const char* path, const wchar_t* value);
    void WritePointer(const char* path, void* value);
    void WriteColor(const char* path, Color32_t value);
    // Stores a copy of value ("" for null) in this node.
    void SetStringValue(const char* value);

    // ---- Copying and merging ----
    // A copy of this node and its children (not its siblings or escape flag).
    KeyValues* Clone() const;
    // Appends clones of source's children in order.
    void CopyChildren(const KeyValues* source);
    // Adds, at every depth, the children of base whose names (compared as
    // written) this node lacks; values of existing keys are never changed.
    void MergeFrom(const KeyValues* base);
    // Copies source's name, value, children and following siblings into this
    // node; int and float values are also kept as text.
    void CopyTree(const KeyValues* source);
    // Replaces this node, its children and following siblings by a copy of source.
    void AssignFrom(const KeyValues* source);

    // Blocks nest at most this deep in what the text, binary and brace-text
    // readers build (keys at most this many levels below the node read into),
    // so a tree one reader accepts every other reader accepts too; deeper
    // input is an error, not a deep recursion.
    static constexpr int MAX_BLOCK_DEPTH = 64;

    // ---- Tree text: reading (keyvalues_reader.cpp) ----
    // Trees loaded from "#include" or "#base" files, in the order named.
    typedef CUtlDynArray<KeyValues*> KeyNodeList;

    // Parses the whole text into this node (the first top-level key) and the
    // siblings after it. Never fails: syntax errors are console warnings with
    // the key path, the block ends and parsing goes on. "#include" and
    // "#base" files are read through fileSystem (ignored without one), from
    // the folder of resourceName. symbolProc answers bracketed conditions.
    bool LoadFromBuffer(const char* resourceName, CUtlBuffer& buf, IHostFileSystem* fileSystem = nullptr,
                        const char* pathId = nullptr, GetSymbolProc_t symbolProc = nullptr);
    // Where a text cut short ended.
    struct TextCut
    {
        // Blocks still open at the end, counted from the first top-level
        // key's own: 1 inside it, 2 inside one of its blocks, and so on; 0
        // when the text ended before that block opened.
        int openBlocks = 0;
        // The last key of the innermost open block ran into the end: its
        // name or value holds only part of what was written, or it has none.
        bool lastKeyCut = false;
    };
    // The same, answering false when the text ended (or met a NUL byte)
    // inside a block or a quoted text: a text cut short, whose tree holds
    // only what came before the cut, and cut (when given) where it ended.
    // A caller that asks where the cut was says in its own words what the
    // cut took: the faults of a text cut short are then not reported. A
    // whole text's are, as LoadFromBuffer reports them.
    bool LoadWholeFromBuffer(const char* resourceName, CUtlBuffer& buf, TextCut* cut = nullptr,
                             IHostFileSystem* fileSystem = nullptr, const char* pathId = nullptr,
                             GetSymbolProc_t symbolProc = nullptr);
    // The same, reporting none of the text's faults: for a look into a text
    // whose own load reports them.
    bool LoadWholeQuietly(const char* resourceName, CUtlBuffer& buf, TextCut* cut);
    bool LoadFromText(const char* resourceName, const char* text, IHostFileSystem* fileSystem = nullptr,
                      const char* pathId = nullptr, GetSymbolProc_t symbolProc = nullptr);
    // Reads a file and loads it; false when nothing could be read.
    bool ReadFile(IHostFileSystem* fileSystem, const char* path, const char* pathId = nullptr,
                  GetSymbolProc_t symbolProc = nullptr);

    // ---- Tree text: writing (keyvalues_writer.cpp) ----
    // Writes this node and its children (not its siblings); false when the
    // file cannot be opened or a write falls short.
    bool SaveToFile(IHostFileSystem* fileSystem, const char* path, const char* pathId = nullptr);
    // The same text into a buffer; false when the buffer refused a write.
    bool RecursiveSaveToBuffer(CUtlBuffer& out, int depth = 0);
    // A human-readable listing; false when the context stopped it.
    bool Dump(IKeyValuesDumpContext* context, int depth = 0);

    // ---- Binary form, patches, unpacking (keyvalues_binary.cpp) ----
    // This node and its following siblings as a binary list; false for a text
    // buffer or when the buffer has an error.
    bool WriteAsBinary(CUtlBuffer& out);
    // Replaces this node by the binary list read from in; false on a read error.
    bool ReadAsBinary(CUtlBuffer& in);
    // Mode 0 applies the patch's "update", "delete" and "borrow" blocks in
    // modes 1, 2 and 3.
    void ApplyPatch(KeyValues* patch, int mode = 0);
    // A tree from one-line brace text with "#int#" and "#empty#" markers;
    // *end receives where parsing stopped.
    static KeyValues* FromString(const char* name, const char* text, const char** end = nullptr);
    // Renames keys ending in suffix to their names without it, at every depth.
    bool ProcessSuffixKeys(const char* suffix);
    // Writes each field of the table into dest; text fields are always terminated.
    void UnpackIntoStructure(const UnpackField* table, void* dest);

private:
    // An unnamed node with every field clear.
    KeyValues() : KeyValues(SymbolFields{kNoSymbol24, kNoSymbol24}, 0) {}
    // A node named by name, with the given escape flag and every other field
    // clear; inline, as the tree-text reader makes one for every key, and
    // each field is written once.
    KeyValues(SymbolFields name, unsigned char escapes)
        : m_iKeyName(name.name),
          m_iKeyNameCaseSensitive1(name.written & 0xFF),
          m_sValue(nullptr),
          m_wsValue(nullptr),
          m_pValue(nullptr),
          m_iDataType(TYPE_NONE),
          m_bHasEscapeSequences(escapes),
          m_iKeyNameCaseSensitive2(static_cast<uint16_t>(name.written >> 8)),
          m_pPeer(nullptr),
          m_pSub(nullptr),
          m_pChain(nullptr)
    {
    }
    // Private: nodes are freed with Destroy, never on the stack. Destroy
    // frees what a node owns before the node itself.
    ~KeyValues() = default;

    // LookupPath for a path of at least one name.
    KeyValues* LookupPathComponents(const char* path, bool create);
    void SetSymbols(HKeySymbol nameSymbol, HKeySymbol caseSymbol)
    {
        const SymbolFields fields = FieldsOfSymbols(nameSymbol, caseSymbol);
        m_iKeyName = fields.name;
        m_iKeyNameCaseSensitive1 = fields.written & 0xFF;
        m_iKeyNameCaseSensitive2 = static_cast<uint16_t>(fields.written >> 8);
    }
    KeyValues* LastChild() const;
    // The child before child in the list (null when child is first), and
    // whether child was found at all.
    bool FindPreviousChild(const KeyValues* child, KeyValues** previous) const;
    // Destroy and RemoveEverything, freeing node memory through batch.
    static void DestroyInto(KeyValues* node, KeyNodeFreeBatch& batch);
    void RemoveEverythingInto(KeyNodeFreeBatch& batch);
    static void DestroyChain(KeyValues* first, const KeyValues* stop, KeyNodeFreeBatch& batch);
    void FreeValueStrings();
    // A text kept after its node has at least this many bytes to read, a
    // shorter one too: it can be copied and scanned as one SSE2 block.
    static constexpr size_t kInlineTextReadableBytes = 16;
    // The room after a node made with InlineTextBytes; the value text of a
    // node read from tree text is kept there and never freed on its own.
    char* InlineText() { return reinterpret_cast<char*>(this + 1); }
    bool HasInlineText() const { return m_sValue == reinterpret_cast<const char*>(this + 1); }
    // The value of a TYPE_UINT64 node, kept in the string storage.
    uint64_t StoredUint64() const;
    // Keeps value in the string storage, which must hold nothing.
    void StoreUint64(uint64_t value);
    // The value converted as ReadInt, ReadFloat and ReadUint64 give it for
    // a key that exists.
    int ValueAsInt() const;
    float ValueAsFloat() const;
    uint64_t ValueAsUint64() const;
    // Frees both strings, then sets the type.
    void ResetValue(types_t type);
    // Copies source's type and value; with numbersAsText int and float values
    // also go into the string storage.
    void CopyValueFrom(const KeyValues* source, bool numbersAsText);
    // Takes over every field of source, which is left cleared.
    void TakeFieldsFrom(KeyValues* source);
    // One binary list at a nesting depth (keyvalues_binary.cpp), and the
    // steps that read a node's value after its type code and name; text is
    // the list's buffer for texts.
    bool ReadBinaryList(CUtlBuffer& in, int depth);
    bool ReadBinaryValue(CUtlBuffer& in, int depth, char* text, int textSize);
    bool ReadBinaryBlock(CUtlBuffer& in, int depth);
    bool ReadBinaryWideString(CUtlBuffer& in);

    // Steps of the tree-text reader (keyvalues_reader.cpp). Quoted tokens
    // use escapes when the node reading them has its escape flag. Its
    // readers of a text's top keys and of one block's keys make nodes.
    friend class KeyValuesTopReader;
    friend class KeyValuesBlockReader;
    const char* ReadToken(KeyValuesTextSource& source, bool* quoted, bool* conditional);
    // The pairs of one block, up to and including its closing brace.
    void RecursiveLoadFromBuffer(const char* resourceName, KeyValuesTextSource& source, GetSymbolProc_t symbolProc);
    // A key's block, or a syntax error and the block skipped when it would
    // nest deeper than MAX_BLOCK_DEPTH.
    void ReadNestedBlock(const char* resourceName, KeyValuesTextSource& source, GetSymbolProc_t symbolProc);
    void SkipBlock(KeyValuesTextSource& source);
    // A new last child after last, this block's last child so far, with the
    // given name and, for a value token, its typed value; its memory from
    // arena (may be null). A value shorter than sixteen bytes has sixteen to
    // read.
    KeyValues* NewKeyAfter(KeyNodeArena* arena, KeyValues* last, SymbolFields name, const char* value = nullptr,
                           size_t length = 0);
    // Rename, with the host's symbols of names read before remembered.
    void RenameFromToken(const char* token);
    void ParseIncludedKeys(const char* resourceName, const char* includeName, IHostFileSystem* fileSystem,
                           const char* pathId, KeyNodeList& list, GetSymbolProc_t symbolProc);
    // Links the included trees, in order, after the last sibling of this node.
    void AppendIncludedKeys(const KeyNodeList& includes);
    static bool TestCondition(const char* condition, GetSymbolProc_t symbolProc);

    // Steps of the tree-text writer (keyvalues_writer.cpp).
    // The writer's escape flag is the one of the node the write started at.
    friend class KeyValuesTextWriter;
    void RecursiveSaveToFile(KeyValuesTextWriter& out, int depth);
    void WriteValueLine(KeyValuesTextWriter& out, int depth);
    void WriteKeyLine(KeyValuesTextWriter& out, int depth, const char* value, size_t valueLength) const;
    static void WriteIndent(KeyValuesTextWriter& out, int depth);
    // The text with a backslash before each double quote and, with escapes,
    // before each backslash.
    static void WriteEscapedText(KeyValuesTextWriter& out, const char* text, size_t length, bool escapes);
    // Text into the file (fileSystem and file) and the buffer (out), each
    // when given; false when a write fell short.
    static bool WriteTextTo(IHostFileSystem* fileSystem, void* file, CUtlBuffer* out, const char* data, int length);

    // The symbol fields' value for no symbol.
    static constexpr uint32_t kNoSymbol24 = 0xFFFFFF;

    uint32_t m_iKeyName : 24;               // symbol ignoring letter case
    uint32_t m_iKeyNameCaseSensitive1 : 8;  // low bits of the symbol as written
    char* m_sValue;                         // text, or the 8-byte block of TYPE_UINT64
    wchar_t* m_wsValue;
    union
    {
        int m_iValue;
        float m_flValue;
        void* m_pValue;
        unsigned char m_Color[4];
    };
    unsigned char m_iDataType;
    unsigned char m_bHasEscapeSequences;
    uint16_t m_iKeyNameCaseSensitive2;  // high bits of the symbol as written
    KeyValues* m_pPeer;
    KeyValues* m_pSub;
    KeyValues* m_pChain;
};
