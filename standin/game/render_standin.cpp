/*
 * Stands in for a host's render context and material system: it keeps the calls made on it as log
 * lines, draws and faults, and can also produce a picture. Geometry goes from Mesh::Lock through
 * Unlock and Draw into RecordDraw, which transforms it by the current matrices and then either
 * tests it for selection hits or queues it as fills. Fills wait until FillPending runs them
 * through the rasterizer, for instance when the frame is read or the viewport set. In counting
 * mode draws are only tallied and call lines are not formatted, while faults are still kept.
 * Misuse is reported through Fault and execution goes on, with values clamped or the call ignored.
 * MaterialSystem is separate; it owns the materials and textures it hands out as raw pointers.
 */
#include "standin/game/render_standin.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "foundation/keyvalues.h"

namespace standin {

namespace {

// The arguments arrive as doubles, so a format may use only floating-point conversions such as %g,
// for integers too. That prints six significant digits: 1234567 comes out as 1.23457e+06. Text
// past 255 characters is cut.
std::string Format(const char* format, double a = 0, double b = 0, double c = 0, double d = 0)
{
    char line[256];
    snprintf(line, sizeof(line), format, a, b, c, d);
    return line;
}

int VerticesPerPrimitive(HostPrimitiveType primitive)
{
    return primitive == HOST_PRIM_LINES ? 2 : 3;
}

// Depth 0..1 as a hit record stores it.
uint32_t DepthWord(double depth)
{
    // Clamping first keeps the conversion in range: depth 1 gives 4294967295.5, which truncates to
    // 0xffffffff, the largest word.
    depth = depth < 0.0 ? 0.0 : depth > 1.0 ? 1.0 : depth;
    return uint32_t(depth * 4294967295.0 + 0.5);
}

}  // namespace

Matrix IdentityMatrix()
{
    // Matrices are stored row by row and applied to column vectors, so a translation sits in
    // elements 3, 7 and 11.
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    // The product is built apart from its inputs, so a caller may assign it back to one of them.
    Matrix out{};
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[row * 4 + k] * b[k * 4 + col];
            out[row * 4 + col] = sum;
        }
    }
    return out;
}

ClipPoint Transform(const Matrix& m, const float position[3])
{
    // The position counts as a column with w = 1, which is why the fourth element of a row is
    // added unscaled. Sums are made in double for the clipping that follows.
    ClipPoint out{};
    for (int row = 0; row < 4; ++row)
    {
        out[size_t(row)] = double(m[size_t(row * 4)]) * position[0] + double(m[size_t(row * 4 + 1)]) * position[1] +
                           double(m[size_t(row * 4 + 2)]) * position[2] + double(m[size_t(row * 4 + 3)]);
    }
    return out;
}

const RecordedVertex* RecordedDraw::VertexAt(uint16_t index) const
{
    // Indices count from the mesh's first vertex: with firstVertex 100, index 103 is slot 3, while
    // 99 gives -1 and thus null.
    int slot = int(index) - firstVertex;
    if (slot < 0 || slot >= int(vertices.size()))
        return nullptr;
    return &vertices[size_t(slot)];
}

// ---- Mesh ----------------------------------------------------------------------
void Mesh::SetPrimitiveType(HostPrimitiveType type)
{
    // A refused kind leaves the earlier one in force, so the rest of the code meets only lines and
    // triangles from here.
    if (type != HOST_PRIM_LINES && type != HOST_PRIM_TRIANGLES)
    {
        m_Context.Fault(Format("SetPrimitiveType: unknown kind %g", type));
        return;
    }
    m_Primitive = type;
}

// Hands out memory for vertexCount vertices and indexCount indices and starts a new round of Lock,
// Unlock, Draw. Whatever an earlier round wrote no longer counts. Locking a locked mesh is a
// fault, but the new lock still replaces the old one.
void Mesh::Lock(int vertexCount, int indexCount, HostMeshDesc& desc)
{
    if (m_State == State::Locked)
        m_Context.Fault("Lock: the mesh is already locked");
    if (vertexCount < 0 || indexCount < 0)
    {
        m_Context.Fault(Format("Lock: negative counts %g, %g", vertexCount, indexCount));
        vertexCount = vertexCount < 0 ? 0 : vertexCount;
        indexCount = indexCount < 0 ? 0 : indexCount;
    }
    // The context chooses the number of the first vertex. The vertex array is padded up to it, so
    // an index can be used directly as an array position, and the writer has to add
    // desc.firstVertex to its indices.
    m_FirstVertex = m_Context.MeshFirstVertex();
    // The highest 16-bit index is 65535: a first vertex of 65530 with 10 vertices would reach
    // 65539.
    if (m_FirstVertex + vertexCount > 65536)
        m_Context.Fault(Format("Lock: vertices %g to %g are beyond 16-bit indices", m_FirstVertex,
                               m_FirstVertex + vertexCount - 1));

    if (m_Context.IsCounting())
    {
        // The memory is only reused: nothing of it is read back.
        if (m_Vertices.size() < size_t(m_FirstVertex + vertexCount))
            m_Vertices.resize(size_t(m_FirstVertex + vertexCount));
        if (m_Indices.size() < size_t(indexCount))
            m_Indices.resize(size_t(indexCount));
    }
    else
    {
        // NAN marks a position as unwritten, which Draw looks for later. Indices start as 0xffff,
        // which names no written vertex unless the mesh reaches that far, so forgotten ones show
        // up as bad indices.
        Vertex unwritten{};
        unwritten.position[0] = unwritten.position[1] = unwritten.position[2] = NAN;
        m_Vertices.assign(size_t(m_FirstVertex + vertexCount), unwritten);
        m_Indices.assign(size_t(indexCount), 0xffffu);
    }
    m_LockedVertices = vertexCount;
    m_LockedIndices = indexCount;
    // Zeroed here, so that only the counts given to Unlock decide what Draw may use.
    m_WrittenVertices = m_WrittenIndices = 0;
    m_State = State::Locked;

    // A lock of no vertices hands out no vertex memory.
    Vertex* first = vertexCount > 0 ? m_Vertices.data() + m_FirstVertex : nullptr;
    // The vertex fields are interleaved, so each pointer starts inside the first vertex and each
    // stride is the size of a whole Vertex. The pointers hold until the next Lock, which may move
    // the arrays.
    desc.position = first ? first->position : nullptr;
    desc.positionStride = sizeof(Vertex);
    desc.color = first ? &first->color : nullptr;
    desc.colorStride = sizeof(Vertex);
    desc.texCoord = first ? first->texCoord : nullptr;
    desc.texCoordStride = sizeof(Vertex);
    desc.indices = m_Indices.data();
    desc.indexCount = indexCount;
    desc.firstVertex = m_FirstVertex;
}

