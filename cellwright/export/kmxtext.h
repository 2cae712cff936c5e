// Pieces of the map source text: tab-indented block names, braces and
// key-value lines, and the number forms every writer uses.
#pragma once

#include <string.h>

#include "foundation/utltext.h"

// Map units along the edge of one voxel, and from its face to its middle.
constexpr int kVoxelUnits = 128;
constexpr int kHalfVoxelUnits = kVoxelUnits / 2;

// tabs tab characters, the text and a line feed.
void AppendKMXLine(CUtlText& out, int tabs, const char* text);
// tabs tab characters, then "key" "value" and a line feed.
void AppendKMXKeyValue(CUtlText& out, int tabs, const char* key, const char* value);
class CKMXBlockText;

// The "editor" sub-block that closes a brush, drawn in the editor colour
// given ("r g b").
void AppendKMXSolidEditorBlock(CUtlText& out, const char* colour);
void AppendKMXSolidEditorBlock(CKMXBlockText& out, const char* colour);
// "%g", except that zero of either sign prints as 0.
void AppendKMXFloat(CUtlText& out, float value);
// The same as a text of its own.
CUtlText KMXFloatText(float value);

// The room the formatters below need at out: the longest number they write,
// with room to spare.
constexpr int kKMXNumberCapacity = 48;
// AppendKMXFloat's form at out, without a terminator; returns the length.
int FormatKMXFloat(char* out, float value);
// "%d" and "%u" at out, without a terminator; returns the length.
int FormatKMXInt(char* out, int value);
int FormatKMXUnsigned(char* out, unsigned int value);

// Where a document goes as it is built, a chunk at a time (see
// CKMXTextStream); Drain takes the text's characters and empties it.
class IKMXTextSink
{
public:
    virtual void Drain(CUtlText& text) = 0;

protected:
    ~IKMXTextSink() = default;
};

// The characters a streamed text gathers before the block builders drain
// it: large enough that the file gets few, large writes.
constexpr int kKMXStreamChunk = 64 * 1024;

// While it lives, the block builders that append to the text drain it into
// the sink once it holds a chunk, so that the whole document never needs
// to be held. Writers only ever append to a document, so draining between
// any two appends leaves its bytes as they were. One stream at a time.
class CKMXTextStream
{
public:
    CKMXTextStream(CUtlText& text, IKMXTextSink& sink);
    ~CKMXTextStream();
    CKMXTextStream(const CKMXTextStream&) = delete;
    CKMXTextStream& operator=(const CKMXTextStream&) = delete;
};

// Whether a CKMXTextStream drains the text.
bool IsKMXTextStreamed(const CUtlText& text);

// The text of one block gathered on the stack and appended to the document
// in large pieces: a document append checks and grows its text every time,
// which costs more than the bytes of the dozens of small pieces a block is
// made of. Whatever is gathered is appended at the latest when the builder
// goes out of scope; Flush appends it earlier.
class CKMXBlockText
{
public:
    explicit CKMXBlockText(CUtlText& out) : m_Out(out) {}
    ~CKMXBlockText() { Flush(); }
    CKMXBlockText(const CKMXBlockText&) = delete;
    CKMXBlockText& operator=(const CKMXBlockText&) = delete;

    // Inline while the piece fits: a block is made of many tiny pieces.
    CKMXBlockText& Chars(const char* chars, int count)
    {
        if (count > 0 && count <= kCapacity - m_nLength)
        {
            memcpy(m_Buffer + m_nLength, chars, size_t(count));
            m_nLength += count;
            return *this;
        }
        return CharsInPieces(chars, count);
    }
    CKMXBlockText& CString(const char* s) { return s ? Chars(s, int(strlen(s))) : *this; }
    CKMXBlockText& Char(char c)
    {
        if (m_nLength == kCapacity)
            Flush();
        m_Buffer[m_nLength++] = c;
        return *this;
    }
    CKMXBlockText& Tabs(int tabs);
    // Numbers are formatted straight into the buffer.
    CKMXBlockText& Int(int value)
    {
        MakeRoomForNumber();
        m_nLength += FormatKMXInt(m_Buffer + m_nLength, value);
        return *this;
    }
    CKMXBlockText& Unsigned(unsigned int value)
    {
        MakeRoomForNumber();
        m_nLength += FormatKMXUnsigned(m_Buffer + m_nLength, value);
        return *this;
    }
    // AppendKMXFloat's form.
    CKMXBlockText& Float(float value)
    {
        MakeRoomForNumber();
        m_nLength += FormatKMXFloat(m_Buffer + m_nLength, value);
        return *this;
    }

    // AppendKMXLine and AppendKMXKeyValue.
    CKMXBlockText& Line(int tabs, const char* text);
    CKMXBlockText& KeyValue(int tabs, const char* key, const char* value);
    // tabs tab characters, then "key" " and the opening of a value the
    // caller writes and closes with EndValue.
    CKMXBlockText& BeginValue(int tabs, const char* key);
    CKMXBlockText& EndValue() { return Chars("\"\n", 2); }

    void Flush();

private:
    CKMXBlockText& CharsInPieces(const char* chars, int count);
    void MakeRoomForNumber()
    {
        if (kCapacity - m_nLength < kKMXNumberCapacity)
            Flush();
    }

    // Larger than any block a writer builds in one piece, small enough for
    // the stack.
    static constexpr int kCapacity = 2048;

    CUtlText& m_Out;
    int m_nLength = 0;
    char m_Buffer[kCapacity + 1];  // and the terminator Flush adds
};
