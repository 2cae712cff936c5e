// Headless material system and a render context that records what it is
// asked to draw. It keeps real matrix stacks, transforms every vertex it is
// given, draws it into the frame on its screen and, in selection mode, picks
// like a classic selection-buffer renderer, so that tests can check
// transforms, draws, pictures and hits.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/flashlight.h"
#include "host/materials.h"
#include "standin/game/rasterizer.h"

namespace standin {

using Matrix = std::array<float, 16>;  // row-major, column vectors

Matrix IdentityMatrix();
Matrix Multiply(const Matrix& a, const Matrix& b);  // a * b: b applies first
ClipPoint Transform(const Matrix& m, const float position[3]);  // m * (x, y, z, 1)

// A texture's or material's name for a log line; "(none)" for null.
const char* NameOf(const IHostTexture* texture);
const char* NameOf(const IHostMaterial* material);

class Material final : public IHostMaterial
{
public:
    explicit Material(std::string name) : m_Name(std::move(name)) {}

    const char* GetName() const override { return m_Name.c_str(); }
    void IncrementReferenceCount() override { ++m_References; }
    void DecrementReferenceCount() override { --m_References; }
    void Prepare() override { ++m_Preparations; }
    void DeleteIfUnreferenced() override;
    void AlphaModulate(float alpha) override { m_Modulation[3] = alpha; }
    void ColorModulate(float r, float g, float b) override;

    int References() const { return m_References; }
    int Preparations() const { return m_Preparations; }
    // Red, green, blue and alpha modulation, 1 until set.
    const std::array<float, 4>& Modulation() const { return m_Modulation; }
    // The colour the frame shows the material's primitives in, as
    // r | g << 8 | b << 16 | a << 24; without one they show their vertices'.
    void SetFlatColour(uint32_t rgba)
    {
        m_FlatColour = rgba;
        m_bFlatColour = true;
    }
    bool HasFlatColour() const { return m_bFlatColour; }
    uint32_t FlatColour() const { return m_FlatColour; }
    // The material was deleted (it stays readable for the tests).
    bool Deleted() const { return m_Deleted; }
    // For a material made from a description: the root's name, and each
    // key's value as text ("1", "0.5", "_rt_FullScreen"), keys as written.
    bool FromDescription() const { return m_bFromDescription; }
    const std::string& Shader() const { return m_Shader; }
    const std::map<std::string, std::string>& Parameters() const { return m_Parameters; }
    void SetDescription(std::string shader, std::map<std::string, std::string> parameters);

private:
    std::string m_Name;
    int m_References = 0;
    int m_Preparations = 0;
    bool m_Deleted = false;
    bool m_bFromDescription = false;
    std::array<float, 4> m_Modulation = {1.0f, 1.0f, 1.0f, 1.0f};
    bool m_bFlatColour = false;
    uint32_t m_FlatColour = 0;
    std::string m_Shader;
    std::map<std::string, std::string> m_Parameters;
};

class Texture final : public IHostTexture
{
public:
    explicit Texture(std::string name) : m_Name(std::move(name)) {}

    const char* GetName() const override { return m_Name.c_str(); }
    void IncrementReferenceCount() override { ++m_References; }
    void DecrementReferenceCount() override { --m_References; }
    void DeleteIfUnreferenced() override { m_Deleted = m_Deleted || m_References <= 0; }

    int References() const { return m_References; }
    bool Deleted() const { return m_Deleted; }

private:
    std::string m_Name;
    int m_References = 0;
    bool m_Deleted = false;
};

struct RecordedVertex
{
    // As the caller wrote it.
    float position[3];
    uint32_t color;  // r in the lowest byte
    float texCoord[2];
    // After projection x view x model.
    float clip[4];
    // x and y in pixels from the viewport's bottom left, depth 0 to 1; NaN
    // when the vertex lies on or behind the eye plane (clip w <= 0).
    float window[3];
};

// One mesh draw as the host saw it.
struct RecordedDraw
{
    HostPrimitiveType primitive;
    std::vector<RecordedVertex> vertices;  // the vertices written, in buffer order
    std::vector<uint16_t> indices;         // as written, counting from the mesh start
    int firstVertex;                       // mesh index of vertices[0]
    int badIndices;                        // indices naming a vertex that was not written
    const IHostMaterial* material;
    Matrix model, view, projection;
    bool depthOverride, depthWrite, depthTest;
    HostFogMode fogMode;
    float fogStart, fogEnd;
    unsigned char fogColor[3];
    bool selectionMode;
    std::vector<uint32_t> names;  // the name stack during a selection-mode draw
    int hitPrimitives;            // primitives that survived clipping in selection mode

