/*
 * Keeps a three-dimensional grid of attributes as structure-of-arrays planes and works on them
 * four columns at a time with SSE. Attribute types are set first; AllocateStorage then adds up
 * their sizes and LayOutFields cuts two shared blocks into planes and constants, while a type set
 * after that gets a block of its own. A constant is one group of four that stands for the whole
 * grid. Operations check their attributes before touching memory and report a mismatch with a
 * warning. Copies, float fills and the distance field can split their rows into jobs on a
 * CCallQueue.
 */
#include "image/soacontainer.h"

#include <limits.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <utility>

#include <emmintrin.h>

#include "foundation/alignedalloc.h"
#include "image/parallel.h"
#include "keel/dbg.h"
#include "math/random.h"

namespace {

// The comparison is strict: an element of exactly 0.9 counts as outside in DistanceRowJob.
constexpr float kDistanceThreshold = 0.9f;
// Start value of the min and max reductions, negated for max, so that the first finite element
// replaces or equals it.
constexpr float kLargestFloat = 3.4028235e38f;
constexpr int kVectorGroupFloats = 12;  // x, y and z of four columns

// Storage of every undefined attribute: one zero group of any type. Nothing
// writes it: the operations refuse undefined attributes.
alignas(16) const uint8_t g_SOAZeroBlock[48] = {};

// The address doubles as the mark of an undefined attribute: HasStorage and SetAttributeType
// compare against it. The cast only lets it sit in m_pData beside writable planes; storing through
// it would be undefined behaviour, as the array is const.
uint8_t* SharedZeroBlock()
{
    return const_cast<uint8_t*>(g_SOAZeroBlock);
}

// The table is indexed by the type's value, so a new type needs an entry here and a wider range
// check. Unknown or undefined types give 0 bytes, which keeps them out of the size sums.
int ElementSize(int type)
{
    static const int sizes[] = {4, 12, 4, 4};
    return type >= SOA_FLOAT && type <= SOA_FOURBYTE_3 ? sizes[type] : 0;
}

// Aligned to 16 bytes because the loops use _mm_load_ps and _mm_store_ps, which fault on other
// addresses. An empty request gives null, so callers must tell "nothing to store" from "no memory"
// by the size. The upper limit matches the int sizes and strides kept by the class.
uint8_t* AllocAligned(int64_t size)
{
    if (size <= 0 || size > INT_MAX)
        return nullptr;
    return static_cast<uint8_t*>(MemAlloc_AllocAligned16(size_t(size)));
}

void FreeAligned(uint8_t* block)
{
    MemAlloc_FreeAligned16(block);
}

// Large grids are cut into 32 row ranges (the last takes the rest), small
// ones into single rows.
template <class PUSH>
void ForEachRowRange(int rows, PUSH push)
{
    // With 70 rows there are 32 jobs of 2 rows, and the last starts at row 62 and takes 8. With 5
    // rows there are 5 jobs of one row, and with none push is not called. The ranges do not
    // overlap, so jobs can write their rows without locking.
    const int jobs = rows >= 32 ? 32 : rows;
    const int rowsPerJob = rows >= 32 ? rows / 32 : 1;
    for (int job = 0; job < jobs; ++job)
    {
        const int first = job * rowsPerJob;
        push(first, job == jobs - 1 ? rows - first : rowsPerJob);
    }
}

// Clips a source span [first, last] placed at destination start to both
// grids; false when nothing is left.
bool ClipSpan(int64_t& first, int64_t& last, int64_t& destination, int sourceSize, int destinationSize)
{
    // Both ends are inclusive. The low sides are clipped first because the limits on last depend
    // on the final first and destination. Span [-2, 5] placed at 1, with both grids 4 wide: first
    // becomes 0 and destination 3, last drops to 3 and then to 0, leaving source 0 to be copied to
    // 3.
    if (first < 0)
    {
        destination -= first;
        first = 0;
    }
    if (destination < 0)
    {
        first -= destination;
        destination = 0;
    }
    if (last > sourceSize - 1)
        last = sourceSize - 1;
    if (destination + (last - first) > destinationSize - 1)
        last = first + (destinationSize - 1 - destination);
    return last >= first;
}

// A bilinear ramp over rows of groups of four floats, the groups groupStride
// floats apart (4 for a float plane, 12 for a vector component).
struct Ramp_t
{
    // The left and right values belong to the first and last real column. Pad columns are filled
    // too and simply continue the slope beyond the right value.
    float topLeft, topRight, bottomLeft, bottomRight;
};

// Walks down the left and right edges by a fixed step per row and interpolates between them across
// the row. From 0 to 7 over 8 columns the step is 1: the first group is 0, 1, 2, 3 and adding 4 to
// each lane gives 4, 5, 6, 7. Values are accumulated, so small rounding errors can build up along
// a row.
void FillRamp(uint8_t* plane, int rowStride, int rows, int groups, int groupStride, const Ramp_t& ramp, float inverseColumns,
              float inverseRows)
{
    float left = ramp.topLeft;
    float right = ramp.topRight;
    const float leftStep = (ramp.bottomLeft - ramp.topLeft) * inverseRows;
    const float rightStep = (ramp.bottomRight - ramp.topRight) * inverseRows;
    for (int row = 0; row < rows; ++row)
    {
        float* group = reinterpret_cast<float*>(plane + int64_t(row) * rowStride);
        const float step = (right - left) * inverseColumns;
        __m128 lanes = _mm_setr_ps(left, left + step, left + 2.0f * step, left + 3.0f * step);
        const __m128 groupStep = _mm_set1_ps(4.0f * step);
        for (int g = 0; g < groups; ++g, group += groupStride)
        {
            // Needs a 16-byte aligned address. The plane start is aligned, and row strides are
            // multiples of 16 because the padded column count is a multiple of 4.
            _mm_store_ps(group, lanes);
            lanes = _mm_add_ps(lanes, groupStep);
        }
        left += leftStep;
        right += rightStep;
    }
}

// Turns a count into one over the number of steps between its first and last element: 5 gives
// 0.25. A single row or column has no step, so 0 avoids the division by zero and the ramp keeps
// its top or left value.
float Reciprocal(int count)
{
    return count > 1 ? float(1.0 / double(count - 1)) : 0.0f;
}

// SSE has no exponential instruction, so the lanes go through memory and expf one by one.
__m128 ExpLanes(__m128 exponent)
{
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, exponent);
    for (float& lane : lanes)
        lane = expf(lane);
    return _mm_load_ps(lanes);
}