// Takes the counts really written, which may be smaller than those locked, and makes the mesh
// drawable. Counts outside the lock are reported and then clamped, so Draw cannot run past the
// arrays.
void Mesh::Unlock(int vertexCount, int indexCount)
{
    if (m_State != State::Locked)
    {
        m_Context.Fault("Unlock: the mesh is not locked");
        return;
    }
    if (vertexCount < 0 || vertexCount > m_LockedVertices || indexCount < 0 || indexCount > m_LockedIndices)
    {
        m_Context.Fault(Format("Unlock: %g vertices and %g indices written into a lock of %g and %g", vertexCount,
                               indexCount, m_LockedVertices, m_LockedIndices));
    }
    auto clamp = [](int value, int limit) { return value < 0 ? 0 : value > limit ? limit : value; };
    m_WrittenVertices = clamp(vertexCount, m_LockedVertices);
    m_WrittenIndices = clamp(indexCount, m_LockedIndices);
    m_State = State::Unlocked;
}

// Leaves the mesh unlocked, so the same contents can be drawn again, in whole or by index ranges.
void Mesh::Draw(int firstIndex, int indexCount)
{
    if (m_State != State::Unlocked)
    {
        m_Context.Fault(m_State == State::Locked ? "Draw: the mesh is still locked" : "Draw: nothing was written");
        return;
    }
    // A count of 0 or less means up to the last written index: with 12 written, Draw(6, 0) covers
    // indices 6 to 11.
    int begin = firstIndex < 0 ? 0 : firstIndex;
    int end = indexCount <= 0 ? m_WrittenIndices : begin + indexCount;
    if (begin > m_WrittenIndices || end > m_WrittenIndices)
    {
        m_Context.Fault(Format("Draw: indices %g to %g of %g written", begin, end, m_WrittenIndices));
        // With 6 written, Draw(3, 10) asks for an end of 13 and is cut to 3..6. A begin past the
        // end becomes an empty range, never a reversed one.
        begin = begin > m_WrittenIndices ? m_WrittenIndices : begin;
        end = end > m_WrittenIndices ? m_WrittenIndices : end;
    }

    if (m_Context.IsCounting())
    {
        // The vertex count is the mesh's whole written count, even when only a range of the
        // indices is drawn.
        m_Context.CountDraw(m_WrittenVertices, end - begin);
        return;
    }

    // The draw gets its own copy, because the next Lock reuses the mesh's memory.
    std::vector<RecordedVertex> vertices(static_cast<size_t>(m_WrittenVertices));
    for (int i = 0; i < m_WrittenVertices; ++i)
    {
        const Vertex& source = m_Vertices[size_t(m_FirstVertex + i)];
        // Only a position still holding NAN is noticed; the vertex is copied all the same, so the
        // recording shows what was submitted.
        if (isnan(source.position[0]) || isnan(source.position[1]) || isnan(source.position[2]))
            m_Context.Fault(Format("Draw: vertex %g was counted as written but has no position", m_FirstVertex + i));
        RecordedVertex& v = vertices[size_t(i)];
        memcpy(v.position, source.position, sizeof(v.position));
        memcpy(v.texCoord, source.texCoord, sizeof(v.texCoord));
        v.color = source.color;
    }
    // The indices keep their original numbering, so the first vertex has to travel with them.
    std::vector<uint16_t> indices(m_Indices.begin() + begin, m_Indices.begin() + end);
    m_Context.RecordDraw(m_Primitive, std::move(vertices), std::move(indices), m_FirstVertex);
}

// ---- RenderContext -------------------------------------------------------------
RenderContext::RenderContext()
    : m_View{IdentityMatrix()}, m_Projection{IdentityMatrix()}, m_Model{IdentityMatrix()}
{
}

// Keeps the message twice: in the list of faults and, in its place among the other calls, in the
// log. It does not stop the caller, and counting mode does not silence it.
void RenderContext::Fault(const std::string& what)
{
    m_Faults.push_back(what);
    Log("Fault: " + what);
}

int RenderContext::Release()
{
    // The count never drops below 0; a release too many is reported instead.
    if (m_References <= 0)
    {
        Fault("Release without a reference");
        return 0;
    }
    return --m_References;
}

void RenderContext::BeginRender()
{
    // The flag does not nest: a second begin is a fault, and one EndRender closes both.
    if (m_Rendering)
        Fault("BeginRender while rendering");
    m_Rendering = true;
    if (!m_bCounting)
        Log("BeginRender");
}

void RenderContext::EndRender()
{
    if (!m_Rendering)
        Fault("EndRender without BeginRender");
    m_Rendering = false;
    if (!m_bCounting)
        Log("EndRender");
}

void RenderContext::Flush()
{
    // Queued fills stay queued here; a flush leaves its trace in the log alone.
    if (!m_bCounting)
        Log("Flush");
}

void RenderContext::Bind(IHostMaterial* material, void*)
{
    // Only the pointer is kept. Later draws record it and read its colour, so the material has to
    // outlive them.
    m_Bound = material;
    if (!m_bCounting)
        Log(std::string("Bind ") + (material ? material->GetName() : "(none)"));
}

IHostMesh* RenderContext::GetDynamicMesh(bool)
{
    // One mesh serves all requests and is made on the first. A caller that asks again gets the
    // same object, with whatever state it was left in.
    if (!m_Mesh)
        m_Mesh = std::make_unique<Mesh>(*this);
    return m_Mesh.get();
}

std::vector<Matrix>& RenderContext::Stack(int mode)
{
    // Reuses the const lookup so that the choice of stack is written once. Dropping const is sound
    // because this overload runs only on a non-const context.
    return const_cast<std::vector<Matrix>&>(static_cast<const RenderContext*>(this)->Stack(mode));
}

const std::vector<Matrix>& RenderContext::Stack(int mode) const
{
    switch (mode)
    {
    case HOST_MATRIX_PROJECTION: return m_Projection;
    case HOST_MATRIX_MODEL: return m_Model;
    // An unknown mode falls back to the view stack, so callers still get a valid matrix.
    default: return m_View;
    }
}

int RenderContext::StackDepth(int mode) const
{
    // The constructor puts one identity at the bottom of each stack and PopMatrix leaves it there,
    // so the depth counts only pushed entries.
    return int(Stack(mode).size()) - 1;
}

const Matrix& RenderContext::Current(int mode) const
{
    return Stack(mode).back();
}

Matrix RenderContext::ModelViewProjection() const
{
    // With column vectors the rightmost matrix acts first: model, then view, then projection.
    return Multiply(Multiply(Current(HOST_MATRIX_PROJECTION), Current(HOST_MATRIX_VIEW)), Current(HOST_MATRIX_MODEL));
}

void RenderContext::MultiplyCurrent(const Matrix& m)
{
    Matrix& top = Stack(m_MatrixMode).back();
    // The new matrix goes on the right, so the one multiplied last acts on points first: Translate
    // followed by Rotate turns a point and then moves it.
    top = Multiply(top, m);
}

