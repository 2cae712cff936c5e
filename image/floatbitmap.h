// RGBA images of 32-bit floats for high-precision processing: loading from
// PSD, PFM and TGA files, conversion from and to 8-bit pixel buffers with
// gamma, per-pixel arithmetic, sampling, resizing, cropping, half-size
// levels, kernel resampling and gradient-domain editing.
//
// A float bitmap is a structure-of-arrays grid whose attributes 0 to 3 are
// the red, green, blue and alpha channels (floats). A channel is either per
// pixel or one constant for the whole image.
//
// The two gamma tables are process-wide and rebuilt without a lock when a
// different gamma is asked for: buffer conversions with different gammas
// must run on one thread at a time.
#pragma once

#include "image/pixelformat.h"
#include "image/soacontainer.h"
#include "math/vector.h"

enum FloatBitMapChannel
{
    FBM_ATTR_RED = 0,
    FBM_ATTR_GREEN = 1,
    FBM_ATTR_BLUE = 2,
    FBM_ATTR_ALPHA = 3,
    FBM_CHANNEL_COUNT = 4,
};

// Setup flags: bit c makes channel c per pixel; without the alpha bit the
// constant alpha is 1.0.
enum FloatBitMapSetupFlags
{
    FBM_ATTR_RED_MASK = 1,
    FBM_ATTR_GREEN_MASK = 2,
    FBM_ATTR_BLUE_MASK = 4,
    FBM_ATTR_ALPHA_MASK = 8,
    FBM_ATTR_RGB_MASK = 7,
    FBM_ATTR_RGBA_MASK = 15,
};

// Value a channel holds when nothing else is known: black, opaque.
float FloatBitMapChannelDefault(int channel);

// What the caller of FloatBitMap_t::ResampleTo passes.
enum FloatBitmapResampleFlags
{
    FBM_RESAMPLE_CLAMP_S = 1,  // clamp x at the edges, else wrap
    FBM_RESAMPLE_CLAMP_T = 2,  // clamp y
    FBM_RESAMPLE_CLAMP_U = 4,  // clamp z
    FBM_RESAMPLE_ALPHATEST = 0x10,
};

struct FloatBitmapResampleParams_t
{
    int m_nFlags = 0;
    float m_flAlphaThreshold = 0.4f;  // below 0: 0.4
    float m_flAlphaHiFreqThreshold = 0.4f;  // mean coverage error forcing opacity; below 0: 0.4
};

struct ResampleKernel_t;

class FloatBitMap_t : public CSOAContainer
{
public:
    FloatBitMap_t() = default;
    FloatBitMap_t(const FloatBitMap_t& other);
    // Loads a PSD, PFM or (any other name) TGA file; an unreadable TGA gives
    // a 1 x 1 opaque red image.
    explicit FloatBitMap_t(const char* fileName);
    ~FloatBitMap_t() = default;
    FloatBitMap_t& operator=(const FloatBitMap_t&) = delete;

    void Setup(int width, int height, int depth, int flags = FBM_ATTR_RGBA_MASK);

    // Pixel access; the caller keeps the coordinates inside the image.
    float& Pixel(int x, int y, int z, int channel) { return *ElementPointer<float>(channel, x, y, z); }
    float Pixel(int x, int y, int z, int channel) const { return *ElementPointer<float>(channel, x, y, z); }
    float& Pixel(int x, int y, int channel) { return Pixel(x, y, 0, channel); }
    float Pixel(int x, int y, int channel) const { return Pixel(x, y, 0, channel); }

    // ---- Conversions --------------------------------------------------------
    // Same size only; constant channels of this bitmap get their defaults.
    void LoadFromFloatBitmap(const FloatBitMap_t& other);
    // The buffer must hold exactly width x height x depth pixels of format;
    // constant channels keep their values.
    void LoadFromBuffer(const unsigned char* pixels, unsigned size, PixelFormat format, float gamma);
    void WriteToBuffer(unsigned char* pixels, unsigned size, PixelFormat format, float gamma) const;

