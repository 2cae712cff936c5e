/*
 * Turns immediate-mode calls into meshes drawn through the host's render context. The setters for
 * texture, depth and fog only store values in the shared CImmDrawState, and a batch applies them
 * when it ends. ImmDraw_BeginContext has to run first, because batches, matrix pushes and picking
 * do nothing without a held context; ImmDraw_EndContext draws a batch still open and unwinds the
 * matrix stacks. A running CImmDrawRecording is told of batches as they open and close, and its
 * Replay sends the kept vertices through the same BeginBatch and EndBatch.
 */
#include "cellwright/core/immdraw.h"

#include <math.h>

#include "cellwright/core/hostservices.h"
#include "cellwright/core/orientation.h"
#include "cellwright/core/viewservices.h"
#include "host/hostinterfaces.h"

namespace {

// A 16-bit index names at most this many vertices.
constexpr int kMaxBatchVertices = 65536;

// The held render context, or null outside a context bracket.
IHostRenderContext* HostContext()
{
    return ImmDraw_State().m_pRenderContext;
}

// The order in which a context sets up and unwinds its matrix stacks.
constexpr int kContextMatrixOrder[] = {IMMDRAW_MATRIX_PROJECTION, IMMDRAW_MATRIX_MODEL, IMMDRAW_MATRIX_VIEW};

// Slot of a matrix mode in the per-mode push counts; -1 for an unknown mode.
int MatrixModeSlot(int mode)
{
    switch (mode)
    {
    case IMMDRAW_MATRIX_VIEW: return 0;
    case IMMDRAW_MATRIX_PROJECTION: return 1;
    case IMMDRAW_MATRIX_MODEL: return 2;
    default: return -1;
    }
}

// The push count of a matrix mode; null for an unknown mode, so that no
// caller can index the counts with the -1 slot.
int* PushCountOf(CImmDrawState& state, int mode)
{
    const int slot = MatrixModeSlot(mode);
    return slot < 0 ? nullptr : &state.m_PushesByMode[slot];
}

// Counts vertices, not indices: a quad has four vertices here although it is drawn as two
// triangles with six indices. Triangles take the default case.
int VerticesPerPrimitive(MeshPrimitive kind)
{
    switch (kind)
    {
    case MeshPrimitive::Lines: return 2;
    case MeshPrimitive::Quads: return 4;
    default: return 3;
    }
}

// Leaves kind unset when it returns false, so the result has to be tested before kind is read.
bool BatchKindForMode(ImmDrawCodeValue mode, MeshPrimitive& kind)
{
    switch (mode)
    {
    case IMMDRAW_LINE: kind = MeshPrimitive::Lines; return true;
    case IMMDRAW_TRI: kind = MeshPrimitive::Triangles; return true;
    case IMMDRAW_QUAD: kind = MeshPrimitive::Quads; return true;
    default: return false;
    }
}

// When the host has no material for the index, the earlier binding stays in place and the bind
// counter does not move.
void BindTextureMaterial(IHostRenderContext& context, int textureIndex)
{
    if (IHostMaterial* material = GetEditorHostServices()->GetTextureMaterial(textureIndex))
    {
        context.Bind(material, nullptr);
        ++ImmDraw_State().m_FrameCounters.textureBinds;
    }
}

// Pops every push the layer made, each on the stack it was made on.
void UnwindMatrixStacks()
{
    // The pointer refers to the live count that ImmDraw_PopMatrix lowers, which is what ends the
    // inner loop. That function lowers nothing without a context or at a total depth of 0, so a
    // context must be held and m_nPushDepth must stay the sum of the per-mode counts.
    CImmDrawState& state = ImmDraw_State();
    for (int mode : kContextMatrixOrder)
    {
        const int* pushes = PushCountOf(state, mode);
        if (!pushes || *pushes == 0)
            continue;
        ImmDraw_MatrixMode(mode);
        while (*pushes > 0)
            ImmDraw_PopMatrix();
    }
}

// Codes other than these two change nothing.
void SetSwitch(ImmDrawCodeValue code, bool on)
{
    CImmDrawState& state = ImmDraw_State();
    if (code == IMMDRAW_TEXTURE_2D)
        state.m_bTexturing = on;
    else if (code == IMMDRAW_FOG)
        state.m_bFogEnabled = on;
}

// Outside a selection pass the name calls do nothing, so the same drawing code can name its parts
// in a normal pass too.
bool IsNameStackCall()
{
    const CImmDrawState& state = ImmDraw_State();
    return state.m_bSelectionMode && state.m_pRenderContext;
}

}  // namespace