void RenderContext::MatrixMode(int mode)
{
    if (!m_bCounting)
        Log(Format("MatrixMode %g", mode));
    if (mode != HOST_MATRIX_VIEW && mode != HOST_MATRIX_PROJECTION && mode != HOST_MATRIX_MODEL)
    {
        // The previous mode stays selected, so following matrix calls go to that stack.
        Fault(Format("MatrixMode: unknown mode %g", mode));
        return;
    }
    m_MatrixMode = mode;
}

void RenderContext::PushMatrix()
{
    std::vector<Matrix>& stack = Stack(m_MatrixMode);
    // The copy becomes the working matrix, and the one below waits unchanged for PopMatrix.
    stack.push_back(stack.back());
    if (!m_bCounting)
        Log("PushMatrix");
}

void RenderContext::PopMatrix()
{
    if (!m_bCounting)
        Log("PopMatrix");
    std::vector<Matrix>& stack = Stack(m_MatrixMode);
    // The bottom matrix is never popped, because Current and the matrix calls read back() without
    // checking for an empty stack.
    if (stack.size() > 1)
        stack.pop_back();
    else
        Fault(Format("PopMatrix: nothing pushed in mode %g", m_MatrixMode));
}

void RenderContext::LoadMatrix(const float matrix[16])
{
    Matrix& top = Stack(m_MatrixMode).back();
    // Replaces the top outright; the sixteen floats are taken row by row, as Matrix stores them.
    memcpy(top.data(), matrix, sizeof(float) * 16);
    if (!m_bCounting)
        Log("LoadMatrix");
}

void RenderContext::LoadIdentity()
{
    Stack(m_MatrixMode).back() = IdentityMatrix();
    if (!m_bCounting)
        Log("LoadIdentity");
}

void RenderContext::GetMatrix(int mode, float matrix[16])
{
    if (!m_bCounting)
        Log(Format("GetMatrix %g", mode));
    if (mode != HOST_MATRIX_VIEW && mode != HOST_MATRIX_PROJECTION && mode != HOST_MATRIX_MODEL)
        Fault(Format("GetMatrix: unknown mode %g", mode));
    // After the fault for an unknown mode this still fills the output, with the view matrix that
    // Stack falls back to.
    memcpy(matrix, Current(mode).data(), sizeof(float) * 16);
}

void RenderContext::Translate(float x, float y, float z)
{
    Matrix m = IdentityMatrix();
    m[3] = x;
    m[7] = y;
    m[11] = z;
    MultiplyCurrent(m);
    if (!m_bCounting)
        Log(Format("Translate %g %g %g", x, y, z));
}

void RenderContext::Rotate(float angleDegrees, float x, float y, float z)
{
    // The axis may have any length, as it is normalised below. A zero axis has no direction, so
    // the matrix stays untouched, though the call is still logged.
    double length = sqrt(double(x) * x + double(y) * y + double(z) * z);
    if (length > 0.0)
    {
        double ux = x / length, uy = y / length, uz = z / length;
        double radians = angleDegrees * M_PI / 180.0;
        double c = cos(radians), s = sin(radians), t = 1.0 - c;
        Matrix m = IdentityMatrix();
        // Rotation about a unit axis. For 90 degrees about z, c = 0 and s = 1 give m[1] = -1 and
        // m[4] = 1, which carries the x axis onto the y axis, counter-clockwise seen from +z.
        m[0] = float(t * ux * ux + c);
        m[1] = float(t * ux * uy - s * uz);
        m[2] = float(t * ux * uz + s * uy);
        m[4] = float(t * ux * uy + s * uz);
        m[5] = float(t * uy * uy + c);
        m[6] = float(t * uy * uz - s * ux);
        m[8] = float(t * ux * uz - s * uy);
        m[9] = float(t * uy * uz + s * ux);
        m[10] = float(t * uz * uz + c);
        MultiplyCurrent(m);
    }
    if (!m_bCounting)
        Log(Format("Rotate %g %g %g %g", angleDegrees, x, y, z));
}

void RenderContext::Ortho(double left, double bottom, double right, double top, double zNear, double zFar)
{
    if (!m_bCounting)
        Log(Format("Ortho %g %g %g %g", left, bottom, right, top) + Format(" %g %g", zNear, zFar));
    // Each of these differences is a divisor below. Reversed bounds are allowed and mirror the
    // axis, so a top smaller than the bottom makes y grow downwards.
    if (right == left || top == bottom || zFar == zNear)
    {
        Fault("Ortho: empty volume");
        return;
    }
    Matrix m = IdentityMatrix();
    // The box maps to -1..1 in x and y: for left 0 and right 640, x = 640 gives 2 - 1 = 1. Depth
    // maps to 0..1 with the view looking down -z, so z = -zNear gives 0 and z = -zFar gives 1.
    m[0] = float(2.0 / (right - left));
    m[3] = float((left + right) / (left - right));
    m[5] = float(2.0 / (top - bottom));
    m[7] = float((top + bottom) / (bottom - top));
    m[10] = float(1.0 / (zNear - zFar));
    m[11] = float(zNear / (zNear - zFar));
    MultiplyCurrent(m);
}

void RenderContext::PerspectiveX(double fovX, double aspect, double zNear, double zFar)
{
    if (!m_bCounting)
        Log(Format("PerspectiveX %g %g %g %g", fovX, aspect, zNear, zFar));
    // The angle is the full horizontal one, so dividing by 360 rather than 180 halves it: 90
    // degrees gives a tangent of 1.
    double halfTan = tan(fovX * M_PI / 360.0);
    if (halfTan <= 0.0 || aspect <= 0.0 || zNear <= 0.0 || zFar == zNear)
    {
        Fault("PerspectiveX: degenerate projection");
        return;
    }
    Matrix m{};
    // The vertical scale follows from the horizontal one times the aspect. Element 14 makes w
    // equal to -z, the distance in front of the eye; after the division z = -zNear lands on depth
    // 0 and z = -zFar on 1.
    m[0] = float(1.0 / halfTan);
    m[5] = float(aspect / halfTan);
    m[10] = float(zFar / (zNear - zFar));
    m[11] = float(zNear * zFar / (zNear - zFar));
    m[14] = -1.0f;
    MultiplyCurrent(m);
}