// k . v of four vector elements.
__m128 DotLanes(const float* group, float kx, float ky, float kz)
{
    // A vector group holds four x, then four y, then four z, hence the offsets 4 and 8. The result
    // has one dot product per column.
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(group), _mm_set1_ps(kx)),
                                 _mm_mul_ps(_mm_load_ps(group + 4), _mm_set1_ps(ky))),
                      _mm_mul_ps(_mm_load_ps(group + 8), _mm_set1_ps(kz)));
}

}  // namespace

// ---- Set-up and memory -------------------------------------------------------------

CSOAContainer::CSOAContainer()
{
    ResetLayout();
}

CSOAContainer::~CSOAContainer()
{
    Purge();
}

// Forgets all pointers without freeing them, so on a container that owns blocks FreeBlocks must
// run first, as Purge does. The constructor calls it alone because nothing has been allocated yet.
void CSOAContainer::ResetLayout()
{
    m_nColumns = m_nRows = m_nSlices = 0;
    m_nPaddedColumns = m_nGroupsPerRow = 0;
    m_pPerElementBlock = nullptr;
    m_pConstantBlock = nullptr;
    m_nPerElementMask = 0;
    m_nThreaded = 0;
    for (int i = 0; i < MAX_SOA_FIELDS; ++i)
    {
        m_pData[i] = SharedZeroBlock();
        m_nType[i] = SOA_UNDEFINED;
        m_nColumnStride[i] = m_nRowStride[i] = m_nSliceStride[i] = 0;
        m_pSeparateBlock[i] = nullptr;
    }
}

// The list holds pairs of attribute and type, ended by -1 in an attribute place or by count. An
// unpaired last entry is ignored. Attributes set this way are per element; constants need
// SetAttributeType.
void CSOAContainer::DefineAttributes(const int* list, int count)
{
    for (int i = 0; i + 1 < count && list[i] != -1; i += 2)
        SetAttributeType(list[i], list[i + 1], true);
}

int CSOAContainer::AttributeType(int attribute) const
{
    return IsValidAttribute(attribute) ? m_nType[attribute] : SOA_UNDEFINED;
}

bool CSOAContainer::IsPerElement(int attribute) const
{
    return IsValidAttribute(attribute) && m_nType[attribute] != SOA_UNDEFINED &&
           (m_nPerElementMask & (1u << attribute)) != 0;
}

// Behaves differently before and after allocation. Before it, the type can still be changed or
// removed, since only the description is stored. After it, a defined attribute is fixed and an
// undefined one gets its own block, leaving the existing planes where they are.
void CSOAContainer::SetAttributeType(int attribute, int type, bool perElement)
{
    if (!IsValidAttribute(attribute) || type < SOA_UNDEFINED || type > SOA_FOURBYTE_3)
    {
        Warning("CSOAContainer::SetAttributeType - ERROR, attribute %d cannot take type %d!\n", attribute, type);
        return;
    }
    const uint32_t bit = 1u << attribute;
    if (!HasAllocatedMemory())
    {
        // Only the description; AllocateStorage places the attribute.
        if (type == SOA_UNDEFINED || !perElement)
            m_nPerElementMask &= ~bit;
        else
            m_nPerElementMask |= bit;
        m_nType[attribute] = type;
        // A defined attribute that has no memory yet is marked by null and an undefined one by the
        // zero block. HasStorage refuses both, so operations called too early only warn.
        if (type == SOA_UNDEFINED)
            m_pData[attribute] = SharedZeroBlock();
        else if (m_pData[attribute] == SharedZeroBlock())
            m_pData[attribute] = nullptr;
        return;
    }
    // Setting the same type again is a quiet no-op, even when perElement differs from the first
    // call.
    if (m_nType[attribute] != SOA_UNDEFINED)
    {
        if (m_nType[attribute] != type)
            Warning("CSOAContainer::SetAttributeType - ERROR, trying to change type of previously-defined attribute %d!\n",
                    attribute);
        return;
    }
    if (type == SOA_UNDEFINED)
        return;

    // A new attribute of an allocated grid gets a block of its own.
    m_nType[attribute] = type;
    const int elementSize = ElementSize(type);
    if (perElement)
    {
        // The type and the mask bit must be in place before GetAttributeDataSize is called,
        // because it uses them to choose between a full plane and a single group. A constant keeps
        // the zero strides that undefined attributes have.
        m_nPerElementMask |= bit;
        m_nColumnStride[attribute] = elementSize;
        m_nRowStride[attribute] = elementSize * m_nPaddedColumns;
        m_nSliceStride[attribute] = m_nRowStride[attribute] * m_nRows;
    }
    const int size = GetAttributeDataSize(attribute);
    uint8_t* block = AllocAligned(size);
    if (!block)
    {
        // A grid without elements gives size 0 and so no block; that is not worth a warning. In
        // both cases the description is rolled back, so the attribute reads as undefined and not
        // as defined without data.
        if (size > 0)
            Warning("CSOAContainer::SetAttributeType - ERROR, no memory for attribute %d!\n", attribute);
        m_nType[attribute] = SOA_UNDEFINED;
        m_nPerElementMask &= ~bit;
        m_nColumnStride[attribute] = m_nRowStride[attribute] = m_nSliceStride[attribute] = 0;
        return;
    }
    // Constants start at zero, as they do in AllocateStorage. A new plane is not cleared here and
    // must be filled before it is read.
    if (!perElement)
        memset(block, 0, size_t(size));
    m_pData[attribute] = block;
    m_pSeparateBlock[attribute] = block;
}

// Exchanges ownership without copying elements. The data pointers stay valid because they point
// into heap blocks or at the zero block common to all containers, never into the object itself. A
// new member must be added here, or the two containers would end up with mixed state.
void CSOAContainer::Swap(CSOAContainer& other)
{
    std::swap(m_nColumns, other.m_nColumns);
    std::swap(m_nRows, other.m_nRows);
    std::swap(m_nSlices, other.m_nSlices);
    std::swap(m_nPaddedColumns, other.m_nPaddedColumns);
    std::swap(m_nGroupsPerRow, other.m_nGroupsPerRow);
    std::swap(m_pPerElementBlock, other.m_pPerElementBlock);
    std::swap(m_pData, other.m_pData);
    std::swap(m_nType, other.m_nType);
    std::swap(m_nColumnStride, other.m_nColumnStride);
    std::swap(m_nRowStride, other.m_nRowStride);
    std::swap(m_nSliceStride, other.m_nSliceStride);
    std::swap(m_nPerElementMask, other.m_nPerElementMask);
    std::swap(m_pConstantBlock, other.m_pConstantBlock);
    std::swap(m_pSeparateBlock, other.m_pSeparateBlock);
    std::swap(m_nThreaded, other.m_nThreaded);
}

