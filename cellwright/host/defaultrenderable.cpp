/*
 * Gives the host neutral answers for an object that has no model, collision shape or bones of its
 * own: null pointers, zeros, -1 or a plain yes or no. The two interface bases lead to each other
 * through GetClientRenderable and GetClientUnknown, so the host can start from either. The render
 * handle is the only state kept; a derived class overrides whatever it needs to answer
 * differently.
 */
#include "cellwright/host/defaultrenderable.h"

namespace {

// What the host's index and handle queries are answered: the editor's
// objects have none of what they ask for.
constexpr int kNone = -1;

}  // namespace

// The entry is dropped, so GetHandleEntry answers null even after a call to this.
void CDefaultClientRenderable::SetHandleEntry(const void*) {}
const void* CDefaultClientRenderable::GetHandleEntry() const { return nullptr; }

void* CDefaultClientRenderable::GetCollisionShape() { return nullptr; }
void* CDefaultClientRenderable::GetNetworkedPart() { return nullptr; }
// The conversion to the return type picks the IClientRenderable base of this same object; a cast
// through void* would skip that pointer adjustment.
IClientRenderable* CDefaultClientRenderable::GetClientRenderable() { return this; }
void* CDefaultClientRenderable::UnknownPart4() { return nullptr; }
void* CDefaultClientRenderable::UnknownPart5() { return nullptr; }
void* CDefaultClientRenderable::UnknownPart6() { return nullptr; }
void* CDefaultClientRenderable::UnknownPart7() { return nullptr; }

IClientUnknown* CDefaultClientRenderable::GetClientUnknown() { return this; }
bool CDefaultClientRenderable::IsTransparent() { return false; }
void CDefaultClientRenderable::RenderableSlot6() {}
int CDefaultClientRenderable::RenderableSlot7() { return kNone; }
// Hands out the member itself, so a handle the host writes through the reference is what the next
// call returns; until then it is kNoRenderHandle.
uint16_t& CDefaultClientRenderable::RenderHandle() { return m_RenderHandle; }
const HostModel* CDefaultClientRenderable::GetModel() { return nullptr; }
int CDefaultClientRenderable::DrawModel(int) { return 0; }
int CDefaultClientRenderable::GetBody() { return 0; }

void CDefaultClientRenderable::GetColorModulation(float* rgb)
{
    rgb[0] = rgb[1] = rgb[2] = 1.0f;
}

bool CDefaultClientRenderable::LevelOfDetailTest() { return true; }
// True although the matrices are left as they were: a caller must not read them as bones built
// here.
bool CDefaultClientRenderable::SetupBones(Matrix3x4*, int, int, float) { return true; }
void CDefaultClientRenderable::RenderableSlot15() {}
void CDefaultClientRenderable::RenderableSlot16() {}
int CDefaultClientRenderable::RenderableSlot17() { return 0; }
// Neither vector is written, so a caller that reads them gets what it put there before.
void CDefaultClientRenderable::GetWorldSpaceBounds(Vec3*, Vec3*) {}

void CDefaultClientRenderable::GetShadowBounds(Vec3* mins, Vec3* maxs)
{
    // A virtual call: a derived class that gives its render bounds has its shadow bounds follow
    // them.
    GetRenderBounds(mins, maxs);
}

int CDefaultClientRenderable::RenderableSlot21() { return 0; }
int CDefaultClientRenderable::RenderableSlot22() { return 0; }
int CDefaultClientRenderable::RenderableSlot23() { return 0; }
int CDefaultClientRenderable::RenderableSlot24() { return 0; }
void CDefaultClientRenderable::RenderableSlot25() {}
int CDefaultClientRenderable::RenderableSlot26() { return 0; }
int CDefaultClientRenderable::RenderableSlot27() { return 0; }
int CDefaultClientRenderable::RenderableSlot28() { return 0; }
int CDefaultClientRenderable::RenderableSlot29() { return 0; }
void CDefaultClientRenderable::RenderableSlot30() {}
void CDefaultClientRenderable::RenderableSlot31() {}
int CDefaultClientRenderable::RenderableSlot32() { return kNone; }
int CDefaultClientRenderable::RenderableSlot34() { return kNone; }
int CDefaultClientRenderable::RenderableSlot35() { return 0; }
int CDefaultClientRenderable::RenderableSlot36() { return 0; }
int CDefaultClientRenderable::RenderableSlot37() { return 0; }
int CDefaultClientRenderable::RenderableSlot38() { return 0; }
void CDefaultClientRenderable::RenderableSlot39() {}
int CDefaultClientRenderable::RenderableSlot40() { return 0; }
void CDefaultClientRenderable::RenderableSlot41() {}
bool CDefaultClientRenderable::RenderableSlot42() { return true; }
// Echoes its argument, as slot 44 does: true gives true, false gives false.
bool CDefaultClientRenderable::RenderableSlot43(bool value) { return value; }
bool CDefaultClientRenderable::RenderableSlot44(bool value) { return value; }
int CDefaultClientRenderable::RenderableSlot45() { return 0; }