void RenderContext::PickMatrix(int x, int y, int width, int height)
{
    if (!m_bCounting)
        Log(Format("PickMatrix %g %g %g %g", x, y, width, height));
    // The region's size divides the scale below, so an empty one is refused and the matrix stays
    // as it was.
    if (width <= 0 || height <= 0)
    {
        Fault("PickMatrix: empty region");
        return;
    }
    // Scales and moves the region of the viewport onto the whole clip volume.
    Matrix m = IdentityMatrix();
    // The point x, y is the region's centre, with y from the bottom. In a viewport 640 wide, x =
    // 320 and width 4 give a scale of 160 and no shift, so pixels 318 to 322 fill -1..1. As
    // matrices multiply on the right, this has to come before the projection it narrows.
    m[0] = float(m_ViewportWidth) / float(width);
    m[3] = float(m_ViewportWidth - 2 * x) / float(width);
    m[5] = float(m_ViewportHeight) / float(height);
    m[7] = float(m_ViewportHeight - 2 * y) / float(height);
    MultiplyCurrent(m);
}

void RenderContext::GetViewport(int& x, int& y, int& width, int& height) const
{
    x = 0;
    y = 0;
    width = m_ViewportWidth;
    height = m_ViewportHeight;
}

void RenderContext::OverrideDepthEnable(bool enable, bool depthWrite, bool depthTest)
{
    // The two flags are stored even when enable is false, but fills look at them only while the
    // override is on. A queued fill carries its own depth state, so later changes do not reach it.
    m_DepthOverride = enable;
    m_DepthWrite = depthWrite;
    m_DepthTest = depthTest;
    if (!m_bCounting)
        Log(Format("OverrideDepthEnable %g %g %g", enable, depthWrite, depthTest));
}

void RenderContext::FogMode(HostFogMode mode)
{
    if (!m_bCounting)
        Log(Format("FogMode %g", mode));
    // An unknown mode leaves the old one. Fog settings are copied into each recorded draw, but the
    // queued fills do not carry them, so the picture shows no fog.
    if (mode != HOST_FOG_NONE && mode != HOST_FOG_LINEAR)
    {
        Fault(Format("FogMode: unknown mode %g", mode));
        return;
    }
    m_FogMode = mode;
}

void RenderContext::FogStart(float start)
{
    m_FogStart = start;
    if (!m_bCounting)
        Log(Format("FogStart %g", start));
}

void RenderContext::FogEnd(float end)
{
    m_FogEnd = end;
    if (!m_bCounting)
        Log(Format("FogEnd %g", end));
}

void RenderContext::FogColor3ub(unsigned char r, unsigned char g, unsigned char b)
{
    m_FogColor[0] = r;
    m_FogColor[1] = g;
    m_FogColor[2] = b;
    if (!m_bCounting)
        Log(Format("FogColor3ub %g %g %g", r, g, b));
}

void RenderContext::ClearColor3ub(unsigned char r, unsigned char g, unsigned char b)
{
    // Only remembered here; ClearBuffers copies it into the queued clear, so a later change leaves
    // that clear as it was.
    m_ClearColor[0] = r;
    m_ClearColor[1] = g;
    m_ClearColor[2] = b;
    if (!m_bCounting)
        Log(Format("ClearColor3ub %g %g %g", r, g, b));
}

void RenderContext::ClearBuffers(bool clearColor, bool clearDepth, bool clearStencil)
{
    if (!m_bCounting)
        Log(Format("ClearBuffers %g %g %g", clearColor, clearDepth, clearStencil));
    // Clears are skipped while selecting, while a render target is pushed or while counting. The
    // stencil flag is only logged, so a stencil-only clear queues nothing.
    if (!DrawsToFrame() || (!clearColor && !clearDepth))
        return;
    PendingFill clear;
    clear.clearColour = clearColor;
    clear.clearDepth = clearDepth;
    memcpy(clear.clearRgb, m_ClearColor, sizeof(clear.clearRgb));
    QueueFill(clear);
}

const char* NameOf(const IHostTexture* texture)
{
    return texture ? texture->GetName() : "(none)";
}

const char* NameOf(const IHostMaterial* material)
{
    return material ? material->GetName() : "(none)";
}

namespace {

std::string Describe(const HostRect* rect)
{
    return rect ? Format("%g,%g,%g,%g", rect->x, rect->y, rect->width, rect->height) : "(none)";
}

}  // namespace

void RenderContext::PushRenderTargetAndViewport(IHostTexture* colourTarget, IHostTexture* depthTarget, int x, int y,
                                                int width, int height)
{
    if (!m_bCounting)
        Log(std::string("PushRenderTargetAndViewport ") + NameOf(colourTarget) + " " + NameOf(depthTarget) +
            Format(" %g %g %g %g", x, y, width, height));
    // The outer viewport is saved for the matching pop. While this stack is not empty DrawsToFrame
    // is false, so work meant for another target stays out of the frame. The offset x, y appears
    // in the log only.
    m_RenderTargets.push_back({colourTarget, depthTarget, width, height, m_ViewportWidth, m_ViewportHeight});
    m_ViewportWidth = width;
    m_ViewportHeight = height;
}

void RenderContext::PopRenderTargetAndViewport()
{
    if (!m_bCounting)
        Log("PopRenderTargetAndViewport");
    // A pop without a push leaves the viewport alone, since there is no saved size to restore.
    if (m_RenderTargets.empty())
    {
        Fault("PopRenderTargetAndViewport without a push");
        return;
    }
    m_ViewportWidth = m_RenderTargets.back().outerWidth;
    m_ViewportHeight = m_RenderTargets.back().outerHeight;
    m_RenderTargets.pop_back();
}

void RenderContext::SetShadowDepthBiasFactors(float slopeScale, float depthBias)
{
    // The bias goes to the log alone; the depths worked out for draws do not include it.
    if (!m_bCounting)
        Log(Format("SetShadowDepthBiasFactors %g %g", slopeScale, depthBias));
}

void RenderContext::DepthRange(float zNear, float zFar)
{
    // Logged only: window depths keep the full 0..1 range whatever is passed.
    if (!m_bCounting)
        Log(Format("DepthRange %g %g", zNear, zFar));
}

void RenderContext::SetFlashlightMode(bool enable)
{
    m_bFlashlightMode = enable;
    if (!m_bCounting)
        Log(Format("SetFlashlightMode %g", enable));
}

void RenderContext::SetFlashlightState(const HostFlashlightState& state, int parameter, IHostTexture* depthTexture)
{
    // A copy is kept, so the caller's state may go away. Each call destroys the previous copy, and
    // with it the target of a pointer FlashlightState returned earlier.
    m_pFlashlightState = std::make_unique<HostFlashlightState>(state);
    if (!m_bCounting)
        Log(Format("SetFlashlightState %g ", parameter) + NameOf(depthTexture));
}

const HostFlashlightState* RenderContext::FlashlightState() const
{
    // Null until a state has been set.
    return m_pFlashlightState.get();
}

void RenderContext::CopyRenderTargetToTexture(IHostTexture* texture, int renderTarget, const HostRect* source,
                                              const HostRect* destination)
{
    // No pixels are copied; the call shows up only as a log line.
    if (!m_bCounting)
        Log(std::string("CopyRenderTargetToTexture ") + NameOf(texture) + Format(" %g ", renderTarget) +
            Describe(source) + " " + Describe(destination));
}

