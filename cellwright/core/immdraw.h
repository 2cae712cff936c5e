// The editor's immediate-mode drawing layer: batches of lines, triangles and
// quads with a current colour and texture coordinate, three matrix stacks,
// depth and fog switches, a texture binding and selection-mode picking, all
// over the host render context. The layer draws nothing itself: each batch
// becomes one dynamic host mesh, and everything else is forwarded.
//
// Enumerated arguments are four-character codes (ImmDrawCode("LINE")). A
// code a function does not know is ignored. Calls that need the host do
// nothing outside an ImmDraw_BeginContext / ImmDraw_EndContext bracket.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "cellwright/core/editorconstants.h"
#include "cellwright/core/editorvector.h"
#include "cellwright/core/meshindices.h"
#include "foundation/utldynarray.h"
#include "host/materials.h"

// ---- Four-character codes -------------------------------------------------------------

using ImmDrawCodeValue = uint32_t;

// The first character goes in the lowest byte: "LINE" is 0x454E494C.
constexpr ImmDrawCodeValue ImmDrawCode(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// Batch kinds.
constexpr ImmDrawCodeValue IMMDRAW_LINE = ImmDrawCode("LINE");
constexpr ImmDrawCodeValue IMMDRAW_TRI = ImmDrawCode("TRI_");
constexpr ImmDrawCodeValue IMMDRAW_QUAD = ImmDrawCode("QUAD");
// Switches and targets.
constexpr ImmDrawCodeValue IMMDRAW_TEXTURE_2D = ImmDrawCode("TX2D");
constexpr ImmDrawCodeValue IMMDRAW_FOG = ImmDrawCode("FOG_");
constexpr ImmDrawCodeValue IMMDRAW_BLEND = ImmDrawCode("BLND");
constexpr ImmDrawCodeValue IMMDRAW_DEPTH_TEST = ImmDrawCode("ZTST");
constexpr ImmDrawCodeValue IMMDRAW_CULL = ImmDrawCode("CULL");
// Depth functions.
constexpr ImmDrawCodeValue IMMDRAW_LESS = ImmDrawCode("LESS");
constexpr ImmDrawCodeValue IMMDRAW_ALWAYS = ImmDrawCode("ALWY");
// Fog parameters and modes (fog is always linear).
constexpr ImmDrawCodeValue IMMDRAW_FOG_START = ImmDrawCode("FGST");
constexpr ImmDrawCodeValue IMMDRAW_FOG_END = ImmDrawCode("FGED");
constexpr ImmDrawCodeValue IMMDRAW_FOG_DENSITY = ImmDrawCode("FGDN");
constexpr ImmDrawCodeValue IMMDRAW_FOG_COLOR = ImmDrawCode("FGCL");
constexpr ImmDrawCodeValue IMMDRAW_FOG_MODE = ImmDrawCode("FGMD");
constexpr ImmDrawCodeValue IMMDRAW_LINEAR = ImmDrawCode("LINR");
constexpr ImmDrawCodeValue IMMDRAW_EXP = ImmDrawCode("EXP_");
constexpr ImmDrawCodeValue IMMDRAW_EXP2 = ImmDrawCode("EXP2");
constexpr ImmDrawCodeValue IMMDRAW_FOG_HINT = ImmDrawCode("FGHT");
constexpr ImmDrawCodeValue IMMDRAW_NICEST = ImmDrawCode("NICE");
// Render modes and queries.
constexpr ImmDrawCodeValue IMMDRAW_SELECT = ImmDrawCode("SLCT");
constexpr ImmDrawCodeValue IMMDRAW_RENDER = ImmDrawCode("RNDR");
constexpr ImmDrawCodeValue IMMDRAW_VIEWPORT = ImmDrawCode("VWPT");

// Matrix modes are the host's numbers; clear masks the usual bits.
constexpr int IMMDRAW_MATRIX_VIEW = HOST_MATRIX_VIEW;
constexpr int IMMDRAW_MATRIX_PROJECTION = HOST_MATRIX_PROJECTION;
constexpr int IMMDRAW_MATRIX_MODEL = HOST_MATRIX_MODEL;
constexpr int IMMDRAW_COLOR_BUFFER_BIT = 0x4000;
constexpr int IMMDRAW_DEPTH_BUFFER_BIT = 0x100;

// ---- The drawing state -------------------------------------------------------------------

// Writes the vertices of the open batch straight into the locked host mesh,
// through the strides the host gave.
struct ImmDrawMeshBuilder
{
    HostMeshDesc desc{};
    int lockedVertices = 0;
    int lockedIndices = 0;
    int writtenVertices = 0;
};

// A vertex as the host's streams take it, as recordings keep it and as
// runs of vertices are written.
struct ImmDrawPackedVertex
{
    float position[3];
    uint32_t color;       // r in the lowest byte
    float texCoord[2];    // t already flipped
};

class CImmDrawRecording;

// What the layer has drawn since the interface pass last reset it: one
// frame's worth, for looking at what a frame costs.
struct ImmDrawFrameCounters
{
    int contexts = 0;
    int batches = 0;
    int vertices = 0;
    int indices = 0;
    int textureBinds = 0;
};

// The layer's one state block, owned by the entry object. The entry
// object's render passes set the model-lighting, flashlight-pass and
// state-lock flags and the override material directly.
class CImmDrawState
{
public:
    static constexpr int kMatrixModeCount = 3;

    CImmDrawState() = default;
    // Releases the held render context and the override material.
    ~CImmDrawState();
    CImmDrawState(const CImmDrawState&) = delete;
    CImmDrawState& operator=(const CImmDrawState&) = delete;

    // Holds one reference on the material (none for null) and gives the
    // previous one back. While set, every batch binds it instead of a
    // texture's material.
    void SetOverrideMaterial(IHostMaterial* material);
    IHostMaterial* GetOverrideMaterial() const { return m_pOverrideMaterial; }

    // Ends rendering on the held context, gives its reference back and
    // holds none; a batch still open is dropped with it.
    void ReleaseRenderContext();

    // A vertex with the current colour and texture coordinate into the open
    // batch, while it has room. Inline: a frame writes a hundred thousand.
    void WriteBatchVertex(float x, float y, float z)
    {
        if (!m_pMesh || m_nVertexBudget <= 0)
            return;
        --m_nVertexBudget;
        WriteVertexAt(m_Builder.writtenVertices++,
                      ImmDrawPackedVertex{{x, y, z}, PackColor(m_CurrentColor), {m_TexCoord[0], m_TexCoord[1]}});
    }
    // count vertices of one colour at positions[indices[0..count - 1]], as
    // count WriteBatchVertex calls with that colour current would write them;
    // the colour is packed once.
    void WriteIndexedVertices(const QVector3D positions[], const int indices[], int count, const ColorRGBA& colour)
    {
        m_CurrentColor = colour;
        int first = 0;
        const int room = ClaimVertices(count, first);
        ImmDrawPackedVertex vertex{{0.0f, 0.0f, 0.0f}, PackColor(colour), {m_TexCoord[0], m_TexCoord[1]}};
        // Copies: the compiler need not read them again after every store.
        const HostMeshDesc desc = m_Builder.desc;
        ImmDrawPackedVertex* const recorded = m_pRecordedVertices;
        for (int i = 0; i < room; ++i)
        {
            const QVector3D& position = positions[indices[i]];
            vertex.position[0] = position.x;
            vertex.position[1] = position.y;
            vertex.position[2] = position.z;
            WriteVertexInto(desc, recorded, first + i, vertex);
        }
    }
    // count vertices as they stand, while the open batch has room; the
    // current colour and texture coordinate are left alone.
    void WritePackedVertices(const ImmDrawPackedVertex vertices[], int count)
    {
        int first = 0;
        const int room = ClaimVertices(count, first);
        // Copies: the compiler need not read them again after every store.
        const HostMeshDesc desc = m_Builder.desc;
        ImmDrawPackedVertex* const recorded = m_pRecordedVertices;
        for (int i = 0; i < room; ++i)
            WriteVertexInto(desc, recorded, first + i, vertices[i]);
    }
    // Up to count slots of the open batch, as many as it has room for, from
    // first on: the number claimed (0 without an open batch).
    int ClaimVertices(int count, int& first)
    {
        const int room = !m_pMesh || count <= 0 ? 0 : count < m_nVertexBudget ? count : m_nVertexBudget;
        if (room <= 0)
            return 0;
        m_nVertexBudget -= room;
        first = m_Builder.writtenVertices;
        m_Builder.writtenVertices += room;
        return room;
    }
    // A vertex of the open batch at the slot, with room for it checked; also
    // into the recording that records the batch.
    void WriteVertexAt(int slot, const ImmDrawPackedVertex& vertex)
    {
        WriteVertexInto(m_Builder.desc, m_pRecordedVertices, slot, vertex);
    }
    static void WriteVertexInto(const HostMeshDesc& desc, ImmDrawPackedVertex* recorded, int slot,
                                const ImmDrawPackedVertex& vertex)
    {
        // Copied as bytes: the compiler may then move them in wide words,
        // since the host's streams cannot overlap the vertex they copy.
        memcpy(StrideSlot(desc.position, desc.positionStride, slot), vertex.position, sizeof vertex.position);
        memcpy(StrideSlot(desc.color, desc.colorStride, slot), &vertex.color, sizeof vertex.color);
        memcpy(StrideSlot(desc.texCoord, desc.texCoordStride, slot), vertex.texCoord, sizeof vertex.texCoord);
        if (recorded)
            recorded[slot] = vertex;
    }
    // The host's colour word: r in the lowest byte.
    static uint32_t PackColor(const ColorRGBA& c)
    {
        return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
    }

    // The host render context, with a reference held; none outside a bracket.
    IHostRenderContext* m_pRenderContext = nullptr;
    // Where the host writes hit records in selection mode (size in words).
    uint32_t* m_pHitBuffer = nullptr;
    int m_nHitBufferSize = 0;
    bool m_bSelectionMode = false;
    int m_nNameDepth = 0;
    int m_nMatrixMode = IMMDRAW_MATRIX_VIEW;
    // The layer's own pushes, in total and per matrix mode (view,
    // projection, model), so that unwinding pops each stack it pushed.
    int m_nPushDepth = 0;
    int m_PushesByMode[kMatrixModeCount] = {};
    // Read by the model renderer; the layer itself never reads it.
    bool m_bModelLighting = false;
    // While set, texture indices resolve to the textures' flashlight materials.
    bool m_bFlashlightPass = false;
    // While set, the layer leaves the host's depth and fog state alone.
    bool m_bStateLock = false;
    bool m_bDepthWrite = true;
    bool m_bDepthTest = true;
    bool m_bTexturing = false;
    // Index into the entry object's texture list.
    int m_nBoundTexture = 0;
    int m_nViewportWidth = 0;
    int m_nViewportHeight = 0;
    ColorRGBA m_ClearColor = {255, 255, 255, 255};
    bool m_bFogEnabled = false;
    float m_flFogStart = 0.0f;
    float m_flFogEnd = 10000.0f;
    ColorRGBA m_FogColor = {0, 0, 0, 0};
    // Forward axis of the viewport's light camera, refreshed at every
    // context begin; read by the model renderer.
    QVector3D m_LightDirection;
    // The open batch: none when m_pMesh is null.
    IHostMesh* m_pMesh = nullptr;
    ImmDrawMeshBuilder m_Builder;
    MeshPrimitive m_BatchKind = MeshPrimitive::Lines;  // lines, triangles or quads
    int m_nVertexBudget = 0;
    ColorRGBA m_CurrentColor = {255, 255, 255, 255};
    float m_TexCoord[2] = {0.0f, 0.0f};  // t already flipped
    ImmDrawFrameCounters m_FrameCounters;

    // Opened by every context begin: a recording tells by it whether
    // anything else drew, ticked or handled input since it was made.
    uint32_t m_nContextSerial = 0;
    // The recording that records the batches drawn, if any, and where the
    // open batch's vertices go in it.
    CImmDrawRecording* m_pRecording = nullptr;
    ImmDrawPackedVertex* m_pRecordedVertices = nullptr;

private:
    // The element of a host vertex stream at the slot.
    template <typename T>
    static T* StrideSlot(T* first, int strideBytes, int slot)
    {
        return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(first) + ptrdiff_t(strideBytes) * slot);
    }

    IHostMaterial* m_pOverrideMaterial = nullptr;
};

