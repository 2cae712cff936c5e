// Helpers around KeyValues trees: unpacking keys into a plain structure by a
// table of fields, and the contexts of a tree's human-readable dump.
#pragma once

class KeyValues;

// Field kinds of an unpacking table.
enum UnpackFieldType_t
{
    UNPACK_TYPE_FLOAT = 0,
    UNPACK_TYPE_VECTOR = 1,        // three floats from "x y z"
    UNPACK_TYPE_VECTOR_COLOR = 2,  // three floats 0..1 from a colour of 0..255
    UNPACK_TYPE_STRING = 3,        // text, terminated within the field's size
    UNPACK_TYPE_INT = 4,
    UNPACK_TYPE_FOUR_FLOATS = 5,
    UNPACK_TYPE_TWO_FLOATS = 6,
};

// One row of an unpacking table; a row with a null key name ends the table.
struct UnpackField
{
    const char* m_pKeyName;
    int m_nFieldType;           // UnpackFieldType_t
    const char* m_pDefaultValue;  // text, read the way the field reads a key; may be null
    int m_nFieldOffset;         // byte offset of the field in the destination
    int m_nFieldSize;           // bytes of a text field
};

// Receives a tree's dump; any operation returning false stops it.
class IKeyValuesDumpContext
{
public:
    virtual bool KvBeginKey(KeyValues* key, int depth) = 0;
    virtual bool KvWriteValue(KeyValues* key, int depth) = 0;
    virtual bool KvEndKey(KeyValues* key, int depth) = 0;
    virtual bool KvWriteIndent(int depth) = 0;
    virtual bool KvWriteText(const char* text) = 0;

protected:
    ~IKeyValuesDumpContext() = default;
};

// Dumps as indented text ("name {", "name value", "}"), two spaces per
// level, through KvWriteText.
class IKeyValuesDumpContextAsText : public IKeyValuesDumpContext
{
public:
    bool KvBeginKey(KeyValues* key, int depth) override;
    bool KvWriteValue(KeyValues* key, int depth) override;
    bool KvEndKey(KeyValues* key, int depth) override;
    bool KvWriteIndent(int depth) override;

protected:
    ~IKeyValuesDumpContextAsText() = default;
};

// Dumps to the console: Msg at level 0 or below, DevMsg above it; keys are
// skipped while the host's "developer" variable is below the level.
class CKeyValuesDumpContextAsDevMsg : public IKeyValuesDumpContextAsText
{
public:
    explicit CKeyValuesDumpContextAsDevMsg(int developerLevel = 1) : m_nDeveloperLevel(developerLevel) {}
    virtual ~CKeyValuesDumpContextAsDevMsg() = default;
    bool KvBeginKey(KeyValues* key, int depth) override;
    bool KvWriteText(const char* text) override;

private:
    int m_nDeveloperLevel;
};
