// Pixel operations on 4-byte pixels: the area-weighted box-filter resample
// and centring a picture in a larger canvas.
#include <string.h>

#include "image/imageloader.h"

namespace {

constexpr int kPixelBytes = 4;
// Above this a float no longer tells neighbouring pixel edges apart, and the
// walk over source cells would stop advancing.
constexpr int kMaxResampleDimension = 1 << 24;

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

}  // namespace

int BoxFilterResampleRGBA(const unsigned char* source, int sourceWidth, int sourceHeight, unsigned char* destination,
                          int destinationWidth, int destinationHeight)
{
    if (!source || !destination)
        return IMAGE_RESULT_READ_FAILED;
    if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return IMAGE_RESULT_OK;
    if (sourceWidth > kMaxResampleDimension || sourceHeight > kMaxResampleDimension ||
        destinationWidth > kMaxResampleDimension || destinationHeight > kMaxResampleDimension)
        return IMAGE_RESULT_UNSUPPORTED;

    const float scaleX = float(sourceWidth) / float(destinationWidth);
    const float scaleY = float(sourceHeight) / float(destinationHeight);
    const size_t sourceRowBytes = size_t(sourceWidth) * kPixelBytes;
    const size_t destinationRowBytes = size_t(destinationWidth) * kPixelBytes;

    for (int row = 0; row < destinationHeight; ++row)
    {
        const SourceSpan rows = CoveredSpan(row, scaleY, sourceHeight);
        for (int column = 0; column < destinationWidth; ++column)
        {
            const SourceSpan columns = CoveredSpan(column, scaleX, sourceWidth);
            float sums[kPixelBytes] = {};
            WalkSpan(rows, scaleY, [&](int sourceRow, float rowWeight) {
                const unsigned char* sourceLine = source + size_t(sourceRow) * sourceRowBytes;
                WalkSpan(columns, scaleX, [&](int sourceColumn, float columnWeight) {
                    const unsigned char* pixel = sourceLine + size_t(sourceColumn) * kPixelBytes;
                    const float weight = columnWeight * rowWeight;
                    for (int i = 0; i < kPixelBytes; ++i)
                        sums[i] += float(pixel[i]) * weight;
                });
            });
            unsigned char* out = destination + size_t(row) * destinationRowBytes + size_t(column) * kPixelBytes;
            for (int i = 0; i < kPixelBytes; ++i)
                out[i] = RoundToByte(sums[i]);
        }
    }
    return IMAGE_RESULT_OK;
}

int CenterInCanvasRGBA(const unsigned char* source, int sourceWidth, int sourceHeight, unsigned char* destination,
                       int destinationWidth, int destinationHeight)
{
    if (!source || !destination)
        return IMAGE_RESULT_READ_FAILED;
    if (destinationWidth > 0 && destinationHeight > 0)
        memset(destination, 0, size_t(destinationWidth) * size_t(destinationHeight) * kPixelBytes);
    if (destinationWidth < sourceWidth || destinationHeight < sourceHeight)
        return IMAGE_RESULT_DECODE_FAILED;
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return IMAGE_RESULT_OK;

    const int left = (destinationWidth - sourceWidth) / 2;
    const int top = (destinationHeight - sourceHeight) / 2;
    const size_t sourceRowBytes = size_t(sourceWidth) * kPixelBytes;
    const size_t destinationRowBytes = size_t(destinationWidth) * kPixelBytes;
    for (int row = 0; row < sourceHeight; ++row)
    {
        memcpy(destination + size_t(top + row) * destinationRowBytes + size_t(left) * kPixelBytes,
               source + size_t(row) * sourceRowBytes, sourceRowBytes);
    }
    return IMAGE_RESULT_OK;
}