void RenderContext::DrawScreenSpaceRectangle(IHostMaterial* material, int x, int y, int width, int height,
                                             float sourceLeft, float sourceTop, float sourceRight,
                                             float sourceBottom, int sourceWidth, int sourceHeight,
                                             void* renderableContext, int xSubdivisions, int ySubdivisions)
{
    // The rest only builds a log line, so a counting context can leave at once. Neither the frame
    // nor the list of draws changes.
    if (m_bCounting)
        return;
    // Adding 0 turns a negative zero, which the host takes as 0, into 0.
    Log(std::string("DrawScreenSpaceRectangle ") + NameOf(material) + Format(" %g %g %g %g", x, y, width, height) +
        Format(" %g %g %g %g", sourceLeft + 0.0, sourceTop + 0.0, sourceRight + 0.0, sourceBottom + 0.0) +
        Format(" %g %g", sourceWidth, sourceHeight) + (renderableContext ? " context" : " (none)") +
        Format(" %g %g", xSubdivisions, ySubdivisions));
}

int RenderContext::SelectionMode(bool selectionMode)
{
    if (!m_bCounting)
        Log(Format("SelectionMode %g", selectionMode));
    // Entering starts afresh, with no names, hits or overflow, but keeps the buffer, which has to
    // be set beforehand because it is locked while selection is active. Entering again while
    // active drops the unfinished results.
    if (selectionMode)
    {
        uint32_t* buffer = m_Selection.buffer;
        const int size = m_Selection.size;
        m_Selection = Selection{};
        m_Selection.active = true;
        m_Selection.buffer = buffer;
        m_Selection.size = size;
        return 0;
    }
    if (!m_Selection.active)
        return 0;
    // The last hits have no later name change to write them out, so it is done here, while the
    // names are still on the stack. The result is the number of records, or -1 when one did not
    // fit.
    WriteHitRecord();
    m_Selection.active = false;
    m_Selection.names.clear();
    return m_Selection.overflow ? -1 : m_Selection.records;
}

void RenderContext::SelectionBuffer(uint32_t* buffer, int size)
{
    if (!m_bCounting)
        Log(Format("SelectionBuffer %g", size));
    if (m_Selection.active)
    {
        Fault("SelectionBuffer: the buffer cannot change in selection mode");
        return;
    }
    m_Selection.buffer = buffer;
    // A negative size becomes 0, so no record fits and the first hit counts as overflow.
    m_Selection.size = size < 0 ? 0 : size;
}

// Writes the record of the hits since the last one, for the names on the
// stack now. Once a record did not fit, no later one is written, so the
// buffer holds whole records in the order of the hits.
void RenderContext::WriteHitRecord()
{
    Selection& s = m_Selection;
    if (!s.hit)
        return;
    s.hit = false;
    const uint32_t minDepth = DepthWord(s.minDepth), maxDepth = DepthWord(s.maxDepth);
    // The range is reset inside out, so the first depth that arrives, say 0.4, replaces both ends.
    // This happens before the overflow check, so dropped hits do not leak into a later range.
    s.minDepth = 1.0;
    s.maxDepth = 0.0;
    if (s.overflow)
        return;
    // A record is the name count, the two depths and then the names from the bottom of the stack
    // up: two names take 5 words. A missing buffer is treated like a full one.
    const int words = 3 + int(s.names.size());
    if (!s.buffer || s.used + words > s.size)
    {
        s.overflow = true;
        return;
    }
    uint32_t* out = s.buffer + s.used;
    out[0] = uint32_t(s.names.size());
    out[1] = minDepth;
    out[2] = maxDepth;
    for (size_t i = 0; i < s.names.size(); ++i)
        out[3 + i] = s.names[i];
    s.used += words;
    ++s.records;
}

// Name-stack calls count only in selection mode; a change of the stack first
// writes the record of the hits made under the old names.
bool RenderContext::NameStackCall(const char* call)
{
    if (!m_bCounting)
        Log(call);
    // Tells the caller whether to go on; outside selection mode the call is logged and otherwise
    // ignored, without a fault.
    return m_Selection.active;
}

// The name goes into the log line only while the context records: a
// counting context formats nothing.
bool RenderContext::NameStackCall(const char* callFormat, uint32_t name)
{
    if (!m_bCounting)
        Log(Format(callFormat, name));
    return m_Selection.active;
}

void RenderContext::ClearSelectionNames()
{
    if (!NameStackCall("ClearSelectionNames"))
        return;
    // The record has to be written before the names it belongs to are gone.
    WriteHitRecord();
    m_Selection.names.clear();
}

void RenderContext::LoadSelectionName(uint32_t name)
{
    if (!NameStackCall("LoadSelectionName %g", name))
        return;
    // Loading replaces the top name, so one has to be pushed first. On this fault pending hits
    // stay unwritten until the next valid change.
    if (m_Selection.names.empty())
    {
        Fault("LoadSelectionName: the name stack is empty");
        return;
    }
    WriteHitRecord();
    m_Selection.names.back() = name;
}

void RenderContext::PushSelectionName(uint32_t name)
{
    if (!NameStackCall("PushSelectionName %g", name))
        return;
    // Hits so far belong to the shorter stack, so they are recorded before the new name joins it.
    WriteHitRecord();
    m_Selection.names.push_back(name);
}

void RenderContext::PopSelectionName()
{
    if (!NameStackCall("PopSelectionName"))
        return;
    if (m_Selection.names.empty())
    {
        Fault("PopSelectionName: the name stack is empty");
        return;
    }
    // The record still includes the name about to be removed.
    WriteHitRecord();
    m_Selection.names.pop_back();
}

// ---- The frame ----------------------------------------------------------------

void RenderContext::SetViewport(int width, int height)
{
    // What was drawn at the old size goes into the frame of that size.
    FillPending();
    // Only the numbers change here; FrameBuffer replaces the memory the next time it is asked for.
    m_ViewportWidth = width;
    m_ViewportHeight = height;
}

void RenderContext::QueueFill(const PendingFill& fill)
{
    // A clear of both buffers leaves nothing of what was drawn before it.
    if (fill.kind == PendingFill::Kind::Clear && fill.clearColour && fill.clearDepth)
        m_PendingFills.clear();
    // A context drawn into for long and never cleared or read keeps its
    // memory bounded.
    constexpr size_t kMostPendingFills = size_t(1) << 16;
    // Flushing before the append keeps the order: the older 65536 fills are in the frame before
    // the new one is queued.
    if (m_PendingFills.size() >= kMostPendingFills)
        FillPending();
    m_PendingFills.push_back(fill);
}

