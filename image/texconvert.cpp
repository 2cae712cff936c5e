/*
 * Turns a JPEG or TGA picture, or a finished texture, into a material that draws it.
 * ConvertImageToMaterial runs the steps in order: get a TGA, resize it in place, hand it to the
 * converter module, write the material text, then remove the helper files. The steps pass their
 * data on through files on disk, so each reads again what the one before wrote. They report
 * IMAGE_RESULT codes, and a failure before the material is written ends the run. The steps share
 * one piece of state, the material root, which should be set before a conversion.
 */
#include "image/texconvert.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

#include "foundation/moduleloader.h"
#include "foundation/pathmatch.h"
#include "foundation/pathtools.h"
#include "foundation/strtools.h"
#include "foundation/utlbuffer.h"
#include "foundation/wholefile.h"
#include "image/imageloader.h"
#include "image/pixmill.h"
#include "image/tga.h"
#include "keel/memalloc.h"

namespace {

constexpr int kNoLimit = -1;
constexpr int kMaxTemporaryNames = 100000;

// The three conversions take the folder, a separator character and the texture's base name, in
// that order. WriteUnlitMaterialFile sizes its buffer from this array, so a longer text needs no
// change there.
const char kUnlitMaterialFormat[] =
    "\"UnlitGeneric\"\n{\n\t\"$basetexture\"\t\"%s%c%s\"\n\t\"$translucent\" \"1\"\n\t\"$ignorez\" \"1\"\n\t"
    "\"$vertexcolor\" \"1\"\n\t\"$vertexalpha\" \"1\"\n}\n";

char s_MaterialRoot[TEXCONVERT_PATH_SIZE] = "";

// ---- Bounded text ---------------------------------------------------------------------

// snprintf that reports whether everything fitted.
template <typename... ARGS>
bool FormatFits(char* out, int size, const char* format, ARGS... args)
{
    // snprintf returns the length it wanted, without the terminator, so a result equal to size is
    // already cut: 8 characters do not fit a buffer of 8. After false the buffer may hold cut
    // text, and callers must not use it.
    const int written = snprintf(out, size_t(size), format, args...);
    return written >= 0 && written < size;
}

bool CopyFits(char* out, int size, const char* text)
{
    return FormatFits(out, size, "%s", text);
}

// The extension of the path's file name (a dot in a folder name is none); null without one.
const char* FileNameExtension(const char* path)
{
    return V_ExtensionOf(V_UnqualifiedFileName(path));
}

// The path with the extension of its file name replaced (or, without one, appended).
bool ReplaceExtension(const char* path, const char* extension, char* out, int size)
{
    const char* current = FileNameExtension(path);
    // The extension pointer stands just past the dot, so one more character is dropped. For
    // "a/b.jpg" it is at offset 4, the stem is 3 characters and "a/b" is kept.
    const int stem = current ? int(current - path) - 1 : int(strlen(path));
    return FormatFits(out, size, "%.*s.%s", stem, path, extension);
}

bool ExtensionIs(const char* extension, const char* wanted)
{
    return V_CompareNoCase(extension, wanted) == 0;
}

// Trailing separator trimmed, every separator written '/'.
bool CleanSubfolder(const char* subfolder, char* out, int size)
{
    if (!CopyFits(out, size, subfolder))
        return false;
    V_TrimTrailingSeparator(out);
    V_SetSeparators(out, '/');
    return true;
}

// ---- Files --------------------------------------------------------------------------

void RemoveFile(const char* path)
{
    UnlinkResolvingCase(path);
}

// Writes the bytes to a sibling file and moves it over path only once all
// of them are on disk, so a failed write leaves any old file as it was.
bool ReplaceFileWith(const char* path, const void* data, size_t size)
{
    // The 8 extra bytes leave room for ".part", so a path that fits a material path buffer also
    // fits here.
    char partial[TEXCONVERT_MATERIAL_PATH_SIZE + 8];
    if (!FormatFits(partial, int(sizeof(partial)), "%s.part", path))
        return false;
    FILE* file = OpenFileResolvingCase(partial, "wb");
    if (!file)
        return false;
    bool complete = size == 0 || fwrite(data, 1, size, file) == size;
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may reach the disk, and fail, only at this point.
    complete = fclose(file) == 0 && complete;
    // The rename comes after the close, when the sibling is complete. If either step failed,
    // control falls through and the sibling is removed.
    if (complete && RenameResolvingCase(partial, path) == 0)
        return true;
    RemoveFile(partial);
    return false;
}

bool IsPowerOfTwo(int value)
{
    // A power of two has a single bit set, so taking one away clears it and sets all lower bits:
    // 64 & 63 is 0, while 96 & 95 is 64. The first test keeps out 0, which would pass the second.
    return value > 0 && (value & (value - 1)) == 0;
}

bool WithinLimit(int size, int limit)
{
    return limit == kNoLimit || size <= limit;
}

int NextPowerOfTwo(int value)
{
    // Gives the smallest power of two not below value: 5 becomes 8, 64 stays 64, and 0 or less
    // gives 1. The second loop condition stops at 1 << 30, since one more doubling would overflow
    // an int.
    int power = 1;
    while (power < value && power <= (1 << 29))
        power <<= 1;
    return power;
}

// ---- The temporary TGA of a converted JPEG -------------------------------------------------

// The first "<folder>temp<N>.tga" that does not exist.
bool PickTemporaryTga(const char* imagePath, char* out, int size)
{
    char folder[TEXCONVERT_PATH_SIZE];
    if (!CopyFits(folder, int(sizeof(folder)), imagePath))
        return false;
    // Cuts the copy just after its last separator, so "pics/logo.jpg" leaves "pics/". With no
    // separator the folder becomes empty and the name is relative to the current directory.
    int cut = int(strlen(folder));
    while (cut > 0 && !IsPathSeparator(folder[cut - 1]))
        --cut;
    folder[cut] = '\0';
    for (int n = 0; n < kMaxTemporaryNames; ++n)
    {
        if (!FormatFits(out, size, "%stemp%d.tga", folder, n))
            return false;
        // The name is only chosen here; the file comes into being when the JPEG conversion writes
        // it.
        if (AccessResolvingCase(out, F_OK) == -1)
            return true;
    }
    return false;
}

// "materials/<subfolder>/<name>.kxt" under the material root.
bool BuildMaterialPath(const char* imagePath, const char* subfolder, char* out, int size)
{
    char folder[TEXCONVERT_PATH_SIZE];
    char texture[TEXCONVERT_PATH_SIZE];
    if (!CleanSubfolder(subfolder, folder, int(sizeof(folder))) ||
        !ReplaceExtension(V_UnqualifiedFileName(imagePath), "kxt", texture, int(sizeof(texture))))
        return false;
    // The test for an empty root comes first because the index strlen - 1 would otherwise fall
    // before the array. A root that already ends in a separator gets no second one.
    const char* separator = s_MaterialRoot[0] && !IsPathSeparator(s_MaterialRoot[strlen(s_MaterialRoot) - 1]) ? "/" : "";
    // With root "game", image "pics/logo.jpg" and subfolder "decals", this gives
    // "game/materials/decals/logo.kxt". Without a root the path is relative.
    return FormatFits(out, size, "%s%smaterials/%s/%s", s_MaterialRoot, separator, folder, texture);
}

// ---- Resizing -----------------------------------------------------------------------------

struct CanvasSize_t
{
    // The picture never exceeds the canvas on either side. It keeps the source's proportions up to
    // rounding, and CenterInCanvasRGBA places it.
    int width, height;                // the power-of-two canvas
    int pictureWidth, pictureHeight;  // the resampled picture on it
};

// IMAGE_RESULT_UNSUPPORTED for a limit that leaves no pixel, and for a
// canvas side past what a reader takes back (a TGA side of 65536 would even
// be written as 0).
int FitCanvas(int width, int height, int maxWidth, int maxHeight, CanvasSize_t& canvas)
{
    // Only -1 means no limit; 0 and other negative limits are refused here.
    if ((maxWidth != kNoLimit && maxWidth < 1) || (maxHeight != kNoLimit && maxHeight < 1))
        return IMAGE_RESULT_UNSUPPORTED;
    canvas.width = NextPowerOfTwo(width);
    canvas.height = NextPowerOfTwo(height);
    // Limits apply after rounding up, so a 300-wide picture rounds to 512 and a limit of 256 then
    // brings it down to 256.
    if (maxWidth != kNoLimit && maxWidth < canvas.width)
        canvas.width = maxWidth;
    if (maxHeight != kNoLimit && maxHeight < canvas.height)
        canvas.height = maxHeight;
    if (canvas.width > kMaxImageSide || canvas.height > kMaxImageSide)
        return IMAGE_RESULT_UNSUPPORTED;
    // The smaller scale factor decides, so that the whole picture fits. 300 x 100 without limits
    // gets a 512 x 128 canvas with factors 1.71 and 1.28; the height fills 128 and the width
    // becomes 1.28 x 300 = 384. With the width limited to 256, the factor 0.85 wins and the
    // picture is 256 x 85.
    const float fx = float(canvas.width) / float(width);
    const float fy = float(canvas.height) / float(height);
    if (fx < fy)
    {
        canvas.pictureWidth = canvas.width;
        canvas.pictureHeight = int(fx * float(height) + 0.5f);
    }
    else
    {
        canvas.pictureHeight = canvas.height;
        // Equal factors take the canvas width directly, so rounding cannot leave the picture a
        // pixel off.
        canvas.pictureWidth = fx == fy ? canvas.width : int(fy * float(width) + 0.5f);
    }
    // A very long, thin picture can round to 0 on its short side, and the resampler needs at least
    // one pixel.
    if (canvas.pictureWidth < 1)
        canvas.pictureWidth = 1;
    if (canvas.pictureHeight < 1)
        canvas.pictureHeight = 1;
    return IMAGE_RESULT_OK;
}

// An uncompressed top-down 32-bit TGA of the RGBA canvas, keeping the
// loaded header's other fields. No image ID or colour map is written, so
// none is declared.
bool WriteCanvasTga(const char* path, TgaFileHeader_t header, const unsigned char* rgba, int width, int height)
{
    const size_t pixelBytes = size_t(width) * size_t(height) * 4;
    // Header and pixels share one block, so a single ReplaceFileWith call can swap in the whole
    // file.
    uint8_t* file = static_cast<uint8_t*>(g_pMemAlloc->Alloc(TGA_FILE_HEADER_SIZE + pixelBytes));
    if (!file)
        return false;
    header.idLength = 0;
    header.colorMapType = 0;
    header.colorMapFirstIndex = header.colorMapLength = 0;
    header.colorMapEntryBits = 0;
    // Fields wider than a byte go low byte first: a width of 512 is written as 0, 2. The size and
    // depth come from the canvas, not from the header, and FitCanvas has already kept both sides
    // within 16 bits.
    const uint8_t bytes[TGA_FILE_HEADER_SIZE] = {header.idLength, header.colorMapType, header.imageType,
                                                 uint8_t(header.colorMapFirstIndex),
                                                 uint8_t(header.colorMapFirstIndex >> 8),
                                                 uint8_t(header.colorMapLength), uint8_t(header.colorMapLength >> 8),
                                                 header.colorMapEntryBits, uint8_t(header.xOrigin),
                                                 uint8_t(header.xOrigin >> 8), uint8_t(header.yOrigin),
                                                 uint8_t(header.yOrigin >> 8), uint8_t(width), uint8_t(width >> 8),
                                                 uint8_t(height), uint8_t(height >> 8), 32,
                                                 uint8_t(header.descriptor | TGA_DESCRIPTOR_TOP_TO_BOTTOM)};
    memcpy(file, bytes, TGA_FILE_HEADER_SIZE);
    uint8_t* out = file + TGA_FILE_HEADER_SIZE;
    for (size_t i = 0; i < pixelBytes; i += 4)
    {
        // TGA stores blue, green, red, alpha, so the first and third bytes trade places while
        // green and alpha stay.
        out[i] = rgba[i + 2];
        out[i + 1] = rgba[i + 1];
        out[i + 2] = rgba[i];
        out[i + 3] = rgba[i + 3];
    }
    const bool written = ReplaceFileWith(path, file, TGA_FILE_HEADER_SIZE + pixelBytes);
    g_pMemAlloc->Free(file);
    return written;
}

// The blocks a resize holds, freed together.
struct ResizeBuffers_t
{
    // Each pointer is set as soon as its block exists, so every early return in
    // ResizeTgaFileToPowerOfTwo gives back what was allocated so far.
    unsigned char* source = nullptr;
    unsigned char* picture = nullptr;
    unsigned char* canvas = nullptr;
    ~ResizeBuffers_t()
    {
        g_pMemAlloc->Free(source);
        g_pMemAlloc->Free(picture);
        g_pMemAlloc->Free(canvas);
    }
};

unsigned char* AllocateRGBA(int width, int height)
{
    // The sides are widened to size_t before multiplying, so the byte count is not worked out in
    // int.
    return static_cast<unsigned char*>(g_pMemAlloc->Alloc(size_t(width) * size_t(height) * 4));
}

}  // namespace