    // The vertex an index names, or null when it names none that was written.
    const RecordedVertex* VertexAt(uint16_t index) const;
};

// A log line per render-context call that changes state ("MatrixMode 1", ...).
using CallLog = std::vector<std::string>;

class RenderContext;

// The dynamic mesh. Vertices are interleaved with padding, so that a writer
// that ignores the strides it is given writes to the wrong places; fresh
// vertex positions are NaN and fresh indices 0xffff until written.
class Mesh final : public IHostMesh
{
public:
    explicit Mesh(RenderContext& context) : m_Context(context) {}
    void SetPrimitiveType(HostPrimitiveType type) override;
    void Lock(int vertexCount, int indexCount, HostMeshDesc& desc) override;
    void Unlock(int vertexCount, int indexCount) override;
    void Draw(int firstIndex, int indexCount) override;

    int LockedVertices() const { return m_LockedVertices; }
    int LockedIndices() const { return m_LockedIndices; }

    struct Vertex
    {
        float position[3];
        float unused[2];
        uint32_t color;
        float texCoord[2];
    };

private:
    enum class State { Empty, Locked, Unlocked };

    RenderContext& m_Context;
    HostPrimitiveType m_Primitive = HOST_PRIM_TRIANGLES;
    State m_State = State::Empty;
    std::vector<Vertex> m_Vertices;  // m_FirstVertex slots of earlier batches, then the locked ones
    std::vector<uint16_t> m_Indices;
    int m_FirstVertex = 0;
    int m_LockedVertices = 0, m_LockedIndices = 0;
    int m_WrittenVertices = 0, m_WrittenIndices = 0;
};

class RenderContext final : public IHostRenderContext
{
public:
    RenderContext();

    int AddRef() override { return ++m_References; }
    int Release() override;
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
    void GetMatrix(int mode, float matrix[16]) override;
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

    void PushRenderTargetAndViewport(IHostTexture* colourTarget, IHostTexture* depthTarget, int x, int y, int width,
                                     int height) override;
    void PopRenderTargetAndViewport() override;
    void SetShadowDepthBiasFactors(float slopeScale, float depthBias) override;
    void DepthRange(float zNear, float zFar) override;
    void SetFlashlightMode(bool enable) override;
    void SetFlashlightState(const HostFlashlightState& state, int parameter, IHostTexture* depthTexture) override;
    void CopyRenderTargetToTexture(IHostTexture* texture, int renderTarget, const HostRect* source,
                                   const HostRect* destination) override;
    void DrawScreenSpaceRectangle(IHostMaterial* material, int x, int y, int width, int height, float sourceLeft,
                                  float sourceTop, float sourceRight, float sourceBottom, int sourceWidth,
                                  int sourceHeight, void* renderableContext, int xSubdivisions,
                                  int ySubdivisions) override;

    int SelectionMode(bool selectionMode) override;
    void SelectionBuffer(uint32_t* buffer, int size) override;
    void ClearSelectionNames() override;
    void LoadSelectionName(uint32_t name) override;
    void PushSelectionName(uint32_t name) override;
    void PopSelectionName() override;

    // Reads the frame; a rectangle reaching outside it or a format other
    // than RGBA8888 is a fault and reads as zeros.
    void ReadPixels(int x, int y, int width, int height, unsigned char* data, HostImageFormat format) override;

    // ---- What tests set and read ----
    // The frame follows the viewport's size.
    void SetViewport(int width, int height);
    // The mesh index of the first vertex that every later lock hands out, as a
    // host does whose dynamic mesh already holds earlier batches.
    void SetMeshFirstVertex(int firstVertex) { m_MeshFirstVertex = firstVertex; }
    int MeshFirstVertex() const { return m_MeshFirstVertex; }
    const std::vector<RecordedDraw>& Draws() const { return m_Draws; }
    const CallLog& Calls() const { return m_Calls; }
    // Calls a real host would refuse or get wrong: unbalanced pops, unknown
    // modes, indices naming unwritten vertices and the like.
    const std::vector<std::string>& Faults() const { return m_Faults; }
    // Forgets the draws, the call log, the faults and the counts.
    void ClearRecording();
    // While counting, draws are only counted and calls are not logged: the
    // context keeps no vertices, so that benchmarks measure the drawing code
    // rather than the recorder. Faults are still kept. Starts a fresh recording.
    void SetCounting(bool counting);
    bool IsCounting() const { return m_bCounting; }
    struct DrawCounts
    {
        int64_t draws = 0;
        int64_t vertices = 0;
        int64_t indices = 0;
    };
    const DrawCounts& Counts() const { return m_Counts; }
    int References() const { return m_References; }
    bool Rendering() const { return m_Rendering; }
    int CurrentMatrixMode() const { return m_MatrixMode; }
    int StackDepth(int mode) const;
    const Matrix& Current(int mode) const;
    // projection x view x model: where a vertex drawn now would go.
    Matrix ModelViewProjection() const;
    bool InSelectionMode() const { return m_Selection.active; }
    const std::vector<uint32_t>& NameStack() const { return m_Selection.names; }
    int HitRecordsWritten() const { return m_Selection.records; }
    bool SelectionOverflowed() const { return m_Selection.overflow; }
    const IHostMaterial* BoundMaterial() const { return m_Bound; }
    // The render targets pushed and not yet popped, innermost last.
    int RenderTargetDepth() const { return int(m_RenderTargets.size()); }
    bool FlashlightMode() const { return m_bFlashlightMode; }
    // The flashlight state last set (copied), with its parameter and texture.
    const HostFlashlightState* FlashlightState() const;
    const unsigned char* ClearColor() const { return m_ClearColor; }

