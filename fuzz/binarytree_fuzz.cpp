// The binary tree form. A tree that reads is written again, and what is
// written reads back to the same bytes.
#include <memory>

#include "foundation/keyvalues.h"
#include "fuzz/fuzzsupport.h"

namespace {

std::string WriteBinary(KeyValues* tree)
{
    CUtlBuffer out;
    FUZZ_CHECK(tree->WriteAsBinary(out));
    return fuzz::BufferBytes(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data, size, false));
    KeyValues* tree = new KeyValues("root");
    if (tree->ReadAsBinary(*buffer))
    {
        const std::string written = WriteBinary(tree);
        fuzz::InputBuffer again(
            fuzz::NewInputBuffer(reinterpret_cast<const uint8_t*>(written.data()), written.size(), false));
        KeyValues* back = new KeyValues("root");
        FUZZ_CHECK(back->ReadAsBinary(*again));
        FUZZ_CHECK(WriteBinary(back) == written);
        KeyValues::Destroy(back);
    }
    KeyValues::Destroy(tree);
    return 0;
}
