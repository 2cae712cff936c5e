// 3DS meshes through the host file system. After a parse that succeeds every
// face names vertices the mesh has.
#include "cellwright/host/meshreader.h"
#include "fuzz/hostfolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    fuzz::HostFolder& folder = fuzz::HostFolder::Get();
    folder.WriteFile("mesh.3ds", data, size);
    C3dsMesh mesh;
    FUZZ_CHECK(mesh.Open(CUtlText(folder.Path("mesh.3ds").c_str())));
    if (mesh.Parse())
    {
        for (int face = 0; face < mesh.GetFaceCount(); ++face)
        {
            int a, b, c;
            mesh.GetFace(face, a, b, c);
            FUZZ_CHECK(a >= 0 && b >= 0 && c >= 0);
            FUZZ_CHECK(a < mesh.GetVertexCount() && b < mesh.GetVertexCount() && c < mesh.GetVertexCount());
        }
        for (int vertex = 0; vertex < mesh.GetVertexCount(); ++vertex)
        {
            float x, y, z, u, v;
            mesh.GetVertexWithUV(vertex, x, y, z, u, v);
        }
    }
    return 0;
}