    // The frame on the screen: viewport width x height RGBA8888 pixels, rows
    // from the top (window row height - 1 - y), zeros until written. Resized
    // and zeroed when first reached after the viewport's size changed.
    // Everything drawn into it so far is in it.
    uint8_t* FramePixels();
    // Sets every pixel of the frame to colour(x, y), x from the left and y
    // from the top, as r | g << 8 | b << 16 | a << 24.
    template <class Colour>
    void FillFrame(Colour colour)
    {
        uint8_t* pixel = FramePixels();
        for (int y = 0; y < m_ViewportHeight; ++y)
        {
            for (int x = 0; x < m_ViewportWidth; ++x, pixel += 4)
                StorePixel(pixel, colour(x, y));
        }
    }

    // ---- Called by the mesh ----
    void RecordDraw(HostPrimitiveType primitive, std::vector<RecordedVertex> vertices,
                    std::vector<uint16_t> indices, int firstVertex);
    void CountDraw(int vertices, int indices);
    // ---- Called by the studio renderer ----
    // A corner of a lit model triangle: its point (drawn through the
    // matrices in force, as a mesh vertex is) and its colour, r, g, b and a
    // from 0 to 255.
    struct ShadedCorner
    {
        float position[3];
        std::array<double, 4> colour;
    };
    // Each three corners one triangle into the frame, colours blended across
    // it, with the depth use in force. Nothing is recorded as a draw.
    void DrawShadedTriangles(const std::vector<ShadedCorner>& corners);
    // ---- Called by the other host renderers, so that one log holds the
    // order of every call a pass makes ----
    void LogCall(const std::string& line)
    {
        if (!m_bCounting)
            Log(line);
    }
    void Fault(const std::string& what);

private:
    // Selection mode as a classic selection-buffer renderer keeps it.
    struct Selection
    {
        bool active = false;
        uint32_t* buffer = nullptr;
        int size = 0;      // words
        int used = 0;      // words written
        int records = 0;   // hit records written
        bool overflow = false;
        bool hit = false;  // a primitive survived since the last record
        double minDepth = 1.0, maxDepth = 0.0;
        std::vector<uint32_t> names;
    };

    std::vector<Matrix>& Stack(int mode);
    const std::vector<Matrix>& Stack(int mode) const;
    void MultiplyCurrent(const Matrix& m);
    void Log(const std::string& line) { m_Calls.push_back(line); }
    std::vector<ClipPoint> TransformVertices(std::vector<RecordedVertex>& vertices) const;
    int PickPrimitives(const RecordedDraw& draw, const std::vector<ClipPoint>& clip);
    void WriteHitRecord();
    bool NameStackCall(const char* call);
    bool NameStackCall(const char* callFormat, uint32_t name);
    // Draws reach the frame outside selection mode and render targets, and
    // while the context records rather than counts.
    bool DrawsToFrame() const;
    // Each primitive of the draw into the frame, in its material's flat
    // colour or else its vertices' colours (a line takes its first vertex's).
    void RasterizeDraw(const RecordedDraw& draw, const std::vector<ClipPoint>& clip);
    static void StorePixel(uint8_t* pixel, uint32_t rgba);

    // What is drawn into the frame is filled in only once something reads
    // the frame: a headless session reads one frame in hundreds (for a
    // screenshot or a thumbnail), and filling every frame's pixels was most
    // of what its frames cost. A fill keeps what it needs as it was when it
    // was asked for, so the frame read is the one filled at once would be.
    struct PendingFill
    {
        enum class Kind : uint8_t
        {
            Clear,
            Line,
            Triangle
        };
        Kind kind = Kind::Clear;
        DepthState depth;
        bool clearColour = false, clearDepth = false;
        uint8_t clearRgb[3] = {0, 0, 0};
        uint32_t lineRgba = 0;
        ShadedPoint corners[3];  // a line's ends are the first two positions
    };
    void QueueFill(const PendingFill& fill);
    void FillPending();
    // The frame's pixels as they stand, resized to the viewport first.
    uint8_t* FrameBuffer();

