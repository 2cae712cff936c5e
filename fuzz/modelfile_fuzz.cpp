// The headless game's model files as its model information reads them: a file
// the check accepts reads back a mesh whose triangles name only its vertices,
// and what the check refuses reads back no mesh.
#include "fuzz/fuzzsupport.h"
#include "standin/game/modelfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    const bool accepted = standin::CheckModelFile(data, size, nullptr);
    const standin::ModelMesh mesh = standin::ReadModelMesh(data, size);
    FUZZ_CHECK(accepted || mesh.vertices.empty());
    for (const std::array<int32_t, 3>& triangle : mesh.triangles)
        for (int32_t corner : triangle)
            FUZZ_CHECK(corner >= 0 && size_t(corner) < mesh.vertices.size());
    return 0;
}
