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
    void Assign(IHostTexture* texture);
    // As MaterialHolder::Release.
    void Release(bool destroy);

    IHostTexture* Get() const { return m_pTexture; }
    bool IsEmpty() const { return m_pTexture == nullptr; }

private:
    IHostTexture* m_pTexture = nullptr;
};