// Counts pad columns, since they are part of the plane: 5 columns, 3 rows and 2 slices of floats
// take 3 * 8 * 2 * 4 = 192 bytes. A constant takes one group, 16 bytes for a float or 48 for a
// vector.
int CSOAContainer::GetAttributeDataSize(int attribute) const
{
    if (!IsValidAttribute(attribute) || m_nType[attribute] == SOA_UNDEFINED)
        return 0;
    const int elementSize = ElementSize(m_nType[attribute]);
    if (!IsPerElement(attribute))
        return elementSize * 4;
    // AllocateStorage keeps every plane's byte count within an int.
    return int(int64_t(m_nRows) * m_nPaddedColumns * m_nSlices * elementSize);
}

// Drops the old contents and builds the grid from the attribute types set so far. Attributes that
// had a block of their own move into the shared blocks here. If the grid cannot be stored it
// becomes 0 x 0 x 0, but the types remain and the constants still get memory.
void CSOAContainer::AllocateStorage(int columns, int rows, int slices)
{
    FreeBlocks();

    // Rows are rounded up to whole groups of four so that SSE loops need no special last step: 10
    // columns are stored as 12. With 4 rows and 1 slice, a float plane then takes 192 bytes and a
    // vector plane 576.
    const int64_t paddedColumns = (int64_t(columns) + 3) & ~int64_t(3);
    int64_t perElementBytes = 0;
    int64_t constantBytes = 0;
    for (int i = 0; i < MAX_SOA_FIELDS; ++i)
    {
        if (m_nType[i] == SOA_UNDEFINED)
            continue;
        if (IsPerElement(i))
            perElementBytes += int64_t(rows) * paddedColumns * slices * ElementSize(m_nType[i]);
        else
            constantBytes += ElementSize(m_nType[i]) * 4;
    }
    const bool sizesValid = columns >= 0 && rows >= 0 && slices >= 0 && perElementBytes <= INT_MAX;
    if (!sizesValid)
    {
        Warning("CSOAContainer::AllocateStorage - ERROR, a %d x %d x %d grid cannot be stored!\n", columns, rows, slices);
        columns = rows = slices = 0;
        perElementBytes = 0;
    }
    m_pPerElementBlock = AllocAligned(perElementBytes);
    // A null block is a failure only when bytes were asked for. The sizes go to zero so that no
    // loop runs over planes that do not exist.
    if (perElementBytes > 0 && !m_pPerElementBlock)
    {
        Warning("CSOAContainer::AllocateStorage - ERROR, no memory for a %d x %d x %d grid!\n", columns, rows, slices);
        columns = rows = slices = 0;
    }
    m_pConstantBlock = AllocAligned(constantBytes);
    if (m_pConstantBlock)
        memset(m_pConstantBlock, 0, size_t(constantBytes));

    m_nColumns = columns;
    m_nRows = rows;
    m_nSlices = slices;
    m_nPaddedColumns = (columns + 3) & ~3;
    m_nGroupsPerRow = (columns + 3) >> 2;
    // Must come after the size members are set, because strides and plane starts are computed from
    // them.
    LayOutFields();
    // Uses threads above 256 elements per slice, so a 16 x 16 grid stays on the calling thread.
    // This replaces any mode chosen earlier with SetThreadedFlag.
    m_nThreaded = int64_t(m_nRows) * m_nColumns > 256 ? 1 : 0;
}

// Hands out consecutive pieces of the two shared blocks in attribute order. The pieces have to add
// up to what AllocateStorage summed, so a change to one size formula needs the same change in the
// other. Each piece is a multiple of 16 bytes, which keeps the next one aligned. Without a block
// the pointers stay null and HasStorage refuses the attribute.
void CSOAContainer::LayOutFields()
{
    uint8_t* nextPlane = m_pPerElementBlock;
    uint8_t* nextConstant = m_pConstantBlock;
    for (int i = 0; i < MAX_SOA_FIELDS; ++i)
    {
        const int elementSize = ElementSize(m_nType[i]);
        if (m_nType[i] == SOA_UNDEFINED)
        {
            m_pData[i] = SharedZeroBlock();
            m_nColumnStride[i] = m_nRowStride[i] = m_nSliceStride[i] = 0;
        }
        else if (IsPerElement(i))
        {
            m_nColumnStride[i] = elementSize;
            m_nRowStride[i] = elementSize * m_nPaddedColumns;
            m_nSliceStride[i] = m_nRowStride[i] * m_nRows;
            m_pData[i] = nextPlane;
            if (nextPlane)
                nextPlane += int64_t(m_nSliceStride[i]) * m_nSlices;
        }
        else
        {
            m_nColumnStride[i] = m_nRowStride[i] = m_nSliceStride[i] = 0;
            m_pData[i] = nextConstant;
            if (nextConstant)
                nextConstant += elementSize * 4;
        }
    }
}

// Releases the memory but keeps types, mask and grid sizes, so AllocateStorage can lay the same
// attributes out again. Pointers of defined attributes become null so that they do not dangle;
// undefined ones go on pointing at the zero block.
void CSOAContainer::FreeBlocks()
{
    FreeAligned(m_pConstantBlock);
    FreeAligned(m_pPerElementBlock);
    m_pConstantBlock = nullptr;
    m_pPerElementBlock = nullptr;
    for (int i = 0; i < MAX_SOA_FIELDS; ++i)
    {
        FreeAligned(m_pSeparateBlock[i]);
        m_pSeparateBlock[i] = nullptr;
        if (m_nType[i] != SOA_UNDEFINED)
            m_pData[i] = nullptr;
    }
}

// Unlike FreeBlocks, this also forgets the attribute types, so they have to be set again before
// the next AllocateStorage.
void CSOAContainer::Purge()
{
    FreeBlocks();
    ResetLayout();
}

// Mode -1 applies the same 256-element rule as AllocateStorage; any other value is stored as
// given, and nonzero means threaded. The choice lasts until the next AllocateStorage, Purge or
// Swap.
int CSOAContainer::SetThreadedFlag(int mode)
{
    m_nThreaded = mode == -1 ? (int64_t(m_nColumns) * m_nRows > 256 ? 1 : 0) : mode;
    return m_nThreaded;
}

// ---- Checks --------------------------------------------------------------------------

bool CSOAContainer::HasStorage(int attribute, int type, bool allowConstant) const
{
    // The index is checked first, so callers can pass unchecked attribute numbers and use m_nType
    // of the same attribute in later conditions of the same expression. SOA_UNDEFINED as type
    // means that any type will do.
    if (!IsValidAttribute(attribute) || m_nType[attribute] == SOA_UNDEFINED)
        return false;
    if (type != SOA_UNDEFINED && m_nType[attribute] != type)
        return false;
    if (!m_pData[attribute] || m_pData[attribute] == SharedZeroBlock())
        return false;
    return allowConstant || IsPerElement(attribute);
}

