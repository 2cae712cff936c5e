// The game's material system and render context.
#pragma once

#include <stdint.h>

class KeyValues;
struct HostFlashlightState;

class IHostMaterial
{
public:
    virtual ~IHostMaterial() = default;
    virtual const char* GetName() const = 0;
    virtual void IncrementReferenceCount() = 0;
    virtual void DecrementReferenceCount() = 0;
    // Readies a material the system found for drawing.
    virtual void Prepare() = 0;
    // Frees the material once nothing holds a reference to it any more.
    virtual void DeleteIfUnreferenced() = 0;
    // Scales what the material draws: its opacity, and its colour per channel.
    virtual void AlphaModulate(float alpha) = 0;
    virtual void ColorModulate(float r, float g, float b) = 0;
};

// A texture of the material system, counted like materials.
class IHostTexture
{
public:
    virtual ~IHostTexture() = default;
    virtual const char* GetName() const = 0;
    virtual void IncrementReferenceCount() = 0;
    virtual void DecrementReferenceCount() = 0;
    virtual void DeleteIfUnreferenced() = 0;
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

// A rectangle of pixels: top-left corner and size.
struct HostRect
{
    int x;
    int y;
    int width;
    int height;
};

enum HostMatrixMode
{
    HOST_MATRIX_VIEW = 0,
    HOST_MATRIX_PROJECTION = 1,
    HOST_MATRIX_MODEL = 10,
};

// Pixel layouts the render context reads the screen in.
enum HostImageFormat
{
    HOST_IMAGE_FORMAT_RGBA8888 = 0,  // r, g, b, a: one byte each, in that order
};

enum HostFogMode
{
    HOST_FOG_NONE = 0,
    HOST_FOG_LINEAR = 1,
};

// Matrices are row-major and act on column vectors (elements 3, 7 and 11 hold
// a translation); each multiplying operation applies its matrix before the
// current one, so the last one given is the first applied to a vertex. A
// vertex reaches the clip volume through projection x view x model. The
// projections look down -z of view space, x right and y up, and map into the
// clip volume -w <= x, y <= w, 0 <= z <= w: depth 0 at the near plane and 1 at
// the far plane. Window y grows upwards from the bottom of the viewport.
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
    // The current matrix of a mode, row-major.
    virtual void GetMatrix(int mode, float matrix[16]) = 0;
    virtual void Translate(float x, float y, float z) = 0;
    virtual void Rotate(float angleDegrees, float x, float y, float z) = 0;
    virtual void Ortho(double left, double bottom, double right, double top, double zNear, double zFar) = 0;
    // Horizontal field of view in degrees.
    virtual void PerspectiveX(double fovX, double aspect, double zNear, double zFar) = 0;
    // Narrows the projection to the width x height pixel region centred on
    // window point (x, y), y measured from the bottom of the viewport.
    virtual void PickMatrix(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int& x, int& y, int& width, int& height) const = 0;

    virtual void OverrideDepthEnable(bool enable, bool depthWrite, bool depthTest) = 0;
    virtual void FogMode(HostFogMode mode) = 0;
    virtual void FogStart(float start) = 0;
    virtual void FogEnd(float end) = 0;
    virtual void FogColor3ub(unsigned char r, unsigned char g, unsigned char b) = 0;

    virtual void ClearColor3ub(unsigned char r, unsigned char g, unsigned char b) = 0;
    virtual void ClearBuffers(bool clearColor, bool clearDepth, bool clearStencil = false) = 0;