// The state block of the entry object.
CImmDrawState& ImmDraw_State();

// ---- Current vertex attributes and switches ----------------------------------------------

void ImmDraw_Color4ubv(const unsigned char rgba[4]);
inline void ImmDraw_Color4ubv(const ColorRGBA& colour) { ImmDraw_Color4ubv(&colour.r); }
void ImmDraw_Color4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void ImmDraw_Color3ub(unsigned char r, unsigned char g, unsigned char b);
// Stores (s, 1 - t): texture rows run the other way on the host.
void ImmDraw_TexCoord2f(float s, float t);

// "TX2D" texturing, "FOG_" fog; other codes are ignored.
void ImmDraw_Enable(ImmDrawCodeValue code);
void ImmDraw_Disable(ImmDrawCodeValue code);
// For "TX2D", the texture index drawn by textured triangle and quad batches.
void ImmDraw_BindTexture(ImmDrawCodeValue target, int textureIndex);
void ImmDraw_DepthMask(bool depthWrite);
// "LESS" turns the depth test on, "ALWY" off.
void ImmDraw_DepthFunc(ImmDrawCodeValue code);
void ImmDraw_ClearColor4ubv(const unsigned char rgba[4]);
// Clears colour (0x4000) and depth (0x100) with the stored clear colour;
// nothing in selection mode.
void ImmDraw_Clear(int mask);
// "FGST" fog start, "FGED" fog end.
void ImmDraw_Fogf(ImmDrawCodeValue code, float value);
// The fog colour from 0..1 components; the code is not examined.
void ImmDraw_FogColor(ImmDrawCodeValue code, const QVector3D& colour);
// Fog is always linear and no hint matters: both have no effect.
void ImmDraw_FogMode(ImmDrawCodeValue code, ImmDrawCodeValue value);
void ImmDraw_Hint(ImmDrawCodeValue code, ImmDrawCodeValue value);