// For operations that walk the whole grid: a constant has only one group, and such a loop would
// run past its end.
bool CSOAContainer::HasPlane(int attribute, int type) const
{
    return HasStorage(attribute, type, false);
}

// Equal sizes also mean equal padding, so two planes of the same type have identical layouts and
// can be walked with one group index.
bool CSOAContainer::SameGrid(const CSOAContainer& other) const
{
    return m_nColumns == other.m_nColumns && m_nRows == other.m_nRows && m_nSlices == other.m_nSlices;
}

void CSOAContainer::ReportMismatch(const char* operation) const
{
    Warning("CSOAContainer::%s - ERROR, attributes or grid sizes do not fit the operation!\n", operation);
}

// Constants have zero strides, so any row and slice lead to their single group. The offset is
// computed in 64 bits, and the row and slice are not checked.
uint8_t* CSOAContainer::RowPointer(int attribute, int row, int slice) const
{
    return m_pData[attribute] + int64_t(slice) * m_nSliceStride[attribute] + int64_t(row) * m_nRowStride[attribute];
}

// A group takes 48 bytes: four x, four y, four z. Column 6, component 1 is at 1 * 48 + 1 * 16 + 2
// * 4 = 72 bytes from the row start.
float* CSOAContainer::VectorComponentPointer(int vectorAttribute, int component, int x, int y, int z)
{
    return reinterpret_cast<float*>(RowPointer(vectorAttribute, y, z) + (x >> 2) * 48 + component * 16 + (x & 3) * 4);
}

const float* CSOAContainer::VectorComponentPointer(int vectorAttribute, int component, int x, int y, int z) const
{
    return const_cast<CSOAContainer*>(this)->VectorComponentPointer(vectorAttribute, component, x, y, z);
}

// ---- Copies and conversions -----------------------------------------------------------

void CSOAContainer::CopyAttribute(int sourceAttribute, int destinationAttribute)
{
    // The order of the conditions matters: the source index is proven valid before its type is
    // read. The byte counts must match because the copy is one memcpy of the whole attribute, pad
    // columns included.
    if (!HasStorage(sourceAttribute, SOA_UNDEFINED, true) ||
        !HasStorage(destinationAttribute, m_nType[sourceAttribute], true) ||
        GetAttributeDataSize(sourceAttribute) != GetAttributeDataSize(destinationAttribute))
    {
        ReportMismatch("CopyAttribute");
        return;
    }
    if (sourceAttribute != destinationAttribute)
        memcpy(m_pData[destinationAttribute], m_pData[sourceAttribute], size_t(GetAttributeDataSize(sourceAttribute)));
}

void CSOAContainer::CopyAttributeFrom(const CSOAContainer& other, int destinationAttribute, int sourceAttribute)
{
    // -1 stands for the same attribute number in the other container. A constant destination needs
    // only a source at least as large and receives its first group; a per-element destination
    // needs the same grid.
    if (sourceAttribute == -1)
        sourceAttribute = destinationAttribute;
    const bool constantDestination = !IsPerElement(destinationAttribute);
    if (!HasStorage(destinationAttribute, SOA_UNDEFINED, true) ||
        !other.HasStorage(sourceAttribute, m_nType[destinationAttribute], true) ||
        other.GetAttributeDataSize(sourceAttribute) < GetAttributeDataSize(destinationAttribute) ||
        (!constantDestination && !SameGrid(other)))
    {
        ReportMismatch("CopyAttributeFrom");
        return;
    }
    // Copying an attribute onto itself has no effect, and memcpy must not be given overlapping
    // ranges.
    if (&other == this && sourceAttribute == destinationAttribute)
        return;
    if (constantDestination || !m_nThreaded)
    {
        memcpy(m_pData[destinationAttribute], other.m_pData[sourceAttribute],
               size_t(GetAttributeDataSize(destinationAttribute)));
        return;
    }
    CopyRowsInParallel(other, destinationAttribute, sourceAttribute);
}

// Splits by rows, not slices, so a grid with a single slice also gets several jobs. Each job
// covers its rows in every slice.
void CSOAContainer::CopyRowsInParallel(const CSOAContainer& other, int destinationAttribute, int sourceAttribute)
{
    CCallQueue queue;
    ForEachRowRange(m_nRows, [&](int firstRow, int rowCount) {
        queue.PushCall(this, &CSOAContainer::CopyRowsJob, firstRow, rowCount, 0, m_nSlices, &other,
                       destinationAttribute, sourceAttribute);
    });
    queue.RunInParallel();
}

void CSOAContainer::CopyRowsJob(int firstRow, int rowCount, int firstSlice, int endSlice, const CSOAContainer* other,
                                int destinationAttribute, int sourceAttribute)
{
    // Rows of one slice lie next to each other without gaps, so a job needs one memcpy per slice.
    // The destination's stride serves both sides, which relies on the same grid and type checked
    // by CopyAttributeFrom.
    const size_t bytes = size_t(rowCount) * size_t(m_nRowStride[destinationAttribute]);
    for (int slice = firstSlice; slice < endSlice; ++slice)
        memcpy(RowPointer(destinationAttribute, firstRow, slice), other->RowPointer(sourceAttribute, firstRow, slice),
               bytes);
}

void CSOAContainer::PackVectorAttribute(const CSOAContainer& other, int destinationVector, int sourceX, int sourceY,
                                        int sourceZ)
{
    if (!HasPlane(destinationVector, SOA_VECTOR) || !other.HasPlane(sourceX, SOA_FLOAT) ||
        !other.HasPlane(sourceY, SOA_FLOAT) || !other.HasPlane(sourceZ, SOA_FLOAT) || !SameGrid(other))
    {
        ReportMismatch("PackVectorAttribute");
        return;
    }
    float* destination = reinterpret_cast<float*>(m_pData[destinationVector]);
    const float* sources[3] = {reinterpret_cast<const float*>(other.m_pData[sourceX]),
                               reinterpret_cast<const float*>(other.m_pData[sourceY]),
                               reinterpret_cast<const float*>(other.m_pData[sourceZ])};
    // Rows and slices follow each other without gaps, so one running index covers the plane. Group
    // g starts at float g * 4 in a float plane and at g * 12 in the vector plane; pad columns are
    // copied along.
    for (int64_t g = 0; g < GroupCount(); ++g)
    {
        for (int c = 0; c < 3; ++c)
            _mm_store_ps(destination + g * kVectorGroupFloats + c * 4, _mm_load_ps(sources[c] + g * 4));
    }
}

