/*
 * Turns a 3DS file into flat arrays of vertex positions, texture coordinates and triangle indices.
 * Open loads the whole file into one buffer, and Parse calls ReadChunk until the data ends or a
 * status other than kChunkOk comes back. Chunks nest in the file, but the walk is flat: a
 * container gives up only its header, so the next call meets its first child. The chunk handlers
 * share the buffer's get position, and the next header is read wherever the last one left it.
 * Parse frees the buffer, so another Parse needs another Open.
 */
#include "cellwright/host/meshreader.h"

#include <string.h>

#include "cellwright/core/editorutils.h"
#include "foundation/wholefile.h"
#include "host/hostinterfaces.h"

namespace {

// A 2-byte id and a 4-byte length. The length counts these six bytes too, so a chunk of length 20
// has 14 bytes behind its header.
constexpr int kChunkHeaderBytes = 6;

enum ChunkId
{
    kChunkMain = 0x4D4D,
    kChunkVersion = 0x0002,
    kChunkEditor = 0x3D3D,
    kChunkNamedObject = 0x4000,
    kChunkTriangleMesh = 0x4100,
    kChunkVertexList = 0x4110,
    kChunkFaceList = 0x4120,
    kChunkTextureCoordinates = 0x4140,
};

// One editor message line of two pieces, each after one blank.
void LogPieces(const char* first, const char* second)
{
    CEditorLogLine line(" ");
    line.AppendCString(first);
    line.AppendCString(" ");
    line.AppendCString(second);
}

void LogPiece(const char* text)
{
    CEditorLogLine line(" ");
    line.AppendCString(text);
}

bool PathExists(const CUtlText& path)
{
    IHostFileSystem* files = g_pHostFiles;
    if (!files)
        return false;
    CUtlText trimmed(path);
    const int length = trimmed.CharCount();
    if (length > 0 && (path.Text()[length - 1] == '/' || path.Text()[length - 1] == '\\'))
        trimmed.SetDirect(path.Text(), length - 1);
    return files->FileExists(trimmed.Text(), nullptr);
}

}  // namespace

bool C3dsMesh::Open(const CUtlText& path)
{
    // The former file's bytes go first, so a failed open leaves none of them for a later Parse.
    CloseFile();
    m_Path = path;
    if (!PathExists(m_Path))
    {
        LogPieces("   *!* 3ds file doesn't exist", m_Path.Text());
        return false;
    }
    if (!ReadWholeFile(m_Path.Text(), m_File))
    {
        CloseFile();
        LogPieces("   *!* can't open 3ds file", m_Path.Text());
        return false;
    }
    return true;
}

// A list the file does not hold leaves its arrays as they were, so a mesh used before needs Clear
// first to take on this file's content alone.
bool C3dsMesh::Parse()
{
    m_File.MoveReadPosition(CUtlBuffer::SEEK_HEAD, 0);
    int status = kChunkOk;
    // A read that ran past the end of the last chunk still counts: the
    // error is reported by the next ReadChunk.
    while (status == kChunkOk && (m_File.TellGet() != m_File.TellMaxPut() || !m_File.IsValid()))
        status = ReadChunk();
    CloseFile();

    // Faces may come before their vertices, and a later list replaces an
    // earlier one, so the indices are checked once everything is read. Faces
    // that would draw past the vertices are dropped even from a failed parse.
    if (!FacesWithinVertices())
    {
        m_A.Purge();
        m_B.Purge();
        m_C.Purge();
        if (status == kChunkOk)
        {
            LogPiece("*** Warning: a face refers to a vertex the mesh does not have");
            status = kChunkFaceOutOfRange;
        }
    }
    if (status == kChunkOk)
        return true;
    CUtlText number;
    number.AssignFormatted("%d", status);
    LogPieces(number.Text(), "Error parsing file File.\n");
    return false;
}

void C3dsMesh::Clear()
{
    m_X.Purge();
    m_Y.Purge();
    m_Z.Purge();
    m_U.Purge();
    m_V.Purge();
    m_A.Purge();
    m_B.Purge();
    m_C.Purge();
}