bool SetMaterialRoot(const char* root)
{
    // Built in a local copy first, so a root that is too long returns false and leaves the current
    // one unchanged. A null root clears it.
    char copy[sizeof(s_MaterialRoot)];
    if (!CopyFits(copy, int(sizeof(copy)), root ? root : ""))
        return false;
    memcpy(s_MaterialRoot, copy, sizeof(copy));
    return true;
}

const char* GetMaterialRoot()
{
    // Hands out the shared buffer itself, so the text behind the pointer changes with the next
    // successful SetMaterialRoot.
    return s_MaterialRoot;
}

int ConvertJpegFileToTga(const char* jpegPath, const char* tgaPath, bool requirePowerOfTwo)
{
    int width = 0, height = 0, result = IMAGE_RESULT_READ_FAILED;
    unsigned char* pixels = LoadJpegFileRGB(jpegPath, width, height, result, requirePowerOfTwo);
    if (!pixels)
        return result;
    CUtlBuffer tga;
    const bool encoded = WriteTgaToBuffer(pixels, tga, width, height, PixelFormat::RGB888, PixelFormat::RGB888);
    // The encoded copy in tga is all that is needed from here on, so the pixels are freed before
    // any result is checked and no return path leaks them.
    g_pMemAlloc->Free(pixels);
    if (!encoded || !tgaPath || !WriteWholeFile(tgaPath, tga.Base(), tga.TellPut()))
        return IMAGE_RESULT_WRITE_FAILED;
    return IMAGE_RESULT_OK;
}