    int m_References = 0;
    bool m_Rendering = false;
    IHostMaterial* m_Bound = nullptr;
    std::unique_ptr<Mesh> m_Mesh;
    int m_MeshFirstVertex = 0;
    int m_MatrixMode = HOST_MATRIX_VIEW;
    std::vector<Matrix> m_View, m_Projection, m_Model;
    int m_ViewportWidth = 1024, m_ViewportHeight = 768;
    struct RenderTarget
    {
        IHostTexture* colour;
        IHostTexture* depth;
        int width, height;
        int outerWidth, outerHeight;  // the viewport the pop puts back
    };
    std::vector<RenderTarget> m_RenderTargets;
    bool m_bFlashlightMode = false;
    std::unique_ptr<HostFlashlightState> m_pFlashlightState;
    bool m_DepthOverride = false, m_DepthWrite = true, m_DepthTest = true;
    HostFogMode m_FogMode = HOST_FOG_NONE;
    float m_FogStart = 0.0f, m_FogEnd = 0.0f;
    unsigned char m_FogColor[3] = {0, 0, 0};
    unsigned char m_ClearColor[3] = {0, 0, 0};
    Selection m_Selection;
    std::vector<RecordedDraw> m_Draws;
    CallLog m_Calls;
    std::vector<std::string> m_Faults;
    bool m_bCounting = false;
    DrawCounts m_Counts;
    std::vector<uint8_t> m_Frame;
    std::vector<PendingFill> m_PendingFills;
    Rasterizer m_Raster;
    int m_FrameWidth = 0, m_FrameHeight = 0;
};

// Finds every material and texture by name (making it on first use) but
// those a test marked missing; makes materials from description trees.
class MaterialSystem final : public IHostMaterialSystem
{
public:
    IHostRenderContext* GetRenderContext() override { return &m_Context; }
    IHostMaterial* FindMaterial(const char* name, const char* textureGroup, bool complain = true,
                                const char* complainPrefix = nullptr) override;
    IHostMaterial* CreateMaterial(const char* name, const char* textureGroup, KeyValues* description) override;
    IHostTexture* FindTexture(const char* name, const char* textureGroup, bool complain = true,
                              int extra = 0) override;
    IHostMaterial* CreateMaterialWithoutGroup(const char* name, KeyValues* description) override;
    IHostTexture* CreateRenderTargetTexture(const char* name, int width, int height, int sizeMode, int format,
                                            int depthMode) override;
    IHostTexture* CreateRenderTargetTextureEx(const char* name, int width, int height, int sizeMode, int format,
                                              int depthMode, unsigned int textureFlags,
                                              unsigned char renderTargetFlags) override;

    RenderContext& Context() { return m_Context; }

    // Test hooks.
    // Finds of this name (any case) answer null from now on.
    void SetMissing(const std::string& name) { m_Missing.push_back(name); }
    // Every material made so far, found or created, in order.
    std::vector<const Material*> Materials() const;
    // The materials created from descriptions under a name, in order.
    std::vector<const Material*> CreatedMaterials(const std::string& name) const;
    // The texture of a name made so far, or null.
    const Texture* FoundTexture(const std::string& name) const;
    // One line per complaint about a missing material or texture:
    // "<prefix><name>" (prefix empty when none was given).
    const std::vector<std::string>& Complaints() const { return m_Complaints; }
    // One line per render target made, with its arguments in order:
    // "CreateRenderTargetTexture <name> <width> <height> <size mode> <format>
    // <depth mode>", the extended one adding "<texture flags>
    // <render-target flags>".
    const std::vector<std::string>& RenderTargetsCreated() const { return m_RenderTargets; }
    // The render target of a name made last, or null.
    const Texture* RenderTarget(const std::string& name) const;

private:
    bool IsMissing(const char* name) const;
    Material* MakeMaterial(const char* name, KeyValues* description);
    Texture* MakeRenderTarget(const char* name, std::string line);

    RenderContext m_Context;
    std::vector<std::unique_ptr<Material>> m_Materials;
    std::vector<std::unique_ptr<Texture>> m_Textures;
    std::vector<std::string> m_Missing;
    std::vector<std::string> m_Complaints;
    std::vector<std::unique_ptr<Texture>> m_RenderTargetTextures;
    std::vector<std::string> m_RenderTargets;
};

}  // namespace standin