void C3dsMesh::GetVertex(int index, float& x, float& y, float& z) const
{
    x = m_X[index];
    y = m_Y[index];
    z = m_Z[index];
}

void C3dsMesh::GetFace(int index, int& a, int& b, int& c) const
{
    a = m_A[index];
    b = m_B[index];
    c = m_C[index];
}

void C3dsMesh::AppendVertex(float x, float y, float z, float u, float v)
{
    m_U.AddToTail(u);
    m_V.AddToTail(v);
    m_X.AddToTail(x);
    m_Y.AddToTail(y);
    m_Z.AddToTail(z);
}

// Indices are stored in 16 bits, so they must lie in 0 to 65535; 65536 would come back as 0.
void C3dsMesh::AppendFace(int a, int b, int c)
{
    m_A.AddToTail(uint16_t(a));
    m_B.AddToTail(uint16_t(b));
    m_C.AddToTail(uint16_t(c));
}

void C3dsMesh::GetVertexWithUV(int index, float& x, float& y, float& z, float& u, float& v) const
{
    GetVertex(index, x, y, z);
    // A file may carry fewer texture coordinates than vertices.
    const bool hasUV = m_U.IsValidIndex(index) && m_V.IsValidIndex(index);
    u = hasUV ? m_U[index] : 0.0f;
    v = hasUV ? m_V[index] : 0.0f;
}

// The search for the zero byte stops at the bytes left. For "Box" and its terminator the length is
// 3 and the position moves by 4; an empty name still moves by 1.
CUtlText C3dsStream::ReadString()
{
    const int remaining = m_pFile->GetBytesRemaining();
    const char* start = remaining > 0 ? static_cast<const char*>(m_pFile->Base()) + m_pFile->TellGet() : nullptr;
    const char* end = start ? static_cast<const char*>(memchr(start, 0, size_t(remaining))) : nullptr;
    // Without a zero byte the name ends with the data, and moving past the
    // missing terminator sets the buffer's error.
    const int length = end ? int(end - start) : (remaining > 0 ? remaining : 0);
    CUtlText name;
    if (length > 0)
        name.SetDirect(start, length);
    else
        name = "dummy";
    Skip(length + 1);
    return name;
}

int C3dsMesh::ReadChunk()
{
    if (!ReportReadPastEnd())
        return kChunkReadPastEnd;
    const int id = ReadShort();
    const int length = ReadInt();
    // A header cut off by the end of the data has no id or length to act on.
    if (!ReportReadPastEnd())
        return kChunkReadPastEnd;
    switch (id)
    {
    case kChunkMain:
        // The main chunk spans the whole file: in a file of 1000 bytes, a length of 998 ends the
        // parse here.
        if (length == m_File.TellPut())
            return kChunkOk;
        {
            CUtlText size;
            size.AssignFormatted("%u", unsigned(m_File.TellPut()));
            LogPieces("*** Warning: does not match Size of file", size.Text());
        }
        return kChunkSizeMismatch;
    case kChunkEditor:
    case kChunkTriangleMesh:
        return kChunkOk;
    case kChunkNamedObject:
        // The name stands between the header and the child chunks, so it is read only to move past
        // it.
        ReadString();
        return kChunkOk;
    case kChunkVersion:
        m_nVersion = ReadInt();
        if (m_nVersion >= 3)
            return kChunkOk;
        {
            LogPiece("\n*** Warning: This translator can only read 3DS files of version 3.0 and higher\n");
            CUtlText version;
            version.AssignFormatted("%d", m_nVersion);
            LogPieces("*** Warning: The version of the file you want to read is: ", version.Text());
        }
        return kChunkOldVersion;
    case kChunkVertexList:
        return ReadVertexList(length);
    case kChunkFaceList:
        return ReadFaceList(length);
    case kChunkTextureCoordinates:
        return ReadTextureCoordinates(length);
    default:
        return SkipChunk(length);
    }
}

