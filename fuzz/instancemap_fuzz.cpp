// Instance maps as the instance check reads them: the input is both the map
// being counted and, under the maps folder, the file "fuzz.kmx" that its
// func_instance entities may name (themselves included). Counting must end
// and come out the same each time.
#include "cellwright/export/instancemapreader.h"
#include "foundation/keyvalues.h"
#include "fuzz/hostfolder.h"

namespace {

// The search path is "game" in the scratch folder, so that the content root
// "../" leads to the maps folder beside it.
fuzz::HostFolder& Folder()
{
    static fuzz::HostFolder& folder = []() -> fuzz::HostFolder& {
        fuzz::HostFolder& created = fuzz::HostFolder::Get("game");
        created.MakeFolder("sdk_content/maps");
        return created;
    }();
    return folder;
}

struct Counts
{
    int entities, solids, keys, sides;
    bool operator==(const Counts& other) const
    {
        return entities == other.entities && solids == other.solids && keys == other.keys && sides == other.sides;
    }
};

Counts CountAll(KeyValues* root)
{
    return {CountKMXKeys(root, "entity", true), CountKMXKeys(root, "solid", true), CountKMXKeys(root, "side", false),
            CountKMXBrushSides(root)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every side of every brush is cut by every other: keep brushes small
    // enough to count within a run.
    if (!fuzz::BeginInput(size, 16 * 1024))
        return 0;
    Folder().WriteFile("sdk_content/maps/fuzz.kmx", data, size);
    KeyValues* root = new KeyValues("InstanceData");
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data, size, true));
    root->LoadFromBuffer("fuzz.kmx", *buffer);
    const Counts first = CountAll(root);
    FUZZ_CHECK(first.entities >= 0 && first.solids >= 0 && first.keys >= 0 && first.sides >= 0);
    FUZZ_CHECK(CountAll(root) == first);
    KeyValues::Destroy(root);
    return 0;
}