void CSOAContainer::UnpackVectorAttribute(const CSOAContainer& other, int sourceVector, int destinationX,
                                          int destinationY, int destinationZ)
{
    if (!other.HasPlane(sourceVector, SOA_VECTOR) || !HasPlane(destinationX, SOA_FLOAT) ||
        !HasPlane(destinationY, SOA_FLOAT) || !HasPlane(destinationZ, SOA_FLOAT) || !SameGrid(other))
    {
        ReportMismatch("UnpackVectorAttribute");
        return;
    }
    const float* source = reinterpret_cast<const float*>(other.m_pData[sourceVector]);
    float* destinations[3] = {reinterpret_cast<float*>(m_pData[destinationX]),
                              reinterpret_cast<float*>(m_pData[destinationY]),
                              reinterpret_cast<float*>(m_pData[destinationZ])};
    for (int64_t g = 0; g < GroupCount(); ++g)
    {
        for (int c = 0; c < 3; ++c)
            _mm_store_ps(destinations[c] + g * 4, _mm_load_ps(source + g * kVectorGroupFloats + c * 4));
    }
}

// Each group is loaded before its result is stored at the same index, so source and destination
// may be the same attribute of one container.
void CSOAContainer::ScaleVectorAttribute(const CSOAContainer& other, int sourceVector, const Vec3& scale,
                                         int destinationVector)
{
    if (!other.HasPlane(sourceVector, SOA_VECTOR) || !HasPlane(destinationVector, SOA_VECTOR) || !SameGrid(other))
    {
        ReportMismatch("ScaleVectorAttribute");
        return;
    }
    const float* source = reinterpret_cast<const float*>(other.m_pData[sourceVector]);
    float* destination = reinterpret_cast<float*>(m_pData[destinationVector]);
    const __m128 factors[3] = {_mm_set1_ps(scale.x), _mm_set1_ps(scale.y), _mm_set1_ps(scale.z)};
    for (int64_t g = 0; g < GroupCount(); ++g)
    {
        for (int c = 0; c < 3; ++c)
        {
            const int64_t at = g * kVectorGroupFloats + c * 4;
            _mm_store_ps(destination + at, _mm_mul_ps(_mm_load_ps(source + at), factors[c]));
        }
    }
}

// Multiplies the destination in place, component by component. Both planes have the same layout,
// so the loop can ignore which component it is at and step by four floats.
void CSOAContainer::MulVectorAttributes(const CSOAContainer& other, int sourceVector, int destinationVector)
{
    if (!other.HasPlane(sourceVector, SOA_VECTOR) || !HasPlane(destinationVector, SOA_VECTOR) || !SameGrid(other))
    {
        ReportMismatch("MulVectorAttributes");
        return;
    }
    const float* source = reinterpret_cast<const float*>(other.m_pData[sourceVector]);
    float* destination = reinterpret_cast<float*>(m_pData[destinationVector]);
    for (int64_t f = 0; f < GroupCount() * kVectorGroupFloats; f += 4)
        _mm_store_ps(destination + f, _mm_mul_ps(_mm_load_ps(destination + f), _mm_load_ps(source + f)));
}

void CSOAContainer::CopyRegion(const CSOAContainer& other, int sourceAttribute, int destinationAttribute, int sourceX0,
                               int sourceX1, int sourceY0, int sourceY1, int sourceZ0, int sourceZ1, int destinationX,
                               int destinationY, int destinationZ)
{
    // Compares element sizes and not types, so planes of different four-byte types can be copied
    // to each other. The two grids may differ in size, because the region is clipped to both.
    if (!HasPlane(destinationAttribute, SOA_UNDEFINED) || !other.HasPlane(sourceAttribute, SOA_UNDEFINED) ||
        other.m_nColumnStride[sourceAttribute] != m_nColumnStride[destinationAttribute])
    {
        ReportMismatch("CopyRegion");
        return;
    }
    int64_t x0 = sourceX0, x1 = sourceX1, y0 = sourceY0, y1 = sourceY1, z0 = sourceZ0, z1 = sourceZ1;
    int64_t dx = destinationX, dy = destinationY, dz = destinationZ;
    // A region wholly outside either grid is no error: it leaves nothing to copy and returns
    // without a warning. The 64-bit copies keep the clipping arithmetic from overflowing with
    // extreme arguments.
    if (!ClipSpan(x0, x1, dx, other.m_nColumns, m_nColumns) || !ClipSpan(y0, y1, dy, other.m_nRows, m_nRows) ||
        !ClipSpan(z0, z1, dz, other.m_nSlices, m_nSlices))
        return;
    const int stride = m_nColumnStride[destinationAttribute];
    const size_t bytes = size_t(x1 - x0 + 1) * size_t(stride);
    for (int64_t z = z0; z <= z1; ++z)
    {
        for (int64_t y = y0; y <= y1; ++y)
        {
            uint8_t* to = RowPointer(destinationAttribute, int(dy + y - y0), int(dz + z - z0)) + dx * stride;
            const uint8_t* from = other.RowPointer(sourceAttribute, int(y), int(z)) + x0 * stride;
            memmove(to, from, bytes);
        }
    }
}

void CSOAContainer::CopyRegionAllAttributes(const CSOAContainer& other, int sourceX0, int sourceX1, int sourceY0,
                                            int sourceY1, int sourceZ0, int sourceZ1, int destinationX,
                                            int destinationY, int destinationZ)
{
    // Attributes that lack a plane on either side, or differ in element size, are filtered out
    // here so that CopyRegion does not warn about them.
    for (int i = 0; i < MAX_SOA_FIELDS; ++i)
    {
        if (HasPlane(i, SOA_UNDEFINED) && other.HasPlane(i, SOA_UNDEFINED) &&
            m_nColumnStride[i] == other.m_nColumnStride[i])
            CopyRegion(other, i, i, sourceX0, sourceX1, sourceY0, sourceY1, sourceZ0, sourceZ1, destinationX,
                       destinationY, destinationZ);
    }
}

