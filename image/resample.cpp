// Power-of-two shrinking of RGBA8888 images, mipmap chains and gamma tables.
#include "image/resample.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <limits.h>

#include "image/pixelconvert.h"
#include "keel/memalloc.h"
#include "math/trig.h"

namespace {

// Width of the Lanczos kernel in destination pixels, three to each side of the centre.
// LanczosWeight has the matching 3 written into its formula, so the two must change together.
constexpr int kLanczosBaseSize = 6;
constexpr int kKernelCacheLevels = 10;
// Alpha above this counts as covered in coverage mode.
constexpr int kCoveredAlpha = 192;
// Threshold used when a coverage threshold is given as below 0.
constexpr float kDefaultAlphaThreshold = 102.0f / 255.0f;
// Largest kernel table, in floats, that ComputeResampleKernel builds.
constexpr int64_t kMaxKernelTaps = INT_MAX / int64_t(sizeof(float));

// ---- Process-wide tables -----------------------------------------------------------

float s_LinearLight[256];
// Gamma the table above was built for. It starts at a value no real gamma has, so the first call
// builds the table.
float s_LinearLightGamma = -1.0f;

// Table for the last pair of gammas CopyWithGammaCorrection was given; the two values below say
// which pair that was.
uint8_t s_GammaTable[256];
float s_GammaTableSrc = -1.0f;
float s_GammaTableDst = -1.0f;

// One cache level's pair of tables. Null weights mark a level that has not been filled; once
// filled, the cache keeps owning both tables.
struct CachedKernel
{
    float* weights;
    float* splatWeights;
    float ratio;  // the ratio the tables were built for
};
CachedKernel s_KernelCache[kKernelCacheLevels];

// Clearing the lowest set bit leaves 0 only for a power of two: 8 & 7 is 0, while 12 & 11 is 8.
// The first test rules out 0 and negative values.
bool IsPowerOfTwo(int value) { return value >= 1 && (value & (value - 1)) == 0; }

// Truncates and clamps to a byte; NaN and negative values give 0.
uint8_t TruncateToByte(float value)
{
    // Written as a negated comparison because a comparison with NaN is false, which sends NaN down
    // this path too. Together with the upper limit it keeps the cast to int in range.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<uint8_t>(static_cast<int>(value));
}

// Maps a stored byte to linear light on the same 0 to 255 scale. With gamma 2.2, byte 128 becomes
// about 56. Calls share the one table, and it is rebuilt only when the gamma changes.
void UpdateLinearLightTable(float srcGamma)
{
    if (srcGamma == s_LinearLightGamma)
        return;
    for (int i = 0; i < 256; ++i)
    {
        const float fraction = static_cast<float>(i) / 255.0f;
        s_LinearLight[i] = static_cast<float>(pow(fraction, srcGamma) * 255.0);
    }
    s_LinearLightGamma = srcGamma;
}

// The first factor is widened, so the whole product is computed in 64 bits.
int64_t PixelCount(int width, int height, int depth) { return int64_t(width) * height * depth; }

// ---- Kernels -------------------------------------------------------------------------------

int LanczosTapCount(int baseSize, float ratio)
{
    // An axis that is not shrunk takes a single tap; a NaN ratio ends here as well. Otherwise the
    // kernel widens with the ratio: base size 6 at ratio 2 gives 12 taps.
    if (!(ratio > 1.0f))
        return 1;
    const double taps = double(baseSize) * ratio;
    // Stops at INT_MAX instead of overflowing the cast; ComputeResampleKernel treats that value as
    // a table too large to build.
    return taps >= double(INT_MAX) ? INT_MAX : static_cast<int>(taps);
}

// Tap positions along one axis, measured in destination pixels from the kernel's centre.
struct KernelAxis
{
    int taps;
    double first;
    double step;
};

KernelAxis MakeKernelAxis(int baseSize, float ratio, double& splatFactor)
{
    if (!(ratio > 1.0f))
        return {1, 0.0, 0.0};
    // At ratio 2 and base size 6 the step is 0.5 and the first tap lies at -2.75, so the 12 taps
    // end at 2.75 and are symmetric about the centre. The splat factor gathers the product of the
    // ratios: shrinking x and y by 2 each makes it 4.
    const double step = 1.0 / ratio;
    splatFactor *= ratio;
    return {LanczosTapCount(baseSize, ratio), -(baseSize - step) / 2.0, step};
}

// Sinc times a sinc stretched three times, cut to 0 beyond half the base size. The distance must
// not be negative, because only the upper side is tested.
double LanczosWeight(double distance, int baseSize)
{
    if (distance > baseSize / 2.0)
        return 0.0;
    const double t = distance * kPi;
    // The formula would divide 0 by 0 here; its limit is 1. This is the value a kernel with one
    // tap on each axis gets.
    if (t == 0.0)
        return 1.0;
    return (sin(t) / t) * (3.0 * sin(t / 3.0) / t);
}

// Kernel tables come from new[] and must go back through FreeKernelTable, unlike the scratch and
// error buffers, which use g_pMemAlloc.
float* AllocateKernelTable(int64_t count) { return new float[static_cast<size_t>(count)]; }

void FreeKernelTable(float* table) { delete[] table; }

// Tells borrowed tables from owned ones by address. A null table is not cached, so an empty kernel
// takes the freeing path.
bool IsCachedTable(const float* table)
{
    for (const CachedKernel& cached : s_KernelCache)
        if (table && cached.weights == table)
            return true;
    return false;
}

// Counts how often the whole part can be halved before it reaches 1: ratio 2 gives level 1 and
// ratio 8 gives 3. Ratios from 4 up to just below 8 share level 2, so the level alone does not
// identify a table.
int KernelCacheLevel(float ratio)
{
    int level = 0;
    for (int whole = static_cast<int>(ratio); whole > 1; whole >>= 1)
        ++level;
    return level;
}

// ---- Inner resampling routines ----------------------------------------------------------

enum class ResampleMode
{
    Gamma,
    Linear,
    Coverage,
};

// What the inner routines share for one call. Kernel and info are held by reference, so both must
// outlive the context.
struct ResampleContext
{
    const ResampleKernel_t& kernel;
    const ResampleInfo_t& info;
    int ratioX, ratioY, ratioZ;  // whole ratios, 1 for an axis that is not shrunk
    const float* linearLight;    // gamma and coverage modes
    float* errorBuffer;          // coverage mode
    bool box;
    float boxWeight;
};

// Outside coordinates either repeat the edge pixel or wrap round. Wrapping masks with size - 1, so
// it needs a power-of-two size: in a row of 8, -1 becomes 7 and 8 becomes 0.
int SourceCoordinate(int coordinate, int size, bool clamp)
{
    if (clamp)
        return coordinate < 0 ? 0 : (coordinate >= size ? size - 1 : coordinate);
    return coordinate & (size - 1);
}

// First source coordinate of a destination index: the footprint's centre
// minus half the taps, so an axis with one tap samples its own index.
int KernelStart(int index, int ratio, int taps) { return index * ratio + (ratio >> 1) - (taps >> 1); }

// Counted in pixels, not bytes; callers multiply by 4 for the source bytes, while the error buffer
// is indexed with it directly.
int SourceOffset(const ResampleInfo_t& info, int x, int y, int z)
{
    return (z * info.srcHeight + y) * info.srcWidth + x;
}

// Calls visit(sourceOffset, weight, splatWeight) for every tap of a destination pixel.
template <typename Visit>
void ForEachTap(const ResampleContext& ctx, int k, int j, int i, Visit&& visit)
{
    const ResampleInfo_t& info = ctx.info;
    const ResampleKernel_t& kernel = ctx.kernel;
    // At ratio 2 with 12 taps, destination 0 starts at 0 + 1 - 6 = -5 and runs to 6, with the
    // pixels beyond the edge clamped or wrapped. A box with 2 taps starts at 0 and covers just 0
    // and 1.
    const int startX = KernelStart(k, ctx.ratioX, kernel.tapsX);
    const int startY = KernelStart(j, ctx.ratioY, kernel.tapsY);
    const int startZ = KernelStart(i, ctx.ratioZ, kernel.tapsZ);
    // Runs through the weights in the order FillLanczosKernel wrote them, x fastest and z slowest.
    // The loops here and there must keep the same nesting.
    int tap = 0;
    for (int tz = 0; tz < kernel.tapsZ; ++tz)
    {
        const int z = SourceCoordinate(startZ + tz, info.srcDepth, info.flags & ResampleFlag_ClampZ);
        for (int ty = 0; ty < kernel.tapsY; ++ty)
        {
            const int y = SourceCoordinate(startY + ty, info.srcHeight, info.flags & ResampleFlag_ClampY);
            for (int tx = 0; tx < kernel.tapsX; ++tx, ++tap)
            {
                // A box has no tables, so the weights are not touched in that case. The tap
                // counter advances in the loop header, which keeps it in step when a zero weight
                // is skipped.
                const float weight = ctx.box ? ctx.boxWeight : kernel.weights[tap];
                if (!ctx.box && weight == 0.0f)
                    continue;
                const int x = SourceCoordinate(startX + tx, info.srcWidth, info.flags & ResampleFlag_ClampX);
                visit(SourceOffset(info, x, y, z), weight, ctx.box ? 1.0f : kernel.splatWeights[tap]);
            }
        }
    }
}

uint8_t GammaEncodedChannel(const ResampleInfo_t& info, int channel, float sum)
{
    const float goal = info.colorGoal[channel];
    // The scale moves the value away from or towards the goal: scale 1 leaves it alone and scale 0
    // yields the goal itself. The sum is held at 0 or above first, since Lanczos weights can be
    // negative and pow of a negative base with a fractional exponent is not a number.
    const float value = info.colorScale[channel] * ((sum > 0.0f ? sum : 0.0f) - goal) + goal;
    const float encoded = static_cast<float>(pow(value / 255.0f, 1.0 / info.dstGamma) * 255.0);
    return TruncateToByte(encoded + 0.5f);
}

uint8_t LinearChannel(const ResampleInfo_t& info, int channel, float sum)
{
    const float goal = info.colorGoal[channel];
    // With goal 128 and scale 0.5, a sum of 200 becomes 36 + 128 = 164. Adding 0.5 before the
    // truncation rounds to the nearest byte.
    return TruncateToByte((sum - goal) * info.colorScale[channel] + goal + 0.5f);
}

// Thresholds are given as fractions of 255, so 0.5 becomes 127.5; a negative one selects the
// default, which comes to 102.
float CoverageThreshold(float threshold) { return (threshold < 0.0f ? kDefaultAlphaThreshold : threshold) * 255.0f; }

// Gathers the weighted taps of one destination pixel and writes its four bytes. Outside linear
// mode colours are summed as linear light and encoded again afterwards, so that averages are taken
// in light rather than in stored values; alpha is summed as stored in each mode.
template <ResampleMode Mode>
void ResamplePixel(const ResampleContext& ctx, int k, int j, int i, uint8_t* out)
{
    const ResampleInfo_t& info = ctx.info;
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float covered = 0.0f;
    ForEachTap(ctx, k, j, i, [&](int offset, float weight, float) {
        const uint8_t* pixel = info.srcPixels + int64_t(offset) * 4;
        for (int c = 0; c < 3; ++c)
            sums[c] += (Mode == ResampleMode::Linear ? float(pixel[c]) : ctx.linearLight[pixel[c]]) * weight;
        sums[3] += float(pixel[3]) * weight;
        // Each covered source pixel counts in full, whatever its exact alpha. With a 2 x 2 box and
        // two covered pixels the sum is 127.5, which reaches the default threshold of 102 and
        // makes the result opaque.
        if (Mode == ResampleMode::Coverage && pixel[3] > kCoveredAlpha)
            covered += 255.0f * weight;
    });

    for (int c = 0; c < 3; ++c)
        out[c] = Mode == ResampleMode::Linear ? LinearChannel(info, c, sums[c]) : GammaEncodedChannel(info, c, sums[c]);
    if (Mode == ResampleMode::Coverage)
        out[3] = covered >= CoverageThreshold(info.alphaThreshold) ? 255 : 0;
    else
        out[3] = LinearChannel(info, 3, sums[3]);

    // An opaque result writes its coverage back onto the source pixels it was made from. The error
    // buffer thus collects how much coverage the small image gives each source pixel, for
    // RestoreHighFrequencyCoverage to compare with the real alpha.
    if (Mode == ResampleMode::Coverage && out[3] == 255)
    {
        ForEachTap(ctx, k, j, i, [&](int offset, float, float splatWeight) {
            if (ctx.box || splatWeight != 0.0f)
                ctx.errorBuffer[offset] += splatWeight * 255.0f;
        });
    }
}

// Pixels the coverage test left transparent turn opaque where the source
// alpha differs strongly from the coverage the opaque neighbours splatted.
void RestoreHighFrequencyCoverage(const ResampleContext& ctx)
{
    // First pass: each entry changes from splatted coverage into its absolute difference from the
    // source alpha. This works in place, so the function can run only once on a buffer.
    const ResampleInfo_t& info = ctx.info;
    const int64_t sourcePixels = PixelCount(info.srcWidth, info.srcHeight, info.srcDepth);
    for (int64_t n = 0; n < sourcePixels; ++n)
        ctx.errorBuffer[n] = fabsf(ctx.errorBuffer[n] - float(info.srcPixels[n * 4 + 3]));

    // Second pass: the differences are averaged over the block of source pixels under each
    // transparent result. Four pixels of alpha 192 are not above the covered limit, so a 2 x 2 box
    // leaves them transparent with nothing splatted; their average difference of 192 exceeds the
    // default 102 and the result turns opaque.
    const float threshold = CoverageThreshold(info.alphaHiFreqThreshold);
    const float scale = 1.0f / float(ctx.ratioX * ctx.ratioY * ctx.ratioZ);
    uint8_t* out = info.dstPixels;
    for (int i = 0; i < info.dstDepth; ++i)
        for (int j = 0; j < info.dstHeight; ++j)
            for (int k = 0; k < info.dstWidth; ++k, out += 4)
            {
                if (out[3] == 255)
                    continue;
                float sum = 0.0f;
                for (int fz = 0; fz < ctx.ratioZ; ++fz)
                {
                    // The plain block under the pixel is used, not the wider Lanczos footprint,
                    // which is why the sum is scaled by the product of the ratios.
                    const int z = SourceCoordinate(i * ctx.ratioZ + fz, info.srcDepth, info.flags & ResampleFlag_ClampZ);
                    for (int fy = 0; fy < ctx.ratioY; ++fy)
                    {
                        const int y =
                            SourceCoordinate(j * ctx.ratioY + fy, info.srcHeight, info.flags & ResampleFlag_ClampY);
                        for (int fx = 0; fx < ctx.ratioX; ++fx)
                        {
                            const int x =
                                SourceCoordinate(k * ctx.ratioX + fx, info.srcWidth, info.flags & ResampleFlag_ClampX);
                            sum += ctx.errorBuffer[SourceOffset(info, x, y, z)];
                        }
                    }
                }
                // Only alpha changes; the colour written by ResamplePixel stays as it was.
                if (sum * scale > threshold)
                    out[3] = 255;
            }
}

// Walks the destination in x, y, z order through one running pointer, so the output is tightly
// packed. The coverage repair has to wait until the loops are done, because neighbouring pixels
// splat onto the same source pixels.
template <ResampleMode Mode>
void ResampleAll(const ResampleContext& ctx)
{
    const ResampleInfo_t& info = ctx.info;
    uint8_t* out = info.dstPixels;
    for (int i = 0; i < info.dstDepth; ++i)
        for (int j = 0; j < info.dstHeight; ++j)
            for (int k = 0; k < info.dstWidth; ++k, out += 4)
                ResamplePixel<Mode>(ctx, k, j, i, out);
    if (Mode == ResampleMode::Coverage)
        RestoreHighFrequencyCoverage(ctx);
}

using InnerResampler = void (*)(const ResampleContext&);

// Lanczos first, box after; each in the order gamma, linear, coverage.
void ResampleKernelGamma(const ResampleContext& ctx) { ResampleAll<ResampleMode::Gamma>(ctx); }
void ResampleKernelLinear(const ResampleContext& ctx) { ResampleAll<ResampleMode::Linear>(ctx); }
void ResampleKernelCoverage(const ResampleContext& ctx) { ResampleAll<ResampleMode::Coverage>(ctx); }
void ResampleBoxGamma(const ResampleContext& ctx) { ResampleAll<ResampleMode::Gamma>(ctx); }
void ResampleBoxLinear(const ResampleContext& ctx) { ResampleAll<ResampleMode::Linear>(ctx); }
void ResampleBoxCoverage(const ResampleContext& ctx) { ResampleAll<ResampleMode::Coverage>(ctx); }

// Indexed by the filter (0 for Lanczos, 3 for box) plus the numeric value of ResampleMode, so
// reordering the enum or this table means changing both.
const InnerResampler kInnerResamplers[6] = {
    ResampleKernelGamma, ResampleKernelLinear, ResampleKernelCoverage,
    ResampleBoxGamma,    ResampleBoxLinear,    ResampleBoxCoverage,
};

// Linear colour is tested first, so when both flags are set the coverage mode is not used.
ResampleMode ModeOf(int flags)
{
    if (flags & ResampleFlag_LinearColor)
        return ResampleMode::Linear;
    if (flags & ResampleFlag_KeepCoverage)
        return ResampleMode::Coverage;
    return ResampleMode::Gamma;
}

// Powers of two on both sides, with no destination side larger than its source, make each ratio a
// whole number and let SourceCoordinate wrap with a mask.
bool SizesAreValid(const ResampleInfo_t& info)
{
    const int sizes[6] = {info.srcWidth, info.srcHeight, info.srcDepth, info.dstWidth, info.dstHeight, info.dstDepth};
    for (int size : sizes)
        if (!IsPowerOfTwo(size))
            return false;
    return info.dstWidth <= info.srcWidth && info.dstHeight <= info.srcHeight && info.dstDepth <= info.srcDepth;
}

// ---- Box downsampling of 16-bit and float images ----------------------------------------

bool DownsampleSizesAreValid(const ResampleInfo_t& info)
{
    // Only the order of the sizes matters here, not powers of two, since the box filter neither
    // wraps nor clamps. Depth is not looked at: these functions work on a single slice.
    return info.srcPixels && info.dstPixels && info.dstWidth >= 1 && info.dstHeight >= 1 &&
           info.dstWidth <= info.srcWidth && info.dstHeight <= info.srcHeight;
}

template <typename Channel>
Channel AverageOf(double sum, int count);

template <>
uint16_t AverageOf<uint16_t>(double sum, int count)
{
    // The sum is truncated to an integer and the division drops its remainder, so a sum of 7 over
    // 4 pixels gives 1. The clamp keeps the result within 16 bits.
    const int64_t average = static_cast<int64_t>(sum) / count;
    return static_cast<uint16_t>(average < 0 ? 0 : (average > 65535 ? 65535 : average));
}

template <>
float AverageOf<float>(double sum, int count)
{
    // Float channels are neither rounded nor clamped, so values above 1 keep their range.
    return static_cast<float>(sum / count);
}

template <typename Channel, int Channels>
bool DownsampleBox2D(const ResampleInfo_t& info)
{
    if (!DownsampleSizesAreValid(info))
        return false;
    // Whole-number ratios: a width of 8 shrunk to 2 gives 4, so each result averages four columns.
    // The block for a result starts at its index times the ratio.
    const int ratioX = info.srcWidth / info.dstWidth;
    const int ratioY = info.srcHeight / info.dstHeight;
    constexpr int kPixelBytes = int(sizeof(Channel)) * Channels;
    for (int row = 0; row < info.dstHeight; ++row)
        for (int column = 0; column < info.dstWidth; ++column)
        {
            double sums[Channels] = {};
            for (int y = row * ratioY; y < (row + 1) * ratioY; ++y)
                for (int x = column * ratioX; x < (column + 1) * ratioX; ++x)
                {
                    Channel pixel[Channels];
                    // The pixel pointers are byte pointers, so values are copied out and in with
                    // memcpy instead of being read through a cast, which would need suitable
                    // alignment.
                    memcpy(pixel, info.srcPixels + (int64_t(y) * info.srcWidth + x) * kPixelBytes, kPixelBytes);
                    for (int c = 0; c < Channels; ++c)
                        sums[c] += pixel[c];
                }
            Channel result[Channels];
            for (int c = 0; c < Channels; ++c)
                result[c] = AverageOf<Channel>(sums[c], ratioX * ratioY);
            memcpy(info.dstPixels + (int64_t(row) * info.dstWidth + column) * kPixelBytes, result, kPixelBytes);
        }
    return true;
}

}  // namespace