int ResizeTgaFileToPowerOfTwo(const char* tgaPath, int maxWidth, int maxHeight)
{
    ResizeBuffers_t buffers;
    TgaFileHeader_t header;
    int width = 0, height = 0, result = IMAGE_RESULT_READ_FAILED;
    buffers.source = LoadTgaFileRGBA(tgaPath, width, height, result, header);
    // A null picture must never be reported as success, so an OK result without pixels becomes a
    // decode failure.
    if (!buffers.source)
        return result != IMAGE_RESULT_OK ? result : IMAGE_RESULT_DECODE_FAILED;
    // FitCanvas divides by both sides, so zero must be stopped before it.
    if (width <= 0 || height <= 0)
        return IMAGE_RESULT_DECODE_FAILED;

    CanvasSize_t canvas;
    result = FitCanvas(width, height, maxWidth, maxHeight, canvas);
    if (result != IMAGE_RESULT_OK)
        return result;
    buffers.picture = AllocateRGBA(canvas.pictureWidth, canvas.pictureHeight);
    buffers.canvas = AllocateRGBA(canvas.width, canvas.height);
    if (!buffers.picture || !buffers.canvas)
        return IMAGE_RESULT_OUT_OF_MEMORY;
    result = BoxFilterResampleRGBA(buffers.source, width, height, buffers.picture, canvas.pictureWidth,
                                   canvas.pictureHeight);
    if (result == IMAGE_RESULT_OK)
        result = CenterInCanvasRGBA(buffers.picture, canvas.pictureWidth, canvas.pictureHeight, buffers.canvas,
                                    canvas.width, canvas.height);
    if (result != IMAGE_RESULT_OK)
        return result;
    // The result replaces the input file. Until this write the file is untouched, so a failure in
    // an earlier step leaves it as it was.
    if (!WriteCanvasTga(tgaPath, header, buffers.canvas, canvas.width, canvas.height))
        return IMAGE_RESULT_WRITE_FAILED;
    return IMAGE_RESULT_OK;
}

