// Small JPEG, PNG and TGA files made by the tests themselves, and a folder
// to put them in.
#pragma once

#include <gtest/gtest.h>

#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>
#include <png.h>

#include <string>
#include <vector>

#include "keel/memalloc.h"

using Bytes = std::vector<uint8_t>;

// A JPEG of the given samples (components per pixel in colorSpace) at quality 100.
inline Bytes EncodeTestJpeg(int width, int height, int components, J_COLOR_SPACE colorSpace, const Bytes& samples,
                            bool progressive = false)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &memory, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = colorSpace;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&samples[size_t(cinfo.next_scanline) * width * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes bytes(memory, memory + size);
    free(memory);
    return bytes;
}

// Flat colour pictures survive JPEG at quality 100 within a step or two.
inline Bytes FlatSamples(int width, int height, std::initializer_list<uint8_t> pixel)
{
    Bytes samples;
    for (int i = 0; i < width * height; ++i)
        samples.insert(samples.end(), pixel);
    return samples;
}

struct TestPng
{
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    Bytes rows;  // packed rows as libpng takes them
    std::vector<png_color> palette;
    Bytes transparency;  // tRNS entries for a palette
    bool interlaced = false;
};

inline void TestPngWrite(png_structp png, png_bytep data, size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void TestPngFlush(png_structp)
{
}

inline Bytes EncodeTestPng(const TestPng& picture)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        ADD_FAILURE() << "the test PNG could not be written";
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, TestPngWrite, TestPngFlush);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), picture.bitDepth,
                 picture.colorType, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), int(picture.palette.size()));
    if (!picture.transparency.empty())
        png_set_tRNS(png, info, picture.transparency.data(), int(picture.transparency.size()), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = picture.rows.size() / size_t(picture.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < picture.height; ++y)
        rows.push_back(const_cast<png_bytep>(&picture.rows[size_t(y) * rowBytes]));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 18-byte TGA header followed by the given bytes.
inline Bytes TestTga(uint8_t imageType, int width, int height, uint8_t bits, uint8_t descriptor, const Bytes& data,
                     uint8_t idLength = 0, uint16_t colorMapLength = 0, uint8_t colorMapBits = 0)
{
    Bytes file = {idLength,
                  uint8_t(colorMapLength ? 1 : 0),
                  imageType,
                  0,
                  0,
                  uint8_t(colorMapLength),
                  uint8_t(colorMapLength >> 8),
                  colorMapBits,
                  0,
                  0,
                  0,
                  0,
                  uint8_t(width),
                  uint8_t(width >> 8),
                  uint8_t(height),
                  uint8_t(height >> 8),
                  bits,
                  descriptor};
    // Appended byte by byte: GCC 12 at -O3 misreads a range insert into the
    // fixed-size header as an out-of-bounds copy.
    for (const uint8_t byte : data)
        file.push_back(byte);
    return file;
}

inline std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline Bytes Truncated(Bytes bytes, size_t keep)
{
    bytes.resize(keep);
    return bytes;
}

// What a loader returned, with the pixels copied out and freed.
struct LoadedImage
{
    int result = -1;
    int width = -1;
    int height = -1;
    bool hasPixels = false;
    Bytes pixels;
};

// loader(width, height, result) -> pixels from the host allocator or null.
template <class Loader>
LoadedImage LoadWith(Loader loader)
{
    LoadedImage image;
    unsigned char* pixels = loader(image.width, image.height, image.result);
    image.hasPixels = pixels != nullptr;
    if (pixels)
    {
        image.pixels.assign(pixels, pixels + size_t(image.width) * image.height * 4);
        g_pMemAlloc->Free(pixels);
    }
    return image;
}

// Byte-wise comparison within a tolerance, for lossy JPEG pixels.
inline testing::AssertionResult BytesNear(const Bytes& actual, const Bytes& expected, int tolerance)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i)
    {
        if (abs(int(actual[i]) - int(expected[i])) > tolerance)
            return testing::AssertionFailure() << "byte " << i << " is " << int(actual[i]) << ", expected "
                                               << int(expected[i]);
    }
    return testing::AssertionSuccess();
}
