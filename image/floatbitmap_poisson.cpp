// Editing float bitmaps through their gradients: a Poisson solver that
// rebuilds red, green and blue inside the pixels whose alpha is not 0 from
// prescribed neighbour differences, and the operations built on it.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "image/floatbitmap.h"
#include "keel/dbg.h"

namespace {

// The same index l runs through the two offset tables, the difference images and the pointer
// arrays, so the order of the neighbours must stay the same in all of them.
constexpr int kNeighbourCount = 4;
// Neighbours in difference order: up, left, right, down.
constexpr int kNeighbourDX[kNeighbourCount] = {0, -1, 1, 0};
constexpr int kNeighbourDY[kNeighbourCount] = {-1, 0, 0, 1};

// Regions at least this wide and tall are first solved at half size.
constexpr int kCoarseLevelMinSpan = 25;
// Applied once per level: 2200 sweeps at full size become 8800 at half size and 35200 at quarter
// size. A level has about a quarter of the pixels, so its total work stays roughly equal.
constexpr int kCoarseIterationFactor = 4;
constexpr int kWrapBlendSweeps = 10;
constexpr int kBoostIterations = 2200;
constexpr double kBoostFactor = 1.1;
constexpr int kBlendInIterations = 6000;

int MinInt(int a, int b)
{
    return a < b ? a : b;
}

int MaxInt(int a, int b)
{
    return a > b ? a : b;
}

int ClampInt(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// Direct access to one per-pixel channel of slice 0.
class ChannelPlane
{
public:
    // The channel must be per pixel, since At steps through memory by x and y. The pointer is
    // taken once, so the bitmap must not be set up again while a plane is in use.
    ChannelPlane(FloatBitMap_t& bitmap, int channel)
        : m_pBase(bitmap.ElementPointer<float>(channel)), m_nRowFloats(bitmap.RowStride(channel) / int(sizeof(float)))
    {
    }
    // No bounds check. The row offset is computed in 64 bits so that a large image cannot overflow
    // int.
    float& At(int x, int y) const { return m_pBase[int64_t(y) * m_nRowFloats + x]; }

private:
    float* m_pBase;
    int m_nRowFloats;
};

// Guards the code that addresses or writes red, green and blue by x and y; a constant channel has
// one value for the whole image and cannot hold a result per pixel.
bool StoresRGBPerPixel(const FloatBitMap_t& bitmap)
{
    return bitmap.IsPerElement(FBM_ATTR_RED) && bitmap.IsPerElement(FBM_ATTR_GREEN) &&
           bitmap.IsPerElement(FBM_ATTR_BLUE);
}

// Depth is not compared, because the solver works on the first slice only.
bool SameSize(const FloatBitMap_t& a, const FloatBitMap_t& b)
{
    return a.NumCols() == b.NumCols() && a.NumRows() == b.NumRows();
}

// Red, green and blue of every pixel of slice 0 copied from source.
void CopyRGB(FloatBitMap_t& destination, const FloatBitMap_t& source)
{
    // Alpha is left out on purpose: it is the solver's mask and must survive the copy back into
    // the image.
    for (int channel = 0; channel < 3; ++channel)
    {
        for (int y = 0; y < destination.NumRows(); ++y)
        {
            for (int x = 0; x < destination.NumCols(); ++x)
                destination.Pixel(x, y, channel) = source.Pixel(x, y, channel);
        }
    }
}

// One relaxation sweep of the Poisson solver, from previous into next.
void PoissonSweep(const FloatBitMap_t& mask, FloatBitMap_t* const differences[4], FloatBitMap_t& previous,
                  FloatBitMap_t& next, int x0, int y0, int x1, int y1)
{
    // Reads only previous and writes only next, so the order in which pixels are visited does not
    // affect the result. The bounds are inclusive and must stay one pixel away from the image
    // border, because the neighbours are read without a check.
    for (int channel = 0; channel < 3; ++channel)
    {
        const ChannelPlane old(previous, channel);
        const ChannelPlane out(next, channel);
        const ChannelPlane wanted[kNeighbourCount] = {
            ChannelPlane(*differences[0], channel), ChannelPlane(*differences[1], channel),
            ChannelPlane(*differences[2], channel), ChannelPlane(*differences[3], channel)};
        for (int x = x0; x <= x1; ++x)
        {
            for (int y = y0; y <= y1; ++y)
            {
                // A held pixel is not written at all. That works because both buffers start as
                // copies of the same image, so its value is already right in whichever one is read
                // next.
                if (mask.Pixel(x, y, FBM_ATTR_ALPHA) == 0.0f)
                    continue;
                // Each neighbour plus the wanted difference to it is one estimate of this pixel;
                // the sum collects four of them.
                float sum = 0.0f;
                for (int l = 0; l < kNeighbourCount; ++l)
                    sum += wanted[l].At(x, y) + old.At(x + kNeighbourDX[l], y + kNeighbourDY[l]);
                const float value = old.At(x, y);
                // Goes half of the way to the mean of the four estimates. With value 2, four
                // neighbours of 4 and wanted differences of 0, sum is 16, the mean is 4 and the
                // result is 3.
                out.At(x, y) = value + 0.5f * (0.25f * sum - value);
            }
        }
    }
}

}  // namespace

// The bounds are inclusive. When no alpha is set they come out as x0 = NumCols(), x1 = -1, y0 =
// NumRows(), y1 = -1, an empty range over which the solver's loops do nothing.
void FloatBitMap_t::ComputeAlphaBounds(int& x0, int& y0, int& x1, int& y1) const
{
    // A NaN alpha counts as set.
    auto isSet = [this](int x, int y) { return !(Pixel(x, y, FBM_ATTR_ALPHA) == 0.0f); };
    auto columnHasSet = [&](int x) {
        for (int y = 0; y < NumRows(); ++y)
        {
            if (isSet(x, y))
                return true;
        }
        return false;
    };
    // Scans only columns x0 to x1, captured by reference, so both must be final before the first
    // call; the column searches below therefore have to come before the row searches.
    auto rowHasSet = [&](int y) {
        for (int x = x0; x <= x1; ++x)
        {
            if (isSet(x, y))
                return true;
        }
        return false;
    };
    for (x0 = 0; x0 < NumCols() && !columnHasSet(x0); ++x0)
    {
    }
    for (x1 = NumCols() - 1; x1 >= 0 && !columnHasSet(x1); --x1)
    {
    }
    for (y0 = 0; y0 < NumRows() && !rowHasSet(y0); ++y0)
    {
    }
    for (y1 = NumRows() - 1; y1 >= 0 && !rowHasSet(y1); --y1)
    {
    }
}

namespace {

// Runs before the solver changes any pixel, so a null, wrongly sized or constant-channel
// difference image leaves the image as it was. Only the first misfit is reported.
bool DifferencesFit(const FloatBitMap_t& image, FloatBitMap_t* const differences[4])
{
    for (int l = 0; l < kNeighbourCount; ++l)
    {
        if (!differences[l] || !SameSize(*differences[l], image) || !StoresRGBPerPixel(*differences[l]))
        {
            Warning("FloatBitMap_t::SolvePoisson: difference image %d does not fit a %d x %d image\n", l,
                    image.NumCols(), image.NumRows());
            return false;
        }
    }
    return true;
}

// Solves the half-size problem and moves each pixel towards that solution
// as far as its alpha says, so that the sweeps at this size start close.
void StartFromCoarserLevel(FloatBitMap_t& image, FloatBitMap_t* const differences[4], int iterations)
{
    FloatBitMap_t halvedDifferences[kNeighbourCount];
    FloatBitMap_t* halvedPointers[kNeighbourCount];
    for (int l = 0; l < kNeighbourCount; ++l)
    {
        differences[l]->HalveByBoxFilter(halvedDifferences[l]);
        halvedPointers[l] = &halvedDifferences[l];
    }
    FloatBitMap_t coarse;
    image.HalveByBoxFilter(coarse);
    // This call can recurse into still smaller levels; the recursion ends once the masked region
    // is too small for another halving.
    coarse.SolvePoisson(halvedPointers, iterations * kCoarseIterationFactor);
    for (int y = 0; y < image.NumRows(); ++y)
    {
        // The clamp covers an odd size that is rounded down when halved: with 5 rows halved to 2,
        // y = 4 would ask for row 2, and row 1 is used instead.
        const int cy = MinInt(y / 2, coarse.NumRows() - 1);
        for (int x = 0; x < image.NumCols(); ++x)
        {
            const float alpha = image.Pixel(x, y, FBM_ATTR_ALPHA);
            if (alpha == 0.0f)
                continue;
            const int cx = MinInt(x / 2, coarse.NumCols() - 1);
            for (int channel = 0; channel < 3; ++channel)
            {
                float& value = image.Pixel(x, y, channel);
                // Alpha 1 takes the coarse value outright; alpha 0.25 moves a 2 towards a 6 by a
                // quarter, to 3.
                value = value + (coarse.Pixel(cx, cy, channel) - value) * alpha;
            }
        }
    }
    char name[64];
    snprintf(name, sizeof(name), "sub%dx%d.tga", coarse.NumCols(), coarse.NumRows());
    coarse.WriteTGAImage(name);
    snprintf(name, sizeof(name), "submrg%dx%d.tga", coarse.NumCols(), coarse.NumRows());
    image.WriteTGAImage(name);
}

}  // namespace

void FloatBitMap_t::SolvePoisson(FloatBitMap_t* differences[4], int iterations)
{
    // An image with a constant colour channel is left unchanged without a warning.
    if (!StoresRGBPerPixel(*this) || !DifferencesFit(*this, differences))
        return;
    int x0, y0, x1, y1;
    ComputeAlphaBounds(x0, y0, x1, y1);
    // The outermost rows and columns stay as they are.
    x0 = MaxInt(x0, 1);
    y0 = MaxInt(y0, 1);
    // With the limits above, this keeps all four neighbours of a swept pixel inside the image,
    // which PoissonSweep relies on.
    x1 = MinInt(x1, NumCols() - 2);
    y1 = MinInt(y1, NumRows() - 2);

    // Both bounds are inclusive, so the region needs at least 27 columns and 27 rows: x0 = 1 and
    // x1 = 27 give 26, which passes.
    if (x1 - x0 > kCoarseLevelMinSpan && y1 - y0 > kCoarseLevelMinSpan)
        StartFromCoarserLevel(*this, differences, iterations);

    // Both copies must be made after the coarse step, or the sweeps would start from the old
    // pixels.
    FloatBitMap_t first(*this);
    FloatBitMap_t second(*this);
    FloatBitMap_t* previous = &first;
    FloatBitMap_t* next = &second;
    for (int sweep = 0; sweep < iterations; ++sweep)
    {
        PoissonSweep(*this, differences, *previous, *next, x0, y0, x1, y1);
        // After the swap, previous is the newest result, which is why it is the one copied back,
        // also when iterations is 0.
        FloatBitMap_t* done = next;
        next = previous;
        previous = done;
    }
    CopyRGB(*this, *previous);
}

void FloatBitMap_t::BlendEdgesForWrap()
{
    const int width = NumCols(), height = NumRows();
    if (width < 1 || height < 1 || !StoresRGBPerPixel(*this))
        return;
    // The outermost cells of the gradient images still hold copied pixel values, not differences;
    // the sweeps below never read them.
    FloatBitMap_t base(*this), gradientX(*this), gradientY(*this);
    for (int channel = 0; channel < 3; ++channel)
    {
        for (int y = 1; y <= height - 2; ++y)
        {
            for (int x = 1; x <= width - 2; ++x)
            {
                gradientX.Pixel(x, y, channel) = Pixel(x, y, channel) - Pixel(x + 1, y, channel);
                gradientY.Pixel(x, y, channel) = Pixel(x, y, channel) - Pixel(x, y + 1, channel);
            }
        }
        // Opposite edges meet halfway.
        for (int x = 0; x < width; ++x)
        {
            // Reads this image, not base, so the averages come from unmodified pixels. A bottom
            // value of 6 and a top value of 2 both become 4.
            const float edge = 0.5f * (Pixel(x, height - 1, channel) + Pixel(x, 0, channel));
            base.Pixel(x, height - 1, channel) = base.Pixel(x, 0, channel) = edge;
        }
        for (int y = 0; y < height; ++y)
        {
            const float edge = 0.5f * (Pixel(width - 1, y, channel) + Pixel(0, y, channel));
            base.Pixel(width - 1, y, channel) = base.Pixel(0, y, channel) = edge;
        }
    }

    // Copied after the edges are averaged, since the sweeps write interior pixels only and both
    // buffers need the new edges.
    FloatBitMap_t other(base);
    FloatBitMap_t* previous = &base;
    FloatBitMap_t* next = &other;
    for (int sweep = 0; sweep < kWrapBlendSweeps; ++sweep)
    {
        for (int channel = 0; channel < 3; ++channel)
        {
            for (int y = 1; y <= height - 2; ++y)
            {
                for (int x = 1; x <= width - 2; ++x)
                {
                    const float old = previous->Pixel(x, y, channel);
                    // Estimates the pixel from its lower and right neighbours, so a changed edge
                    // value travels up and left by one pixel per sweep. A pixel 5 with 3 below and
                    // 4 to the right has gradients 2 and 1 and stays at 5; if the 3 becomes 5, the
                    // target is 6 and 5.5 is stored.
                    const float target = 0.5f * (gradientY.Pixel(x, y, channel) + previous->Pixel(x, y + 1, channel) +
                                                 gradientX.Pixel(x, y, channel) + previous->Pixel(x + 1, y, channel));
                    next->Pixel(x, y, channel) = old + 0.5f * (target - old);
                }
            }
        }
        FloatBitMap_t* done = next;
        next = previous;
        previous = done;
    }
    CopyRGB(*this, *previous);
}

void FloatBitMap_t::ComputeDifferences(FloatBitMap_t differences[4]) const
{
    const int width = NumCols(), height = NumRows();
    for (int l = 0; l < kNeighbourCount; ++l)
    {
        differences[l].Setup(width, height, 1);
        for (int channel = 0; channel < 3; ++channel)
        {
            for (int y = 0; y < height; ++y)
            {
                // At the border the clamp makes a pixel its own neighbour, so its difference there
                // is 0. The image must have at least one row and column.
                const int ny = ClampInt(y + kNeighbourDY[l], 0, height - 1);
                for (int x = 0; x < width; ++x)
                {
                    const int nx = ClampInt(x + kNeighbourDX[l], 0, width - 1);
                    differences[l].Pixel(x, y, channel) = Pixel(x, y, channel) - Pixel(nx, ny, channel);
                }
            }
        }
    }
}

void FloatBitMap_t::BoostGradients()
{
    if (NumCols() < 1 || NumRows() < 1 || !IsPerElement(FBM_ATTR_ALPHA))
        return;
    // The differences are taken before anything is modified; scaling them by 1.1 asks the solver
    // for a contrast of 0.55 where two neighbours differed by 0.5.
    FloatBitMap_t differences[kNeighbourCount];
    ComputeDifferences(differences);
    FloatBitMap_t* pointers[kNeighbourCount];
    for (int l = 0; l < kNeighbourCount; ++l)
    {
        pointers[l] = &differences[l];
        for (int channel = 0; channel < 3; ++channel)
        {
            for (int y = 0; y < NumRows(); ++y)
            {
                for (int x = 0; x < NumCols(); ++x)
                {
                    float& value = differences[l].Pixel(x, y, channel);
                    value = float(double(value) * kBoostFactor);
                }
            }
        }
    }
    // Frees the whole interior for the solver, replacing any mask the caller had there; the
    // outermost alphas are not touched.
    for (int y = 1; y < NumRows() - 1; ++y)
    {
        for (int x = 1; x < NumCols() - 1; ++x)
            Pixel(x, y, FBM_ATTR_ALPHA) = 1.0f;
    }
    SolvePoisson(pointers, kBoostIterations);
}

void FloatBitMap_t::BlendInGradients(const FloatBitMap_t& source, int x, int y, int flags)
{
    const int width = NumCols(), height = NumRows();
    if (width < 1 || height < 1 || !IsPerElement(FBM_ATTR_ALPHA) || !StoresRGBPerPixel(source))
        return;
    // Starts from this image's own differences, so pixels that the source does not reach keep
    // theirs.
    FloatBitMap_t differences[kNeighbourCount];
    ComputeDifferences(differences);
    const bool keepStronger = (flags & 1) != 0;
    // The source's outermost pixels are skipped because their neighbours would lie outside it.
    // Source pixel (0, 0) lands on (x, y), and the sum is 64-bit so that extreme offsets cannot
    // overflow.
    for (int j = 1; j <= source.NumRows() - 2; ++j)
    {
        const int64_t targetY = int64_t(y) + j;
        for (int i = 1; i <= source.NumCols() - 2; ++i)
        {
            const int64_t targetX = int64_t(x) + i;
            // The part of the source that falls outside this image is cut off.
            if (targetX < 0 || targetX >= width || targetY < 0 || targetY >= height)
                continue;
            const int tx = int(targetX), ty = int(targetY);
            for (int l = 0; l < kNeighbourCount; ++l)
            {
                const int nx = ClampInt(tx + kNeighbourDX[l], 0, width - 1);
                const int ny = ClampInt(ty + kNeighbourDY[l], 0, height - 1);
                for (int channel = 0; channel < 3; ++channel)
                {
                    float d = source.Pixel(i, j, channel) -
                              source.Pixel(i + kNeighbourDX[l], j + kNeighbourDY[l], channel);
                    if (keepStronger)
                    {
                        const float e = Pixel(tx, ty, channel) - Pixel(nx, ny, channel);
                        // Decided separately for each neighbour and channel, by size and not by
                        // sign: a source difference of 0.1 gives way to -0.3. On a tie the source
                        // wins.
                        if (fabs(double(d)) < fabs(double(e)))
                            d = e;
                    }
                    differences[l].Pixel(tx, ty, channel) = d;
                }
            }
        }
    }
    for (int q = 0; q < height; ++q)
    {
        for (int p = 0; p < width; ++p)
        {
            const bool inside = int64_t(x) + 1 < p && int64_t(p) < int64_t(x) + source.NumCols() - 1 && int64_t(y) + 1 < q &&
                                int64_t(q) < int64_t(y) + source.NumRows() - 1;
            // Overwrites the alpha of the whole slice. Pixels given 0 keep their colour and act as
            // the fixed surroundings to which the solution fits. A source 10 wide at x = 0 frees
            // columns 2 to 8, all of which received source differences.
            Pixel(p, q, FBM_ATTR_ALPHA) = inside ? 1.0f : 0.0f;
        }
    }
    FloatBitMap_t* pointers[kNeighbourCount] = {&differences[0], &differences[1], &differences[2], &differences[3]};
    SolvePoisson(pointers, kBlendInIterations);
}
