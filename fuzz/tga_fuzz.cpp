// TGA images from a buffer into RGBA memory, and the same bytes as
// run-length rows of the header's width and depth.
#include <memory>
#include <vector>

#include "fuzz/imagefuzz.h"
#include "image/tga.h"

namespace {

// Rows of run-length pixels after the header, as wide and deep as it says
// (the width kept below 4096 pixels, so that a row costs little), until the
// data ends: each fills its own bytes and reads no further than the data.
void DecodeRunLengthRows(const uint8_t* data, size_t size)
{
    const size_t headerSize = size_t(TgaHeaderSize());
    if (size < headerSize)
        return;
    const int width = (data[12] | data[13] << 8) % 4096;
    const int bits = data[16];
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data + headerSize, size - headerSize, false));
    TgaReadState state;
    // A row holds bits / 8 bytes to a pixel; a depth the decoder takes has
    // at most 4.
    const size_t rowBytes = size_t(width) * size_t(bits / 8 < 4 ? bits / 8 : 4);
    std::vector<uint8_t> row(rowBytes + 1);
    for (int rows = 0; rows < 64; ++rows)
    {
        row[rowBytes] = 0xA5;
        const int before = buffer->TellGet();
        if (!DecodeTgaRleRow(*buffer, state, width, bits, row.data()))
            break;
        FUZZ_CHECK(row[rowBytes] == 0xA5);
        FUZZ_CHECK(buffer->TellGet() >= before && buffer->TellGet() <= buffer->TellMaxPut());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size))
        return 0;
    fuzz::InputBuffer buffer(fuzz::NewInputBuffer(data, size, false));
    CUtlDynStorage<uint8_t> memory;
    int width = 0, height = 0;
    if (ReadTgaToMemory(*buffer, memory, width, height))
    {
        fuzz::CheckWithinCeiling(width, height);
        FUZZ_CHECK(int64_t(memory.NumAllocated()) >= int64_t(width) * height * 4);
        fuzz::CheckPicture(width, height, 4, memory.Base(), size_t(width) * 4);
    }
    DecodeRunLengthRows(data, size);
    return 0;
}
