// Pixel operations on 4-byte pixels: the area-weighted box-filter resample
// and centring a picture in a larger canvas.
#include <emmintrin.h>
#include <string.h>

#include "image/imageloader.h"
#include "keel/memalloc.h"

namespace {

// The source interval [start, end) that destination cell index covers at
// the given scale, kept inside [0, limit].
struct SourceSpan
{
    float start;
    float end;
};

SourceSpan CoveredSpan(int index, float scale, int limit)
{
    const float centre = (float(index) + 0.5f) * scale;
    SourceSpan span{centre - 0.5f * scale, centre + 0.5f * scale};
    if (span.start < 0.0f)
        span.start = 0.0f;
    if (span.end > float(limit))
        span.end = float(limit);
    return span;
}

// Walks the whole source cells and partial cells of a span: calls
// visit(cell, weight) with the part of the cell inside the span, divided by scale.
template <class Visit>
void WalkSpan(const SourceSpan& span, float scale, Visit visit)
{
    float position = span.start;
    while (position < span.end)
    {
        const int cell = int(position);
        const float cellEnd = float(cell + 1) < span.end ? float(cell + 1) : span.end;
        visit(cell, (cellEnd - position) / scale);
        position = cellEnd;
    }
}

unsigned char RoundToByte(float value)
{
    const int rounded = int(value + 0.5f);
    return rounded > 255 ? 255 : static_cast<unsigned char>(rounded);
}

// The source cells and weights of every destination index along one axis,
// walked once per resample rather than once per destination pixel. The
// weights are the ones WalkSpan gives, so the sums come out bit for bit as
// a walk per pixel makes them.
class AxisTaps
{
public:
    AxisTaps() = default;
    ~AxisTaps() { g_pMemAlloc->Free(m_pMemory); }
    AxisTaps(const AxisTaps&) = delete;
    AxisTaps& operator=(const AxisTaps&) = delete;

    // The taps of the count destination indices from first on; index i of
    // this table is destination index first + i.
    bool Build(int first, int count, float scale, int sourceSize)
    {
        int total = 0;
        for (int index = 0; index < count; ++index)
            WalkSpan(CoveredSpan(first + index, scale, sourceSize), scale, [&total](int, float) { ++total; });
        const size_t bytes = size_t(count + 1) * sizeof(int) + size_t(total) * (sizeof(int) + sizeof(float));
        m_pMemory = g_pMemAlloc->Alloc(bytes);
        if (!m_pMemory)
            return false;
        m_pFirst = static_cast<int*>(m_pMemory);
        m_pCells = m_pFirst + count + 1;
        m_pWeights = reinterpret_cast<float*>(m_pCells + total);
        int tap = 0;
        for (int index = 0; index < count; ++index)
        {
            m_pFirst[index] = tap;
            WalkSpan(CoveredSpan(first + index, scale, sourceSize), scale, [this, &tap](int cell, float weight) {
                m_pCells[tap] = cell;
                m_pWeights[tap] = weight;
                ++tap;
            });
        }
        m_pFirst[count] = tap;
        return true;
    }

    int First(int index) const { return m_pFirst[index]; }
    int End(int index) const { return m_pFirst[index + 1]; }
    int Cell(int tap) const { return m_pCells[tap]; }
    float Weight(int tap) const { return m_pWeights[tap]; }

private:
    void* m_pMemory = nullptr;
    int* m_pFirst = nullptr;
    int* m_pCells = nullptr;
    float* m_pWeights = nullptr;
};

// The four bytes of a pixel as four floats.
__m128 PixelAsFloats(const unsigned char* pixel)
{
    int bytes;
    memcpy(&bytes, pixel, sizeof(bytes));
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
}

// One destination pixel: the source cells of its rows and columns, each
// byte weighted by the product of its column and row weights, summed rows
// first, then columns, as the walk per pixel sums them. The four bytes are
// summed side by side; each lane rounds as a single float would.
void ResamplePixel(const unsigned char* source, size_t sourceRowBytes, const AxisTaps& rows, int row,
                   const AxisTaps& columns, int column, unsigned char* out)
{
    __m128 sums = _mm_setzero_ps();
    for (int rowTap = rows.First(row); rowTap < rows.End(row); ++rowTap)
    {
        const unsigned char* sourceLine = source + size_t(rows.Cell(rowTap)) * sourceRowBytes;
        const float rowWeight = rows.Weight(rowTap);
        for (int columnTap = columns.First(column); columnTap < columns.End(column); ++columnTap)
        {
            const unsigned char* pixel = sourceLine + size_t(columns.Cell(columnTap)) * kRgbaPixelBytes;
            const __m128 weight = _mm_set1_ps(columns.Weight(columnTap) * rowWeight);
            sums = _mm_add_ps(sums, _mm_mul_ps(PixelAsFloats(pixel), weight));
        }
    }
    float sum[kRgbaPixelBytes];
    _mm_storeu_ps(sum, sums);
    for (int i = 0; i < kRgbaPixelBytes; ++i)
        out[i] = RoundToByte(sum[i]);
}

}  // namespace

