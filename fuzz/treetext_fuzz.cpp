// Tree text from a buffer. The first byte picks escapes; with them, the
// text the writer makes of what was read must read back to the same tree,
// apart from what the writer leaves out by design (keys without a value,
// empty texts, and blocks left with nothing to write).
#include <stdio.h>
#include <string.h>

#include <memory>

#include "foundation/keyvalues.h"
#include "fuzz/fuzzsupport.h"

namespace {

KeyValues* ReadTree(const uint8_t* data, size_t size, bool escapes)
{
    KeyValues* root = new KeyValues("root");
    root->EnableEscapes(escapes);
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data, size, true));
    root->LoadFromBuffer("fuzz.txt", *buffer);
    return root;
}

// The text of a node and every sibling after it.
std::string WriteTree(KeyValues* first)
{
    std::string text;
    for (KeyValues* node = first; node; node = node->NextSibling())
    {
        CUtlBuffer out(0, 0, CUtlBuffer::TEXT_BUFFER);
        FUZZ_CHECK(node->RecursiveSaveToBuffer(out));
        text += fuzz::BufferBytes(out);
    }
    return text;
}

bool HasWrittenValue(KeyValues* node)
{
    switch (node->GetValueType())
    {
    case KeyValues::TYPE_STRING: return *node->ReadString(nullptr, "") != '\0';
    case KeyValues::TYPE_INT:
    case KeyValues::TYPE_FLOAT:
    case KeyValues::TYPE_UINT64: return true;
    default: return false;
    }
}

bool IsWritten(KeyValues* node)
{
    if (!node->FirstChild())
        return HasWrittenValue(node);
    for (KeyValues* child = node->FirstChild(); child; child = child->NextSibling())
    {
        if (IsWritten(child))
            return true;
    }
    return false;
}

// Names, types and values of the nodes that survive a write, depth first.
void Describe(KeyValues* node, int depth, std::string& out)
{
    char value[64] = "";
    switch (node->GetValueType())
    {
    case KeyValues::TYPE_INT: snprintf(value, sizeof(value), "i%d", node->ReadInt()); break;
    case KeyValues::TYPE_FLOAT:
    {
        const float f = node->ReadFloat();
        unsigned bits;
        memcpy(&bits, &f, sizeof(bits));
        // Every NaN is one value for the text form.
        snprintf(value, sizeof(value), "f%08x", f != f ? 0x7fc00000u : bits);
        break;
    }
    case KeyValues::TYPE_UINT64:
        snprintf(value, sizeof(value), "u%llx", static_cast<unsigned long long>(node->ReadUint64()));
        break;
    default: break;
    }
    out += std::to_string(depth) + ":" + node->KeyName() + "=" + value;
    if (!node->FirstChild() && node->GetValueType() == KeyValues::TYPE_STRING)
        out += std::string("s") + node->ReadString(nullptr, "");
    out += '\n';
    for (KeyValues* child = node->FirstChild(); child; child = child->NextSibling())
    {
        if (IsWritten(child))
            Describe(child, depth + 1, out);
    }
}

std::string DescribeAll(KeyValues* first)
{
    std::string out;
    for (KeyValues* node = first; node; node = node->NextSibling())
        Describe(node, 0, out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size) || size == 0)
        return 0;
    const bool escapes = (data[0] & 1) != 0;
    KeyValues* tree = ReadTree(data + 1, size - 1, escapes);
    if (escapes)
    {
        const std::string written = WriteTree(tree);
        KeyValues* back = ReadTree(reinterpret_cast<const uint8_t*>(written.data()), written.size(), true);
        FUZZ_CHECK(DescribeAll(back) == DescribeAll(tree));
        KeyValues::Destroy(back);
    }
    KeyValues::Destroy(tree);
    return 0;
}