void RenderContext::FillPending()
{
    if (m_PendingFills.empty())
        return;
    // The target is set anew each time, since FrameBuffer may just have replaced its memory. Both
    // sides use the viewport size, so the pixel memory matches what the rasterizer addresses.
    m_Raster.SetTarget(FrameBuffer(), m_ViewportWidth, m_ViewportHeight);
    // Fills run in the order they were queued, which blending, clears and equal depths depend on.
    for (const PendingFill& fill : m_PendingFills)
    {
        switch (fill.kind)
        {
        case PendingFill::Kind::Clear: m_Raster.Clear(fill.clearColour, fill.clearDepth, fill.clearRgb); break;
        case PendingFill::Kind::Line:
            m_Raster.Line(fill.corners[0].position, fill.corners[1].position, fill.lineRgba, fill.depth);
            break;
        case PendingFill::Kind::Triangle:
            m_Raster.ShadedTriangle(fill.corners[0], fill.corners[1], fill.corners[2], fill.depth);
            break;
        }
    }
    m_PendingFills.clear();
}

uint8_t* RenderContext::FramePixels()
{
    // Queued work is finished first, so the pixels returned are current. The pointer holds until
    // the frame is resized.
    FillPending();
    return FrameBuffer();
}

uint8_t* RenderContext::FrameBuffer()
{
    // A new size discards the old picture and starts with zero bytes, alpha included; an empty or
    // negative size gives no pixels.
    if (m_FrameWidth != m_ViewportWidth || m_FrameHeight != m_ViewportHeight)
    {
        m_FrameWidth = m_ViewportWidth;
        m_FrameHeight = m_ViewportHeight;
        const size_t pixels = m_FrameWidth > 0 && m_FrameHeight > 0 ? size_t(m_FrameWidth) * size_t(m_FrameHeight) : 0;
        m_Frame.assign(pixels * 4, 0);
    }
    return m_Frame.data();
}

void RenderContext::StorePixel(uint8_t* pixel, uint32_t rgba)
{
    // The lowest byte goes first, whatever the machine's byte order: 0x80402010 is stored as 0x10,
    // 0x20, 0x40, 0x80.
    for (int i = 0; i < 4; ++i)
        pixel[i] = uint8_t(rgba >> (8 * i));
}

void RenderContext::ReadPixels(int x, int y, int width, int height, unsigned char* data, HostImageFormat format)
{
    if (!m_bCounting)
        Log(Format("ReadPixels %g %g %g %g", x, y, width, height));
    if (width <= 0 || height <= 0 || !data)
        return;
    const size_t rowBytes = size_t(width) * 4;
    // Subtracting the offset avoids the overflow that x + width could have. In a viewport 640
    // wide, x = 600 allows a width of 40 but not 41.
    const bool inside = x >= 0 && y >= 0 && width <= m_ViewportWidth - x && height <= m_ViewportHeight - y;
    if (format != HOST_IMAGE_FORMAT_RGBA8888 || !inside)
    {
        Fault(format != HOST_IMAGE_FORMAT_RGBA8888 ? Format("ReadPixels: unknown format %g", format)
                                                   : "ReadPixels: the rectangle reaches outside the frame");
        // The caller gets zeros rather than whatever its memory held before.
        memset(data, 0, rowBytes * size_t(height));
        return;
    }
    // Going through FramePixels runs the queued fills, so the pixels include the draws made so
    // far.
    const uint8_t* frame = FramePixels();
    for (int row = 0; row < height; ++row)
    {
        // Rows run from the top of the frame, so y counts downwards here, unlike window
        // coordinates.
        const size_t source = (size_t(y + row) * size_t(m_ViewportWidth) + size_t(x)) * 4;
        memcpy(data + size_t(row) * rowBytes, frame + source, rowBytes);
    }
}

void RenderContext::ClearRecording()
{
    // Only the record is emptied. The frame, the queued fills, the matrices and the selection stay
    // as they are.
    m_Draws.clear();
    m_Calls.clear();
    m_Faults.clear();
    m_Counts = DrawCounts();
}

void RenderContext::SetCounting(bool counting)
{
    m_bCounting = counting;
    // Switching either way starts from an empty record, so full draws and bare counts do not mix.
    ClearRecording();
}

void RenderContext::CountDraw(int vertices, int indices)
{
    // Counting still checks that draws fall between begin and end, and tallies a misplaced one all
    // the same.
    if (!m_Rendering)
        Fault("Draw outside BeginRender and EndRender");
    ++m_Counts.draws;
    m_Counts.vertices += vertices;
    m_Counts.indices += indices;
}

std::vector<ClipPoint> RenderContext::TransformVertices(std::vector<RecordedVertex>& vertices) const
{
    // One product serves all the vertices. The float clip and window values go into the vertices
    // for the record, while the doubles are returned for clipping and filling.
    const Matrix mvp = ModelViewProjection();
    std::vector<ClipPoint> clipPoints;
    clipPoints.reserve(vertices.size());
    for (RecordedVertex& v : vertices)
    {
        clipPoints.push_back(Transform(mvp, v.position));
        const ClipPoint& clip = clipPoints.back();
        for (size_t i = 0; i < 4; ++i)
            v.clip[i] = float(clip[i]);
        // At or behind the eye plane the division has no meaning, so NAN marks the vertex as
        // having no window position. Its clip point stays valid for clipping.
        if (clip[3] <= 0.0)
        {
            v.window[0] = v.window[1] = v.window[2] = NAN;
            continue;
        }
        v.window[0] = float((clip[0] / clip[3] + 1.0) * 0.5 * m_ViewportWidth);
        v.window[1] = float((clip[1] / clip[3] + 1.0) * 0.5 * m_ViewportHeight);
        v.window[2] = float(clip[2] / clip[3]);
    }
    return clipPoints;
}

// Selection: every primitive that survives clipping is a hit, and widens the
// depth range of the pending hit record to its clipped part.
int RenderContext::PickPrimitives(const RecordedDraw& draw, const std::vector<ClipPoint>& clip)
{
    const size_t perPrimitive = size_t(VerticesPerPrimitive(draw.primitive));
    int hits = 0;
    // Indices left over after the last whole primitive are passed over.
    for (size_t first = 0; first + perPrimitive <= draw.indices.size(); first += perPrimitive)
    {
        std::vector<ClipPoint> primitive;
        for (size_t k = 0; k < perPrimitive; ++k)
        {
            const int slot = int(draw.indices[first + k]) - draw.firstVertex;
            // An index outside the written vertices leaves the primitive short, and the check
            // below then skips it.
            if (slot < 0 || slot >= int(clip.size()))
                break;
            primitive.push_back(clip[size_t(slot)]);
        }
        if (primitive.size() != perPrimitive)
            continue;

        bool survived = false;
        // A line is clipped as a two-cornered polygon whose closing edge runs back, so a crossing
        // may appear twice; that does not alter the smallest or largest depth.
        for (const ClipPoint& p : ClipToVolume(std::move(primitive)))
        {
            // A corner with w = 0 can pass the clip planes but would divide by zero.
            if (p[3] <= 0.0)
                continue;
            const double depth = p[2] / p[3];
            m_Selection.minDepth = depth < m_Selection.minDepth ? depth : m_Selection.minDepth;
            m_Selection.maxDepth = depth > m_Selection.maxDepth ? depth : m_Selection.maxDepth;
            survived = true;
        }
        if (survived)
        {
            // Only marks a pending record; WriteHitRecord turns it into words at the next name
            // change or on leaving selection mode.
            m_Selection.hit = true;
            ++hits;
        }
    }
    return hits;
}