int ConvertTgaWithPixmill(const char* tgaPath, int maxWidth, int maxHeight)
{
    FILE* file = tgaPath ? OpenFileResolvingCase(tgaPath, "rb") : nullptr;
    if (!file)
        return IMAGE_RESULT_READ_FAILED;
    TgaFileHeader_t header;
    const bool headerRead = ReadTgaFileHeader(file, header);
    fclose(file);
    if (!headerRead)
        return IMAGE_RESULT_DECODE_FAILED;
    // The sizes are taken from the file again, so this also holds for a TGA that did not come from
    // the resize. A picture of 300 x 128 stops here, before the module is loaded.
    if (!IsPowerOfTwo(header.width) || !IsPowerOfTwo(header.height) || !WithinLimit(header.width, maxWidth) ||
        !WithinLimit(header.height, maxHeight))
        return IMAGE_RESULT_UNSUPPORTED;

    // Main takes writable strings, so the path and the options are passed as local arrays and not
    // as constants.
    char path[TEXCONVERT_PATH_SIZE];
    if (!CopyFits(path, int(sizeof(path)), tgaPath))
        return IMAGE_RESULT_READ_FAILED;
    ModuleHandle module = nullptr;
    void* object = nullptr;
    if (!LoadModuleInterface("pixmill_dll", PIXMILL_INTERFACE_VERSION, &module, &object))
        return IMAGE_RESULT_CONVERTER_MISSING;
    char program[] = "";
    char quiet[] = "-quiet";
    char noGameDir[] = "-dontusegamedir";
    char* arguments[] = {program, quiet, noGameDir, path, nullptr};
    // The count is 4 because the null that closes the array is not an argument. The converter
    // signals success with 0.
    const int answer = static_cast<IPixmill*>(object)->Main(4, arguments);
    // The object's code lives in the module, so unloading must wait until Main has returned, and
    // object must not be used afterwards.
    UnloadModuleLibrary(module);
    return answer == 0 ? IMAGE_RESULT_OK : IMAGE_RESULT_WRITE_FAILED;
}

