// Holders that keep one reference on a host material or texture while they
// hold it, so the material system cannot free what the editor still draws
// with. Copying a holder takes a reference of its own.
#pragma once

class IHostMaterial;
class IHostTexture;
class KeyValues;

class MaterialHolder
{
public:
    MaterialHolder() = default;
    // Finds the named material at once; empty when name is null.
    MaterialHolder(const char* name, const char* textureGroup, bool complain);
    MaterialHolder(const MaterialHolder& other) { Assign(other.m_pMaterial); }
    MaterialHolder& operator=(const MaterialHolder& other);
    ~MaterialHolder() { Release(false); }

    // Holds the named material when the material system has it, readied
    // for drawing; an earlier material is given back first.
    void Init(const char* name, const char* textureGroup, bool complain);
    // Holds a new material made from the description tree, which stays the
    // caller's.
    void InitFromKeyValues(const char* name, const char* textureGroup, KeyValues* description);
    // Holds material (null empties the holder); holding the same material
    // again changes no count.
    void Assign(IHostMaterial* material);
    void AssignFromHolder(const MaterialHolder& other) { Assign(other.m_pMaterial); }
    // Holds a new material made from the description tree, outside every
    // texture group; the reference it starts with becomes the holder's.
    void Create(const char* name, KeyValues* description);
    // Gives the reference back, and with destroy lets the material system
    // free the material when nothing else holds it. Without a bound material
    // system there is nobody to give it to: the holder keeps its material.
    void Release(bool destroy);

    IHostMaterial* Get() const { return m_pMaterial; }
    bool IsEmpty() const { return m_pMaterial == nullptr; }

private:
    IHostMaterial* m_pMaterial = nullptr;
};

class TextureHolder
{
public:
    TextureHolder() = default;
    TextureHolder(const TextureHolder& other) { Assign(other.m_pTexture); }
    TextureHolder& operator=(const TextureHolder& other);
    ~TextureHolder() { Release(false); }

    // Holds the named texture when the material system has it; extra is
    // the system's own look-up flag word.
    void Init(const char* name, const char* textureGroup, bool complain, int extra);
    // Hold a new texture to draw into (the host's size mode, image format
    // and depth mode); the reference it starts with becomes the holder's.
    void InitRenderTarget(const char* name, int width, int height, int sizeMode, int format, int depthMode);
    // The same with the host's render-target flags; the texture's own
    // flags follow from the depth mode.
    void InitRenderTargetEx(int width, int height, int sizeMode, int format, int depthMode,
                            unsigned char renderTargetFlags, const char* name);
    void Assign(IHostTexture* texture);
    // As MaterialHolder::Release.
    void Release(bool destroy);

    IHostTexture* Get() const { return m_pTexture; }
    bool IsEmpty() const { return m_pTexture == nullptr; }

private:
    IHostTexture* m_pTexture = nullptr;
};
