// Headless material system and a render context that records what it is
// asked to draw, with real matrix stacks so that tests can check transforms.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/materials.h"

namespace standin {

using Matrix = std::array<float, 16>;  // row-major, column vectors

Matrix IdentityMatrix();
Matrix Multiply(const Matrix& a, const Matrix& b);  // a * b: b applies first

class Material final : public IHostMaterial
{
public:
    explicit Material(std::string name) : m_Name(std::move(name)) {}
    const char* GetName() const override { return m_Name.c_str(); }
    void IncrementReferenceCount() override { ++m_References; }
    void DecrementReferenceCount() override { --m_References; }
    int References() const { return m_References; }

private:
    std::string m_Name;
    int m_References = 0;
};

struct RecordedVertex
{
    float position[3];
    uint32_t color;
    float texCoord[2];
};

// One mesh draw as the host saw it.
struct RecordedDraw
{
    HostPrimitiveType primitive;
    std::vector<RecordedVertex> vertices;
    std::vector<uint16_t> indices;
    int firstVertex;
    const IHostMaterial* material;
    Matrix model, view, projection;
    bool depthOverride, depthWrite, depthTest;
    HostFogMode fogMode;
    float fogStart, fogEnd;
};

// A log line per render-context call that changes state ("MatrixMode 1", ...).
using CallLog = std::vector<std::string>;

class RenderContext;

class Mesh final : public IHostMesh
{
public:
    explicit Mesh(RenderContext& context) : m_Context(context) {}
    void SetPrimitiveType(HostPrimitiveType type) override { m_Primitive = type; }
    void Lock(int vertexCount, int indexCount, HostMeshDesc& desc) override;
    void Unlock(int vertexCount, int indexCount) override;
    void Draw(int firstIndex, int indexCount) override;

    int LockedVertices() const { return m_LockedVertices; }
    int LockedIndices() const { return m_LockedIndices; }

private:
    RenderContext& m_Context;
    HostPrimitiveType m_Primitive = HOST_PRIM_TRIANGLES;
    std::vector<float> m_Positions, m_TexCoords;
    std::vector<uint32_t> m_Colors;
    std::vector<uint16_t> m_Indices;
    int m_LockedVertices = 0, m_LockedIndices = 0;
    int m_WrittenVertices = 0, m_WrittenIndices = 0;
};

class RenderContext final : public IHostRenderContext
{
public:
    RenderContext();

    int AddRef() override { return ++m_References; }
    int Release() override { return --m_References; }
    void BeginRender() override;
    void EndRender() override;
    void Flush() override;
    void Bind(IHostMaterial* material, void* proxyData) override;
    IHostMesh* GetDynamicMesh(bool buffered) override;

    void MatrixMode(int mode) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void LoadMatrix(const float matrix[16]) override;
    void LoadIdentity() override;
    void Translate(float x, float y, float z) override;
    void Rotate(float angleDegrees, float x, float y, float z) override;
    void Ortho(double left, double bottom, double right, double top, double zNear, double zFar) override;
    void PerspectiveX(double fovX, double aspect, double zNear, double zFar) override;
    void PickMatrix(int x, int y, int width, int height) override;
    void GetViewport(int& x, int& y, int& width, int& height) const override;

    void OverrideDepthEnable(bool enable, bool depthWrite, bool depthTest) override;
    void FogMode(HostFogMode mode) override;
    void FogStart(float start) override;
    void FogEnd(float end) override;
    void FogColor3ub(unsigned char r, unsigned char g, unsigned char b) override;
    void ClearColor3ub(unsigned char r, unsigned char g, unsigned char b) override;
    void ClearBuffers(bool clearColor, bool clearDepth, bool clearStencil) override;

    int SelectionMode(bool selectionMode) override;
    void SelectionBuffer(uint32_t* buffer, int size) override;
    void ClearSelectionNames() override;
    void LoadSelectionName(uint32_t name) override;
    void PushSelectionName(uint32_t name) override;
    void PopSelectionName() override;

    // ---- What tests read ----
    void SetViewport(int width, int height) { m_ViewportWidth = width; m_ViewportHeight = height; }
    const std::vector<RecordedDraw>& Draws() const { return m_Draws; }
    const CallLog& Calls() const { return m_Calls; }
    void ClearRecording();
    int References() const { return m_References; }
    bool Rendering() const { return m_Rendering; }
    int StackDepth(int mode) const;
    const Matrix& Current(int mode) const;
    bool InSelectionMode() const { return m_SelectionMode; }
    const std::vector<uint32_t>& NameStack() const { return m_Names; }
    const IHostMaterial* BoundMaterial() const { return m_Bound; }

    void RecordDraw(HostPrimitiveType primitive, std::vector<RecordedVertex> vertices,
                    std::vector<uint16_t> indices, int firstVertex);

private:
    std::vector<Matrix>& Stack(int mode);
    const std::vector<Matrix>& Stack(int mode) const;
    void MultiplyCurrent(const Matrix& m);
    void Log(const std::string& line) { m_Calls.push_back(line); }

    int m_References = 0;
    bool m_Rendering = false;
    IHostMaterial* m_Bound = nullptr;
    std::unique_ptr<Mesh> m_Mesh;
    int m_MatrixMode = HOST_MATRIX_VIEW;
    std::vector<Matrix> m_View, m_Projection, m_Model;
    int m_ViewportWidth = 1024, m_ViewportHeight = 768;
    bool m_DepthOverride = false, m_DepthWrite = true, m_DepthTest = true;
    HostFogMode m_FogMode = HOST_FOG_NONE;
    float m_FogStart = 0.0f, m_FogEnd = 0.0f;
    bool m_SelectionMode = false;
    uint32_t* m_SelectBuffer = nullptr;
    int m_SelectBufferSize = 0;
    int m_Hits = 0;
    std::vector<uint32_t> m_Names;
    std::vector<RecordedDraw> m_Draws;
    CallLog m_Calls;
};

class MaterialSystem final : public IHostMaterialSystem
{
public:
    IHostRenderContext* GetRenderContext() override { return &m_Context; }
    IHostMaterial* FindMaterial(const char* name, const char* textureGroup) override;

    RenderContext& Context() { return m_Context; }

private:
    RenderContext m_Context;
    std::vector<std::unique_ptr<Material>> m_Materials;
};

}  // namespace standin