int WriteUnlitMaterialFile(const char* texturePath, const char* materialSubfolder)
{
    if (!texturePath || !materialSubfolder)
        return IMAGE_RESULT_WRITE_FAILED;
    char path[TEXCONVERT_MATERIAL_PATH_SIZE];
    char baseName[TEXCONVERT_PATH_SIZE];
    char folder[TEXCONVERT_PATH_SIZE];
    // The whole file name is measured before its base name is extracted, so the shorter base name
    // surely fits its buffer.
    if (!ReplaceExtension(texturePath, "kms", path, int(sizeof(path))) ||
        !CleanSubfolder(materialSubfolder, folder, int(sizeof(folder))) ||
        strlen(V_UnqualifiedFileName(texturePath)) >= sizeof(baseName))
        return IMAGE_RESULT_WRITE_FAILED;
    V_BaseNameNoExtension(texturePath, baseName, int(sizeof(baseName)));
    char text[sizeof(kUnlitMaterialFormat) + 2 * TEXCONVERT_PATH_SIZE];
    // For "game/materials/decals/logo.kxt" and subfolder "decals", the text names "decals/logo",
    // relative to the materials folder and without extension, while path ends in "logo.kms".
    if (!FormatFits(text, int(sizeof(text)), kUnlitMaterialFormat, folder, '/', baseName))
        return IMAGE_RESULT_WRITE_FAILED;
    return ReplaceFileWith(path, text, strlen(text)) ? IMAGE_RESULT_OK : IMAGE_RESULT_WRITE_FAILED;
}