// ---- CImmDrawState ------------------------------------------------------------------------------

CImmDrawState::~CImmDrawState()
{
    ReleaseRenderContext();
    SetOverrideMaterial(nullptr);
}

void CImmDrawState::SetOverrideMaterial(IHostMaterial* material)
{
    // Setting the same material again must not touch its count, as the state holds one reference
    // however often it is set.
    if (material == m_pOverrideMaterial)
        return;
    // The new material gains its reference before the old one loses its own; null only drops the
    // old one.
    if (material)
        material->IncrementReferenceCount();
    if (m_pOverrideMaterial)
        m_pOverrideMaterial->DecrementReferenceCount();
    m_pOverrideMaterial = material;
}

void CImmDrawState::ReleaseRenderContext()
{
    if (!m_pRenderContext)
        return;
    // EndRender and Release answer the BeginRender and AddRef of ImmDraw_BeginContext. The push
    // counts are left alone, so pushes not yet popped are still known to the next context.
    m_pRenderContext->EndRender();
    m_pRenderContext->Release();
    m_pRenderContext = nullptr;
    // A batch still open went with the context.
    m_pMesh = nullptr;
    // With the mesh and this pointer null, a late ImmDraw_End returns at once and a recording is
    // not told of a batch that was never drawn.
    m_pRecordedVertices = nullptr;
    m_Builder = ImmDrawMeshBuilder{};
}

CImmDrawState& ImmDraw_State()
{
    // The services pointer is used without a test, so SetEditorHostServices must have registered a
    // host before any call of this layer.
    return GetEditorHostServices()->GetDrawState();
}

// ---- Current vertex attributes and switches ----------------------------------------------

