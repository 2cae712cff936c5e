// The game's material system and render context.
#pragma once

#include <stdint.h>

class IHostMaterial
{
public:
    virtual ~IHostMaterial() = default;
    virtual const char* GetName() const = 0;
    virtual void IncrementReferenceCount() = 0;
    virtual void DecrementReferenceCount() = 0;
};

enum HostPrimitiveType
{
    HOST_PRIM_LINES = 2,
    HOST_PRIM_TRIANGLES = 4,
};

// Where a locked mesh takes its vertices and indices. Strides are in bytes.
struct HostMeshDesc
{
    float* position;
    int positionStride;
    uint32_t* color;        // r in the lowest byte
    int colorStride;
    float* texCoord;        // s, t
    int texCoordStride;
    uint16_t* indices;
    int indexCount;         // room for this many indices
    int firstVertex;        // index of the first locked vertex in the mesh
};

class IHostMesh
{
public:
    virtual ~IHostMesh() = default;
    virtual void SetPrimitiveType(HostPrimitiveType type) = 0;
    virtual void Lock(int vertexCount, int indexCount, HostMeshDesc& desc) = 0;
    virtual void Unlock(int vertexCount, int indexCount) = 0;
    // firstIndex -1 and count 0 draw everything written.
    virtual void Draw(int firstIndex = -1, int indexCount = 0) = 0;
};

enum HostMatrixMode
{
    HOST_MATRIX_VIEW = 0,
    HOST_MATRIX_PROJECTION = 1,
    HOST_MATRIX_MODEL = 10,
};

enum HostFogMode
{
    HOST_FOG_NONE = 0,
    HOST_FOG_LINEAR = 1,
};

class IHostRenderContext
{
public:
    virtual ~IHostRenderContext() = default;

    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual void BeginRender() = 0;
    virtual void EndRender() = 0;
    // The argumentless operation called once at context begin and end.
    virtual void Flush() = 0;

    virtual void Bind(IHostMaterial* material, void* proxyData = nullptr) = 0;
    virtual IHostMesh* GetDynamicMesh(bool buffered = true) = 0;

    virtual void MatrixMode(int mode) = 0;
    virtual void PushMatrix() = 0;
    virtual void PopMatrix() = 0;
    virtual void LoadMatrix(const float matrix[16]) = 0;
    virtual void LoadIdentity() = 0;
    virtual void Translate(float x, float y, float z) = 0;
    virtual void Rotate(float angleDegrees, float x, float y, float z) = 0;
    virtual void Ortho(double left, double bottom, double right, double top, double zNear, double zFar) = 0;
    // Horizontal field of view in degrees.
    virtual void PerspectiveX(double fovX, double aspect, double zNear, double zFar) = 0;
    virtual void PickMatrix(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int& x, int& y, int& width, int& height) const = 0;

    virtual void OverrideDepthEnable(bool enable, bool depthWrite, bool depthTest) = 0;
    virtual void FogMode(HostFogMode mode) = 0;
    virtual void FogStart(float start) = 0;
    virtual void FogEnd(float end) = 0;
    virtual void FogColor3ub(unsigned char r, unsigned char g, unsigned char b) = 0;

    virtual void ClearColor3ub(unsigned char r, unsigned char g, unsigned char b) = 0;
    virtual void ClearBuffers(bool clearColor, bool clearDepth, bool clearStencil = false) = 0;

    // Selection mode; turning it off returns the number of hits.
    virtual int SelectionMode(bool selectionMode) = 0;
    virtual void SelectionBuffer(uint32_t* buffer, int size) = 0;
    virtual void ClearSelectionNames() = 0;
    virtual void LoadSelectionName(uint32_t name) = 0;
    virtual void PushSelectionName(uint32_t name) = 0;
    virtual void PopSelectionName() = 0;
};

class IHostMaterialSystem
{
public:
    virtual ~IHostMaterialSystem() = default;
    virtual IHostRenderContext* GetRenderContext() = 0;
    // A material by name; created as a plain material when it does not exist.
    virtual IHostMaterial* FindMaterial(const char* name, const char* textureGroup) = 0;
};
