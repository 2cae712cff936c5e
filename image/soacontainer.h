// A three-dimensional grid (columns x rows x slices) of up to 32 attributes,
// each stored as its own plane: structure of arrays. Rows are padded to a
// multiple of four columns so that every operation works on groups of four
// elements with four-lane arithmetic; all planes are 16-byte aligned.
//
// An attribute holds one value per element or one constant for the whole
// grid. A float row is groups of four floats; a vector row is groups of 48
// bytes: the x of four columns, then their y, then their z.
//
// Operations check attribute numbers, types and grid sizes and do nothing
// (with a warning) when they do not fit, so no call reads or writes outside
// the planes.
#pragma once

#include <stdint.h>

#include "math/vector.h"

enum EAttributeDataType
{
    SOA_UNDEFINED = -1,
    SOA_FLOAT = 0,       // one float
    SOA_VECTOR = 1,      // three floats, stored by component in groups of four
    SOA_FOURBYTE_2 = 2,  // an opaque 4-byte value
    SOA_FOURBYTE_3 = 3,  // an opaque 4-byte value
};

constexpr int MAX_SOA_FIELDS = 32;

// A region of a grid: first element and extent.
struct SOABox_t
{
    int x, y, z;
    int width, height, depth;
};

class CSOAContainer
{
public:
    CSOAContainer();
    // Defines the listed (attribute, type) pairs as per-element attributes
    // and allocates a grid of the given size. A -1 in an attribute place ends
    // the list early.
    template <typename... PAIRS>
    CSOAContainer(int columns, int rows, int slices, PAIRS... pairs) : CSOAContainer()
    {
        const int list[] = {int(pairs)..., -1};
        DefineAttributes(list, int(sizeof(list) / sizeof(list[0])));
        AllocateStorage(columns, rows, slices);
    }
    ~CSOAContainer();
    CSOAContainer(const CSOAContainer&) = delete;
    CSOAContainer& operator=(const CSOAContainer&) = delete;

    // ---- Set-up and memory ----
    // Before allocation: records the type. After: gives a new attribute its
    // own block (zeroed when constant); a defined attribute keeps its type.
    void SetAttributeType(int attribute, int type, bool perElement = true);
    // Allocates the planes of every defined attribute (any blocks still held
    // are freed first). A grid whose byte count does not fit an int is refused.
    void AllocateStorage(int columns, int rows, int slices);
    // Frees every block; sizes and types stay for a later AllocateStorage.
    void FreeBlocks();
    // Back to the empty container.
    void Purge();
    // Exchanges layouts and storage with other.
    void Swap(CSOAContainer& other);
    // Bytes of the attribute's storage: its plane, its one constant group, or 0.
    int GetAttributeDataSize(int attribute) const;
    // -1: threaded when a slice has more than 256 elements; else the value given.
    int SetThreadedFlag(int mode);

    // ---- Copies and conversions ----
    void CopyAttribute(int sourceAttribute, int destinationAttribute);
    // sourceAttribute -1 means the destination's number.
    void CopyAttributeFrom(const CSOAContainer& other, int destinationAttribute, int sourceAttribute = -1);
    void PackVectorAttribute(const CSOAContainer& other, int destinationVector, int sourceX, int sourceY, int sourceZ);
    void UnpackVectorAttribute(const CSOAContainer& other, int sourceVector, int destinationX, int destinationY,
                               int destinationZ);
    void ScaleVectorAttribute(const CSOAContainer& other, int sourceVector, const Vec3& scale, int destinationVector);
    void MulVectorAttributes(const CSOAContainer& other, int sourceVector, int destinationVector);
    // Copies the inclusive source region of other to this container at
    // (destinationX, Y, Z); only the part inside both grids is copied.
    void CopyRegion(const CSOAContainer& other, int sourceAttribute, int destinationAttribute, int sourceX0,
                    int sourceX1, int sourceY0, int sourceY1, int sourceZ0, int sourceZ1, int destinationX,
                    int destinationY, int destinationZ);
    // CopyRegion for every attribute stored per element with the same column stride in both.
    void CopyRegionAllAttributes(const CSOAContainer& other, int sourceX0, int sourceX1, int sourceY0, int sourceY1,
                                 int sourceZ0, int sourceZ1, int destinationX, int destinationY, int destinationZ);
    // Fills this smaller grid with the nearest elements of source, for widths
    // equal, a quarter or half of the source's; other ratios change nothing.
    void PointSampleFrom(const CSOAContainer& source, int attribute);

    // ---- Fills and arithmetic ----
    void FillAttribute(int attribute, float value);
    void FillVectorAttribute(int vectorAttribute, const Vec3& value);
    // Bilinear ramp between the corner values over the first slice.
    void FillAttributeGradient(int attribute, float topLeft, float topRight, float bottomLeft, float bottomRight);
    void FillVectorAttributeGradient(int vectorAttribute, float topLeftX, float topLeftY, float topLeftZ,
                                     float topRightX, float topRightY, float topRightZ, const Vec3& bottomLeft,
                                     const Vec3& bottomRight);
    // Uniform values in [low, high); high defaults to low, which fills low.
    void FillAttributeRandom(int attribute, float low);
    void FillAttributeRandom(int attribute, float low, float high);
    // Vectors scaled to about unit length; zero vectors stay zero.
    void NormalizeVectorAttribute(int vectorAttribute);
    // floatAttribute += amplitude * exp(k . v) with v the element of vectorAttribute.
    void AddExpLobe(float amplitude, float kx, float ky, float kz, int vectorAttribute, int floatAttribute);
    // destination += (ax, ay, az) * exp(k . v) with v the element of sourceVector.
    void AddVectorExpLobe(float ax, float ay, float az, float kx, float ky, float kz, int sourceVector,
                          int destinationVector);
    // Signed distance (at most radius) from each element to the nearest one on
    // the other side of the 0.9 threshold: positive inside (above 0.9). A box
    // limits the work to itself widened by radius and receives that region.
    void GenerateDistanceField(int sourceAttribute, int destinationAttribute, int radius, SOABox_t* box = nullptr);