void RenderContext::RecordDraw(HostPrimitiveType primitive, std::vector<RecordedVertex> vertices,
                               std::vector<uint16_t> indices, int firstVertex)
{
    if (!m_bCounting)
        Log("Draw");
    if (!m_Rendering)
        Fault("Draw outside BeginRender and EndRender");
    // This also fills in the vertices' clip and window fields, so it has to run before they are
    // moved into the draw.
    const std::vector<ClipPoint> clip = TransformVertices(vertices);

    // The state is copied in, so later changes to matrices, fog or depth do not alter the record;
    // the material is kept as a pointer. The values must stay in the order RecordedDraw takes
    // them. Names are stored only in selection mode.
    RecordedDraw draw{primitive,
                      std::move(vertices),
                      std::move(indices),
                      firstVertex,
                      0,
                      m_Bound,
                      Current(HOST_MATRIX_MODEL),
                      Current(HOST_MATRIX_VIEW),
                      Current(HOST_MATRIX_PROJECTION),
                      m_DepthOverride,
                      m_DepthWrite,
                      m_DepthTest,
                      m_FogMode,
                      m_FogStart,
                      m_FogEnd,
                      {m_FogColor[0], m_FogColor[1], m_FogColor[2]},
                      m_Selection.active,
                      m_Selection.active ? m_Selection.names : std::vector<uint32_t>{},
                      0};

    for (uint16_t index : draw.indices)
    {
        // Bad indices are counted and reported once for the whole draw. The draw is still
        // recorded, and the loops below skip the primitives that use them.
        if (!draw.VertexAt(index))
            ++draw.badIndices;
    }
    if (draw.badIndices)
        Fault(Format("Draw: %g indices name vertices that were not written", draw.badIndices));
    if (draw.indices.size() % size_t(VerticesPerPrimitive(primitive)) != 0)
        Fault(Format("Draw: %g indices do not make whole primitives", double(draw.indices.size())));
    // A draw goes one way or the other: in selection mode it makes hits and leaves the frame
    // untouched.
    if (draw.selectionMode)
        draw.hitPrimitives = PickPrimitives(draw, clip);
    else if (DrawsToFrame())
        RasterizeDraw(draw, clip);

    // Moved last, because picking and filling above still read it.
    m_Draws.push_back(std::move(draw));
}

bool RenderContext::DrawsToFrame() const
{
    return !m_Selection.active && m_RenderTargets.empty() && !m_bCounting;
}

void RenderContext::RasterizeDraw(const RecordedDraw& draw, const std::vector<ClipPoint>& clip)
{
    // Without the override the materials' own depth use applies: test and write.
    const DepthState depth = m_DepthOverride ? DepthState{m_DepthTest, m_DepthWrite} : DepthState{};
    // A null material or one of another class gives null here, and then the vertex colours are
    // used.
    const auto* material = dynamic_cast<const Material*>(draw.material);
    const size_t perPrimitive = size_t(VerticesPerPrimitive(draw.primitive));
    for (size_t first = 0; first + perPrimitive <= draw.indices.size(); first += perPrimitive)
    {
        size_t slots[3] = {};
        bool whole = true;
        for (size_t k = 0; k < perPrimitive; ++k)
        {
            const int slot = int(draw.indices[first + k]) - draw.firstVertex;
            // Once one index is bad the flag stays false and the remaining slots become 0, so none
            // of them can point outside the arrays before the primitive is skipped.
            whole = whole && slot >= 0 && slot < int(clip.size());
            slots[k] = whole ? size_t(slot) : 0;
        }
        if (!whole)
            continue;
        const bool flat = material && material->HasFlatColour();
        // A flat colour from the material replaces the colours of all corners.
        auto colourAt = [&](size_t slot) { return flat ? material->FlatColour() : draw.vertices[slot].color; };
        PendingFill fill;
        fill.depth = depth;
        if (draw.primitive == HOST_PRIM_LINES)
        {
            fill.kind = PendingFill::Kind::Line;
            fill.corners[0].position = clip[slots[0]];
            fill.corners[1].position = clip[slots[1]];
            // A line has a single colour, that of its first vertex, so a different one at the
            // second end does not show.
            fill.lineRgba = colourAt(slots[0]);
        }
        else
        {
            fill.kind = PendingFill::Kind::Triangle;
            for (size_t k = 0; k < 3; ++k)
                fill.corners[k] = {clip[slots[k]], ColourChannels(colourAt(slots[k]))};
        }
        // The fill holds clip points and colours by value, so it does not depend on the mesh,
        // matrices or material when it is run later.
        QueueFill(fill);
    }
}

// Puts triangles with ready-made corner colours straight into the frame's queue. They are
// transformed by the matrices current at the call but leave no recorded draw, log line or count,
// and the bound material plays no part.
void RenderContext::DrawShadedTriangles(const std::vector<ShadedCorner>& corners)
{
    if (!DrawsToFrame())
        return;
    PendingFill fill;
    fill.kind = PendingFill::Kind::Triangle;
    fill.depth = m_DepthOverride ? DepthState{m_DepthTest, m_DepthWrite} : DepthState{};
    const Matrix mvp = ModelViewProjection();
    // Three corners make a triangle and one or two left over are ignored. The same fill object is
    // refilled each time, which works because QueueFill stores a copy.
    for (size_t first = 0; first + 3 <= corners.size(); first += 3)
    {
        for (size_t k = 0; k < 3; ++k)
            fill.corners[k] = {Transform(mvp, corners[first + k].position), corners[first + k].colour};
        QueueFill(fill);
    }
}

// ---- Materials and textures ------------------------------------------------------

void Material::ColorModulate(float r, float g, float b)
{
    m_Modulation[0] = r;
    m_Modulation[1] = g;
    m_Modulation[2] = b;
}

void Material::DeleteIfUnreferenced()
{
    // The object is only marked, not freed, so pointers already handed out stay valid.
    // FindMaterial passes over a marked material and makes a new one under that name.
    if (m_References <= 0)
        m_Deleted = true;
}

