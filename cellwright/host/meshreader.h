// Reader for the chunked 3DS mesh files that hold the editor's selection and
// handle meshes. Only what drawing needs is kept: vertex positions, texture
// coordinates and triangle indices; every other chunk is skipped.
#pragma once

#include <stdint.h>

#include "foundation/utlbuffer.h"
#include "foundation/utldynarray.h"
#include "foundation/utltext.h"

// Reads a 3DS file's values at its buffer's get position, little-endian as
// the buffer holds them. A read that finds too few bytes answers 0 and sets
// the buffer's error.
class C3dsStream
{
public:
    explicit C3dsStream(CUtlBuffer& file) : m_pFile(&file) {}

    int ReadByte() { return m_pFile->GetUnsignedChar(); }
    int ReadShort() { return m_pFile->GetUnsignedShort(); }
    int ReadInt() { return m_pFile->GetInt(); }
    float ReadFloat() { return m_pFile->GetFloat(); }
    // The bytes up to the next zero byte (or the end of the data), "dummy"
    // when the name is empty.
    CUtlText ReadString();
    // Moves the get position on; past the end sets the buffer's error.
    void Skip(int bytes) { m_pFile->MoveReadPosition(CUtlBuffer::SEEK_CURRENT, bytes); }
    // Whether a read or skip has run past the end of the data.
    bool HasReadPastEnd() const { return !m_pFile->IsValid(); }

private:
    CUtlBuffer* m_pFile;
};

class C3dsMesh
{
public:
    // What ReadChunk answers; parsing goes on only while it answers kChunkOk.
    enum ChunkStatus
    {
        kChunkOk = 0,
        kChunkReadPastEnd = 1,
        kChunkMalformed = 2,  // a length shorter than its header, or a count larger than its chunk
        kChunkSizeMismatch = 3,
        kChunkOldVersion = 4,
        kChunkFaceOutOfRange = 5,  // a face names a vertex the mesh does not have
    };

    C3dsMesh() = default;
    C3dsMesh(const C3dsMesh&) = delete;
    C3dsMesh& operator=(const C3dsMesh&) = delete;

    // Reads the whole file into memory; false (with a console message) when
    // it is missing or unreadable, leaving the arrays as they were.
    bool Open(const CUtlText& path);
    // Reads the chunks of the opened file into the arrays, then frees the
    // file's bytes. False (with a console message) on a damaged file.
    bool Parse();
    // Empties every array and frees its memory.
    void Clear();

    int GetVertexCount() const { return m_X.Count(); }
    int GetFaceCount() const { return m_A.Count(); }
    int GetVersion() const { return m_nVersion; }
    // The accessors do not check the index: callers stay below the counts.
    // After a successful Parse every face index is below the vertex count.
    void GetVertex(int index, float& x, float& y, float& z) const;
    void GetFace(int index, int& a, int& b, int& c) const;
    // u and v are 0 for a vertex beyond the texture coordinates read.
    void GetVertexWithUV(int index, float& x, float& y, float& z, float& u, float& v) const;

    // Grow the mesh by hand: a vertex with its texture coordinates, and a
    // triangle of vertex indices.
    void AppendVertex(float x, float y, float z, float u, float v);
    void AppendFace(int a, int b, int c);

    // The stream's reads over the opened file.
    int ReadByte() { return m_Stream.ReadByte(); }
    int ReadShort() { return m_Stream.ReadShort(); }
    int ReadInt() { return m_Stream.ReadInt(); }
    float ReadFloat() { return m_Stream.ReadFloat(); }
    CUtlText ReadString() { return m_Stream.ReadString(); }
    // Reads and handles one chunk; answers a ChunkStatus.
    int ReadChunk();

private:
    void CloseFile();
    // False (after logging) when a read or skip has run past the end of the data.
    bool ReportReadPastEnd() const;
    // False (after logging) when count entries of entryBytes each, after the
    // count itself, do not fit in the chunk's length.
    bool CountFitsChunk(int count, int entryBytes, int chunkLength) const;
    // A count, then count rows of one float per column.
    int ReadFloatColumns(int chunkLength, CUtlDynArray<float>* const* columns, int columnCount);
    int ReadVertexList(int chunkLength);
    int ReadFaceList(int chunkLength);
    int ReadTextureCoordinates(int chunkLength);
    int SkipChunk(int chunkLength);
    bool FacesWithinVertices() const;

    // The opened file: its path and its whole content while parsing.
    CUtlText m_Path;
    CUtlBuffer m_File;
    C3dsStream m_Stream{m_File};

    CUtlDynArray<float> m_X, m_Y, m_Z;
    CUtlDynArray<float> m_U, m_V;
    CUtlDynArray<uint16_t> m_A, m_B, m_C;
    int m_nVersion = 0;
};
