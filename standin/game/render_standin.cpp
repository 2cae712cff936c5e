#include "standin/game/render_standin.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace standin {

namespace {

std::string Format(const char* format, double a = 0, double b = 0, double c = 0, double d = 0)
{
    char line[256];
    snprintf(line, sizeof(line), format, a, b, c, d);
    return line;
}

}  // namespace

Matrix IdentityMatrix()
{
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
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

// ---- Mesh ----------------------------------------------------------------------
void Mesh::Lock(int vertexCount, int indexCount, HostMeshDesc& desc)
{
    m_LockedVertices = vertexCount;
    m_LockedIndices = indexCount;
    m_Positions.assign(size_t(vertexCount) * 3, 0.0f);
    m_TexCoords.assign(size_t(vertexCount) * 2, 0.0f);
    m_Colors.assign(size_t(vertexCount), 0u);
    m_Indices.assign(size_t(indexCount), 0u);
    desc.position = m_Positions.data();
    desc.positionStride = 3 * sizeof(float);
    desc.color = m_Colors.data();
    desc.colorStride = sizeof(uint32_t);
    desc.texCoord = m_TexCoords.data();
    desc.texCoordStride = 2 * sizeof(float);
    desc.indices = m_Indices.data();
    desc.indexCount = indexCount;
    desc.firstVertex = 0;
    m_WrittenVertices = m_WrittenIndices = 0;
}

void Mesh::Unlock(int vertexCount, int indexCount)
{
    m_WrittenVertices = vertexCount < m_LockedVertices ? vertexCount : m_LockedVertices;
    m_WrittenIndices = indexCount < m_LockedIndices ? indexCount : m_LockedIndices;
}

void Mesh::Draw(int, int)
{
    std::vector<RecordedVertex> vertices(static_cast<size_t>(m_WrittenVertices));
    for (int i = 0; i < m_WrittenVertices; ++i)
    {
        RecordedVertex& v = vertices[size_t(i)];
        memcpy(v.position, &m_Positions[size_t(i) * 3], sizeof(v.position));
        memcpy(v.texCoord, &m_TexCoords[size_t(i) * 2], sizeof(v.texCoord));
        v.color = m_Colors[size_t(i)];
    }
    std::vector<uint16_t> indices(m_Indices.begin(), m_Indices.begin() + m_WrittenIndices);
    m_Context.RecordDraw(m_Primitive, std::move(vertices), std::move(indices), 0);
}

// ---- RenderContext -------------------------------------------------------------
RenderContext::RenderContext()
    : m_View{IdentityMatrix()}, m_Projection{IdentityMatrix()}, m_Model{IdentityMatrix()}
{
}

void RenderContext::BeginRender()
{
    m_Rendering = true;
    Log("BeginRender");
}

void RenderContext::EndRender()
{
    m_Rendering = false;
    Log("EndRender");
}

void RenderContext::Flush()
{
    Log("Flush");
}

void RenderContext::Bind(IHostMaterial* material, void*)
{
    m_Bound = material;
    Log(std::string("Bind ") + (material ? material->GetName() : "(none)"));
}

IHostMesh* RenderContext::GetDynamicMesh(bool)
{
    if (!m_Mesh)
        m_Mesh = std::make_unique<Mesh>(*this);
    return m_Mesh.get();
}

std::vector<Matrix>& RenderContext::Stack(int mode)
{
    return const_cast<std::vector<Matrix>&>(static_cast<const RenderContext*>(this)->Stack(mode));
}

const std::vector<Matrix>& RenderContext::Stack(int mode) const
{
    switch (mode)
    {
    case HOST_MATRIX_PROJECTION: return m_Projection;
    case HOST_MATRIX_MODEL: return m_Model;
    default: return m_View;
    }
}

int RenderContext::StackDepth(int mode) const
{
    return int(Stack(mode).size()) - 1;
}

const Matrix& RenderContext::Current(int mode) const
{
    return Stack(mode).back();
}

void RenderContext::MultiplyCurrent(const Matrix& m)
{
    Matrix& top = Stack(m_MatrixMode).back();
    top = Multiply(top, m);
}

void RenderContext::MatrixMode(int mode)
{
    m_MatrixMode = mode;
    Log(Format("MatrixMode %g", mode));
}

void RenderContext::PushMatrix()
{
    std::vector<Matrix>& stack = Stack(m_MatrixMode);
    stack.push_back(stack.back());
    Log("PushMatrix");
}

void RenderContext::PopMatrix()
{
    std::vector<Matrix>& stack = Stack(m_MatrixMode);
    if (stack.size() > 1)
        stack.pop_back();
    else
        Log("PopMatrix underflow");
    Log("PopMatrix");
}

void RenderContext::LoadMatrix(const float matrix[16])
{
    Matrix& top = Stack(m_MatrixMode).back();
    memcpy(top.data(), matrix, sizeof(float) * 16);
    Log("LoadMatrix");
}

void RenderContext::LoadIdentity()
{
    Stack(m_MatrixMode).back() = IdentityMatrix();
    Log("LoadIdentity");
}

void RenderContext::Translate(float x, float y, float z)
{
    Matrix m = IdentityMatrix();
    m[3] = x;
    m[7] = y;
    m[11] = z;
    MultiplyCurrent(m);
    Log(Format("Translate %g %g %g", x, y, z));
}

void RenderContext::Rotate(float angleDegrees, float x, float y, float z)
{
    double length = sqrt(double(x) * x + double(y) * y + double(z) * z);
    if (length > 0.0)
    {
        double ux = x / length, uy = y / length, uz = z / length;
        double radians = angleDegrees * M_PI / 180.0;
        double c = cos(radians), s = sin(radians), t = 1.0 - c;
        Matrix m = IdentityMatrix();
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
    Log(Format("Rotate %g %g %g %g", angleDegrees, x, y, z));
}

void RenderContext::Ortho(double left, double bottom, double right, double top, double zNear, double zFar)
{
    Matrix m = IdentityMatrix();
    m[0] = float(2.0 / (right - left));
    m[3] = float(-(right + left) / (right - left));
    m[5] = float(2.0 / (top - bottom));
    m[7] = float(-(top + bottom) / (top - bottom));
    m[10] = float(-2.0 / (zFar - zNear));
    m[11] = float(-(zFar + zNear) / (zFar - zNear));
    MultiplyCurrent(m);
    Log(Format("Ortho %g %g %g %g", left, bottom, right, top));
}

void RenderContext::PerspectiveX(double fovX, double aspect, double zNear, double zFar)
{
    double width = tan(fovX * M_PI / 360.0) * zNear;
    double height = width / aspect;
    Matrix m{};
    m[0] = float(zNear / width);
    m[5] = float(zNear / height);
    m[10] = float(-(zFar + zNear) / (zFar - zNear));
    m[11] = float(-2.0 * zFar * zNear / (zFar - zNear));
    m[14] = -1.0f;
    MultiplyCurrent(m);
    Log(Format("PerspectiveX %g %g %g %g", fovX, aspect, zNear, zFar));
}

void RenderContext::PickMatrix(int x, int y, int width, int height)
{
    // Maps the pick rectangle of the viewport onto the whole clip volume.
    Matrix m = IdentityMatrix();
    m[0] = float(m_ViewportWidth) / float(width);
    m[3] = float(m_ViewportWidth - 2 * x) / float(width);
    m[5] = float(m_ViewportHeight) / float(height);
    m[7] = float(m_ViewportHeight - 2 * y) / float(height);
    MultiplyCurrent(m);
    Log(Format("PickMatrix %g %g %g %g", x, y, width, height));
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
    m_DepthOverride = enable;
    m_DepthWrite = depthWrite;
    m_DepthTest = depthTest;
    Log(Format("OverrideDepthEnable %g %g %g", enable, depthWrite, depthTest));
}

void RenderContext::FogMode(HostFogMode mode)
{
    m_FogMode = mode;
    Log(Format("FogMode %g", mode));
}

void RenderContext::FogStart(float start)
{
    m_FogStart = start;
    Log(Format("FogStart %g", start));
}

void RenderContext::FogEnd(float end)
{
    m_FogEnd = end;
    Log(Format("FogEnd %g", end));
}

void RenderContext::FogColor3ub(unsigned char r, unsigned char g, unsigned char b)
{
    Log(Format("FogColor3ub %g %g %g", r, g, b));
}

void RenderContext::ClearColor3ub(unsigned char r, unsigned char g, unsigned char b)
{
    Log(Format("ClearColor3ub %g %g %g", r, g, b));
}

void RenderContext::ClearBuffers(bool clearColor, bool clearDepth, bool clearStencil)
{
    Log(Format("ClearBuffers %g %g %g", clearColor, clearDepth, clearStencil));
}

int RenderContext::SelectionMode(bool selectionMode)
{
    Log(Format("SelectionMode %g", selectionMode));
    int hits = m_Hits;
    m_SelectionMode = selectionMode;
    m_Hits = 0;
    return selectionMode ? 0 : hits;
}

void RenderContext::SelectionBuffer(uint32_t* buffer, int size)
{
    m_SelectBuffer = buffer;
    m_SelectBufferSize = size;
    Log(Format("SelectionBuffer %g", size));
}

void RenderContext::ClearSelectionNames()
{
    m_Names.clear();
    Log("ClearSelectionNames");
}

void RenderContext::LoadSelectionName(uint32_t name)
{
    if (!m_Names.empty())
        m_Names.back() = name;
    Log(Format("LoadSelectionName %g", name));
}

void RenderContext::PushSelectionName(uint32_t name)
{
    m_Names.push_back(name);
    Log(Format("PushSelectionName %g", name));
}

void RenderContext::PopSelectionName()
{
    if (!m_Names.empty())
        m_Names.pop_back();
    Log("PopSelectionName");
}

void RenderContext::ClearRecording()
{
    m_Draws.clear();
    m_Calls.clear();
}

void RenderContext::RecordDraw(HostPrimitiveType primitive, std::vector<RecordedVertex> vertices,
                               std::vector<uint16_t> indices, int firstVertex)
{
    RecordedDraw draw{primitive,      std::move(vertices), std::move(indices), firstVertex, m_Bound,
                      Current(HOST_MATRIX_MODEL), Current(HOST_MATRIX_VIEW), Current(HOST_MATRIX_PROJECTION),
                      m_DepthOverride, m_DepthWrite, m_DepthTest, m_FogMode, m_FogStart, m_FogEnd};
    m_Draws.push_back(std::move(draw));
    Log("Draw");
}

// ---- MaterialSystem ------------------------------------------------------------
IHostMaterial* MaterialSystem::FindMaterial(const char* name, const char*)
{
    for (const std::unique_ptr<Material>& material : m_Materials)
    {
        if (strcasecmp(material->GetName(), name) == 0)
            return material.get();
    }
    m_Materials.push_back(std::make_unique<Material>(name ? name : ""));
    return m_Materials.back().get();
}

}  // namespace standin