    // ---- Reductions over the elements of a float attribute ----
    float SumAttribute(int attribute) const;
    float MaxAttribute(int attribute) const;
    float MinAttribute(int attribute) const;
    float MeanAttribute(int attribute) const;

    // ---- Layout ----
    int NumCols() const { return m_nColumns; }
    int NumRows() const { return m_nRows; }
    int NumSlices() const { return m_nSlices; }
    int PaddedColumns() const { return m_nPaddedColumns; }
    int GroupsPerRow() const { return m_nGroupsPerRow; }
    int ThreadedFlag() const { return m_nThreaded; }
    bool HasAllocatedMemory() const { return m_pPerElementBlock || m_pConstantBlock; }
    int AttributeType(int attribute) const;
    bool IsPerElement(int attribute) const;
    int ColumnStride(int attribute) const { return m_nColumnStride[attribute]; }
    int RowStride(int attribute) const { return m_nRowStride[attribute]; }
    int SliceStride(int attribute) const { return m_nSliceStride[attribute]; }

    // Start of the attribute's storage (null once its blocks are freed).
    void* AttributeData(int attribute) { return m_pData[attribute]; }
    const void* AttributeData(int attribute) const { return m_pData[attribute]; }
    // Element (x, y, z) of a per-element attribute addressed by its strides.
    template <typename T>
    T* ElementPointer(int attribute, int x = 0, int y = 0, int z = 0)
    {
        return reinterpret_cast<T*>(m_pData[attribute] + ByteOffset(attribute, x, y, z));
    }
    template <typename T>
    const T* ElementPointer(int attribute, int x = 0, int y = 0, int z = 0) const
    {
        return reinterpret_cast<const T*>(m_pData[attribute] + ByteOffset(attribute, x, y, z));
    }
    // One component (0 x, 1 y, 2 z) of element (x, y, z) of a vector attribute.
    float* VectorComponentPointer(int vectorAttribute, int component, int x, int y = 0, int z = 0);
    const float* VectorComponentPointer(int vectorAttribute, int component, int x, int y = 0, int z = 0) const;

private:
    void ResetLayout();
    // Points every attribute at its plane or constant group in the blocks
    // just allocated (an undefined one at the shared zero block) and sets
    // its strides from the grid's sizes.
    void LayOutFields();
    void DefineAttributes(const int* list, int count);
    bool IsValidAttribute(int attribute) const { return attribute >= 0 && attribute < MAX_SOA_FIELDS; }
    int64_t ByteOffset(int attribute, int x, int y, int z) const
    {
        return int64_t(z) * m_nSliceStride[attribute] + int64_t(y) * m_nRowStride[attribute] +
               int64_t(x) * m_nColumnStride[attribute];
    }
    uint8_t* RowPointer(int attribute, int row, int slice) const;
    // Rows of a plane, walked as one run of groups.
    int RowCount() const { return m_nRows * m_nSlices; }
    int64_t GroupCount() const { return int64_t(RowCount()) * m_nGroupsPerRow; }

    // The checks of the operations: an attribute of this container with
    // storage, of the given type (-1: any), per element or (when allowed) constant.
    bool HasPlane(int attribute, int type) const;
    bool HasStorage(int attribute, int type, bool allowConstant) const;
    bool SameGrid(const CSOAContainer& other) const;
    void ReportMismatch(const char* operation) const;
    // Sum, largest or smallest element of a float attribute (reduction 0, 1, 2).
    float ReduceAttribute(int attribute, int reduction, const char* operation) const;

    // Job bodies of the parallel forms.
    void FillRowsJob(int firstRow, int rowCount, int firstSlice, int endSlice, int attribute, Vec4 value);
    void CopyRowsJob(int firstRow, int rowCount, int firstSlice, int endSlice, const CSOAContainer* other,
                     int destinationAttribute, int sourceAttribute);
    void DistanceRowJob(int radius, int firstColumn, int lastColumn, int row, int slice, int sourceAttribute,
                        int destinationAttribute);

    // Queue one job per row range and drain the queue in parallel.
    void FillRowsInParallel(int attribute, const Vec4& value);
    void CopyRowsInParallel(const CSOAContainer& other, int destinationAttribute, int sourceAttribute);

    int m_nColumns;
    int m_nRows;
    int m_nSlices;
    int m_nPaddedColumns;
    int m_nGroupsPerRow;
    uint8_t* m_pPerElementBlock;
    uint8_t* m_pData[MAX_SOA_FIELDS];
    int m_nType[MAX_SOA_FIELDS];
    int m_nColumnStride[MAX_SOA_FIELDS];
    int m_nRowStride[MAX_SOA_FIELDS];
    int m_nSliceStride[MAX_SOA_FIELDS];
    uint32_t m_nPerElementMask;
    uint8_t* m_pConstantBlock;
    uint8_t* m_pSeparateBlock[MAX_SOA_FIELDS];
    int m_nThreaded;
};