// Takes single source elements without averaging. The source must have 1, 2 or 4 times as many
// columns; with any other ratio the destination is left unchanged, without a warning. Rows and
// slices may have any ratio.
void CSOAContainer::PointSampleFrom(const CSOAContainer& source, int attribute)
{
    const int type = AttributeType(attribute);
    if ((type != SOA_FLOAT && type != SOA_VECTOR) || !HasPlane(attribute, type) || !source.HasPlane(attribute, type))
    {
        ReportMismatch("PointSampleFrom");
        return;
    }
    int step;
    if (source.m_nColumns == m_nColumns)
        step = 1;
    else if (source.m_nColumns == 4 * m_nColumns)
        step = 4;
    else if (source.m_nColumns == 2 * m_nColumns)
        step = 2;
    else
        return;

    const int components = type == SOA_VECTOR ? 3 : 1;
    for (int z = 0; z < m_nSlices; ++z)
    {
        // Maps the first slice to the first and the last to the last, rounding down between them:
        // from 7 slices to 4, slice 1 reads 1 * 6 / 3 = 2. A single destination slice would divide
        // by zero, so it takes the source's last one. Rows follow the same rule.
        const int sourceZ = m_nSlices == 1 ? source.m_nSlices - 1
                                           : int(float(z) * float(source.m_nSlices - 1) / float(m_nSlices - 1));
        for (int y = 0; y < m_nRows; ++y)
        {
            const int sourceY =
                m_nRows == 1 ? source.m_nRows - 1 : int(float(y) * float(source.m_nRows - 1) / float(m_nRows - 1));
            // Equal column counts mean equal row strides, so the whole padded row can be copied at
            // once for either type.
            if (step == 1)
            {
                memcpy(RowPointer(attribute, y, z), source.RowPointer(attribute, sourceY, sourceZ),
                       size_t(m_nRowStride[attribute]));
                continue;
            }
            for (int c = 0; c < components; ++c)
            {
                for (int x = 0; x < m_nColumns; ++x)
                {
                    float* to = type == SOA_VECTOR ? VectorComponentPointer(attribute, c, x, y, z)
                                                   : ElementPointer<float>(attribute, x, y, z);
                    const float* from = type == SOA_VECTOR
                                            ? source.VectorComponentPointer(attribute, c, x * step, sourceY, sourceZ)
                                            : source.ElementPointer<float>(attribute, x * step, sourceY, sourceZ);
                    *to = *from;
                }
            }
        }
    }
}

// ---- Fills and arithmetic ----------------------------------------------------------

void CSOAContainer::FillAttribute(int attribute, float value)
{
    // Accepts constants as well as planes. A constant needs only its one group written, with the
    // value in all four lanes.
    if (!HasStorage(attribute, SOA_FLOAT, true))
    {
        ReportMismatch("FillAttribute");
        return;
    }
    const Vec4 lanes(value, value, value, value);
    if (!IsPerElement(attribute))
        _mm_store_ps(reinterpret_cast<float*>(m_pData[attribute]), _mm_set1_ps(value));
    else if (!m_nThreaded)
        FillRowsJob(0, m_nRows, 0, m_nSlices, attribute, lanes);
    else
        FillRowsInParallel(attribute, lanes);
}

void CSOAContainer::FillRowsInParallel(int attribute, const Vec4& value)
{
    CCallQueue queue;
    ForEachRowRange(m_nRows, [&](int firstRow, int rowCount) {
        queue.PushCall(this, &CSOAContainer::FillRowsJob, firstRow, rowCount, 0, m_nSlices, attribute, value);
    });
    queue.RunInParallel();
}

// Also called directly by FillAttribute for the full row range when threading is off. Rows are
// contiguous within a slice, so they are filled as one run of groups, pad columns included.
void CSOAContainer::FillRowsJob(int firstRow, int rowCount, int firstSlice, int endSlice, int attribute, Vec4 value)
{
    const __m128 lanes = _mm_setr_ps(value.x, value.y, value.z, value.w);
    const int64_t groups = int64_t(rowCount) * m_nGroupsPerRow;
    for (int slice = firstSlice; slice < endSlice; ++slice)
    {
        float* group = reinterpret_cast<float*>(RowPointer(attribute, firstRow, slice));
        for (int64_t g = 0; g < groups; ++g)
            _mm_store_ps(group + g * 4, lanes);
    }
}

void CSOAContainer::FillVectorAttribute(int vectorAttribute, const Vec3& value)
{
    if (!HasStorage(vectorAttribute, SOA_VECTOR, true))
    {
        ReportMismatch("FillVectorAttribute");
        return;
    }
    const __m128 components[3] = {_mm_set1_ps(value.x), _mm_set1_ps(value.y), _mm_set1_ps(value.z)};
    // A constant has one group, so the plane loop below runs just once for it.
    const int64_t groups = IsPerElement(vectorAttribute) ? GroupCount() : 1;
    float* destination = reinterpret_cast<float*>(m_pData[vectorAttribute]);
    for (int64_t g = 0; g < groups; ++g)
    {
        for (int c = 0; c < 3; ++c)
            _mm_store_ps(destination + g * kVectorGroupFloats + c * 4, components[c]);
    }
}

void CSOAContainer::FillAttributeGradient(int attribute, float topLeft, float topRight, float bottomLeft,
                                          float bottomRight)
{
    if (!HasPlane(attribute, SOA_FLOAT))
    {
        ReportMismatch("FillAttributeGradient");
        return;
    }
    // The ramp covers the rows of the first slice only; a grid without slices has no such rows, so
    // it passes 0.
    FillRamp(m_pData[attribute], m_nRowStride[attribute], m_nSlices > 0 ? m_nRows : 0, m_nGroupsPerRow, 4,
             Ramp_t{topLeft, topRight, bottomLeft, bottomRight}, Reciprocal(m_nColumns), Reciprocal(m_nRows));
}

void CSOAContainer::FillVectorAttributeGradient(int vectorAttribute, float topLeftX, float topLeftY, float topLeftZ,
                                                float topRightX, float topRightY, float topRightZ,
                                                const Vec3& bottomLeft, const Vec3& bottomRight)
{
    if (!HasPlane(vectorAttribute, SOA_VECTOR))
    {
        ReportMismatch("FillVectorAttributeGradient");
        return;
    }
    const Ramp_t ramps[3] = {{topLeftX, topRightX, bottomLeft.x, bottomRight.x},
                             {topLeftY, topRightY, bottomLeft.y, bottomRight.y},
                             {topLeftZ, topRightZ, bottomLeft.z, bottomRight.z}};
    // The three components are independent ramps in the same plane: each starts 16 bytes after the
    // previous one and skips 12 floats to its next group.
    for (int c = 0; c < 3; ++c)
        FillRamp(m_pData[vectorAttribute] + c * 16, m_nRowStride[vectorAttribute], m_nSlices > 0 ? m_nRows : 0,
                 m_nGroupsPerRow, kVectorGroupFloats, ramps[c], Reciprocal(m_nColumns), Reciprocal(m_nRows));
}

void CSOAContainer::FillAttributeRandom(int attribute, float low)
{
    FillAttributeRandom(attribute, low, low);
}

// Computes low + random * (high - low) for four columns per draw, so pad columns use up random
// numbers too.
void CSOAContainer::FillAttributeRandom(int attribute, float low, float high)
{
    if (!HasPlane(attribute, SOA_FLOAT))
    {
        ReportMismatch("FillAttributeRandom");
        return;
    }
    const __m128 base = _mm_set1_ps(low);
    const __m128 range = _mm_set1_ps(high - low);
    float* group = reinterpret_cast<float*>(m_pData[attribute]);
    // Taken after the checks, so the early return has no context to give back. Further exits added
    // below would have to release it.
    const int context = SimdRandomAcquireContext();
    for (int64_t g = 0; g < GroupCount(); ++g)
    {
        const Vec4 random = SimdRandomNext4(context);
        const __m128 values = _mm_setr_ps(random.x, random.y, random.z, random.w);
        _mm_store_ps(group + g * 4, _mm_add_ps(base, _mm_mul_ps(values, range)));
    }
    SimdRandomReleaseContext(context);
}

