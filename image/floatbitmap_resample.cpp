// Shrinking float bitmaps by whole ratios with the Lanczos kernel, with an
// alpha-test mode that keeps the coverage of cut-out images.
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "image/floatbitmap.h"
#include "image/parallel.h"
#include "image/resample.h"
#include "keel/dbg.h"
#include "keel/memalloc.h"

namespace {

// Stands in for either alpha threshold when the caller passes a negative one; an explicit 0 is
// kept.
constexpr float kDefaultResampleThreshold = 0.4f;
// Source alpha above which a tap counts as opaque (192 / 255).
constexpr float kOpaqueTapAlpha = 0.7529412f;
constexpr int kRowJobsWanted = 16;
constexpr int kSliceJobsWanted = 8;

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Where the taps of destination index 0 start along an axis.
int TapOrigin(int ratio, int baseSize)
{
    // Integer halves centre the taps on the block of source pixels that destination index 0 stands
    // for. With ratio 2 and base size 4 the origin is 1 - 4 = -3, so taps begin outside the image
    // and rely on FitPosition. Below ratio 2 the taps start on the pixel itself.
    return ratio < 2 ? 0 : ratio / 2 - (ratio * baseSize) / 2;
}

// A source position brought into 0 .. size - 1.
template <bool POW2>
int FitPosition(int position, int size, bool clamp)
{
    // Clamping is chosen per axis at run time and takes precedence over both ways of wrapping.
    if (clamp)
        return position < 0 ? 0 : (position >= size ? size - 1 : position);
    // The mask wraps negative positions too: with size 8, -3 & 7 gives 5. It holds only for
    // power-of-two sizes, so POW2 may be set only when every source axis is one.
    if (POW2)
        return position & (size - 1);
    // The remainder takes the sign of the position, so it needs lifting when negative: with size
    // 6, -3 % 6 is -3, which becomes 3.
    const int remainder = position % size;
    return remainder < 0 ? remainder + size : remainder;
}

float ClampUnit(float value)
{
    // Lanczos weights can be negative, so a weighted sum of values within 0 .. 1 can still land
    // outside that range near sharp edges.
    if (value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

// Concurrent blocks splat into overlapping source positions: no addition may be lost.
void AtomicAddFloat(float* target, float value)
{
    float expected;
    __atomic_load(target, &expected, __ATOMIC_RELAXED);
    float desired = expected + value;
    // A failed exchange stores the current value in expected, so the loop body adds to fresh data.
    // The weak form may also fail spuriously, which the loop absorbs. Relaxed order is enough
    // because the jobs only accumulate here; the totals are read after the job loop has run.
    while (!__atomic_compare_exchange(target, &expected, &desired, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
        desired = expected + value;
}

// The source positions of one destination pixel's taps along each axis.
struct TapAxes_t
{
    int originX, originY, originZ;
};

TapAxes_t TapOrigins(const FloatBitmapResampleInfo_t& info, int x, int y, int z)
{
    // Each destination step moves the taps by one whole ratio, so at ratio 4 pixel 3 starts 12
    // source positions after pixel 0. The results are not yet fitted into the source.
    const int base = info.m_pKernel->baseSize;
    return {TapOrigin(info.m_nRatioX, base) + info.m_nRatioX * x, TapOrigin(info.m_nRatioY, base) + info.m_nRatioY * y,
            TapOrigin(info.m_nRatioZ, base) + info.m_nRatioZ * z};
}

// Calls visit(column, row, slice, weight) for every tap whose weight in the
// table is not 0, positions wrapped or clamped into the source.
template <bool POW2, class VISIT>
void ForEachTap(const FloatBitmapResampleInfo_t& info, const TapAxes_t& origin, const float* table, VISIT visit)
{
    const ResampleKernel_t& kernel = *info.m_pKernel;
    const bool clampX = (info.m_nFlags & FBM_RESAMPLE_CLAMP_S) != 0;
    const bool clampY = (info.m_nFlags & FBM_RESAMPLE_CLAMP_T) != 0;
    const bool clampZ = (info.m_nFlags & FBM_RESAMPLE_CLAMP_U) != 0;
    // One running index walks the table with x fastest, then y, then z. It advances in the inner
    // loop header, so taps skipped for a zero weight still count and later weights stay aligned
    // with their positions.
    int tap = 0;
    for (int tz = 0; tz < kernel.tapsZ; ++tz)
    {
        const int sz = FitPosition<POW2>(origin.originZ + tz, info.m_nSrcDepth, clampZ);
        for (int ty = 0; ty < kernel.tapsY; ++ty)
        {
            const int sy = FitPosition<POW2>(origin.originY + ty, info.m_nSrcHeight, clampY);
            for (int tx = 0; tx < kernel.tapsX; ++tx, ++tap)
            {
                if (table[tap] != 0.0f)
                    visit(FitPosition<POW2>(origin.originX + tx, info.m_nSrcWidth, clampX), sy, sz, table[tap]);
            }
        }
    }
}

// Both template flags are fixed at compile time, so the per-tap lambda carries no run-time test
// for the mode or the wrapping method.
template <bool ALPHA_TEST, bool POW2>
void ResamplePixel(const FloatBitmapResampleInfo_t& info, int x, int y, int z)
{
    const FloatBitMap_t& source = *info.m_pSrcBitmap;
    const TapAxes_t origin = TapOrigins(info, x, y, z);
    float sums[FBM_CHANNEL_COUNT] = {0.0f, 0.0f, 0.0f, 0.0f};
    float coverage = 0.0f;
    ForEachTap<POW2>(info, origin, info.m_pKernel->weights, [&](int sx, int sy, int sz, float weight) {
        for (int channel = 0; channel < 3; ++channel)
            sums[channel] += weight * source.Pixel(sx, sy, sz, channel);
        const float alpha = source.Pixel(sx, sy, sz, FBM_ATTR_ALPHA);
        // In alpha-test mode the alpha itself is not filtered: a tap contributes its full weight
        // or nothing. Four taps of weight 0.25 with two of them opaque give a coverage of 0.5,
        // which passes a threshold of 0.4.
        if (ALPHA_TEST)
            coverage += alpha > kOpaqueTapAlpha ? weight : 0.0f;
        else
            sums[FBM_ATTR_ALPHA] += weight * alpha;
    });

    FloatBitMap_t& destination = *info.m_pDestBitmap;
    for (int channel = 0; channel < 3; ++channel)
        destination.Pixel(x, y, z, channel) = ClampUnit(sums[channel]);
    if (!ALPHA_TEST)
    {
        destination.Pixel(x, y, z, FBM_ATTR_ALPHA) = ClampUnit(sums[FBM_ATTR_ALPHA]);
        return;
    }
    const bool opaque = coverage >= info.m_flAlphaThreshold;
    destination.Pixel(x, y, z, FBM_ATTR_ALPHA) = opaque ? 1.0f : 0.0f;
    // Transparent pixels leave the error buffer alone, so source areas that no opaque pixel claims
    // keep a total of 0 and later show up as lost coverage.
    if (!opaque)
        return;
    // Coverage this pixel claims is spread back over its footprint.
    ForEachTap<POW2>(info, origin, info.m_pKernel->splatWeights, [&](int sx, int sy, int sz, float splat) {
        // The buffer has one float per source pixel, ordered by column, row and slice;
        // ComputeCoverageErrors and MeanFootprintError depend on the same layout. The 64-bit cast
        // comes first so that the products cannot overflow an int.
        const int64_t index = (int64_t(sz) * info.m_nSrcHeight + sy) * info.m_nSrcWidth + sx;
        AtomicAddFloat(info.m_pCoverageError + index, splat);
    });
}

// Items are destination rows of slice 0 when the destination has one slice,
// else whole destination slices.
template <bool ALPHA_TEST, bool POW2>
void ResampleItems(FloatBitmapResampleInfo_t* info, int firstItem, int itemCount)
{
    const FloatBitMap_t& destination = *info->m_pDestBitmap;
    // RunResampleJobs counts its items by this same test. The two must agree, or item numbers
    // would be read as rows where slices were meant.
    const bool rows = destination.NumSlices() <= 1;
    for (int item = firstItem; item < firstItem + itemCount; ++item)
    {
        const int firstRow = rows ? item : 0;
        const int endRow = rows ? item + 1 : destination.NumRows();
        const int slice = rows ? 0 : item;
        for (int y = firstRow; y < endRow; ++y)
        {
            for (int x = 0; x < destination.NumCols(); ++x)
                ResamplePixel<ALPHA_TEST, POW2>(*info, x, y, slice);
        }
    }
}

// Every error entry becomes its distance from the source alpha there.
void ComputeCoverageErrors(const FloatBitmapResampleInfo_t& info)
{
    // Needs the splats of all jobs to be complete, and must run once only, since it overwrites the
    // totals in place. An opaque source pixel that received 0.9 ends with an error of 0.1, while
    // one that received nothing ends with 1. The pointer simply advances, which works because the
    // loops follow the buffer's x, y, z order.
    float* error = info.m_pCoverageError;
    for (int z = 0; z < info.m_nSrcDepth; ++z)
    {
        for (int y = 0; y < info.m_nSrcHeight; ++y)
        {
            for (int x = 0; x < info.m_nSrcWidth; ++x, ++error)
                *error = float(fabs(double(*error) - double(info.m_pSrcBitmap->Pixel(x, y, z, FBM_ATTR_ALPHA))));
        }
    }
}

// Averages the errors over one ratio-sized box, starting at the same origin as the kernel's taps
// and using the same wrap and clamp flags. Unlike the kernel pass it weighs all positions equally.
template <bool POW2>
float MeanFootprintError(const FloatBitmapResampleInfo_t& info, int x, int y, int z)
{
    const TapAxes_t origin = TapOrigins(info, x, y, z);
    double sum = 0.0;
    for (int dz = 0; dz < info.m_nRatioZ; ++dz)
    {
        const int sz = FitPosition<POW2>(origin.originZ + dz, info.m_nSrcDepth, (info.m_nFlags & FBM_RESAMPLE_CLAMP_U) != 0);
        for (int dy = 0; dy < info.m_nRatioY; ++dy)
        {
            const int sy =
                FitPosition<POW2>(origin.originY + dy, info.m_nSrcHeight, (info.m_nFlags & FBM_RESAMPLE_CLAMP_T) != 0);
            for (int dx = 0; dx < info.m_nRatioX; ++dx)
            {
                const int sx =
                    FitPosition<POW2>(origin.originX + dx, info.m_nSrcWidth, (info.m_nFlags & FBM_RESAMPLE_CLAMP_S) != 0);
                sum += info.m_pCoverageError[(int64_t(sz) * info.m_nSrcHeight + sy) * info.m_nSrcWidth + sx];
            }
        }
    }
    // A ratio of 0 makes its loop run no times, leaving the sum at 0; counting it as 1 here avoids
    // a division by zero and the mean comes out as 0.
    const int count = (info.m_nRatioX > 0 ? info.m_nRatioX : 1) * (info.m_nRatioY > 0 ? info.m_nRatioY : 1) *
                      (info.m_nRatioZ > 0 ? info.m_nRatioZ : 1);
    return float(sum * (1.0 / count));
}

// Pixels whose footprint would lose too much coverage are made opaque.
template <bool POW2>
void FixUpCoverage(const FloatBitmapResampleInfo_t& info)
{
    FloatBitMap_t& destination = *info.m_pDestBitmap;
    for (int z = 0; z < destination.NumSlices(); ++z)
    {
        for (int y = 0; y < destination.NumRows(); ++y)
        {
            for (int x = 0; x < destination.NumCols(); ++x)
            {
                float& alpha = destination.Pixel(x, y, z, FBM_ATTR_ALPHA);
                // The exact comparison works because the alpha-test jobs write only 0 or 1. With a
                // threshold of 0.4, a 2 x 2 box with errors 1, 1, 0 and 0 averages 0.5 and turns
                // the pixel opaque. The errors are not updated afterwards, so the order of
                // visiting pixels does not affect the outcome.
                if (alpha != 1.0f && MeanFootprintError<POW2>(info, x, y, z) > info.m_flAlphaHiFreqThreshold)
                    alpha = 1.0f;
            }
        }
    }
}

// The jobs write a separate value for every channel of every pixel, so a destination lacking
// per-element storage for even one channel is refused.
bool HasFourStoredChannels(const FloatBitMap_t& bitmap)
{
    for (int channel = 0; channel < FBM_CHANNEL_COUNT; ++channel)
    {
        if (!bitmap.IsPerElement(channel))
            return false;
    }
    return true;
}

}  // namespace

// This and the next three functions give each template combination a plain function of one common
// signature, which lets RunResampleJobs pick one by pointer.
void FloatBitmapResampleJob(FloatBitmapResampleInfo_t* info, int firstItem, int itemCount)
{
    ResampleItems<false, false>(info, firstItem, itemCount);
}

void FloatBitmapResampleJobPow2(FloatBitmapResampleInfo_t* info, int firstItem, int itemCount)
{
    ResampleItems<false, true>(info, firstItem, itemCount);
}

void FloatBitmapResampleAlphaJob(FloatBitmapResampleInfo_t* info, int firstItem, int itemCount)
{
    ResampleItems<true, false>(info, firstItem, itemCount);
}

void FloatBitmapResampleAlphaJobPow2(FloatBitmapResampleInfo_t* info, int firstItem, int itemCount)
{
    ResampleItems<true, true>(info, firstItem, itemCount);
}

namespace {

FloatBitmapResampleInfo_t MakeResampleInfo(const FloatBitMap_t& source, const FloatBitmapResampleParams_t& params,
                                           FloatBitMap_t& destination)
{
    // Zeroing leaves the kernel and coverage pointers null; ResampleTo must set the kernel before
    // any job runs, and the coverage buffer too in alpha-test mode.
    FloatBitmapResampleInfo_t info = {};
    info.m_pSrcBitmap = &source;
    info.m_pDestBitmap = &destination;
    info.m_nFlags = params.m_nFlags;
    info.m_nSrcWidth = source.NumCols();
    info.m_nSrcHeight = source.NumRows();
    info.m_nSrcDepth = source.NumSlices();
    info.m_flAlphaThreshold = params.m_flAlphaThreshold < 0.0f ? kDefaultResampleThreshold : params.m_flAlphaThreshold;
    info.m_flAlphaHiFreqThreshold =
        params.m_flAlphaHiFreqThreshold < 0.0f ? kDefaultResampleThreshold : params.m_flAlphaHiFreqThreshold;
    // Integer division drops any remainder: 1024 to 256 gives 4, but 1000 to 300 gives 3. An axis
    // that grows gives 0, as does an empty destination axis.
    info.m_nRatioX = destination.NumCols() > 0 ? source.NumCols() / destination.NumCols() : 0;
    info.m_nRatioY = destination.NumRows() > 0 ? source.NumRows() / destination.NumRows() : 0;
    info.m_nRatioZ = destination.NumSlices() > 0 ? source.NumSlices() / destination.NumSlices() : 0;
    return info;
}

// The resampling jobs, a row of the destination each (a slice each for a
// volume), on the float bitmaps' job pool.
void RunResampleJobs(FloatBitmapResampleInfo_t& info, bool alphaTest, bool pow2)
{
    CParallelLoopProcessor<FloatBitmapResampleInfo_t, CLoopFuncJobItemProcessor<FloatBitmapResampleInfo_t> > processor;
    if (alphaTest)
        processor.m_ItemProcessor.Init(pow2 ? FloatBitmapResampleAlphaJobPow2 : FloatBitmapResampleAlphaJob);
    else
        processor.m_ItemProcessor.Init(pow2 ? FloatBitmapResampleJobPow2 : FloatBitmapResampleJob);
    const FloatBitMap_t& destination = *info.m_pDestBitmap;
    const bool rows = destination.NumSlices() <= 1;
    processor.Run(&info, 0, rows ? destination.NumRows() : destination.NumSlices(),
                  rows ? kRowJobsWanted : kSliceJobsWanted, INT_MAX, GetFloatBitMapJobPool());
}

}  // namespace

void FloatBitMap_t::ResampleTo(const FloatBitmapResampleParams_t& params, FloatBitMap_t& destination) const
{
    // Checked before anything is allocated, so this exit has nothing to free and leaves the
    // destination untouched.
    if (NumCols() < 1 || NumRows() < 1 || NumSlices() < 1 || !HasFourStoredChannels(destination))
    {
        Warning("FloatBitMap_t::ResampleTo: a %d x %d x %d image cannot be resampled into this destination\n",
                NumCols(), NumRows(), NumSlices());
        return;
    }
    const bool alphaTest = (params.m_nFlags & FBM_RESAMPLE_ALPHATEST) != 0;
    FloatBitmapResampleInfo_t info = MakeResampleInfo(*this, params, destination);

    ResampleKernel_t kernel;
    ComputeResampleKernel(float(info.m_nRatioX), float(info.m_nRatioY), float(info.m_nRatioZ), kernel);
    if (!kernel.weights || !kernel.splatWeights)
    {
        Warning("FloatBitMap_t::ResampleTo: no kernel for ratios %d x %d x %d\n", info.m_nRatioX, info.m_nRatioY,
                info.m_nRatioZ);
        // One table may exist without the other, so the kernel is released on this path as well.
        FreeResampleKernel(kernel);
        return;
    }
    // The kernel lives on this stack frame and info only points to it, so the jobs must be done
    // before it is freed below.
    info.m_pKernel = &kernel;

    const int64_t sourcePixels = int64_t(NumCols()) * NumRows() * NumSlices();
    if (alphaTest)
    {
        const int64_t bytes = sourcePixels * int64_t(sizeof(float));
        // The size is worked out in 64 bits and capped at INT_MAX. A source of 32768 x 16384
        // pixels needs exactly 2^31 bytes, one more than allowed, and takes the same failure path
        // as a refused allocation.
        info.m_pCoverageError = bytes <= INT_MAX ? static_cast<float*>(g_pMemAlloc->Alloc(size_t(bytes))) : nullptr;
        if (!info.m_pCoverageError)
        {
            Warning("FloatBitMap_t::ResampleTo: no memory for the coverage of a %d x %d x %d image\n", NumCols(),
                    NumRows(), NumSlices());
            FreeResampleKernel(kernel);
            return;
        }
        // The jobs only add to this buffer, so it has to start at zero.
        memset(info.m_pCoverageError, 0, size_t(bytes));
    }

    // The source size decides, since that is what tap positions wrap in. One odd-sized axis rules
    // out masking for all three; a depth of 1 qualifies, its mask of 0 sending every slice
    // position to 0.
    const bool pow2 = IsPowerOfTwo(NumCols()) && IsPowerOfTwo(NumRows()) && IsPowerOfTwo(NumSlices());
    RunResampleJobs(info, alphaTest, pow2);

    if (alphaTest)
    {
        // The order matters: the jobs leave splat totals, this call turns them into errors, and
        // the fix-up reads those errors before the buffer is freed.
        ComputeCoverageErrors(info);
        if (pow2)
            FixUpCoverage<true>(info);
        else
            FixUpCoverage<false>(info);
        g_pMemAlloc->Free(info.m_pCoverageError);
    }
    FreeResampleKernel(kernel);
}
