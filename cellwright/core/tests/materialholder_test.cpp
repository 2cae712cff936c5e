// Holders of host materials and textures: one reference while held, none
// after, and nothing given back while no material system is bound.
#include "cellwright/core/materialholder.h"

#include <gtest/gtest.h>

#include "foundation/keyvalues.h"
#include "standin/game/headlessgame.h"

namespace {

class MaterialHolderTest : public testing::Test
{
protected:
    void SetUp() override { m_Game.Bind(); }

    standin::MaterialSystem& Materials() { return m_Game.Materials(); }
    standin::Material& Material(const char* name)
    {
        return *static_cast<standin::Material*>(Materials().FindMaterial(name, nullptr));
    }

    standin::HeadlessGame m_Game;
};

TEST_F(MaterialHolderTest, AHeldMaterialCarriesOneReferencePerHolder)
{
    standin::Material& first = Material("first");
    standin::Material& second = Material("second");
    {
        MaterialHolder holder;
        holder.Assign(&first);
        holder.Assign(&first);
        EXPECT_EQ(first.References(), 1) << "holding the same material again counts once";
        {
            MaterialHolder copy(holder);
            MaterialHolder assigned;
            assigned = holder;
            // The three references belong to holder, copy and assigned. The inner scope's end
            // takes two of them back through the destructors.
            EXPECT_EQ(first.References(), 3);
        }
        EXPECT_EQ(first.References(), 1);
        holder.Assign(&second);
        // Assigning another material gives the old reference back, so first drops from 1 to 0
        // while second gains one.
        EXPECT_EQ(first.References(), 0);
        EXPECT_EQ(second.References(), 1);
        holder.Assign(nullptr);
        EXPECT_TRUE(holder.IsEmpty());
        EXPECT_EQ(second.References(), 0);
        holder.Release(true);  // an empty holder has nothing to give back
    }
    // Both counts reached zero through Assign, which gives a reference back without destroying the
    // material.
    EXPECT_FALSE(first.Deleted());
    EXPECT_FALSE(second.Deleted());
}

TEST_F(MaterialHolderTest, ReleasingWithDestroyFreesOnlyUnreferencedMaterials)
{
    standin::Material& shared = Material("shared");
    MaterialHolder keeper;
    keeper.Assign(&shared);
    {
        MaterialHolder other(keeper);
        // Two holders share the material here. Release(true) empties this one and lowers the count
        // from 2 to 1, and the remaining reference prevents the deletion.
        other.Release(true);
        EXPECT_TRUE(other.IsEmpty());
    }
    EXPECT_FALSE(shared.Deleted()) << "the keeper still holds it";
    // This gives back the last reference, so the same call now deletes the material.
    keeper.Release(true);
    EXPECT_EQ(shared.References(), 0);
    EXPECT_TRUE(shared.Deleted());
}

TEST_F(MaterialHolderTest, WithoutAMaterialSystemAReleaseKeepsTheMaterial)
{
    standin::Material& material = Material("kept");
    standin::Texture& texture = *static_cast<standin::Texture*>(Materials().FindTexture("kept", nullptr));
    MaterialHolder materialHolder;
    TextureHolder textureHolder;
    materialHolder.Assign(&material);
    textureHolder.Assign(&texture);
    // With nothing bound there is no system to give the objects back to, so a release must leave
    // both the pointer and the count as they were.
    m_Game.Unbind();
    materialHolder.Release(true);
    textureHolder.Release(true);
    EXPECT_EQ(materialHolder.Get(), &material);
    EXPECT_EQ(textureHolder.Get(), &texture);
    EXPECT_EQ(material.References(), 1);
    EXPECT_EQ(texture.References(), 1);
    // Once the system is bound again, the same holders can give their references back, because
    // they kept their pointers.
    m_Game.Bind();
    materialHolder.Release(false);
    textureHolder.Release(false);
    EXPECT_EQ(material.References(), 0);
    EXPECT_EQ(texture.References(), 0);
}

TEST_F(MaterialHolderTest, InitHoldsAFoundMaterialReadiedAndLeavesAMissingOneOut)
{
    // The name must be marked as missing before a holder asks for it, since the lookup happens in
    // the constructor.
    Materials().SetMissing("missing");
    MaterialHolder found("editor/found", "Other textures", true);
    ASSERT_FALSE(found.IsEmpty());
    const auto* material = static_cast<const standin::Material*>(found.Get());
    EXPECT_STREQ(material->GetName(), "editor/found");
    // Finding the material through the constructor also readies it, once.
    EXPECT_EQ(material->Preparations(), 1);
    EXPECT_EQ(material->References(), 1);

    MaterialHolder missing("missing", "Other textures", true);
    EXPECT_TRUE(missing.IsEmpty());
    MaterialHolder quiet("missing", "Other textures", false);
    // Two holders looked up the missing name, but the list has one entry. The last constructor
    // argument decides whether a failed lookup is reported, and the quiet holder passed false.
    EXPECT_EQ(Materials().Complaints(), std::vector<std::string>{"missing"});

    // A null name is accepted and leaves the holder empty.
    MaterialHolder unnamed(nullptr, "Other textures", true);
    EXPECT_TRUE(unnamed.IsEmpty());
}

TEST_F(MaterialHolderTest, AMaterialMadeFromADescriptionIsHeldOnce)
{
    KeyValues* description = new KeyValues("UnlitGeneric");
    description->WriteString("$basetexture", "_rt_FullScreen");
    description->WriteInt("$nocull", 1);
    MaterialHolder holder;
    holder.InitFromKeyValues("FreezeFrame_FullScreen", "Other textures", description);
    // The description stays with the caller, who destroys it after the holder has used it. The
    // material's shader and parameters are checked after that.
    KeyValues::Destroy(description);

    const std::vector<const standin::Material*> created = Materials().CreatedMaterials("FreezeFrame_FullScreen");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(holder.Get(), created[0]);
    EXPECT_EQ(created[0]->Shader(), "UnlitGeneric");
    // Values are compared as text, so the integer 1 written for $nocull appears as "1".
    EXPECT_EQ(created[0]->Parameters(),
              (std::map<std::string, std::string>{{"$basetexture", "_rt_FullScreen"}, {"$nocull", "1"}}));
    // Being made and then held comes to one reference in total, which lets the Release(true) below
    // delete the material.
    EXPECT_EQ(created[0]->References(), 1);
    holder.Release(true);
    EXPECT_TRUE(created[0]->Deleted());
}

TEST_F(MaterialHolderTest, TexturesAreFoundHeldAndGivenBackLikeMaterials)
{
    Materials().SetMissing("effects/none");
    TextureHolder holder;
    holder.Init("effects/flashlight002", "Other textures", true, 0);
    ASSERT_FALSE(holder.IsEmpty());
    const standin::Texture* texture = Materials().FoundTexture("effects/flashlight002");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(holder.Get(), texture);
    // Finding the same texture again gives the old reference back first.
    holder.Init("effects/flashlight002", "Other textures", true, 0);
    // The second Init finds the same texture, so a holder that kept its old reference would bring
    // the count to 2.
    EXPECT_EQ(texture->References(), 1);
    {
        TextureHolder copy(holder);
        EXPECT_EQ(texture->References(), 2);
    }
    // A failed lookup still gives the earlier texture back. The holder ends up empty and does not
    // keep the old one.
    holder.Init("effects/none", "Other textures", true, 0);
    EXPECT_TRUE(holder.IsEmpty());
    EXPECT_EQ(texture->References(), 0);
    EXPECT_FALSE(texture->Deleted());
}

TEST_F(MaterialHolderTest, AMadeMaterialIsHeldByTheReferenceItArrivesWith)
{
    standin::Material& earlier = Material("earlier");
    MaterialHolder holder;
    holder.Assign(&earlier);
    KeyValues* description = new KeyValues("UnlitGeneric");
    description->WriteInt("$nocull", 1);
    // Unlike Assign, which adds a reference, Create takes over the one that the new material
    // already carries.
    holder.Create("editor/made", description);
    KeyValues::Destroy(description);

    EXPECT_EQ(earlier.References(), 0) << "the earlier material is given back";
    const std::vector<const standin::Material*> made = Materials().CreatedMaterials("editor/made");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(holder.Get(), made[0]);
    EXPECT_EQ(made[0]->Shader(), "UnlitGeneric");
    EXPECT_EQ(made[0]->References(), 1) << "no reference added to the one it came with";
    // Deletion needs the count to fall from 1 to 0, so a surplus reference taken in Create would
    // keep the material alive here.
    holder.Release(true);
    EXPECT_TRUE(made[0]->Deleted());
}

TEST_F(MaterialHolderTest, RenderTargetsAreMadeWithTheirValuesInOrderAndHeldAsTheyCome)
{
    TextureHolder holder;
    // The holder starts with a found texture, so the first case also replaces something. Later
    // cases replace the render target made by the case before.
    holder.Init("effects/flashlight002", "Other textures", true, 0);
    const standin::Texture* found = Materials().FoundTexture("effects/flashlight002");

    struct Case
    {
        const char* what;
        bool extended;
        int depthMode;
        // The expected text lists the call's values in order. The extended form adds two: the last
        // is the 5 passed in, while the one before it follows the depth mode, 12 for mode 2 and 13
        // for mode 3.
        const char* line;
    };
    const Case cases[] = {
        {"plain", false, 2, "CreateRenderTargetTexture _rt_Editor 256 128 1 4 2"},
        {"extended", true, 2, "CreateRenderTargetTextureEx _rt_Editor 256 128 1 4 2 12 5"},
        {"extended, depth mode 3", true, 3, "CreateRenderTargetTextureEx _rt_Editor 256 128 1 4 3 13 5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The old pointer has to be read before the holder is filled again, as the holder no
        // longer knows it afterwards.
        const IHostTexture* before = holder.Get();
        if (c.extended)
            holder.InitRenderTargetEx(256, 128, 1, 4, c.depthMode, 5, "_rt_Editor");
        else
            holder.InitRenderTarget("_rt_Editor", 256, 128, 1, 4, c.depthMode);
        ASSERT_FALSE(Materials().RenderTargetsCreated().empty());
        EXPECT_EQ(Materials().RenderTargetsCreated().back(), c.line);
        const standin::Texture* target = Materials().RenderTarget("_rt_Editor");
        EXPECT_EQ(holder.Get(), target);
        EXPECT_EQ(target->References(), 1) << "no reference added to the one it came with";
        // From the second case on, both textures were made under the same name. Their counts of 1
        // and 0 can both hold because each creation makes a separate object.
        EXPECT_EQ(static_cast<const standin::Texture*>(before)->References(), 0) << "the one held before goes back";
    }
    EXPECT_EQ(found->References(), 0);
    // Release(false) gives the reference back without asking for the target to be destroyed, so
    // its count can still be read by name.
    holder.Release(false);
    EXPECT_EQ(Materials().RenderTarget("_rt_Editor")->References(), 0);
}

}  // namespace
