// Tree text from a buffer. The first byte's lowest bit picks escapes; with
// them, the text the writer makes of what was read must read back to the
// same tree, apart from what the writer leaves out by design (keys without a
// value, empty texts, and blocks left with nothing to write). Where its next
// bit is set, the text read from memory, where the reader takes plain keys
// in one pass, must give the same tree and warnings as read through a file
// window, where every token is read on its own (a file for each input: the
// slower check, left to the inputs that ask for it).
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "foundation/keyvalues.h"
#include "foundation/utlstreambuffer.h"
#include "fuzz/fuzzsupport.h"
#include "fuzz/hostfolder.h"
#include "standin/keel/testcontrol.h"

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

// A comment longer than a file window, so that the text after it is read
// through the window's own reads.
const std::string& WindowPadding()
{
    static const std::string padding = "//" + std::string(20000, 'p') + "\n";
    return padding;
}

// The description of the tree read from text and the warnings of the read.
std::string ReadAndDescribe(KeyValues* root, CUtlBuffer& buffer)
{
    keeltest::SetLogEcho(false);
    keeltest::ClearLog();
    root->LoadFromBuffer("fuzz.txt", buffer);
    std::string out = DescribeAll(root);
    for (size_t i = 0; i < keeltest::LogCount(); ++i)
        out += keeltest::LogAt(i).text;
    KeyValues::Destroy(root);
    return out;
}

void CheckMemoryAndWindowReadAlike(const uint8_t* data, size_t size, bool escapes)
{
    const std::string text = WindowPadding() + std::string(reinterpret_cast<const char*>(data), size);
    KeyValues* fromMemory = new KeyValues("root");
    fromMemory->EnableEscapes(escapes);
    CUtlBuffer memory(const_cast<char*>(text.data()), int(text.size()),
                      CUtlBuffer::READ_ONLY_BUFFER | CUtlBuffer::TEXT_BUFFER);
    const std::string memoryRead = ReadAndDescribe(fromMemory, memory);

    fuzz::HostFolder& folder = fuzz::HostFolder::Get();
    folder.WriteFile("tree.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    KeyValues* throughWindow = new KeyValues("root");
    throughWindow->EnableEscapes(escapes);
    CUtlStreamBuffer stream(folder.Path("tree.txt").c_str(), nullptr, CUtlBuffer::READ_ONLY_BUFFER);
    stream.SetTextMode(true, false);
    int resident = 0;
    FUZZ_CHECK(stream.ResidentReadData(&resident) == nullptr);
    FUZZ_CHECK(ReadAndDescribe(throughWindow, stream) == memoryRead);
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
    if (data[0] & 2)
        CheckMemoryAndWindowReadAlike(data + 1, size - 1, escapes);
    return 0;
}