// The host depth override and fog around one draw. Nothing while the state
// lock is set. Between draws the host has its depth override off, depth
// write and test on, and fog off.
void ImmDraw_ApplyDepthAndFog();
void ImmDraw_RestoreDepthAndFog();

// ---- Batches --------------------------------------------------------------------------------

// Opens a batch of "LINE", "TRI_" or "QUAD" primitives with room for
// primitiveCount of them; ignored while a batch is open.
void ImmDraw_Begin(ImmDrawCodeValue mode, int primitiveCount);
// Writes a vertex with the current colour and texture coordinate; vertices
// past the batch's room are dropped.
void ImmDraw_Vertex3f(float x, float y, float z);
inline void ImmDraw_Vertex(const QVector3D& v) { ImmDraw_Vertex3f(v.x, v.y, v.z); }
// Indexes the whole primitives written, draws the batch and closes it.
void ImmDraw_End();

// One batch for code that writes many vertices in a row: ImmDraw_Begin on
// construction, ImmDraw_End on destruction, and per vertex what
// ImmDraw_Color4ubv, ImmDraw_TexCoord2f and ImmDraw_Vertex3f do, the same
// current colour and texture coordinate left behind. It is fast because the
// drawing state is fetched once for the batch rather than once per call.
class CImmDrawBatch
{
public:
    CImmDrawBatch(ImmDrawCodeValue mode, int primitiveCount);
    ~CImmDrawBatch();
    CImmDrawBatch(const CImmDrawBatch&) = delete;
    CImmDrawBatch& operator=(const CImmDrawBatch&) = delete;