void ImmDraw_Color4ubv(const unsigned char rgba[4])
{
    ImmDraw_Color4ub(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void ImmDraw_Color4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    ImmDraw_State().m_CurrentColor = ColorRGBA{r, g, b, a};
}

void ImmDraw_Color3ub(unsigned char r, unsigned char g, unsigned char b)
{
    ImmDraw_Color4ub(r, g, b, 255);
}

void ImmDraw_TexCoord2f(float s, float t)
{
    CImmDrawState& state = ImmDraw_State();
    state.m_TexCoord[0] = s;
    // The vertical coordinate is stored flipped: t = 0.25 becomes 0.75.
    state.m_TexCoord[1] = 1.0f - t;
}

void ImmDraw_Enable(ImmDrawCodeValue code)
{
    SetSwitch(code, true);
}

void ImmDraw_Disable(ImmDrawCodeValue code)
{
    SetSwitch(code, false);
}

// Only remembers the index. EndBatch does the binding, so the texture current at ImmDraw_End
// counts for the whole batch, even if it was set after ImmDraw_Begin.
void ImmDraw_BindTexture(ImmDrawCodeValue target, int textureIndex)
{
    if (target == IMMDRAW_TEXTURE_2D)
        ImmDraw_State().m_nBoundTexture = textureIndex;
}

void ImmDraw_DepthMask(bool depthWrite)
{
    ImmDraw_State().m_bDepthWrite = depthWrite;
}

// Reduces the depth function to a switch, testing on or off; any other code keeps the present
// setting.
void ImmDraw_DepthFunc(ImmDrawCodeValue code)
{
    CImmDrawState& state = ImmDraw_State();
    if (code == IMMDRAW_LESS)
        state.m_bDepthTest = true;
    else if (code == IMMDRAW_ALWAYS)
        state.m_bDepthTest = false;
}

void ImmDraw_ClearColor4ubv(const unsigned char rgba[4])
{
    ImmDraw_State().m_ClearColor = ColorRGBA{rgba[0], rgba[1], rgba[2], rgba[3]};
}

void ImmDraw_Clear(int mask)
{
    const CImmDrawState& state = ImmDraw_State();
    IHostRenderContext* context = state.m_pRenderContext;
    const bool colour = (mask & IMMDRAW_COLOR_BUFFER_BIT) != 0;
    const bool depth = (mask & IMMDRAW_DEPTH_BUFFER_BIT) != 0;
    // A selection pass clears nothing, so the picture already in the buffers outlives a pick.
    if (!context || state.m_bSelectionMode || (!colour && !depth))
        return;
    context->ClearColor3ub(state.m_ClearColor.r, state.m_ClearColor.g, state.m_ClearColor.b);
    context->ClearBuffers(colour, depth, false);
}

void ImmDraw_Fogf(ImmDrawCodeValue code, float value)
{
    CImmDrawState& state = ImmDraw_State();
    if (code == IMMDRAW_FOG_START)
        state.m_flFogStart = value;
    else if (code == IMMDRAW_FOG_END)
        state.m_flFogEnd = value;
}

// A component of 0.5 gives 127.5 and is stored as 127. Components have to lie in 0..1, because
// converting a float whose whole part does not fit a byte is undefined.
void ImmDraw_FogColor(ImmDrawCodeValue, const QVector3D& colour)
{
    // Each 0..1 component scaled to 255 and truncated.
    auto toByte = [](float component) { return uint8_t(component * 255.0f); };
    ImmDraw_State().m_FogColor = ColorRGBA{toByte(colour.x), toByte(colour.y), toByte(colour.z), 255};
}

// Ignored, because ApplyDepthAndFog sets linear fog whenever fog is on.
void ImmDraw_FogMode(ImmDrawCodeValue, ImmDrawCodeValue) {}

void ImmDraw_Hint(ImmDrawCodeValue, ImmDrawCodeValue) {}

namespace {

void ApplyDepthAndFog(const CImmDrawState& state)
{
    IHostRenderContext* context = state.m_pRenderContext;
    // While m_bStateLock is set the layer leaves the host's depth and fog settings to whoever set
    // them.
    if (!context || state.m_bStateLock)
        return;
    context->OverrideDepthEnable(true, state.m_bDepthWrite, state.m_bDepthTest);
    if (!state.m_bFogEnabled)
        return;
    context->FogColor3ub(state.m_FogColor.r, state.m_FogColor.g, state.m_FogColor.b);
    context->FogStart(state.m_flFogStart);
    context->FogEnd(state.m_flFogEnd);
    context->FogMode(HOST_FOG_LINEAR);
}

// Undoes ApplyDepthAndFog. The fog switch and the state lock must not change between the two
// calls: with fog switched off in between, the host would stay in linear fog.
void RestoreDepthAndFog(const CImmDrawState& state)
{
    IHostRenderContext* context = state.m_pRenderContext;
    if (!context || state.m_bStateLock)
        return;
    context->OverrideDepthEnable(false, true, true);
    if (state.m_bFogEnabled)
        context->FogMode(HOST_FOG_NONE);
}

}  // namespace

void ImmDraw_ApplyDepthAndFog()
{
    ApplyDepthAndFog(ImmDraw_State());
}

void ImmDraw_RestoreDepthAndFog()
{
    RestoreDepthAndFog(ImmDraw_State());
}

// ---- Batches --------------------------------------------------------------------------------

namespace {

void BeginBatch(CImmDrawState& state, ImmDrawCodeValue mode, int primitiveCount)
{
    IHostRenderContext* context = state.m_pRenderContext;
    MeshPrimitive kind;
    // A second begin while a batch is open is ignored and the open batch goes on; the kind is
    // checked last and filled in for the code below.
    if (!context || state.m_pMesh || !BatchKindForMode(mode, kind))
        return;

    // A 16-bit mesh holds no more vertices than its indices can name.
    const int perPrimitive = VerticesPerPrimitive(kind);
    // For quads this is 65536 / 4 = 16384; for triangles 65536 / 3 = 21845, which uses 65535
    // vertices.
    const int maxPrimitives = kMaxBatchVertices / perPrimitive;
    const int count = primitiveCount < 0 ? 0 : primitiveCount > maxPrimitives ? maxPrimitives : primitiveCount;
    const int vertexCount = count * perPrimitive;
    // Ten quads need 40 vertices and 60 indices; lines and triangles use one index for each
    // vertex.
    const int indexCount = kind == MeshPrimitive::Quads ? 6 * count : vertexCount;

    state.m_BatchKind = kind;
    state.m_nVertexBudget = vertexCount;
    // Index 0 remains bound for batches that EndBatch does not rebind: lines, and other kinds
    // drawn with texturing off.
    BindTextureMaterial(*context, 0);

    IHostMesh* mesh = context->GetDynamicMesh(true);
    if (!mesh)
        return;
    // Quads go to the host as triangles too; the indices written in EndBatch split them.
    mesh->SetPrimitiveType(kind == MeshPrimitive::Lines ? HOST_PRIM_LINES : HOST_PRIM_TRIANGLES);
    state.m_Builder = ImmDrawMeshBuilder{};
    mesh->Lock(vertexCount, indexCount, state.m_Builder.desc);
    state.m_Builder.lockedVertices = vertexCount;
    state.m_Builder.lockedIndices = indexCount;
    state.m_pMesh = mesh;
    // Told last, so that only batches that really opened are recorded. It gets the caller's own
    // primitiveCount, which a replay then limits in the same way.
    if (state.m_pRecording)
        state.m_pRecording->OnBatchBegun(state, mode, primitiveCount, vertexCount);
}

void EndBatch(CImmDrawState& state)
{
    IHostRenderContext* context = state.m_pRenderContext;
    IHostMesh* mesh = state.m_pMesh;
    if (!mesh)
        return;

    ImmDrawMeshBuilder& builder = state.m_Builder;
    // Counts from the vertices actually written, so a caller may reserve more primitives than it
    // draws; the result is then held to the index room that was locked.
    int indexCount = MeshIndexCount(state.m_BatchKind, builder.writtenVertices);
    if (indexCount > builder.desc.indexCount)
        indexCount = builder.desc.indexCount;
    GenerateMeshIndices(state.m_BatchKind, builder.desc.indices, indexCount, builder.desc.firstVertex);
    mesh->Unlock(builder.writtenVertices, indexCount);

    // Line batches stay on the plain material bound at Begin.
    if (state.m_bTexturing && state.m_BatchKind != MeshPrimitive::Lines)
        BindTextureMaterial(*context, state.m_nBoundTexture);

    // Depth and fog are sent just before the draw and taken back after it, so they do not leak
    // into what the host draws next.
    ApplyDepthAndFog(state);
    mesh->Draw(-1, 0);
    ImmDrawFrameCounters& counters = state.m_FrameCounters;
    ++counters.batches;
    counters.vertices += builder.writtenVertices;
    counters.indices += indexCount;
    // Puts the host back on the mode the layer remembers. Calls such as ImmDraw_Translate go
    // straight to the host and rely on its current mode.
    context->MatrixMode(state.m_nMatrixMode);
    RestoreDepthAndFog(state);
    // Must come before the builder is reset, as OnBatchEnded reads writtenVertices from it.
    if (state.m_pRecordedVertices && state.m_pRecording)
        state.m_pRecording->OnBatchEnded(state);

    // A null mesh is what lets the next BeginBatch open.
    state.m_pMesh = nullptr;
    state.m_pRecordedVertices = nullptr;
    state.m_Builder = ImmDrawMeshBuilder{};
    state.m_nVertexBudget = 0;
}

}  // namespace

void ImmDraw_Begin(ImmDrawCodeValue mode, int primitiveCount)
{
    BeginBatch(ImmDraw_State(), mode, primitiveCount);
}

void ImmDraw_Vertex3f(float x, float y, float z)
{
    ImmDraw_State().WriteBatchVertex(x, y, z);
}

// Does nothing when no batch is open, which lets the context functions call it unconditionally.
void ImmDraw_End()
{
    EndBatch(ImmDraw_State());
}

// ---- Recordings --------------------------------------------------------------------------

CImmDrawRecording::DrawingState CImmDrawRecording::DrawingState::Of(const CImmDrawState& state)
{
    // Depth, fog and matrices are not captured, so a replay is drawn with whatever those are at
    // that time.
    return DrawingState{state.m_CurrentColor, {state.m_TexCoord[0], state.m_TexCoord[1]}, state.m_bTexturing,
                        state.m_nBoundTexture};
}

bool CImmDrawRecording::DrawingState::operator==(const DrawingState& other) const
{
    return colour == other.colour && texCoord[0] == other.texCoord[0] && texCoord[1] == other.texCoord[1] &&
           texturing == other.texturing && texture == other.texture;
}

// Takes the place of a recording already running. That one's Stop then finds another recording
// registered and returns, so it never counts as recorded.
void CImmDrawRecording::Start()
{
    CImmDrawState& state = ImmDraw_State();
    m_Batches.RemoveAll();
    m_Vertices.RemoveAll();
    m_nKeptVertices = 0;
    // Kept so that IsFromPreviousContext can tell how many contexts have begun since.
    m_nContextSerial = state.m_nContextSerial;
    m_bRecorded = false;
    // Outside a context nothing is drawn, so nothing is recorded either.
    m_bHoldsEveryBatch = state.m_pRenderContext != nullptr;
    m_Start = DrawingState::Of(state);
    state.m_pRecording = this;
}

void CImmDrawRecording::Stop()
{
    CImmDrawState& state = ImmDraw_State();
    if (state.m_pRecording != this)
        return;
    state.m_pRecording = nullptr;
    // The state at the end is saved for RestoreFinalState, which can then stand in for the calls a
    // replay skips.
    m_Final = DrawingState::Of(state);
    m_bRecorded = true;
}

bool CImmDrawRecording::IsFromPreviousContext() const
{
    // A recording started in context 7 qualifies during context 8 only, neither within 7 itself
    // nor from 9 on.
    return m_bRecorded && ImmDraw_State().m_nContextSerial == m_nContextSerial + 1;
}

bool CImmDrawRecording::StartsFromCurrentState() const
{
    // Floats are compared exactly. A recording that lost a batch for lack of memory, or was
    // started outside a context, never qualifies.
    return m_bRecorded && m_bHoldsEveryBatch && m_Start == DrawingState::Of(ImmDraw_State());
}

void CImmDrawRecording::OnBatchBegun(CImmDrawState& state, ImmDrawCodeValue mode, int primitiveCount,
                                   int vertexRoom)
{
    // A batch dropped with its context left its vertices behind.
    m_Vertices.SetCount(m_nKeptVertices);
    if (!m_Vertices.AddElementsToTail(vertexRoom))
    {
        // m_pRecordedVertices stays null on this path, so EndBatch does not call OnBatchEnded and
        // the entry of the batch before is not overwritten.
        m_bHoldsEveryBatch = false;
        return;  // no memory: the batch is drawn, not recorded
    }
    // The vertex count starts at 0 and stays so if the batch is dropped before it ends.
    m_Batches.AddToTail(Batch{mode, primitiveCount, false, 0, m_nKeptVertices, 0});
    // Taken after the array has grown, since growing may move its storage. The array must not grow
    // again until the batch ends.
    state.m_pRecordedVertices = m_Vertices.Base() + m_nKeptVertices;
}

void CImmDrawRecording::OnBatchEnded(CImmDrawState& state)
{
    if (m_Batches.IsEmpty())
        return;
    Batch& batch = m_Batches.Tail();
    // Texturing and texture are read at the end of the batch because EndBatch binds by their
    // values at that moment.
    batch.texturing = state.m_bTexturing;
    batch.texture = state.m_nBoundTexture;
    batch.vertexCount = state.m_Builder.writtenVertices;
    // Gives back the unused room: a batch at vertex 100 with room for 40 that wrote 24 leaves 124
    // kept, and the next batch starts there.
    m_nKeptVertices = batch.firstVertex + batch.vertexCount;
    m_Vertices.SetCount(m_nKeptVertices);
}

// Plays batches from first up to but not including end, cut to those that exist: with five
// batches, -1 to 9 plays 0 to 4. The texture settings of the last one stay set until
// RestoreFinalState or another setter changes them.
void CImmDrawRecording::Replay(int first, int end) const
{
    CImmDrawState& state = ImmDraw_State();
    for (int i = first < 0 ? 0 : first; i < end && i < m_Batches.Count(); ++i)
    {
        const Batch& batch = m_Batches[i];
        // Set for EndBatch, which chooses the material from these two.
        state.m_bTexturing = batch.texturing;
        state.m_nBoundTexture = batch.texture;
        BeginBatch(state, batch.mode, batch.primitiveCount);
        state.WritePackedVertices(m_Vertices.Base() + batch.firstVertex, batch.vertexCount);
        EndBatch(state);
    }
}

// Leaves the state as the recorded calls left it. m_Final is filled by Stop, so the recording must
// have been stopped first.
void CImmDrawRecording::RestoreFinalState() const
{
    CImmDrawState& state = ImmDraw_State();
    state.m_CurrentColor = m_Final.colour;
    state.m_TexCoord[0] = m_Final.texCoord[0];
    state.m_TexCoord[1] = m_Final.texCoord[1];
    state.m_bTexturing = m_Final.texturing;
    state.m_nBoundTexture = m_Final.texture;
}

// Ties a batch to a scope: the destructor draws it on every way out. Do not nest these, because an
// inner one opens nothing and its destructor ends the outer batch.
CImmDrawBatch::CImmDrawBatch(ImmDrawCodeValue mode, int primitiveCount) : m_State(ImmDraw_State())
{
    BeginBatch(m_State, mode, primitiveCount);
}

CImmDrawBatch::~CImmDrawBatch()
{
    EndBatch(m_State);
}

// ---- Matrices ----------------------------------------------------------------------------------

void ImmDraw_MatrixMode(int mode)
{
    CImmDrawState& state = ImmDraw_State();
    if (MatrixModeSlot(mode) < 0)
        return;
    // Remembered even without a context; an unknown mode keeps the previous one.
    state.m_nMatrixMode = mode;
    if (state.m_pRenderContext)
        state.m_pRenderContext->MatrixMode(mode);
}

void ImmDraw_PushMatrix()
{
    CImmDrawState& state = ImmDraw_State();
    int* pushes = PushCountOf(state, state.m_nMatrixMode);
    if (!state.m_pRenderContext || !pushes)
        return;
    state.m_pRenderContext->PushMatrix();
    ++state.m_nPushDepth;
    // Counted per mode as well as in total, so that UnwindMatrixStacks can pop each stack by its
    // own number.
    ++*pushes;
}

void ImmDraw_PopMatrix()
{
    CImmDrawState& state = ImmDraw_State();
    int* pushes = PushCountOf(state, state.m_nMatrixMode);
    // Pops only what this layer pushed on this very stack, so surplus pops cannot remove the
    // host's own matrices.
    if (!state.m_pRenderContext || !pushes || state.m_nPushDepth <= 0 || *pushes <= 0)
        return;
    state.m_pRenderContext->PopMatrix();
    --state.m_nPushDepth;
    --*pushes;
}

// The mode stays selected afterwards, so matrix calls that follow act on this stack.
void ImmDraw_PushMatrixIn(int mode)
{
    ImmDraw_MatrixMode(mode);
    ImmDraw_PushMatrix();
}

void ImmDraw_PopMatrixIn(int mode)
{
    ImmDraw_MatrixMode(mode);
    ImmDraw_PopMatrix();
}

void ImmDraw_LoadMatrix(const float matrix[16])
{
    float copy[16];
    for (int i = 0; i < 16; ++i)
        copy[i] = matrix[i];
    if (IHostRenderContext* context = HostContext())
        context->LoadMatrix(copy);
}

void ImmDraw_LoadIdentity()
{
    if (IHostRenderContext* context = HostContext())
        context->LoadIdentity();
}

void ImmDraw_Translate(float x, float y, float z)
{
    if (IHostRenderContext* context = HostContext())
        context->Translate(x, y, z);
}

void ImmDraw_Rotate(float angleDegrees, float x, float y, float z)
{
    if (IHostRenderContext* context = HostContext())
        context->Rotate(angleDegrees, x, y, z);
}

void ImmDraw_Perspective(double fovY, double aspect, double zNear, double zFar)
{
    IHostRenderContext* context = HostContext();
    if (!context)
        return;
    // The caller gives a vertical angle while PerspectiveX takes a horizontal one, hence the
    // conversion by aspect.
    const float fovX = ScaleFovByAspect(float(fovY), float(aspect));
    context->PerspectiveX(fovX, aspect, zNear, zFar);
}

void ImmDraw_Ortho(double left, double right, double bottom, double top, double zNear, double zFar)
{
    IHostRenderContext* context = HostContext();
    if (!context)
        return;
    // The host takes bottom before right, and the depth range is moved to start at 0: near -100
    // and far 100 become 0 and 200.
    context->Ortho(left, bottom, right, top, 0.0, zFar - zNear);
    // Shifts the drawing by half a unit in x and y, on top of the projection just set in the
    // current matrix mode.
    context->Translate(0.5f, 0.5f, 0.0f);
}

void ImmDraw_RotateAnglesFloat(const QVector3D& angles)
{
    // The y component turns about the z axis, x about y, and z about x. Rotations do not commute,
    // so the order of these calls is part of the result.
    ImmDraw_Rotate(angles.y, 0.0f, 0.0f, 1.0f);
    ImmDraw_Rotate(angles.x, 0.0f, 1.0f, 0.0f);
    ImmDraw_Rotate(angles.z, 1.0f, 0.0f, 0.0f);
}

void ImmDraw_RotateAngles(const IntVector3D& angles)
{
    ImmDraw_RotateAnglesFloat(QVector3D(float(angles.x), float(angles.y), float(angles.z)));
}

// ---- Viewport and picking ----------------------------------------------------------------------

void ImmDraw_GetViewport(ImmDrawCodeValue code, int out[4])
{
    if (code != IMMDRAW_VIEWPORT)
        return;
    const CImmDrawState& state = ImmDraw_State();
    // The origin is reported as 0, 0 and the size is the one read at the last
    // ImmDraw_BeginContext; for another code out stays unwritten.
    out[0] = 0;
    out[1] = 0;
    out[2] = state.m_nViewportWidth;
    out[3] = state.m_nViewportHeight;
}

namespace {

// A pick region never shrinks below one host pixel.
int HostRegionSize(double pixels, double scale)
{
    // Rounds to the nearest pixel: 3 pixels at scale 0.5 give 1.5 and so 2, while 0.4 at scale 1
    // rounds to 0 and is raised to 1.
    const long hostPixels = lround(pixels * scale);
    return hostPixels < 1 ? 1 : int(hostPixels);
}

}  // namespace

void ImmDraw_PickMatrix(double x, double y, double width, double height, const int viewport[4])
{
    IHostRenderContext* context = HostContext();
    if (!context)
        return;
    // The host narrows its own viewport, which need not be the caller's (a
    // view smaller than the screen): the region is carried over in
    // proportion, so that it covers what the caller's projection shows at
    // its point.
    int hostX = 0, hostY = 0, hostWidth = 0, hostHeight = 0;
    context->GetViewport(hostX, hostY, hostWidth, hostHeight);
    // An absent or empty viewport would divide by zero below, so the coordinates are then taken as
    // host pixels.
    const bool given = viewport && viewport[2] > 0 && viewport[3] > 0;
    const double scaleX = given ? double(hostWidth) / double(viewport[2]) : 1.0;
    const double scaleY = given ? double(hostHeight) / double(viewport[3]) : 1.0;
    const double left = given ? double(viewport[0]) : 0.0;
    const double bottom = given ? double(viewport[1]) : 0.0;
    // With a caller's viewport of 800 by 600 at 0, 0 and a host viewport of 1600 by 1200, the
    // point 100, 50 becomes 200, 100 and a region of 5 by 5 becomes 10 by 10.
    context->PickMatrix(int(lround((x - left) * scaleX)), int(lround((y - bottom) * scaleY)),
                        HostRegionSize(width, scaleX), HostRegionSize(height, scaleY));
}

// Only remembers the buffer, so call it before ImmDraw_RenderMode starts a selection pass. The
// caller keeps ownership and must keep the buffer alive until the pass ends.
void ImmDraw_SelectBuffer(int size, unsigned int* buffer)
{
    CImmDrawState& state = ImmDraw_State();
    state.m_pHitBuffer = buffer;
    state.m_nHitBufferSize = size;
}

int ImmDraw_RenderMode(ImmDrawCodeValue code)
{
    CImmDrawState& state = ImmDraw_State();
    IHostRenderContext* context = state.m_pRenderContext;
    if (!context)
        return 0;
    if (code == IMMDRAW_SELECT)
    {
        // Starts a selection pass with an empty name stack; the host is given the buffer before
        // its selection mode goes on.
        state.m_bSelectionMode = true;
        state.m_nNameDepth = 0;
        context->SelectionBuffer(state.m_pHitBuffer, state.m_nHitBufferSize);
        context->SelectionMode(true);
        context->ClearSelectionNames();
        return 0;
    }
    if (code == IMMDRAW_RENDER)
    {
        state.m_nNameDepth = 0;
        state.m_bSelectionMode = false;
        // Leaving selection mode yields the hit count. The buffer is forgotten afterwards, so each
        // selection pass needs its own ImmDraw_SelectBuffer.
        const int hits = context->SelectionMode(false);
        state.m_pHitBuffer = nullptr;
        state.m_nHitBufferSize = 0;
        return hits;
    }
    return 0;
}

void ImmDraw_InitNames()
{
    // At depth 0, ImmDraw_LoadName and ImmDraw_PopName do nothing until a name is pushed.
    ImmDraw_State().m_nNameDepth = 0;
}

void ImmDraw_LoadName(unsigned int name)
{
    CImmDrawState& state = ImmDraw_State();
    // Replaces the top name, so one must have been pushed before; on an empty stack the call is
    // dropped.
    if (IsNameStackCall() && state.m_nNameDepth > 0)
        state.m_pRenderContext->LoadSelectionName(name);
}

void ImmDraw_PushName(unsigned int name)
{
    CImmDrawState& state = ImmDraw_State();
    if (!IsNameStackCall())
        return;
    state.m_pRenderContext->PushSelectionName(name);
    ++state.m_nNameDepth;
}

void ImmDraw_PopName()
{
    CImmDrawState& state = ImmDraw_State();
    if (!IsNameStackCall() || state.m_nNameDepth <= 0)
        return;
    state.m_pRenderContext->PopSelectionName();
    --state.m_nNameDepth;
}

// ---- Models and the context bracket -------------------------------------------------------------

void ImmDraw_DrawModel(int modelIndex, int sequence, float cycle, bool wireframe)
{
    if (!HostContext())
        return;
    // Models bypass the batches, so the layer's depth and fog settings have to be put around the
    // host's draw here.
    ImmDraw_ApplyDepthAndFog();
    GetEditorHostServices()->RenderModel(modelIndex, wireframe, sequence, cycle);
    ImmDraw_RestoreDepthAndFog();
}

void ImmDraw_BeginContext()
{
    CImmDrawState& state = ImmDraw_State();
    if (state.m_pRenderContext)
    {
        // A context left open is finished first: its batch is drawn while the context is still
        // held, then the context is released.
        ImmDraw_End();
        state.ReleaseRenderContext();
    }
    IHostRenderContext* context = g_pHostMaterials ? g_pHostMaterials->GetRenderContext() : nullptr;
    if (!context)
        return;
    context->AddRef();
    context->BeginRender();
    state.m_pRenderContext = context;
    ++state.m_FrameCounters.contexts;
    // Rises only when a context was really obtained; recordings measure their age by it.
    ++state.m_nContextSerial;

    int x = 0, y = 0;
    context->GetViewport(x, y, state.m_nViewportWidth, state.m_nViewportHeight);

    if (IEditorViewServices* viewport = GetEditorViewServices())
    {
        Matrix4x4 view;
        QVector3D eye, right, up, forward;
        float fov = 0.0f, zNear = 0.0f, zFar = 0.0f;
        ColorRGBA colour;
        viewport->GetLightView(view, eye, right, up, forward, fov, zNear, zFar, colour);
        state.m_LightDirection = forward;
    }
    context->Flush();

    // Pops what an earlier context left pushed, before this one adds its own base matrices.
    UnwindMatrixStacks();
    for (int mode : kContextMatrixOrder)
    {
        // Gives each stack a fresh identity matrix above the host's own. The view stack comes last
        // and so is the current mode when the caller starts drawing.
        ImmDraw_PushMatrixIn(mode);
        ImmDraw_LoadIdentity();
    }
}

void ImmDraw_EndContext()
{
    CImmDrawState& state = ImmDraw_State();
    if (!state.m_pRenderContext)
        return;
    // The open batch must be drawn before the pops below, while its matrices are still in place.
    ImmDraw_End();
    for (int mode : kContextMatrixOrder)
        ImmDraw_PopMatrixIn(mode);
    // The loop above takes one matrix off each stack; this removes whatever callers pushed and did
    // not pop, so that the host gets its stacks back at their old depth.
    UnwindMatrixStacks();
    state.m_pRenderContext->Flush();
    state.ReleaseRenderContext();
}