    // ---- Files ----------------------------------------------------------------
    // False, the bitmap unchanged, when the file cannot be read whole.
    bool ReadPSDFile(const char* fileName);
    bool ReadPFMFile(const char* fileName);
    // False when the file cannot be opened or written to its end.
    bool WritePFMFile(const char* fileName) const;
    bool WriteTGAImage(const char* fileName) const;

    // ---- Sampling ---------------------------------------------------------------
    // Coordinates outside the image are taken to its nearest edge.
    float SampleBilinear(float x, float y, int channel) const;
    float SampleTrilinear(float x, float y, float z, int channel) const;

    // ---- Per-pixel maths (first slice unless said otherwise) ----------------------
    void FillChannelValue(int channel, float value);  // every slice
    void FillRGBA(float red, float green, float blue, float alpha);  // every slice
    void MultiplyRGB(float scale);
    void PowRGB(float power);
    void LogRGB();
    void ExpRGB();
    Vec3 MeanRGB() const;
    float MaxRGBLength() const;

    // ---- Reshaping ----------------------------------------------------------------
    void ScaleToSize(int newWidth, int newHeight);
    // Pixels of the region outside the image get the channel defaults.
    void CropToRegion(int x, int y, int z, int width, int height, int depth);
    void HalveByPointSampling(FloatBitMap_t& out) const;
    void HalveByBoxFilter(FloatBitMap_t& out) const;

    // Shrinks into destination (sized by the caller) by whole ratios per axis
    // with the Lanczos kernel.
    void ResampleTo(const FloatBitmapResampleParams_t& params, FloatBitMap_t& destination) const;

    // ---- Gradient domain (first slice, red, green and blue; alpha 0 holds a pixel) ----
    void ComputeAlphaBounds(int& x0, int& y0, int& x1, int& y1) const;
    // differences[l]: wanted (pixel - neighbour l), neighbours up, left, right, down.
    void SolvePoisson(FloatBitMap_t* differences[4], int iterations);
    void BlendEdgesForWrap();
    void BoostGradients();
    // Flag bit 0 keeps this image's gradient where it is the stronger one.
    void BlendInGradients(const FloatBitMap_t& source, int x, int y, int flags);

    // Half-size job bodies: items are rows (depth 1) or slices of out.
    void BoxRowsJob(FloatBitMap_t* out, int firstItem, int itemCount);
    void BoxSlicesJob(FloatBitMap_t* out, int firstItem, int itemCount);
    void PointRowsJob(FloatBitMap_t* out, int firstItem, int itemCount);
    void PointSlicesJob(FloatBitMap_t* out, int firstItem, int itemCount);

private:
    // Sizes out; false when this image has no pixel to halve.
    bool SetupHalfSize(FloatBitMap_t& out) const;
    void LoadTGAFile(const char* fileName);
    void MakeErrorImage();
    // Builds the four neighbour-difference images of this image.
    void ComputeDifferences(FloatBitMap_t differences[4]) const;
};

// ---- Kernel resampling jobs ----------------------------------------------------------

// One record per ResampleTo call, shared by all of its jobs.
struct FloatBitmapResampleInfo_t
{
    const FloatBitMap_t* m_pSrcBitmap;
    FloatBitMap_t* m_pDestBitmap;
    const ResampleKernel_t* m_pKernel;
    float* m_pCoverageError;  // alpha-test mode: one float per source pixel
    int m_nFlags;
    int m_nSrcWidth, m_nSrcHeight, m_nSrcDepth;
    float m_flAlphaThreshold, m_flAlphaHiFreqThreshold;
    int m_nRatioX, m_nRatioY, m_nRatioZ;
};

void FloatBitmapResampleJob(FloatBitmapResampleInfo_t* info, int firstItem, int itemCount);
void FloatBitmapResampleJobPow2(FloatBitmapResampleInfo_t* info, int firstItem, int itemCount);
void FloatBitmapResampleAlphaJob(FloatBitmapResampleInfo_t* info, int firstItem, int itemCount);
void FloatBitmapResampleAlphaJobPow2(FloatBitmapResampleInfo_t* info, int firstItem, int itemCount);
