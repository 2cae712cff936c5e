// Writes hand-built primitives through the host render-context interface the
// way a caller does: lock, write through the strides it is given, unlock, draw.
#pragma once

#include <stdint.h>

#include <vector>

#include "host/materials.h"

namespace standintest {

struct Vertex
{
    float x, y, z;
    uint32_t color = 0xffffffffu;
    float s = 0.0f, t = 0.0f;
};

template <typename T>
T* Advance(T* pointer, int strideBytes, int count)
{
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(pointer) + strideBytes * count);
}

inline void WriteVertex(const HostMeshDesc& desc, int slot, const Vertex& v)
{
    float* position = Advance(desc.position, desc.positionStride, slot);
    position[0] = v.x;
    position[1] = v.y;
    position[2] = v.z;
    *Advance(desc.color, desc.colorStride, slot) = v.color;
    float* texCoord = Advance(desc.texCoord, desc.texCoordStride, slot);
    texCoord[0] = v.s;
    texCoord[1] = v.t;
}

// Draws the vertices as one mesh with sequential indices.
inline void DrawMesh(IHostRenderContext& context, HostPrimitiveType primitive, const std::vector<Vertex>& vertices)
{
    IHostMesh* mesh = context.GetDynamicMesh(true);
    mesh->SetPrimitiveType(primitive);
    HostMeshDesc desc{};
    const int count = int(vertices.size());
    mesh->Lock(count, count, desc);
    for (int i = 0; i < count; ++i)
    {
        WriteVertex(desc, i, vertices[size_t(i)]);
        desc.indices[i] = uint16_t(desc.firstVertex + i);
    }
    mesh->Unlock(count, count);
    mesh->Draw(-1, 0);
}

inline void DrawTriangle(IHostRenderContext& context, const Vertex& a, const Vertex& b, const Vertex& c)
{
    DrawMesh(context, HOST_PRIM_TRIANGLES, {a, b, c});
}

inline void DrawLine(IHostRenderContext& context, const Vertex& a, const Vertex& b)
{
    DrawMesh(context, HOST_PRIM_LINES, {a, b});
}

}  // namespace standintest