    // ---- Render passes ----
    // Directs drawing into the two textures with a width x height viewport
    // at (x, y), until the matching pop.
    virtual void PushRenderTargetAndViewport(IHostTexture* colourTarget, IHostTexture* depthTarget, int x, int y,
                                             int width, int height) = 0;
    virtual void PopRenderTargetAndViewport() = 0;
    virtual void SetShadowDepthBiasFactors(float slopeScale, float depthBias) = 0;
    virtual void DepthRange(float zNear, float zFar) = 0;
    // While on, materials draw lit by the projected light set below.
    virtual void SetFlashlightMode(bool enable) = 0;
    virtual void SetFlashlightState(const HostFlashlightState& state, int parameter, IHostTexture* depthTexture) = 0;
    // Copies the current frame of a render target into the texture; null
    // rectangles mean the whole of either.
    virtual void CopyRenderTargetToTexture(IHostTexture* texture, int renderTarget, const HostRect* source,
                                           const HostRect* destination) = 0;
    // Draws the material over a screen rectangle, sampling the source
    // rectangle (corners in texels) of a sourceWidth x sourceHeight texture;
    // the rectangle is cut into xSubdivisions x ySubdivisions pieces.
    virtual void DrawScreenSpaceRectangle(IHostMaterial* material, int x, int y, int width, int height,
                                          float sourceLeft, float sourceTop, float sourceRight, float sourceBottom,
                                          int sourceWidth, int sourceHeight, void* renderableContext,
                                          int xSubdivisions, int ySubdivisions) = 0;

    // Selection mode: nothing is drawn; each primitive that survives clipping
    // is a hit for the names on the name stack. One hit record is written to
    // the selection buffer when the name stack changes after a hit and when
    // selection mode ends: name count n, minimum depth, maximum depth (0 to
    // 0xffffffff over the depth range), then the n names, bottom first.
    // Turning selection mode off returns the number of records, or -1 when a
    // record did not fit in the buffer (the buffer then holds only the
    // records before it).
    virtual int SelectionMode(bool selectionMode) = 0;
    virtual void SelectionBuffer(uint32_t* buffer, int size) = 0;
    virtual void ClearSelectionNames() = 0;
    virtual void LoadSelectionName(uint32_t name) = 0;
    virtual void PushSelectionName(uint32_t name) = 0;
    virtual void PopSelectionName() = 0;

    // Copies the width x height screen rectangle whose top-left pixel is
    // (x, y), y measured down from the top of the screen, into data: rows
    // from the top, packed one after another.
    virtual void ReadPixels(int x, int y, int width, int height, unsigned char* data, HostImageFormat format) = 0;
};

class IHostMaterialSystem
{
public:
    virtual ~IHostMaterialSystem() = default;
    virtual IHostRenderContext* GetRenderContext() = 0;
    // A material by name, or null when the system has none of that name;
    // with complain a missing one is reported on the console, after the
    // prefix when one is given.
    virtual IHostMaterial* FindMaterial(const char* name, const char* textureGroup, bool complain = true,
                                        const char* complainPrefix = nullptr) = 0;
    // A new material of that name made from a description tree: its root
    // names the shader and its keys set the shader's parameters. The tree
    // stays the caller's. Starts without references.
    virtual IHostMaterial* CreateMaterial(const char* name, const char* textureGroup, KeyValues* description) = 0;
    // A texture by name, or null when the system has none of that name;
    // extra is the system's own lookup flag word.
    virtual IHostTexture* FindTexture(const char* name, const char* textureGroup, bool complain = true,
                                      int extra = 0) = 0;
    // A new material from a description tree, outside every texture group.
    // Starts with one reference, the caller's.
    virtual IHostMaterial* CreateMaterialWithoutGroup(const char* name, KeyValues* description) = 0;
    // A new texture to draw into, width x height pixels; the size mode,
    // image format and depth mode are the host's numbers. Starts with one
    // reference, the caller's.
    virtual IHostTexture* CreateRenderTargetTexture(const char* name, int width, int height, int sizeMode,
                                                    int format, int depthMode) = 0;
    // The same with the texture's flag word and the host's render-target
    // flags.
    virtual IHostTexture* CreateRenderTargetTextureEx(const char* name, int width, int height, int sizeMode,
                                                      int format, int depthMode, unsigned int textureFlags,
                                                      unsigned char renderTargetFlags) = 0;
};