// ---- Kernels ----------------------------------------------------------------------------------

void FillLanczosKernel(int baseSize, float* weights, float* splatWeights, float ratioX, float ratioY, float ratioZ)
{
    // Starts at 1 and is multiplied by each shrunk axis in the three calls below, so it is
    // complete only after the last of them.
    double splatFactor = 1.0;
    const KernelAxis axisX = MakeKernelAxis(baseSize, ratioX, splatFactor);
    const KernelAxis axisY = MakeKernelAxis(baseSize, ratioY, splatFactor);
    const KernelAxis axisZ = MakeKernelAxis(baseSize, ratioZ, splatFactor);
    if (axisX.taps <= 0 || axisY.taps <= 0 || axisZ.taps <= 0)
        return;

    double sum = 0.0;
    int tap = 0;
    for (int tz = 0; tz < axisZ.taps; ++tz)
    {
        const double pz = axisZ.first + tz * axisZ.step;
        for (int ty = 0; ty < axisY.taps; ++ty)
        {
            const double py = axisY.first + ty * axisY.step;
            for (int tx = 0; tx < axisX.taps; ++tx, ++tap)
            {
                const double px = axisX.first + tx * axisX.step;
                // The weight depends on the straight-line distance from the centre, not on a
                // product of one weight per axis. Taps in the corners can therefore lie beyond the
                // radius and get 0, which ForEachTap skips.
                weights[tap] = static_cast<float>(LanczosWeight(sqrt(px * px + py * py + pz * pz), baseSize));
                sum += weights[tap];
            }
        }
    }
    // Dividing by the sum makes the weights add up to 1, so an area of one colour keeps its value.
    // The weights are left undivided if they sum to 0.
    for (int n = 0; n < tap; ++n)
    {
        if (sum != 0.0)
            weights[n] = static_cast<float>(weights[n] / sum);
        // Taken from the weight just normalised. For a 2 x 2 shrink the splat weights add up to 4,
        // one for each source pixel that a destination pixel stands for.
        splatWeights[n] = static_cast<float>(weights[n] * splatFactor);
    }
}