namespace {

// Points working (a copy of the image's path) at the TGA the converter
// reads: a JPEG is converted to a temporary TGA beside it (temporary set),
// a texture file is taken as it is (convert cleared); a bitmap is not taken.
int PrepareWorkingTga(const char* imagePath, const char* extension, char (&working)[TEXCONVERT_PATH_SIZE],
                      bool& temporary, bool& convert)
{
    // The working path is already a copy of the image path, so a TGA is used directly and the
    // resize changes the caller's own file.
    if (ExtensionIs(extension, "tga"))
        return IMAGE_RESULT_OK;
    // From here on working is overwritten with an unused name. An extension matched by no branch
    // below therefore leaves it pointing at nothing, and the resize reports the failed read.
    if (!PickTemporaryTga(imagePath, working, int(sizeof(working))))
        return IMAGE_RESULT_WRITE_FAILED;
    if (ExtensionIs(extension, "jpg") || ExtensionIs(extension, "jpeg"))
    {
        const int result = ConvertJpegFileToTga(imagePath, working, false);
        if (result != IMAGE_RESULT_OK)
            return result;
        // Set only after the conversion succeeded; it tells ConvertImageToMaterial that the file
        // is its own to delete.
        temporary = true;
    }
    else if (ExtensionIs(extension, "bmp"))
        return IMAGE_RESULT_UNSUPPORTED;
    else if (ExtensionIs(extension, "kxt"))
        convert = false;
    return IMAGE_RESULT_OK;
}

// The converter's side outputs beside the TGA.
void RemoveConverterSideFiles(const char* working)
{
    char sideFile[TEXCONVERT_PATH_SIZE];
    for (const char* sideExtension : {"kxt", "txt"})
    {
        if (ReplaceExtension(working, sideExtension, sideFile, int(sizeof(sideFile))))
            RemoveFile(sideFile);
    }
}

}  // namespace

int ConvertImageToMaterial(const char* imagePath, const char* materialSubfolder, int maxWidth, int maxHeight)
{
    if (!imagePath || !*imagePath)
        return IMAGE_RESULT_DECODE_FAILED;
    // The subfolder is relative to the materials folder, in the path and the text alike.
    const char* subfolder = materialSubfolder ? materialSubfolder : "";
    // A leading separator would double the one BuildMaterialPath puts after "materials" and would
    // also get into the texture name in the text.
    while (IsPathSeparator(*subfolder))
        ++subfolder;
    const char* extension = FileNameExtension(imagePath);
    // Gives the comparisons a string to work on instead of null. A path such as "logo" then
    // matches none of the known extensions.
    if (!extension)
        extension = imagePath;
    char working[TEXCONVERT_PATH_SIZE];
    if (!CopyFits(working, int(sizeof(working)), imagePath))
        return IMAGE_RESULT_READ_FAILED;

    bool temporary = false;
    bool convert = true;
    const int prepared = PrepareWorkingTga(imagePath, extension, working, temporary, convert);
    if (prepared != IMAGE_RESULT_OK)
        return prepared;

    if (convert)
    {
        // The resize must come first, as ConvertTgaWithPixmill refuses sides that are not powers
        // of two.
        int result = ResizeTgaFileToPowerOfTwo(working, maxWidth, maxHeight);
        if (result == IMAGE_RESULT_OK)
            result = ConvertTgaWithPixmill(working, maxWidth, maxHeight);
        if (result != IMAGE_RESULT_OK)
        {
            // Only a TGA made from a JPEG is deleted; a TGA the caller passed in stays.
            if (temporary)
                RemoveFile(working);
            return result;
        }
    }

    char materialPath[TEXCONVERT_MATERIAL_PATH_SIZE];
    // The path is built with a texture extension, which WriteUnlitMaterialFile swaps for its own.
    const int result = BuildMaterialPath(imagePath, subfolder, materialPath, int(sizeof(materialPath)))
                           ? WriteUnlitMaterialFile(materialPath, subfolder)
                           : IMAGE_RESULT_WRITE_FAILED;

    // The clean-up runs whether or not the material was written, and result keeps the answer until
    // it is done. A texture file skips both removals: it was never converted, and its working name
    // was never created.
    if (convert)
        RemoveConverterSideFiles(working);
    if (temporary)
        RemoveFile(working);
    return result;
}
