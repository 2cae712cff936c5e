// Turning an image file (TGA, or JPEG through a temporary TGA) into a game
// texture with the external converter module "pixmill_dll", and writing the
// small material text that shows it unlit.
//
// Results are the ImageResult codes of imageloader.h. Paths that do not fit
// the working buffers fail; nothing is ever cut short.
#pragma once

// Working paths hold this many characters, terminator included.
constexpr int TEXCONVERT_PATH_SIZE = 520;
constexpr int TEXCONVERT_MATERIAL_PATH_SIZE = 1040;

// The folder under which material files are written ("materials/..."
// below it); null or empty means the working directory. False, with the old
// root kept, when the path does not fit.
bool SetMaterialRoot(const char* root);
const char* GetMaterialRoot();

// The whole chain. Limits of -1 mean none.
int ConvertImageToMaterial(const char* imagePath, const char* materialSubfolder, int maxWidth, int maxHeight);

// Decodes a JPEG and writes it as an RGB888 TGA file through the host file system.
int ConvertJpegFileToTga(const char* jpegPath, const char* tgaPath, bool requirePowerOfTwo);

// Rewrites the TGA file at power-of-two dimensions within the limits: the
// picture, resampled to fit with its proportions kept, centred on a black
// canvas. The old file is replaced only once the new one is complete.
int ResizeTgaFileToPowerOfTwo(const char* tgaPath, int maxWidth, int maxHeight);

// Runs the converter module on a power-of-two TGA within the limits; a
// converter that reports failure gives IMAGE_RESULT_WRITE_FAILED.
int ConvertTgaWithPixmill(const char* tgaPath, int maxWidth, int maxHeight);

// Writes the unlit material text beside the texture path, with the
// extension "kms" (appended when the file name has none).
int WriteUnlitMaterialFile(const char* texturePath, const char* materialSubfolder);