    void Vertex(const QVector3D& position, const ColorRGBA& colour)
    {
        m_State.m_CurrentColor = colour;
        m_State.WriteBatchVertex(position.x, position.y, position.z);
    }
    // Vertices as they stand (t already flipped); the current colour and
    // texture coordinate are left alone.
    void PackedVertices(const ImmDrawPackedVertex vertices[], int count) { m_State.WritePackedVertices(vertices, count); }
    // Vertex for positions[indices[i]], i < count, in one colour.
    void IndexedVertices(const QVector3D positions[], const int indices[], int count, const ColorRGBA& colour)
    {
        m_State.WriteIndexedVertices(positions, indices, count, colour);
    }
    // (s, t) as ImmDraw_TexCoord2f takes them.
    void TexturedVertex(const QVector3D& position, const ColorRGBA& colour, float s, float t)
    {
        m_State.m_CurrentColor = colour;
        m_State.m_TexCoord[0] = s;
        m_State.m_TexCoord[1] = 1.0f - t;
        m_State.WriteBatchVertex(position.x, position.y, position.z);
    }

private:
    CImmDrawState& m_State;
};

// The batches drawn while it records, kept to be drawn again as they were:
// the flashlight pass draws the chamber's faces that the normal pass worked
// out just before, only under another light, and the depth-shadow pass draws
// the boxes of the frame before while the chamber's faces are the same. Each
// batch is drawn again with the texture switch and texture it was drawn
// with, and the current colour, texture coordinate and texture state are
// left as the recorded drawing left them. The memory is kept from one
// recording to the next.
class CImmDrawRecording
{
public:
    CImmDrawRecording() = default;
    CImmDrawRecording(const CImmDrawRecording&) = delete;
    CImmDrawRecording& operator=(const CImmDrawRecording&) = delete;