// Scales each vector by the reciprocal square root of its squared length, four at a time. The
// result is close to unit length but not exact to the last bit.
void CSOAContainer::NormalizeVectorAttribute(int vectorAttribute)
{
    if (!HasPlane(vectorAttribute, SOA_VECTOR))
    {
        ReportMismatch("NormalizeVectorAttribute");
        return;
    }
    float* group = reinterpret_cast<float*>(m_pData[vectorAttribute]);
    const __m128 three = _mm_set1_ps(3.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    for (int64_t g = 0; g < GroupCount(); ++g, group += kVectorGroupFloats)
    {
        const __m128 x = _mm_load_ps(group), y = _mm_load_ps(group + 4), z = _mm_load_ps(group + 8);
        const __m128 lengthSquared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
        const __m128 estimate = _mm_rsqrt_ps(lengthSquared);
        // One Newton-Raphson step sharpens the roughly 12-bit rsqrt estimate: 0.5 * e * (3 - e * e
        // * lengthSquared). For a squared length of 4 and an estimate of 0.49 it gives 0.4997,
        // close to the exact 0.5.
        __m128 scale = _mm_mul_ps(
            _mm_mul_ps(estimate, _mm_sub_ps(three, _mm_mul_ps(_mm_mul_ps(estimate, estimate), lengthSquared))), half);
        // A zero vector has no direction: it stays zero instead of becoming NaN.
        scale = _mm_and_ps(scale, _mm_cmpneq_ps(lengthSquared, zero));
        _mm_store_ps(group, _mm_mul_ps(x, scale));
        _mm_store_ps(group + 4, _mm_mul_ps(y, scale));
        _mm_store_ps(group + 8, _mm_mul_ps(z, scale));
    }
}

// Adds amplitude * exp(k . v) to what the float plane already holds, so several lobes can be
// summed by repeated calls. The plane must be filled before the first one.
void CSOAContainer::AddExpLobe(float amplitude, float kx, float ky, float kz, int vectorAttribute, int floatAttribute)
{
    if (!HasPlane(vectorAttribute, SOA_VECTOR) || !HasPlane(floatAttribute, SOA_FLOAT))
    {
        ReportMismatch("AddExpLobe");
        return;
    }
    const float* vectors = reinterpret_cast<const float*>(m_pData[vectorAttribute]);
    float* values = reinterpret_cast<float*>(m_pData[floatAttribute]);
    const __m128 scale = _mm_set1_ps(amplitude);
    for (int64_t g = 0; g < GroupCount(); ++g)
    {
        const __m128 lobe = _mm_mul_ps(scale, ExpLanes(DotLanes(vectors + g * kVectorGroupFloats, kx, ky, kz)));
        _mm_store_ps(values + g * 4, _mm_add_ps(_mm_load_ps(values + g * 4), lobe));
    }
}

// The exponential is computed once per group and scaled separately for x, y and z. It is finished
// before any component is written, so source and destination may be the same attribute.
void CSOAContainer::AddVectorExpLobe(float ax, float ay, float az, float kx, float ky, float kz, int sourceVector,
                                     int destinationVector)
{
    if (!HasPlane(sourceVector, SOA_VECTOR) || !HasPlane(destinationVector, SOA_VECTOR))
    {
        ReportMismatch("AddVectorExpLobe");
        return;
    }
    const float* source = reinterpret_cast<const float*>(m_pData[sourceVector]);
    float* destination = reinterpret_cast<float*>(m_pData[destinationVector]);
    const __m128 amplitudes[3] = {_mm_set1_ps(ax), _mm_set1_ps(ay), _mm_set1_ps(az)};
    for (int64_t g = 0; g < GroupCount(); ++g)
    {
        const __m128 lobe = ExpLanes(DotLanes(source + g * kVectorGroupFloats, kx, ky, kz));
        for (int c = 0; c < 3; ++c)
        {
            float* at = destination + g * kVectorGroupFloats + c * 4;
            _mm_store_ps(at, _mm_add_ps(_mm_load_ps(at), _mm_mul_ps(amplitudes[c], lobe)));
        }
    }
}

// Writes to each cell the distance to the nearest cell on the other side of the threshold, limited
// to radius, positive inside and negative outside. Source and destination must differ because jobs
// read neighbouring source rows while others write results.
void CSOAContainer::GenerateDistanceField(int sourceAttribute, int destinationAttribute, int radius, SOABox_t* box)
{
    if (!HasPlane(sourceAttribute, SOA_FLOAT) || !HasPlane(destinationAttribute, SOA_FLOAT) ||
        sourceAttribute == destinationAttribute || radius < 0)
    {
        ReportMismatch("GenerateDistanceField");
        return;
    }
    const SOABox_t whole = {0, 0, 0, m_nColumns, m_nRows, m_nSlices};
    const SOABox_t& area = box ? *box : whole;
    // A changed cell affects distances up to radius away, so the box grows by that much on each
    // side and is clipped to the grid. Start 10, extent 4 and radius 3 give columns 7 to 16. The
    // sums use 64 bits so that a large radius cannot overflow.
    auto widenLow = [&](int start) { return int(int64_t(start) - radius < 0 ? 0 : int64_t(start) - radius); };
    auto widenHigh = [&](int start, int extent, int size) {
        const int64_t high = int64_t(start) + extent - 1 + radius;
        return int(high < size - 1 ? high : size - 1);
    };
    const int x0 = widenLow(area.x), x1 = widenHigh(area.x, area.width, m_nColumns);
    const int y0 = widenLow(area.y), y1 = widenHigh(area.y, area.height, m_nRows);
    const int z0 = widenLow(area.z), z1 = widenHigh(area.z, area.depth, m_nSlices);
    // Tells the caller which cells are recomputed. The area refers to the same box, so it must not
    // be read after this line.
    if (box)
        *box = SOABox_t{x0, y0, z0, x1 - x0 + 1, y1 - y0 + 1, z1 - z0 + 1};
    if (x1 < x0)
        return;

    CCallQueue queue;
    // One job per row. Jobs write separate rows and only read the source, so their order does not
    // matter; the threaded flag is not consulted here.
    for (int z = z0; z <= z1; ++z)
    {
        for (int y = y0; y <= y1; ++y)
            queue.PushCall(this, &CSOAContainer::DistanceRowJob, radius, x0, x1, y, z, sourceAttribute,
                           destinationAttribute);
    }
    queue.RunInParallel();
}

// Searches the cube of neighbours within radius of each cell, up to (2 * radius + 1) cubed
// samples, so the cost rises steeply with the radius. Samples are clipped at the grid's edges and
// do not wrap.
void CSOAContainer::DistanceRowJob(int radius, int firstColumn, int lastColumn, int row, int slice, int sourceAttribute,
                                   int destinationAttribute)
{
    const int zLow = std::max(0, slice - radius), zHigh = std::min(m_nSlices - 1, slice + radius);
    const int yLow = std::max(0, row - radius), yHigh = std::min(m_nRows - 1, row + radius);
    for (int x = firstColumn; x <= lastColumn; ++x)
    {
        const float value = *ElementPointer<float>(sourceAttribute, x, row, slice);
        const bool inside = value > kDistanceThreshold;
        // Starting at radius makes it the cap: cube corners farther away fail the distance test,
        // and a cell with no opposite neighbour gets plus or minus radius. With radius 4, an
        // opposite cell one column and one row away gives 1.414.
        float best = float(radius);
        // Only real columns: pad columns hold no data of the grid.
        const int xLow = std::max(0, x - radius), xHigh = std::min(m_nColumns - 1, x + radius);
        for (int z = zLow; z <= zHigh; ++z)
        {
            for (int y = yLow; y <= yHigh; ++y)
            {
                const float* sourceRow = reinterpret_cast<const float*>(RowPointer(sourceAttribute, y, z));
                for (int column = xLow; column <= xHigh; ++column)
                {
                    const float dx = float(column - x), dy = float(y - row), dz = float(z - slice);
                    const float distance = sqrtf(dx * dx + dy * dy + dz * dz);
                    if (distance < best && (sourceRow[column] > kDistanceThreshold) != inside)
                        best = distance;
                }
            }
        }
        const float clamped = best < float(radius) ? best : float(radius);
        *ElementPointer<float>(destinationAttribute, x, row, slice) = inside ? clamped : -clamped;
    }
}

// ---- Reductions --------------------------------------------------------------------

namespace {

enum class Reduction_t { Sum, Max, Min };

// Joins the four running lanes into one result. Float addition is not associative, so another
// grouping of the sum could change its last bits.
float CombineLanes(Reduction_t reduction, const float lanes[4])
{
    switch (reduction)
    {
    case Reduction_t::Sum:
        return lanes[1] + lanes[0] + (lanes[2] + lanes[3]);
    case Reduction_t::Max:
        return fmaxf(fmaxf(lanes[0], lanes[1]), fmaxf(lanes[2], lanes[3]));
    case Reduction_t::Min:
        break;
    }
    return fminf(fminf(lanes[0], lanes[1]), fminf(lanes[2], lanes[3]));
}

// Comparisons with NaN are false, so max and min keep the old lane and pass over NaN elements,
// while a sum turns into NaN.
void ReduceLane(Reduction_t reduction, float& lane, float value)
{
    if (reduction == Reduction_t::Sum)
        lane += value;
    else if (reduction == Reduction_t::Max)
        lane = value > lane ? value : lane;
    else
        lane = value < lane ? value : lane;
}

// Rows of groups of four, the last group of each row only in its valid lanes.
float ReducePlane(Reduction_t reduction, const float* plane, int rows, int groupsPerRow, int columns)
{
    // These values are also the result for a plane without rows or columns: 0 for a sum, minus the
    // largest float for max, plus the largest for min. In narrow grids untouched lanes keep them
    // and do not affect the result.
    const float start = reduction == Reduction_t::Sum ? 0.0f : reduction == Reduction_t::Max ? -kLargestFloat
                                                                                               : kLargestFloat;
    float lanes[4] = {start, start, start, start};
    // Pad columns may hold anything, such as the tail of a ramp, and must not count. With 10
    // columns a row has 3 groups, and only 2 lanes of the last are read.
    const int lastLanes = columns % 4 == 0 ? 4 : columns % 4;
    for (int row = 0; row < rows; ++row)
    {
        const float* group = plane + int64_t(row) * groupsPerRow * 4;
        for (int g = 0; g < groupsPerRow; ++g, group += 4)
        {
            const int valid = g == groupsPerRow - 1 ? lastLanes : 4;
            for (int lane = 0; lane < valid; ++lane)
                ReduceLane(reduction, lanes[lane], group[lane]);
        }
    }
    return CombineLanes(reduction, lanes);
}

}  // namespace

// The reduction is passed as an int because Reduction_t is local to the anonymous namespace above.
// The operation name is used only in the warning; a refused attribute gives 0, which callers
// cannot tell from a real result.
float CSOAContainer::ReduceAttribute(int attribute, int reduction, const char* operation) const
{
    if (!HasStorage(attribute, SOA_FLOAT, true))
    {
        ReportMismatch(operation);
        return 0.0f;
    }
    const Reduction_t kind = Reduction_t(reduction);
    // HasStorage has made sure that the pointer is not null. For a constant this one float is
    // enough: 0.5 on a 4 x 4 x 2 grid sums to 16, and its max and min are 0.5.
    const float first = *reinterpret_cast<const float*>(m_pData[attribute]);
    // A constant stands for every element.
    if (!IsPerElement(attribute))
        return kind == Reduction_t::Sum ? first * float(int64_t(m_nColumns) * m_nRows * m_nSlices) : first;
    return ReducePlane(kind, reinterpret_cast<const float*>(m_pData[attribute]), RowCount(), m_nGroupsPerRow,
                       m_nColumns);
}

float CSOAContainer::SumAttribute(int attribute) const
{
    return ReduceAttribute(attribute, int(Reduction_t::Sum), "SumAttribute");
}

float CSOAContainer::MaxAttribute(int attribute) const
{
    return ReduceAttribute(attribute, int(Reduction_t::Max), "MaxAttribute");
}

float CSOAContainer::MinAttribute(int attribute) const
{
    return ReduceAttribute(attribute, int(Reduction_t::Min), "MinAttribute");
}

// A constant is returned directly, which avoids the rounding of multiplying and dividing by the
// count. The count leaves out pad columns, as the sum does, and the check for zero elements
// prevents a division by zero.
float CSOAContainer::MeanAttribute(int attribute) const
{
    if (!HasStorage(attribute, SOA_FLOAT, true))
    {
        ReportMismatch("MeanAttribute");
        return 0.0f;
    }
    if (!IsPerElement(attribute))
        return *reinterpret_cast<const float*>(m_pData[attribute]);
    const int64_t elements = int64_t(m_nColumns) * m_nRows * m_nSlices;
    return elements > 0 ? SumAttribute(attribute) / float(elements) : 0.0f;
}
