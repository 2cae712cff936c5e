// The game's renderable interfaces: what its model renderer asks of every
// object it draws. The host calls these operations by their position in the
// table, so the order of declaration below is the host's and must never
// change. Positions count from 1: in IHandleEntity's table after its two
// destructor entries, which IClientUnknown's own operations follow; in
// IClientRenderable's from its very first entry, as it has no destructor
// there. Operations whose role the editor has no use for are named after
// their position.
#pragma once

#include <stdint.h>

struct EulerAngles;
struct HostModel;
struct Matrix3x4;
struct Vec3;
class IClientRenderable;

class IHandleEntity
{
public:
    virtual ~IHandleEntity() = default;

    virtual void SetHandleEntry(const void* entry) = 0;      // 1
    virtual const void* GetHandleEntry() const = 0;          // 2
};

class IClientUnknown : public IHandleEntity
{
public:
    virtual void* GetCollisionShape() = 0;                   // 1
    virtual void* GetNetworkedPart() = 0;                    // 2
    virtual IClientRenderable* GetClientRenderable() = 0;    // 3
    virtual void* UnknownPart4() = 0;                        // 4
    virtual void* UnknownPart5() = 0;                        // 5
    virtual void* UnknownPart6() = 0;                        // 6
    virtual void* UnknownPart7() = 0;                        // 7
};

// The render handle a renderable carries while the host has none for it.
constexpr uint16_t kNoRenderHandle = 0xFFFF;

class IClientRenderable
{
public:
    virtual IClientUnknown* GetClientUnknown() = 0;                         // 1
    virtual const Vec3& GetRenderOrigin() = 0;                              // 2
    virtual const EulerAngles& GetRenderAngles() = 0;                       // 3
    virtual bool ShouldDraw() = 0;                                          // 4
    virtual bool IsTransparent() = 0;                                       // 5
    virtual void RenderableSlot6() = 0;                                     // 6
    virtual int RenderableSlot7() = 0;                                      // 7
    virtual uint16_t& RenderHandle() = 0;                                   // 8
    virtual const HostModel* GetModel() = 0;                                // 9
    virtual int DrawModel(int flags) = 0;                                   // 10
    virtual int GetBody() = 0;                                              // 11
    // Writes red, green and blue multipliers into the caller's three floats.
    virtual void GetColorModulation(float* rgb) = 0;                        // 12
    virtual bool LevelOfDetailTest() = 0;                                   // 13
    // Writes the bone-to-world matrices into the caller's array; the other
    // arguments are the host's wishes, which the editor does not read.
    virtual bool SetupBones(Matrix3x4* boneToWorld, int maxBones, int boneMask, float currentTime) = 0;  // 14
    virtual void RenderableSlot15() = 0;                                    // 15
    virtual void RenderableSlot16() = 0;                                    // 16
    virtual int RenderableSlot17() = 0;                                     // 17
    // Bounds are written through the caller's pointers, mins first.
    virtual void GetRenderBounds(Vec3* mins, Vec3* maxs) = 0;               // 18
    virtual void GetWorldSpaceBounds(Vec3* mins, Vec3* maxs) = 0;           // 19
    virtual void GetShadowBounds(Vec3* mins, Vec3* maxs) = 0;               // 20
    virtual int RenderableSlot21() = 0;                                     // 21
    virtual int RenderableSlot22() = 0;                                     // 22
    virtual int RenderableSlot23() = 0;                                     // 23
    virtual int RenderableSlot24() = 0;                                     // 24
    virtual void RenderableSlot25() = 0;                                    // 25
    virtual int RenderableSlot26() = 0;                                     // 26
    virtual int RenderableSlot27() = 0;                                     // 27
    virtual int RenderableSlot28() = 0;                                     // 28
    virtual int RenderableSlot29() = 0;                                     // 29
    virtual void RenderableSlot30() = 0;                                    // 30
    virtual void RenderableSlot31() = 0;                                    // 31
    virtual int RenderableSlot32() = 0;                                     // 32
    virtual const Matrix3x4& RenderableToWorldTransform() = 0;              // 33
    virtual int RenderableSlot34() = 0;                                     // 34
    virtual int RenderableSlot35() = 0;                                     // 35
    virtual int RenderableSlot36() = 0;                                     // 36
    virtual int RenderableSlot37() = 0;                                     // 37
    virtual int RenderableSlot38() = 0;                                     // 38
    virtual void RenderableSlot39() = 0;                                    // 39
    virtual int RenderableSlot40() = 0;                                     // 40
    virtual void RenderableSlot41() = 0;                                    // 41
    virtual bool RenderableSlot42() = 0;                                    // 42
    virtual bool RenderableSlot43(bool value) = 0;                          // 43
    virtual bool RenderableSlot44(bool value) = 0;                          // 44
    virtual int RenderableSlot45() = 0;                                     // 45

protected:
    // Not in the table: renderables are destroyed through IHandleEntity.
    ~IClientRenderable() = default;
};