void ComputeResampleKernel(float ratioX, float ratioY, float ratioZ, ResampleKernel_t& kernel)
{
    // Overwrites the kernel without freeing anything, so tables it already held must go through
    // FreeResampleKernel first.
    kernel = ResampleKernel_t{};
    const int tapsX = LanczosTapCount(kLanczosBaseSize, ratioX);
    const int tapsY = LanczosTapCount(kLanczosBaseSize, ratioY);
    const int tapsZ = LanczosTapCount(kLanczosBaseSize, ratioZ);
    const int64_t count = int64_t(tapsX) * tapsY * tapsZ;
    if (tapsX >= INT_MAX || tapsY >= INT_MAX || tapsZ >= INT_MAX || count > kMaxKernelTaps)
        return;  // left empty: no table that size can be built
    kernel.tapsX = tapsX;
    kernel.tapsY = tapsY;
    kernel.tapsZ = tapsZ;
    kernel.baseSize = kLanczosBaseSize;

    const bool cacheable = ratioX == ratioY && ratioZ <= 1.0f && IsPowerOfTwo(tapsX) && IsPowerOfTwo(tapsY);
    const int level = cacheable ? KernelCacheLevel(ratioX) : kKernelCacheLevels;
    if (level < kKernelCacheLevels)
    {
        CachedKernel& cached = s_KernelCache[level];
        // The first ratio to reach a level fills it and is recorded with it. These tables are kept
        // for later calls.
        if (!cached.weights)
        {
            cached.weights = AllocateKernelTable(count);
            cached.splatWeights = AllocateKernelTable(count);
            cached.ratio = ratioX;
            FillLanczosKernel(kLanczosBaseSize, cached.weights, cached.splatWeights, ratioX, ratioY, ratioZ);
        }
        // A level holds the tables of the first ratio that reached it; another
        // ratio of the same level gets tables of its own.
        if (cached.ratio == ratioX)
        {
            // The kernel only borrows these tables. FreeResampleKernel recognises them by address
            // and leaves them in the cache, so the caller frees both kinds in the same way.
            kernel.weights = cached.weights;
            kernel.splatWeights = cached.splatWeights;
            return;
        }
    }
    // Tables made here belong to the kernel, and the caller has to release them with
    // FreeResampleKernel.
    kernel.weights = AllocateKernelTable(count);
    kernel.splatWeights = AllocateKernelTable(count);
    FillLanczosKernel(kLanczosBaseSize, kernel.weights, kernel.splatWeights, ratioX, ratioY, ratioZ);
}