void Material::SetDescription(std::string shader, std::map<std::string, std::string> parameters)
{
    // Set even when the description was null and the shader is empty; CreatedMaterials uses it to
    // tell created materials from those FindMaterial made.
    m_bFromDescription = true;
    m_Shader = std::move(shader);
    m_Parameters = std::move(parameters);
}

namespace {

std::string ValueText(KeyValues& key)
{
    // Numbers become text so that parameters of different types fit one map. Floats print with six
    // significant digits, and a type not listed gives an empty string.
    switch (key.GetValueType())
    {
    case KeyValues::TYPE_INT: return std::to_string(key.ReadInt());
    case KeyValues::TYPE_FLOAT:
    {
        char text[64];
        snprintf(text, sizeof(text), "%g", double(key.ReadFloat()));
        return text;
    }
    case KeyValues::TYPE_STRING: return key.ReadString();
    default: return std::string();
    }
}

}  // namespace

bool MaterialSystem::IsMissing(const char* name) const
{
    for (const std::string& missing : m_Missing)
    {
        // Names compare without regard to case, as in the material and texture lookups.
        if (strcasecmp(missing.c_str(), name) == 0)
            return true;
    }
    return false;
}

IHostMaterial* MaterialSystem::FindMaterial(const char* name, const char*, bool complain, const char* complainPrefix)
{
    if (!name)
        name = "";
    // Checked before the lookup, so a name declared missing is refused even if a material of that
    // name exists.
    if (IsMissing(name))
    {
        if (complain)
            m_Complaints.push_back(std::string(complainPrefix ? complainPrefix : "") + name);
        return nullptr;
    }
    for (const std::unique_ptr<Material>& material : m_Materials)
    {
        // The oldest match that is not marked deleted wins, whether it was found or created.
        if (strcasecmp(material->GetName(), name) == 0 && !material->Deleted())
            return material.get();
    }
    // A name not seen before gets a new material on the spot, so null comes back only for names
    // declared missing.
    m_Materials.push_back(std::make_unique<Material>(name));
    return m_Materials.back().get();
}

IHostMaterial* MaterialSystem::CreateMaterial(const char* name, const char*, KeyValues* description)
{
    // Makes a new material even if the name is taken, and adds no reference for the caller, unlike
    // CreateMaterialWithoutGroup.
    return MakeMaterial(name, description);
}

IHostMaterial* MaterialSystem::CreateMaterialWithoutGroup(const char* name, KeyValues* description)
{
    Material* material = MakeMaterial(name, description);
    material->IncrementReferenceCount();  // the caller's
    return material;
}

IHostTexture* MaterialSystem::CreateRenderTargetTexture(const char* name, int width, int height, int sizeMode,
                                                        int format, int depthMode)
{
    // The arguments are kept as one line of text, cut at 511 characters.
    char line[512];
    snprintf(line, sizeof(line), "CreateRenderTargetTexture %s %d %d %d %d %d", name ? name : "(none)", width,
             height, sizeMode, format, depthMode);
    return MakeRenderTarget(name, line);
}

IHostTexture* MaterialSystem::CreateRenderTargetTextureEx(const char* name, int width, int height, int sizeMode,
                                                          int format, int depthMode, unsigned int textureFlags,
                                                          unsigned char renderTargetFlags)
{
    char line[512];
    snprintf(line, sizeof(line), "CreateRenderTargetTextureEx %s %d %d %d %d %d %u %u", name ? name : "(none)",
             width, height, sizeMode, format, depthMode, textureFlags, unsigned(renderTargetFlags));
    return MakeRenderTarget(name, line);
}

Texture* MaterialSystem::MakeRenderTarget(const char* name, std::string line)
{
    // Each call adds one entry to both lists, so a line and its texture share an index. The
    // textures are held by pointer, so their addresses survive the growth of the list.
    m_RenderTargets.push_back(std::move(line));
    m_RenderTargetTextures.push_back(std::make_unique<Texture>(name ? name : ""));
    m_RenderTargetTextures.back()->IncrementReferenceCount();  // the caller's
    return m_RenderTargetTextures.back().get();
}

const Texture* MaterialSystem::RenderTarget(const std::string& name) const
{
    // Searched from the back, so the latest target made under a name is returned. This comparison
    // does respect case.
    for (auto target = m_RenderTargetTextures.rbegin(); target != m_RenderTargetTextures.rend(); ++target)
        if (name == (*target)->GetName())
            return target->get();
    return nullptr;
}

Material* MaterialSystem::MakeMaterial(const char* name, KeyValues* description)
{
    std::map<std::string, std::string> parameters;
    std::string shader;
    if (description)
    {
        // The root key's name is the shader and its direct children are the parameters. A repeated
        // key keeps its last value, and keys nested deeper are not read.
        shader = description->KeyName();
        for (KeyValues* key = description->FirstChild(); key; key = key->NextSibling())
            parameters[key->KeyName()] = ValueText(*key);
    }
    m_Materials.push_back(std::make_unique<Material>(name ? name : ""));
    m_Materials.back()->SetDescription(std::move(shader), std::move(parameters));
    return m_Materials.back().get();
}

IHostTexture* MaterialSystem::FindTexture(const char* name, const char*, bool complain, int)
{
    if (!name)
        name = "";
    if (IsMissing(name))
    {
        if (complain)
            m_Complaints.push_back(name);
        return nullptr;
    }
    // Render targets live in their own list and are not searched here; asking for one by name
    // makes an ordinary texture instead.
    for (const std::unique_ptr<Texture>& texture : m_Textures)
    {
        if (strcasecmp(texture->GetName(), name) == 0 && !texture->Deleted())
            return texture.get();
    }
    m_Textures.push_back(std::make_unique<Texture>(name));
    return m_Textures.back().get();
}

std::vector<const Material*> MaterialSystem::Materials() const
{
    std::vector<const Material*> materials;
    // Materials marked deleted are included, and the order is that of their making.
    for (const std::unique_ptr<Material>& material : m_Materials)
        materials.push_back(material.get());
    return materials;
}

std::vector<const Material*> MaterialSystem::CreatedMaterials(const std::string& name) const
{
    std::vector<const Material*> materials;
    for (const std::unique_ptr<Material>& material : m_Materials)
    {
        // Several creations under one name are all returned, oldest first, including those marked
        // deleted.
        if (material->FromDescription() && strcasecmp(material->GetName(), name.c_str()) == 0)
            materials.push_back(material.get());
    }
    return materials;
}

const Texture* MaterialSystem::FoundTexture(const std::string& name) const
{
    for (const std::unique_ptr<Texture>& texture : m_Textures)
    {
        // Unlike FindTexture this creates nothing and also returns a texture marked deleted, so it
        // can tell whether a name was ever asked for.
        if (strcasecmp(texture->GetName(), name.c_str()) == 0)
            return texture.get();
    }
    return nullptr;
}

}  // namespace standin
