#include "cellwright/core/materialholder.h"

#include "host/hostinterfaces.h"

namespace {

// Both host kinds count references through the same three calls.
template <typename Resource>
void AssignCounted(Resource*& held, Resource* resource, void (*release)(Resource*&, bool))
{
    if (resource == held)
        return;
    release(held, false);
    held = resource;
    if (held)
        held->IncrementReferenceCount();
}

template <typename Resource>
void ReleaseCounted(Resource*& held, bool destroy)
{
    // Without the material system the reference cannot be given back; the
    // holder keeps the pointer rather than lose track of it.
    if (!held || !g_pHostMaterials)
        return;
    held->DecrementReferenceCount();
    if (destroy)
        held->DeleteIfUnreferenced();
    held = nullptr;
}

// The texture flags of an editor render target, and the bit a target with
// the host's depth mode 3 adds to them.
constexpr unsigned int kRenderTargetTextureFlags = 12;
constexpr int kSeparateDepthMode = 3;
constexpr unsigned int kSeparateDepthTextureFlag = 1;

}  // namespace

// ---- MaterialHolder ------------------------------------------------------------------------------

MaterialHolder::MaterialHolder(const char* name, const char* textureGroup, bool complain)
{
    if (name)
        Init(name, textureGroup, complain);
}

MaterialHolder& MaterialHolder::operator=(const MaterialHolder& other)
{
    Assign(other.m_pMaterial);
    return *this;
}

void MaterialHolder::Init(const char* name, const char* textureGroup, bool complain)
{
    IHostMaterial* material = g_pHostMaterials->FindMaterial(name, textureGroup, complain, nullptr);
    if (!material)
        return;
    material->Prepare();
    Assign(material);
}

void MaterialHolder::InitFromKeyValues(const char* name, const char* textureGroup, KeyValues* description)
{
    Assign(g_pHostMaterials->CreateMaterial(name, textureGroup, description));
}

void MaterialHolder::Create(const char* name, KeyValues* description)
{
    Release(false);
    // A made material arrives with the reference the holder takes over.
    m_pMaterial = g_pHostMaterials->CreateMaterialWithoutGroup(name, description);
}

void MaterialHolder::Assign(IHostMaterial* material)
{
    AssignCounted(m_pMaterial, material, &ReleaseCounted<IHostMaterial>);
}

void MaterialHolder::Release(bool destroy) { ReleaseCounted(m_pMaterial, destroy); }

// ---- TextureHolder -------------------------------------------------------------------------------

TextureHolder& TextureHolder::operator=(const TextureHolder& other)
{
    Assign(other.m_pTexture);
    return *this;
}

void TextureHolder::Init(const char* name, const char* textureGroup, bool complain, int extra)
{
    Release(false);
    Assign(g_pHostMaterials->FindTexture(name, textureGroup, complain, extra));
}

void TextureHolder::InitRenderTarget(const char* name, int width, int height, int sizeMode, int format,
                                     int depthMode)
{
    Release(false);
    // A made texture arrives with the reference the holder takes over.
    m_pTexture = g_pHostMaterials->CreateRenderTargetTexture(name, width, height, sizeMode, format, depthMode);
}

void TextureHolder::InitRenderTargetEx(int width, int height, int sizeMode, int format, int depthMode,
                                       unsigned char renderTargetFlags, const char* name)
{
    const unsigned int textureFlags =
        depthMode == kSeparateDepthMode ? kRenderTargetTextureFlags | kSeparateDepthTextureFlag
                                        : kRenderTargetTextureFlags;
    Release(false);
    m_pTexture = g_pHostMaterials->CreateRenderTargetTextureEx(name, width, height, sizeMode, format, depthMode,
                                                               textureFlags, renderTargetFlags);
}

void TextureHolder::Assign(IHostTexture* texture)
{
    AssignCounted(m_pTexture, texture, &ReleaseCounted<IHostTexture>);
}

void TextureHolder::Release(bool destroy) { ReleaseCounted(m_pTexture, destroy); }