void FreeResampleKernel(ResampleKernel_t& kernel)
{
    // Checking the weights is enough, because both tables of a kernel come from the same place:
    // the cache or its own allocation.
    if (!IsCachedTable(kernel.weights))
    {
        FreeKernelTable(kernel.weights);
        FreeKernelTable(kernel.splatWeights);
    }
    // Emptied so that a second call finds null tables and releases nothing twice.
    kernel = ResampleKernel_t{};
}

// ---- Gamma ----------------------------------------------------------------------------------

void BuildGammaTable(uint8_t table[256], float srcGamma, float dstGamma)
{
    // Decoding with the source gamma and encoding with the destination's are two powers, which
    // combine into one. From 2.2 to 1.0 the exponent is 2.2 and entry 128 becomes 56.
    const double exponent = double(srcGamma) / double(dstGamma);
    for (int i = 0; i < 256; ++i)
        table[i] = TruncateToByte(static_cast<float>(pow(i / 255.0, exponent) * 255.0 + 0.5));
}

// Source and destination may be the same buffer, since each byte is read before its own place is
// written. Alpha is copied without the table because it is not gamma encoded.
void ApplyGammaTable(const uint8_t* source, uint8_t* destination, int width, int height, int depth,
                     const uint8_t table[256])
{
    const int64_t pixels = PixelCount(width, height, depth);
    for (int64_t n = 0; n < pixels; ++n, source += 4, destination += 4)
    {
        destination[0] = table[source[0]];
        destination[1] = table[source[1]];
        destination[2] = table[source[2]];
        destination[3] = source[3];
    }
}

