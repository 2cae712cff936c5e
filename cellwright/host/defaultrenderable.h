// A renderable that answers every question of the host's renderable
// interfaces with a fixed default, so that an editor object the host draws
// only provides where it stands, whether it draws and its bounds.
#pragma once

#include <stdint.h>

#include "host/clientrenderable.h"

class CDefaultClientRenderable : public IClientUnknown, public IClientRenderable
{
public:
    CDefaultClientRenderable() = default;
    ~CDefaultClientRenderable() override = default;
    CDefaultClientRenderable(const CDefaultClientRenderable&) = delete;
    CDefaultClientRenderable& operator=(const CDefaultClientRenderable&) = delete;

    // IHandleEntity
    void SetHandleEntry(const void* entry) override;
    const void* GetHandleEntry() const override;

    // IClientUnknown
    void* GetCollisionShape() override;
    void* GetNetworkedPart() override;
    IClientRenderable* GetClientRenderable() override;
    void* UnknownPart4() override;
    void* UnknownPart5() override;
    void* UnknownPart6() override;
    void* UnknownPart7() override;

    // IClientRenderable, but for where the object stands, whether it draws,
    // its render bounds and its transform, which every renderable gives.
    IClientUnknown* GetClientUnknown() override;
    bool IsTransparent() override;
    void RenderableSlot6() override;
    int RenderableSlot7() override;
    uint16_t& RenderHandle() override;
    const HostModel* GetModel() override;
    int DrawModel(int flags) override;
    int GetBody() override;
    // Full colour: (1, 1, 1).
    void GetColorModulation(float* rgb) override;
    bool LevelOfDetailTest() override;
    // Builds nothing and answers true.
    bool SetupBones(Matrix3x4* boneToWorld, int maxBones, int boneMask, float currentTime) override;
    void RenderableSlot15() override;
    void RenderableSlot16() override;
    int RenderableSlot17() override;
    // Leaves the bounds unwritten.
    void GetWorldSpaceBounds(Vec3* mins, Vec3* maxs) override;
    // The render bounds.
    void GetShadowBounds(Vec3* mins, Vec3* maxs) override;
    int RenderableSlot21() override;
    int RenderableSlot22() override;
    int RenderableSlot23() override;
    int RenderableSlot24() override;
    void RenderableSlot25() override;
    int RenderableSlot26() override;
    int RenderableSlot27() override;
    int RenderableSlot28() override;
    int RenderableSlot29() override;
    void RenderableSlot30() override;
    void RenderableSlot31() override;
    int RenderableSlot32() override;
    int RenderableSlot34() override;
    int RenderableSlot35() override;
    int RenderableSlot36() override;
    int RenderableSlot37() override;
    int RenderableSlot38() override;
    void RenderableSlot39() override;
    int RenderableSlot40() override;
    void RenderableSlot41() override;
    bool RenderableSlot42() override;
    bool RenderableSlot43(bool value) override;
    bool RenderableSlot44(bool value) override;
    int RenderableSlot45() override;

private:
    uint16_t m_RenderHandle = kNoRenderHandle;
};