int BoxFilterResampleRGBA(const unsigned char* source, int sourceWidth, int sourceHeight, unsigned char* destination,
                          int destinationWidth, int destinationHeight)
{
    const ResampleWindow whole{destinationWidth, destinationHeight, 0, 0, destinationWidth, destinationHeight};
    return BoxFilterResampleWindowRGBA(source, sourceWidth, sourceHeight, whole, destination);
}

int BoxFilterResampleWindowRGBA(const unsigned char* source, int sourceWidth, int sourceHeight,
                                const ResampleWindow& window, unsigned char* destination)
{
    if (!source || !destination)
        return IMAGE_RESULT_READ_FAILED;
    if (sourceWidth <= 0 || sourceHeight <= 0 || window.width <= 0 || window.height <= 0)
        return IMAGE_RESULT_OK;
    if (sourceWidth > kMaxResampleDimension || sourceHeight > kMaxResampleDimension ||
        window.scaledWidth > kMaxResampleDimension || window.scaledHeight > kMaxResampleDimension)
        return IMAGE_RESULT_UNSUPPORTED;
    if (window.left < 0 || window.top < 0 || window.width > window.scaledWidth - window.left ||
        window.height > window.scaledHeight - window.top)
        return IMAGE_RESULT_UNSUPPORTED;

    const float scaleX = float(sourceWidth) / float(window.scaledWidth);
    const float scaleY = float(sourceHeight) / float(window.scaledHeight);
    AxisTaps columns, rows;
    if (!columns.Build(window.left, window.width, scaleX, sourceWidth) ||
        !rows.Build(window.top, window.height, scaleY, sourceHeight))
        return IMAGE_RESULT_OUT_OF_MEMORY;

    const size_t sourceRowBytes = size_t(sourceWidth) * kRgbaPixelBytes;
    const size_t destinationRowBytes = size_t(window.width) * kRgbaPixelBytes;
    for (int row = 0; row < window.height; ++row)
    {
        unsigned char* out = destination + size_t(row) * destinationRowBytes;
        for (int column = 0; column < window.width; ++column, out += kRgbaPixelBytes)
            ResamplePixel(source, sourceRowBytes, rows, row, columns, column, out);
    }
    return IMAGE_RESULT_OK;
}

int CenterInCanvasRGBA(const unsigned char* source, int sourceWidth, int sourceHeight, unsigned char* destination,
                       int destinationWidth, int destinationHeight)
{
    if (!source || !destination)
        return IMAGE_RESULT_READ_FAILED;
    if (destinationWidth > 0 && destinationHeight > 0)
        memset(destination, 0, size_t(destinationWidth) * size_t(destinationHeight) * kRgbaPixelBytes);
    if (destinationWidth < sourceWidth || destinationHeight < sourceHeight)
        return IMAGE_RESULT_DECODE_FAILED;
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return IMAGE_RESULT_OK;

    const int left = (destinationWidth - sourceWidth) / 2;
    const int top = (destinationHeight - sourceHeight) / 2;
    const size_t sourceRowBytes = size_t(sourceWidth) * kRgbaPixelBytes;
    const size_t destinationRowBytes = size_t(destinationWidth) * kRgbaPixelBytes;
    for (int row = 0; row < sourceHeight; ++row)
    {
        memcpy(destination + size_t(top + row) * destinationRowBytes + size_t(left) * kRgbaPixelBytes,
               source + size_t(row) * sourceRowBytes, sourceRowBytes);
    }
    return IMAGE_RESULT_OK;
}