void CopyWithGammaCorrection(const uint8_t* source, uint8_t* destination, int width, int height, int depth,
                             float srcGamma, float dstGamma)
{
    if (!source || !destination || width < 1 || height < 1 || depth < 1)
        return;
    // Equal gammas need no table, which also avoids any rounding. The regions may overlap, hence
    // memmove; for the same buffer there is nothing to do.
    if (srcGamma == dstGamma)
    {
        if (source != destination)
            memmove(destination, source, static_cast<size_t>(PixelCount(width, height, depth) * 4));
        return;
    }
    // Only the latest pair is remembered, so calls that alternate between two pairs rebuild the
    // table each time.
    if (srcGamma != s_GammaTableSrc || dstGamma != s_GammaTableDst)
    {
        BuildGammaTable(s_GammaTable, srcGamma, dstGamma);
        s_GammaTableSrc = srcGamma;
        s_GammaTableDst = dstGamma;
    }
    ApplyGammaTable(source, destination, width, height, depth, s_GammaTable);
}

// ---- Resampling ---------------------------------------------------------------------------

namespace {

// Lanczos weights for the ratios, or a box of as many taps as the ratios;
// false when the weights cannot be allocated.
bool MakeResampleKernel(bool lanczos, int ratioX, int ratioY, int ratioZ, float kernelRatioZ,
                        ResampleKernel_t& kernel)
{
    // The Lanczos branch may leave the kernel with tables to release. The box branch sets only
    // sizes, and ForEachTap uses the context's single box weight instead.
    if (lanczos)
    {
        ComputeResampleKernel(float(ratioX), float(ratioY), kernelRatioZ, kernel);
        return kernel.weights != nullptr;
    }
    kernel.tapsX = ratioX;
    kernel.tapsY = ratioY;
    kernel.tapsZ = ratioZ;
    kernel.baseSize = 1;
    return true;
}

// Coverage mode's error per source pixel, zeroed; null when it cannot be
// allocated.
float* AllocCoverageErrors(const ResampleInfo_t& info)
{
    const int64_t bytes = PixelCount(info.srcWidth, info.srcHeight, info.srcDepth) * int64_t(sizeof(float));
    // The byte count is compared with SIZE_MAX because it is 64-bit while size_t may be narrower.
    // The zeroing matters: ResamplePixel only adds to these entries.
    float* errors = uint64_t(bytes) <= SIZE_MAX ? static_cast<float*>(g_pMemAlloc->Alloc(size_t(bytes))) : nullptr;
    if (errors)
        memset(errors, 0, size_t(bytes));
    return errors;
}

}  // namespace