    // Forgets what it held and records the batches opened from now on, in
    // the current drawing context, until Stop (which must come before the
    // recording goes).
    void Start();
    void Stop();
    // Draws the recorded batches first..end - 1 again.
    void Replay(int first, int end) const;
    // Leaves the current colour, texture coordinate and texture state as the
    // recorded drawing left them.
    void RestoreFinalState() const;

    int BatchCount() const { return m_Batches.Count(); }
    // Whether it was recorded in the drawing context before the current one,
    // with nothing drawn, ticked or handled in a context between.
    bool IsFromPreviousContext() const;
    // Whether it holds every batch drawn while it recorded, and the current
    // colour, texture coordinate and texture state are those it started
    // from: then drawing that depends on nothing else, drawn again now,
    // would draw what a replay draws.
    bool StartsFromCurrentState() const;
    // Drawing that depends only on what the caller compared (sameInputs)
    // and on the drawing state: draws the recorded batches again while both
    // are as they were, else records draw() afresh. True when it recorded,
    // so the caller keeps the inputs it compared.
    template <class Draw>
    bool DrawAgainOrRecord(bool sameInputs, Draw draw)
    {
        if (sameInputs && StartsFromCurrentState())
        {
            Replay(0, BatchCount());
            RestoreFinalState();
            return false;
        }
        Start();
        draw();
        Stop();
        return true;
    }