bool C3dsMesh::ReportReadPastEnd() const
{
    if (!m_Stream.HasReadPastEnd())
        return true;
    LogPiece("The data stream has read past the end of the data in the underlying device.");
    return false;
}

// For 8 vertices of 12 bytes the chunk needs 6 + 2 + 96 = 104 bytes, so a length of 103 is
// refused. A negative length is refused too, since the count comes from an unsigned read and
// needed is at least 8.
bool C3dsMesh::CountFitsChunk(int count, int entryBytes, int chunkLength) const
{
    const int64_t needed = int64_t(kChunkHeaderBytes) + 2 + int64_t(count) * entryBytes;
    if (needed <= chunkLength)
        return true;
    LogPiece("*** Warning: chunk is too short for the count it holds");
    return false;
}

// The file stores rows, such as x0 y0 z0 x1 y1 z1, while the mesh keeps one array per column. The
// count is checked before the arrays are resized, so a refused list leaves their earlier contents
// in place.
int C3dsMesh::ReadFloatColumns(int chunkLength, CUtlDynArray<float>* const* columns, int columnCount)
{
    const int count = ReadShort();
    if (!CountFitsChunk(count, columnCount * 4, chunkLength))
        return kChunkMalformed;
    for (int column = 0; column < columnCount; ++column)
        columns[column]->SetCount(count);
    for (int i = 0; i < count; ++i)
        for (int column = 0; column < columnCount; ++column)
            (*columns[column])[i] = ReadFloat();
    return kChunkOk;
}

int C3dsMesh::ReadVertexList(int chunkLength)
{
    CUtlDynArray<float>* const columns[] = {&m_X, &m_Y, &m_Z};
    return ReadFloatColumns(chunkLength, columns, 3);
}

int C3dsMesh::ReadFaceList(int chunkLength)
{
    const int count = ReadShort();
    if (!CountFitsChunk(count, 4 * 2, chunkLength))
        return kChunkMalformed;
    m_A.SetCount(count);
    m_B.SetCount(count);
    m_C.SetCount(count);
    // Each face takes 8 bytes. The flags must be read too, or the next face would start 2 bytes
    // early.
    for (int i = 0; i < count; ++i)
    {
        m_A[i] = uint16_t(ReadShort());
        m_B[i] = uint16_t(ReadShort());
        m_C[i] = uint16_t(ReadShort());
        ReadShort();  // edge flags: not drawn
    }
    // Sub-chunks behind the last face, such as the format's material and smoothing groups, are met
    // by the next ReadChunk as chunks of their own.
    return kChunkOk;
}

int C3dsMesh::ReadTextureCoordinates(int chunkLength)
{
    CUtlDynArray<float>* const columns[] = {&m_U, &m_V};
    return ReadFloatColumns(chunkLength, columns, 2);
}

int C3dsMesh::SkipChunk(int chunkLength)
{
    // A length shorter than the header would move backwards (or nowhere) and
    // read the same chunk for ever.
    if (chunkLength < kChunkHeaderBytes)
    {
        LogPiece("*** Warning: chunk length is shorter than its header");
        return kChunkMalformed;
    }
    // Past the end sets the buffer's error; the next chunk reports it.
    m_Stream.Skip(chunkLength - kChunkHeaderBytes);
    return kChunkOk;
}

// The indices are unsigned, so only the upper bound needs a test: with 8 vertices, 7 passes and 8
// fails. The three index arrays change size together, so the count of m_A serves for all. A mesh
// without faces passes.
bool C3dsMesh::FacesWithinVertices() const
{
    const int vertexCount = GetVertexCount();
    for (int i = 0; i < m_A.Count(); ++i)
        if (m_A[i] >= vertexCount || m_B[i] >= vertexCount || m_C[i] >= vertexCount)
            return false;
    return true;
}

// m_Stream keeps a pointer to m_File, so the buffer is emptied in place and the same stream serves
// the next Open.
void C3dsMesh::CloseFile()
{
    m_File.Purge();
}