bool ResampleRGBA8888(ResampleInfo_t& info)
{
    if (!info.srcPixels || !info.dstPixels)
        return false;
    // Nothing to resample, so this path accepts sizes that are not powers of two. It converts
    // gamma only; the flags, colour scales and goals play no part.
    if (info.srcWidth == info.dstWidth && info.srcHeight == info.dstHeight && info.srcDepth == info.dstDepth &&
        info.srcWidth >= 1 && info.srcHeight >= 1 && info.srcDepth >= 1)
    {
        CopyWithGammaCorrection(info.srcPixels, info.dstPixels, info.srcWidth, info.srcHeight, info.srcDepth,
                                info.srcGamma, info.dstGamma);
        return true;
    }
    if (!SizesAreValid(info))
        return false;

    // Has to run before the inner routine, which reads the shared table through the context and
    // does not check which gamma it was built for.
    UpdateLinearLightTable(info.srcGamma);

    const int ratioX = info.srcWidth / info.dstWidth;
    const int ratioY = info.srcHeight / info.dstHeight;
    // Equal depths keep each slice in place: ratio 1, which the kernel sees as 0.
    const int ratioZ = info.srcDepth / info.dstDepth;
    const float kernelRatioZ = info.srcDepth == info.dstDepth ? 0.0f : float(ratioZ);

    const bool lanczos = (info.flags & ResampleFlag_Lanczos) != 0;
    ResampleKernel_t kernel;
    if (!MakeResampleKernel(lanczos, ratioX, ratioY, ratioZ, kernelRatioZ, kernel))
        return false;

    const ResampleMode mode = ModeOf(info.flags);
    // Only coverage mode needs the buffer, so a null pointer means failure in that mode alone.
    float* errorBuffer = mode == ResampleMode::Coverage ? AllocCoverageErrors(info) : nullptr;
    if (mode == ResampleMode::Coverage && !errorBuffer)
    {
        // A box kernel has no tables to give back; a Lanczos one must be released on this early
        // exit as well.
        if (lanczos)
            FreeResampleKernel(kernel);
        return false;
    }

    // The box weight shares 1 equally among the taps: ratios 2, 2 and 1 give 0.25. It is set for
    // Lanczos too but not used there.
    const ResampleContext ctx{kernel,       info,        ratioX, ratioY, ratioZ, s_LinearLight,
                              errorBuffer, !lanczos, 1.0f / float(int64_t(ratioX) * ratioY * ratioZ)};
    // A box in coverage mode gives 3 + 2 = 5, the last entry of the table.
    kInnerResamplers[(lanczos ? 0 : 3) + int(mode)](ctx);

    if (lanczos)
        FreeResampleKernel(kernel);
    g_pMemAlloc->Free(errorBuffer);
    return true;
}