    // Called by the layer for a batch opened and closed while recording.
    void OnBatchBegun(CImmDrawState& state, ImmDrawCodeValue mode, int primitiveCount, int vertexRoom);
    void OnBatchEnded(CImmDrawState& state);

private:
    struct Batch
    {
        ImmDrawCodeValue mode;
        int primitiveCount;
        bool texturing;
        int texture;
        int firstVertex;
        int vertexCount;
    };
    // The state that drawing reads from and leaves behind.
    struct DrawingState
    {
        ColorRGBA colour;
        float texCoord[2];
        bool texturing;
        int texture;

        static DrawingState Of(const CImmDrawState& state);
        bool operator==(const DrawingState& other) const;
    };

    CUtlDynArray<Batch> m_Batches;
    CUtlDynArray<ImmDrawPackedVertex> m_Vertices;
    DrawingState m_Start{};
    DrawingState m_Final{};
    int m_nKeptVertices = 0;  // those of the batches closed so far
    uint32_t m_nContextSerial = 0;
    bool m_bRecorded = false;
    // False when a batch was drawn but not recorded, or none could be drawn.
    bool m_bHoldsEveryBatch = false;
};

// ---- Matrices ----------------------------------------------------------------------------------

// 0 view, 1 projection, 10 model; any other mode is ignored.
void ImmDraw_MatrixMode(int mode);
void ImmDraw_PushMatrix();
// Pops only what the layer pushed in the current mode.
void ImmDraw_PopMatrix();
// Makes the mode current, then pushes or pops its matrix.
void ImmDraw_PushMatrixIn(int mode);
void ImmDraw_PopMatrixIn(int mode);
// Sixteen floats in their given order, not transposed.
void ImmDraw_LoadMatrix(const float matrix[16]);
void ImmDraw_LoadIdentity();
void ImmDraw_Translate(float x, float y, float z);
void ImmDraw_Rotate(float angleDegrees, float x, float y, float z);
// A vertical field of view; the host receives the matching horizontal one.
void ImmDraw_Perspective(double fovY, double aspect, double zNear, double zFar);
// Host orthographic projection over depth 0..zFar - zNear, moved by half a pixel.
void ImmDraw_Ortho(double left, double right, double bottom, double top, double zNear, double zFar);
// y degrees about z, then x about y, then z about x.
void ImmDraw_RotateAngles(const IntVector3D& angles);
void ImmDraw_RotateAnglesFloat(const QVector3D& angles);

// ---- Viewport and picking ----------------------------------------------------------------------

// For "VWPT" writes {0, 0, width, height}; other codes leave out untouched.
void ImmDraw_GetViewport(ImmDrawCodeValue code, int out[4]);
// A pick region of width x height pixels around (x, y), y from the bottom.
void ImmDraw_PickMatrix(double x, double y, double width, double height, const int viewport[4]);
void ImmDraw_SelectBuffer(int size, unsigned int* buffer);
// "SLCT" enters selection mode (0); "RNDR" leaves it and returns the number
// of hit records; other codes return 0.
int ImmDraw_RenderMode(ImmDrawCodeValue code);
void ImmDraw_InitNames();
// The name operations reach the host only in selection mode; load and pop
// need a name that the layer pushed.
void ImmDraw_LoadName(unsigned int name);
void ImmDraw_PushName(unsigned int name);
void ImmDraw_PopName();

// ---- Models and the context bracket -------------------------------------------------------------

// Draws a loaded model of the entry object at the current model matrix,
// posed at the sequence and cycle; an index outside the model list draws
// nothing.
void ImmDraw_DrawModel(int modelIndex, int sequence, float cycle, bool wireframe);

// Takes the host render context for one unit of drawing (a render pass, a
// frame update, an input event): viewport size, light direction, and fresh
// identity projection, model and view matrices, view mode current.
void ImmDraw_BeginContext();
// Unwinds every matrix pushed and gives the render context back.
void ImmDraw_EndContext();