bool GenerateMipmaps(const uint8_t* source, uint8_t* destination, int width, int height, int depth,
                     PixelFormat destinationFormat, float srcGamma, float dstGamma, int levelCount)
{
    if (!source || !destination)
        return false;
    // Sized for level 0, the largest, so the one scratch image serves all the levels. It also
    // turns away sizes for which no positive byte count comes back.
    const int scratchSize = GetImageMemorySize(width, height, depth, PixelFormat::RGBA8888, false);
    if (scratchSize <= 0)
        return false;
    uint8_t* scratch = static_cast<uint8_t*>(g_pMemAlloc->Alloc(size_t(scratchSize)));
    if (!scratch)
        return false;

    // A count of 0 asks for the full chain, and a negative one is raised to 1.
    const int levels = levelCount == 0 ? GetMipLevelCount(width, height, depth) : (levelCount < 1 ? 1 : levelCount);
    ResampleInfo_t info;
    // The source stays the full-size image for the whole chain. Each level is resampled from it
    // directly, so rounding in one level does not carry into the next.
    info.srcPixels = source;
    info.srcWidth = width;
    info.srcHeight = height;
    info.srcDepth = depth;
    info.srcGamma = srcGamma;
    info.dstGamma = dstGamma;
    info.dstPixels = scratch;
    uint8_t* levelDestination = destination;
    bool converted = true;
    for (int level = 0; level < levels && converted; ++level)
    {
        info.dstWidth = width;
        info.dstHeight = height;
        info.dstDepth = depth;
        // Level 0 has the source's own size and takes the gamma-only path. A level that cannot be
        // resampled is written as zeros and the chain goes on, so the later levels still land at
        // their expected offsets.
        if (!ResampleRGBA8888(info))
            memset(scratch, 0, static_cast<size_t>(PixelCount(width, height, depth) * 4));
        // Passing height * depth as the height treats the slices of a volume as one tall image,
        // which works because they follow each other without gaps.
        converted = ConvertPixelFormat(scratch, PixelFormat::RGBA8888, levelDestination, destinationFormat, width,
                                       height * depth, 0, 0);
        // Levels are stored one behind the other in the destination format, so the destination
        // must have room for the sum of their sizes.
        levelDestination += GetImageMemorySize(width, height, depth, destinationFormat, false);
        // Each side halves, rounds down and stops at 1: 16 x 4 is followed by 8 x 2, 4 x 1, 2 x 1
        // and 1 x 1. This happens after the pointer moves, which needs the size of the level just
        // written.
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
        depth = depth > 1 ? depth >> 1 : 1;
    }
    g_pMemAlloc->Free(scratch);
    return converted;
}

// ---- Other formats ----------------------------------------------------------------------

bool DownsampleRGBA16161616(ResampleInfo_t& info) { return DownsampleBox2D<uint16_t, 4>(info); }
// The element type and channel count fix the pixel size: three floats make 12 bytes here. As in
// the other two box functions, flags, gammas and colour goals in the info are not used.
bool DownsampleRGB323232F(ResampleInfo_t& info) { return DownsampleBox2D<float, 3>(info); }
bool DownsampleRGBA32323232F(ResampleInfo_t& info) { return DownsampleBox2D<float, 4>(info); }
