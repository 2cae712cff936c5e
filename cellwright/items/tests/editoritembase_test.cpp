/*
 * Exercises the common item base through the global factory: how an item is set up from its
 * definition, how property changes, copies and deletions spread to other state, and how items are
 * reused during an export. The fixture feeds the text in kDefinitions to the factory, and the
 * tests then create items by type name or index. Definitions that name ProbeItem as their class
 * yield items that log the calls the base makes to its overridable operations. The factory's
 * rebuild and refresh requests are shared flags that are cleared by taking them, so a test takes
 * them once before the step it examines and again after it. The item clock is a global too and has
 * to be put back by the test that sets it.
 */
#include "cellwright/items/editoritembase.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "cellwright/core/editoractionmanager.h"
#include "cellwright/core/hostservices.h"
#include "cellwright/items/editoritemconnection.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"
#include "tests/support/editorworld.h"

namespace {

// Records what the base class tells it through its overridable operations.
class ProbeItem : public CEditorItemBase
{
public:
    void OnPropertyChanged(int property, const CUtlText& oldValue, const CUtlText& newValue) override
    {
        // The texts are copied into strings, so the entries stay readable after the item's value
        // has changed again.
        changes.emplace_back(property, oldValue.Text(), newValue.Text());
    }
    // Only counts; the base version isn't called, and the same goes for the connection points and
    // linked items below.
    void UpdateUnpoweredError() override { ++unpoweredUpdates; }
    void RefreshOccupiedVoxels() override
    {
        ++occupiedRefreshes;
        // The base version has to run as well, since tests call this to clear the stale mark
        // before they check what sets it again.
        CEditorItemBase::RefreshOccupiedVoxels();
    }
    void BuildConnectionPoints() override { ++connectionPointBuilds; }
    void CreateLinkedItems() override { ++linkedCreations; }
    // The answer depends on the flags alone, true for 1 and false otherwise, which shows a test
    // that its flags arrived; the distance is 0.25 every time.
    bool TestChamberEdit(const IntVector3D& voxel, const IntVector3D&, float* distance, int flags) override
    {
        traces.push_back(voxel);
        *distance = 0.25f;
        return flags == 1;
    }
    // Keeps just the address of the output, so a test can tell which text was handed over without
    // anything being written to it.
    void ExportInstance(CExportCounts*, CUtlText* output) override { exportOutputs.push_back(output); }

    // A finish callback on the item's own model that calls this item.
    void PlayWithCallback(int sequence)
    {
        m_CurrentAnimation.sequence = sequence;
        m_CurrentAnimation.target = this;
        // The cast turns a ProbeItem method into the general handler type, so it may only be
        // called on a target that really is a ProbeItem. The item that copies this animation
        // therefore has to be of that class too.
        m_CurrentAnimation.handler = static_cast<AnimationFinishedFn>(&ProbeItem::Finished);
        m_CurrentAnimation.argument = sequence;
        // The same entry, callback included, now stands both as the current animation and in the
        // queue, so a copy has two places in which to redirect the target.
        m_AnimationQueue.AddToTail(m_CurrentAnimation);
        m_flCycle = 0.5f;
        m_flPlaybackRate = 2.0f;
        m_bLooping = true;
    }
    void Finished(int argument) { finished.push_back(argument); }

    std::vector<std::tuple<int, std::string, std::string>> changes;
    int unpoweredUpdates = 0;
    int occupiedRefreshes = 0;
    int connectionPointBuilds = 0;
    int linkedCreations = 0;
    std::vector<int> finished;
    std::vector<IntVector3D> traces;
    std::vector<const CUtlText*> exportOutputs;
};

// Eight definitions, indexed from 0 in the order written: ITEM_PLAIN is 0, ITEM_PROBE 5 and
// ITEM_NO_CLASS 7. Adding one means changing the count asserted in SetUp and the out-of-range
// index 8 in the creation test.
const char* const kDefinitions = R"(ItemData
{
    Item { Type ITEM_PLAIN Editor { RenderColor "10 20 30 40" } }
    Item { Type ITEM_FOUR Editor { MovementHandle HANDLE_4_DIRECTIONS } }
    Item { Type ITEM_DIAL Editor { MovementHandle HANDLE_36_DIRECTIONS } }
    Item { Type ITEM_FIVE Editor { MovementHandle HANDLE_5_POSITIONS } }
    Item { Type ITEM_EIGHT Editor { MovementHandle HANDLE_8_POSITIONS } }
    Item
    {
        Type ITEM_PROBE
        ItemClass ProbeItem
        Editor
        {
            SubTypeProperty CubeType
            SubType { Model { ModelName zero.mdl } }
            SubType { Model { ModelName one.mdl } Sounds { SOUND_CREATED "" } }
            SubType { Model { ModelName two.mdl } Model { ModelName two_b.mdl } }
            Deletable 1
            PseudoHandle 1
        }
        Properties
        {
            CubeType { DefaultValue 0 }
            DropperEnabled { DefaultValue 1 }
            BarrierType { DefaultValue 0 }
            ConnectionCountPolarity { DefaultValue 0 }
            ConnectionCount { DefaultValue 0 }
            TimerDelay { DefaultValue 3 }
        }
    }
    Item
    {
        Type ITEM_SMALL_PROBE
        ItemClass ProbeItem
        Properties { CubeType { DefaultValue 0 } DropperEnabled { DefaultValue 0 } }
    }
    Item { Type ITEM_NO_CLASS ItemClass NoSuchClass }
    Renderables
    {
        Item { Type ErrorState Model error.mdl Animations { ANIM_ICON_SHOW 4 } }
        Item { Type ConnectionHeartSolid Model heart.mdl }
    }
})";

class ItemBaseTest : public EditorWorldTest
{
protected:
    void SetUp() override
    {
        // The name is registered in lower case while the definitions write ProbeItem, so the class
        // lookup must not depend on case.
        g_EditorItemFactory.RegisterItemClass("probeitem", &CEditorItemFactory::CreateItemOfClass<ProbeItem>);
        EditorWorldTest::SetUp();
        CUtlBuffer buffer;
        buffer.WriteBytes(kDefinitions, int(strlen(kDefinitions)));
        g_EditorItemFactory.ReadItemDefinitions(buffer);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with
        // definitions that were only partly read.
        ASSERT_EQ(g_EditorItemFactory.GetItemDefinitionCount(), 8);
        // Dropping whatever the set-up logged lets tests compare the whole log with the lines they
        // expect.
        keeltest::ClearLog();
    }

    static CEditorItemBase* Create(const char* type, const IntVector3D& voxel = IntVector3D(),
                                   const IntVector3D& angles = IntVector3D())
    {
        return g_EditorItemFactory.CreateItemByType(type, voxel, angles);
    }
    // The cast is unchecked: the type passed must be one whose definition names ProbeItem, which
    // here means ITEM_PROBE or ITEM_SMALL_PROBE.
    static ProbeItem* CreateProbe(const char* type = "ITEM_PROBE")
    {
        return static_cast<ProbeItem*>(Create(type));
    }
    static int DefinitionIndex(const char* type) { return g_EditorItemFactory.FindItemDefinitionIndex(type); }
};

TEST_F(ItemBaseTest, SetupTakesPlacementHandleModelAndIconsFromTheDefinition)
{
    g_flEditorTime = 12.5;
    const int probe = DefinitionIndex("ITEM_PROBE");
    // Only subtype 0 of the probe gets model info, so 21 is expected as its model handle and 0 for
    // the other types.
    g_EditorItemFactory.SetSubTypeModelInfo(probe, 0, 0, 21, 22, 23);
    // The angles are pitch, yaw and roll in degrees. A yaw of 90 turns forward from +x to +y, a
    // pitch of -90 raises forward to +z and tips up over to -x, and a roll of 180 leaves forward
    // alone but points up at -z.
    struct Case
    {
        const char* type;
        IntVector3D angles;
        IntVector3D forward, up;
        int handlePosition;
        int modelHandle;
    } const cases[] = {
        {"ITEM_PLAIN", IntVector3D(0, 0, 0), IntVector3D(1, 0, 0), IntVector3D(0, 0, 1), 4, 0},
        {"ITEM_FOUR", IntVector3D(0, 90, 0), IntVector3D(0, 1, 0), IntVector3D(0, 0, 1), 0, 0},
        {"ITEM_DIAL", IntVector3D(0, 180, 0), IntVector3D(-1, 0, 0), IntVector3D(0, 0, 1), 0, 0},
        {"ITEM_FIVE", IntVector3D(-90, 0, 0), IntVector3D(0, 0, 1), IntVector3D(-1, 0, 0), 11, 0},
        {"ITEM_EIGHT", IntVector3D(0, 0, 180), IntVector3D(1, 0, 0), IntVector3D(0, 0, -1), 4, 0},
        {"ITEM_PROBE", IntVector3D(0, 0, 0), IntVector3D(1, 0, 0), IntVector3D(0, 0, 1), 4, 21},
    };
    // Ids start at 0 and rise by one with each item made, so the rows must create exactly one item
    // each.
    int expectedID = 0;
    for (const Case& c : cases)
    {
        CEditorItemBase* item = Create(c.type, IntVector3D(1, 2, 3), c.angles);
        ASSERT_NE(item, nullptr) << c.type;
        EXPECT_EQ(item->GetID(), expectedID++) << c.type;
        EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(1, 2, 3));
        EXPECT_EQ(item->GetAngles(), c.angles) << c.type;
        EXPECT_EQ(item->GetForwardVector(), c.forward) << c.type;
        EXPECT_EQ(item->GetUpVector(), c.up) << c.type;
        EXPECT_EQ(item->GetHandlePosition(), c.handlePosition) << c.type;
        EXPECT_EQ(item->GetModelHandle(), c.modelHandle) << c.type;
        EXPECT_FLOAT_EQ(item->GetCreationTime(), 12.5f);
        EXPECT_EQ(item->GetErrorIcon().GetDefinition(), g_EditorItemFactory.FindRenderableDefinition("ErrorState"));
        EXPECT_EQ(item->GetConnectionHeart().GetDefinition(),
                  g_EditorItemFactory.FindRenderableDefinition("ConnectionHeartSolid"));
        EXPECT_EQ(item->GetErrorIcon().GetOwner(), item);
        EXPECT_EQ(item->GetErrorIcon().GetPlacementMode(), kRenderableFaceViewer);
        EXPECT_FALSE(item->GetErrorIcon().IsVisible());
        EXPECT_TRUE(item->IsPlaced());
    }
    EXPECT_EQ(Create("ITEM_PLAIN")->GetDefinitionColor(), (ColorRGBA{10, 20, 30, 40}));
    // ITEM_FOUR gives no RenderColor and falls back to the default colour.
    EXPECT_EQ(Create("ITEM_FOUR")->GetDefinitionColor(), (ColorRGBA{240, 240, 240, 255}));

    ProbeItem* item = CreateProbe();
    // Both calls reached the ProbeItem overrides, so they were made after construction: a virtual
    // call from the base constructor would not have got here.
    EXPECT_EQ(item->occupiedRefreshes, 1);
    EXPECT_EQ(item->connectionPointBuilds, 1);
    EXPECT_EQ(item->GetPropertyCount(), 6);
    EXPECT_STREQ(item->GetPropertyValue(ITEM_PROPERTY_TIMER_DELAY).Text(), "3");
    // The clock is global and outlives the test, so it is set back for those that follow.
    g_flEditorTime = 0.0;
}

// Each slot has two names, the anchoring's and the trace's, the driver's and
// the instance writer's; an override of the slot answers under both.
TEST_F(ItemBaseTest, AnOverrideAnswersUnderBothNamesOfItsSlot)
{
    CEditorItemBase* item = CreateProbe();
    ProbeItem* probe = static_cast<ProbeItem*>(item);
    float distance = -1.0f;
    // Called through the base pointer under the slot's other name, with flags 1; the call below
    // uses the overridden name with flags 2. The differing answers show that each call passes its
    // own flags.
    EXPECT_TRUE(item->GetAnchorSurface(IntVector3D(1, 0, 0), IntVector3D(), &distance, 1));
    EXPECT_FLOAT_EQ(distance, 0.25f);
    // Reset so that the second call has to write 0.25 itself.
    distance = -1.0f;
    EXPECT_FALSE(item->TestChamberEdit(IntVector3D(2, 0, 0), IntVector3D(), &distance, 2));
    EXPECT_FLOAT_EQ(distance, 0.25f);
    EXPECT_EQ(probe->traces, (std::vector<IntVector3D>{IntVector3D(1, 0, 0), IntVector3D(2, 0, 0)}));

    CUtlText first, second;
    // No counts are needed, because the override ignores them and stores only the output's
    // address.
    item->Export(nullptr, &first);
    item->ExportInstance(nullptr, &second);
    EXPECT_EQ(probe->exportOutputs, (std::vector<const CUtlText*>{&first, &second}));
}

TEST_F(ItemBaseTest, CreationCountsIdsAndKeepsTheLiveList)
{
    // The valid indices are 0 to 7. A refused creation adds no item and uses up no id, as the ids
    // starting at 0 below confirm.
    EXPECT_EQ(g_EditorItemFactory.CreateItem(-1, IntVector3D(), IntVector3D()), nullptr);
    EXPECT_EQ(g_EditorItemFactory.CreateItem(8, IntVector3D(), IntVector3D()), nullptr);
    EXPECT_EQ(g_EditorItemFactory.CreateItem(-2, IntVector3D(), IntVector3D()), nullptr);
    EXPECT_EQ(Create("ITEM_UNKNOWN"), nullptr);
    EXPECT_EQ(g_EditorItemFactory.GetItemCount(), 0);

    g_EditorItemFactory.TakeItemGridRebuildRequest();
    CEditorItemBase* items[3];
    for (int i = 0; i < 3; ++i)
        items[i] = g_EditorItemFactory.CreateItem(i, IntVector3D(i, 0, 0), IntVector3D());
    EXPECT_TRUE(g_EditorItemFactory.TakeItemGridRebuildRequest());
    ASSERT_EQ(g_EditorItemFactory.GetItemCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(items[i]->GetID(), i);
        EXPECT_EQ(g_EditorItemFactory.GetItem(i), items[i]);
        EXPECT_EQ(g_EditorItemFactory.FindItemByID(i), items[i]);
        EXPECT_EQ(g_EditorItemFactory.IndexOfItem(items[i]), i);
        EXPECT_EQ(items[i]->GetDefinition(), g_EditorItemFactory.GetItemDefinition(i));
    }
    EXPECT_EQ(g_EditorItemFactory.GetItem(3), nullptr);
    EXPECT_EQ(g_EditorItemFactory.GetItem(-1), nullptr);
    EXPECT_EQ(g_EditorItemFactory.FindItemByID(3), nullptr);
    EXPECT_EQ(g_EditorItemFactory.IndexOfItem(nullptr), -1);

    // Removed items leave the live list; ids are never handed out twice.
    g_EditorItemFactory.RemoveItem(items[1]);
    EXPECT_EQ(g_EditorItemFactory.IndexOfItem(items[1]), -1);
    // The list closes the gap, so items[2] moves from index 2 to 1 while its id stays 2. An index
    // is therefore good only until the next removal; the id is what lasts.
    EXPECT_EQ(g_EditorItemFactory.GetItem(1), items[2]);
    EXPECT_EQ(Create("ITEM_PLAIN")->GetID(), 3);

    // Clearing restarts the ids at 0 but keeps the definitions, since ITEM_PLAIN can still be
    // created afterwards.
    g_EditorItemFactory.Clear();
    EXPECT_EQ(Create("ITEM_PLAIN")->GetID(), 0);
}

TEST_F(ItemBaseTest, DefinitionWithoutClassMakesPlainItemsAndSaysSoOnce)
{
    CEditorItemBase* first = Create("ITEM_NO_CLASS");
    CEditorItemBase* second = Create("ITEM_NO_CLASS");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(dynamic_cast<ProbeItem*>(first), nullptr);
    // Two items were created above, yet the whole log holds one line: the notice appears once for
    // the definition and not once per item.
    EXPECT_EQ(LogLines(), Lines({"[QUINDLE2 CELLWRIGHT]  Item type ITEM_NO_CLASS names no item class; it is "
                                 "placed as a plain item."}));
    EXPECT_NE(dynamic_cast<ProbeItem*>(CreateProbe()), nullptr) << "a registered class builds its own objects";
}

TEST_F(ItemBaseTest, DeletableNeedsTheFlagAndNoPseudoHandle)
{
    EXPECT_TRUE(Create("ITEM_PLAIN")->IsDeletable());
    CEditorItemBase* handle = CreateProbe();
    // The definition does set Deletable to 1, so it is the PseudoHandle entry that decides here.
    EXPECT_FALSE(handle->IsDeletable()) << "a pseudo handle is never deletable";
    EXPECT_TRUE(handle->IsPseudoHandle());
    EXPECT_FALSE(handle->CanAnchorOnGoo());
    EXPECT_STREQ(handle->GetTypeName().Text(), "ITEM_PROBE");
}

// One row per property: flag 1 asks for an item-grid rebuild, flag 4 tells
// the chamber its geometry changed, flag 2 marks the occupied voxels stale.
TEST_F(ItemBaseTest, SetPropertyValueAppliesTheRowsSideEffects)
{
    // The last row repeats the first without notification: the rebuild, geometry and voxel effects
    // stay the same, and only the OnPropertyChanged call is left out.
    struct Case
    {
        int property;
        bool notify;
        bool rebuild, geometry, voxels;
    } const cases[] = {
        {ITEM_PROPERTY_DROPPER_ENABLED, true, true, true, true},
        {ITEM_PROPERTY_BARRIER_TYPE, true, true, false, true},
        {ITEM_PROPERTY_CONNECTION_COUNT_POLARITY, true, false, false, false},
        {ITEM_PROPERTY_DROPPER_ENABLED, false, true, true, true},
    };
    for (const Case& c : cases)
    {
        ProbeItem* item = CreateProbe();
        // Creating the item may have raised these requests and marked its voxels stale. All three
        // are cleared so that the checks below see the effect of the property alone.
        g_EditorItemFactory.TakeItemGridRebuildRequest();
        g_EditorItemFactory.TakeConnectionRefreshRequest();
        item->RefreshOccupiedVoxels();
        // Copied before the change, because the old value is needed afterwards for comparison with
        // the reported one.
        const std::string old = item->GetPropertyValue(c.property).Text();

        item->SetPropertyValue(c.property, "7", c.notify);
        EXPECT_STREQ(item->GetPropertyValue(c.property).Text(), "7") << c.property;
        // The unpowered state is updated once in every row, including the one that asks for no
        // notification.
        EXPECT_EQ(item->unpoweredUpdates, 1) << c.property;
        const auto expected = std::vector<std::tuple<int, std::string, std::string>>{{c.property, old, "7"}};
        EXPECT_EQ(item->changes, c.notify ? expected : decltype(expected){}) << c.property;
        EXPECT_EQ(g_EditorItemFactory.TakeItemGridRebuildRequest(), c.rebuild) << c.property;
        // The geometry effect becomes visible as a connection refresh request at the factory.
        EXPECT_EQ(g_EditorItemFactory.TakeConnectionRefreshRequest(), c.geometry) << c.property;
        EXPECT_EQ(item->AreOccupiedVoxelsDirty(), c.voxels) << c.property;
    }

    // The same value is stored and reported again: deciding whether a
    // change has an effect is the undo action's part.
    ProbeItem* item = CreateProbe();
    item->SetPropertyValue(ITEM_PROPERTY_TIMER_DELAY, "3", true);
    EXPECT_EQ(item->changes.size(), 1u);

    // A property the item does not carry changes and calls nothing.
    g_EditorItemFactory.TakeItemGridRebuildRequest();
    item->SetPropertyValue(ITEM_PROPERTY_START_ENABLED, "1", true);
    EXPECT_STREQ(item->GetPropertyValue(ITEM_PROPERTY_START_ENABLED).Text(), "");
    EXPECT_EQ(item->GetPropertyCount(), 6);
    // Still the one update and one change from the TIMER_DELAY call above, so the property that
    // isn't carried reached neither override.
    EXPECT_EQ(item->unpoweredUpdates, 1);
    EXPECT_EQ(item->changes.size(), 1u);
    EXPECT_FALSE(g_EditorItemFactory.TakeItemGridRebuildRequest());
}

TEST_F(ItemBaseTest, SubtypePropertySwitchesSubtypeAndModelWithinTheSubtypes)
{
    const int probe = DefinitionIndex("ITEM_PROBE");
    g_EditorItemFactory.SetSubTypeModelInfo(probe, 1, 0, 31, 32, 33);
    g_EditorItemFactory.SetSubTypeModelInfo(probe, 2, 0, 41, 42, 43);
    g_EditorItemFactory.SetSubTypeModelInfo(probe, 2, 1, 51, 52, 53);
    CEditorItemBase* item = CreateProbe();

    // The rows run on one item in this order, so each starts from the subtype the row before left.
    // "3" and "-1" are refused and keep subtype 1 from "0x1", while "junk" reads as 0, a valid
    // subtype for which no model info was set.
    struct Case
    {
        const char* value;
        int subType;
        int modelHandle;
    } const cases[] = {
        {"2", 2, 41},
        {"0x1", 1, 31},  // hexadecimal is read too
        {"3", 1, 31},    // past the subtypes: not taken
        {"-1", 1, 31},
        {"junk", 0, 0},  // reads as 0
    };
    for (const Case& c : cases)
    {
        item->SetPropertyValue(ITEM_PROPERTY_CUBE_TYPE, c.value, false);
        EXPECT_EQ(item->GetSubType(), c.subType) << c.value;
        EXPECT_EQ(item->GetModelHandle(), c.modelHandle) << c.value;
    }

    item->SetSubType(2);
    // Filled with a value no model uses, so the results can only come from the call. Asking for a
    // model that doesn't exist writes zeros and doesn't leave the array as it was.
    int info[3] = {7, 7, 7};
    item->GetSubTypeModelInfo(1, info);
    EXPECT_EQ(std::vector<int>(info, info + 3), (std::vector<int>{51, 52, 53}));
    item->GetSubTypeModelInfo(2, info);
    EXPECT_EQ(std::vector<int>(info, info + 3), (std::vector<int>{0, 0, 0})) << "past the models";
    Create("ITEM_PLAIN")->GetSubTypeModelInfo(0, info);
    EXPECT_EQ(std::vector<int>(info, info + 3), (std::vector<int>{0, 0, 0})) << "no subtypes";
}

TEST_F(ItemBaseTest, CopyStateCopiesPlacementAnimationAndCarriedPropertiesOnly)
{
    ProbeItem* source = CreateProbe();
    source->SetPosition(IntVector3D(4, 5, 1), QVector3D(0.25f, 0, 0));
    source->SetAngles(IntVector3D(0, 90, 0));
    source->SetPropertyValue(ITEM_PROPERTY_CUBE_TYPE, "1", false);
    source->SetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED, "0", false);
    source->SetPropertyValue(ITEM_PROPERTY_TIMER_DELAY, "9", false);
    // Selection and connection visibility are changed on the source only to show at the end that
    // the copy doesn't take them over.
    source->SetSelectionState(kItemSelected);
    source->SetConnectionVisibility(kConnectionShowNothing);
    source->PlayWithCallback(6);

    // This type carries CubeType and DropperEnabled but no TimerDelay, so the 9 set on the source
    // has nowhere to go and must not add a property.
    ProbeItem* copy = CreateProbe("ITEM_SMALL_PROBE");
    copy->CopyFrom(source);
    EXPECT_EQ(copy->linkedCreations, 1) << "linked items first";
    EXPECT_EQ(copy->GetVoxelPosition(), IntVector3D(4, 5, 1));
    EXPECT_FLOAT_EQ(copy->GetLocalOffset().x, 0.25f);
    EXPECT_EQ(copy->GetForwardVector(), IntVector3D(0, 1, 0));
    EXPECT_EQ(copy->GetHandlePosition(), source->GetHandlePosition());
    EXPECT_STREQ(copy->GetPropertyValue(ITEM_PROPERTY_CUBE_TYPE).Text(), "1");
    EXPECT_STREQ(copy->GetPropertyValue(ITEM_PROPERTY_DROPPER_ENABLED).Text(), "0");
    EXPECT_STREQ(copy->GetPropertyValue(ITEM_PROPERTY_TIMER_DELAY).Text(), "") << "not carried by the copy";
    EXPECT_EQ(copy->GetPropertyCount(), 2);
    // One refresh came from creating the copy and one from CopyFrom, which has just changed its
    // placement.
    EXPECT_EQ(copy->occupiedRefreshes, 2);

    EXPECT_EQ(copy->GetCurrentAnimationEntry().sequence, 6);
    EXPECT_FLOAT_EQ(copy->GetCycle(), 0.5f);
    EXPECT_FLOAT_EQ(copy->GetPlaybackRate(), 2.0f);
    EXPECT_TRUE(copy->IsLooping());
    ASSERT_EQ(copy->GetAnimationQueue().Count(), 1);
    // The copied callbacks call the copy, never the source.
    FireAnimationFinished(copy->GetCurrentAnimationEntry());
    FireAnimationFinished(copy->GetAnimationQueue()[0]);
    // One call came from the current animation and one from the queued entry, so the target was
    // redirected in both.
    EXPECT_EQ(copy->finished, (std::vector<int>{6, 6}));
    EXPECT_TRUE(source->finished.empty());

    EXPECT_NE(copy->GetID(), source->GetID());
    EXPECT_EQ(copy->GetSelectionState(), kItemNotSelected);
    EXPECT_EQ(copy->GetConnectionVisibility(), kConnectionShowAntline);
    EXPECT_STREQ(copy->GetTypeName().Text(), "ITEM_SMALL_PROBE");
}

TEST_F(ItemBaseTest, DeletingAndRestoringAskForAnItemGridRebuild)
{
    CEditorItemBase* item = Create("ITEM_PLAIN");
    // The first pass sets the state the item already has, and even that asks for a rebuild; the
    // other two delete and restore it.
    for (bool deleted : {false, true, false})
    {
        g_EditorItemFactory.TakeItemGridRebuildRequest();
        // Clears the stale mark, which SetDeleted then has to set again in each pass.
        item->RefreshOccupiedVoxels();
        item->SetDeleted(deleted);
        EXPECT_EQ(item->IsDeleted(), deleted);
        EXPECT_TRUE(g_EditorItemFactory.TakeItemGridRebuildRequest());
        EXPECT_TRUE(item->AreOccupiedVoxelsDirty());
    }
    g_EditorItemFactory.SetExportRunning(true);
    item->SetDeleted(true);
    EXPECT_FALSE(g_EditorItemFactory.TakeItemGridRebuildRequest()) << "held back while exporting";
    g_EditorItemFactory.SetExportRunning(false);
}

// The export's temporary plain items are kept between exports and restarted
// in their own memory: each must come back as a new item would be made,
// without allocating once its memory has seen the same kind of item.
TEST_F(ItemBaseTest, PlainItemsKeptByAnExportComeBackAsNewOnes)
{
    CUtlBuffer buffer;
    const char* const extra = R"(ItemData
{
    Item { Type ITEM_NAMED Properties { IndicatorName { DefaultValue "" } TimerDelay { DefaultValue 3 } } }
    Item { Type ITEM_TIMED Properties { TimerDelay { DefaultValue 7 } StartEnabled { DefaultValue 1 } } }
})";
    buffer.WriteBytes(extra, int(strlen(extra)));
    // This read adds to the definitions from SetUp and doesn't replace them: ITEM_PLAIN is still
    // created on the next line.
    g_EditorItemFactory.ReadItemDefinitions(buffer);
    CEditorItemBase* sender = Create("ITEM_PLAIN");
    // Remembered so that the counter can be wound back, after which each reused item is expected
    // to carry this same id.
    const int firstID = g_EditorItemFactory.GetNextItemID();

    // One export's making, naming, wiring and removing of a temporary item.
    const auto exportOnce = [&](const char* type, const char* name) {
        // The item is left selected, named, connected once and deleted, so that any state
        // surviving its reuse would show in the cases below.
        CEditorItemBase* item =
            g_EditorItemFactory.CreateItemByType(CUtlText::Borrowed(type), IntVector3D(1, 2, 3), IntVector3D());
        g_EditorItemFactory.CreateConnection(sender, item, CONNECTION_STANDARD, false, false);
        item->SetPropertyValue(ITEM_PROPERTY_INDICATOR_NAME, CUtlText::Borrowed(name), true);
        item->SetSelectionState(kItemSelected);
        g_EditorItemFactory.DeleteConnection(item->GetInputConnections()[0]);
        g_EditorItemFactory.DeleteItem(item, true);
        return item;
    };
    g_EditorItemFactory.SetExportRunning(true);
    // The warm-up run uses a long name; the second run's shorter one fits in the memory this one
    // needed. With the names swapped, the second run could have to allocate.
    CEditorItemBase* kept = exportOnce("ITEM_NAMED", "@a_rather_long_name_of_the_sender_indicator");
    // Read only after the warm-up, so that the first item's own allocations aren't counted.
    const int64_t allocationsBefore = keeltest::GetAllocStats().totalAllocs;
    EXPECT_EQ(exportOnce("ITEM_NAMED", "@short_indicator"), kept);
    EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocationsBefore) << "nothing allocated once warm";
    g_EditorItemFactory.SetNextItemID(firstID);

    // The property sets differ from row to row, down to none at all, so a value or property left
    // over from the item before would be noticed. Each row finds the default of its own
    // definition, such as 7 for the TimerDelay that was 3 one row earlier.
    struct Case
    {
        const char* type;
        std::vector<std::pair<int, const char*>> properties;
    } const cases[] = {
        {"ITEM_NAMED", {{ITEM_PROPERTY_TIMER_DELAY, "3"}, {ITEM_PROPERTY_INDICATOR_NAME, ""}}},
        {"ITEM_TIMED", {{ITEM_PROPERTY_START_ENABLED, "1"}, {ITEM_PROPERTY_TIMER_DELAY, "7"}}},
        {"ITEM_PLAIN", {}},
    };
    for (const Case& c : cases)
    {
        CEditorItemBase* item = Create(c.type, IntVector3D(4, 5, 6), IntVector3D(0, 90, 0));
        // The same address proves that the kept memory was used; with a different object the
        // checks below would say nothing about restarting.
        ASSERT_EQ(item, kept) << c.type;
        EXPECT_EQ(item->GetID(), firstID) << c.type;
        EXPECT_EQ(item->GetVoxelPosition(), IntVector3D(4, 5, 6));
        EXPECT_EQ(item->GetForwardVector(), IntVector3D(0, 1, 0));
        EXPECT_EQ(item->GetSelectionState(), kItemNotSelected);
        EXPECT_FALSE(item->IsDeleted());
        EXPECT_TRUE(item->GetInputConnections().IsEmpty());
        EXPECT_TRUE(item->GetOutputConnections().IsEmpty());
        ASSERT_EQ(item->GetPropertyCount(), int(c.properties.size())) << c.type;
        for (const auto& property : c.properties)
            EXPECT_STREQ(item->GetPropertyValue(property.first).Text(), property.second) << c.type;
        // Hands the item back for the next row to reuse, and the id counter is wound back with it.
        g_EditorItemFactory.DeleteItem(item, true);
        g_EditorItemFactory.SetNextItemID(firstID);
    }
    g_EditorItemFactory.SetExportRunning(false);
}

TEST_F(ItemBaseTest, FirstPlacementPlaysTheCreationSoundOnce)
{
    CEditorItemBase* item = CreateProbe();
    // The item was created as placed, so OnPlaced finds nothing to do.
    item->OnPlaced();
    EXPECT_TRUE(editorworld::SoundsPlayed().empty()) << "an item that was never unplaced stays quiet";

    item->SetPlaced(false);
    g_EditorItemFactory.TakeItemGridRebuildRequest();
    item->OnPlaced();
    // By now the first call has marked the item as placed, so the second adds no sound to the one
    // expected below.
    item->OnPlaced();
    EXPECT_TRUE(item->IsPlaced());
    EXPECT_EQ(editorworld::SoundsPlayed(), std::vector<std::string>{"JqEditor.PlaceOther"});
    EXPECT_TRUE(g_EditorItemFactory.TakeItemGridRebuildRequest());

    // Subtype 1 has an empty creation sound.
    item->SetSubType(1);
    item->SetPlaced(false);
    item->OnPlaced();
    // The sound list was not cleared in between, so the count of 1 is still the earlier placement.
    EXPECT_EQ(editorworld::SoundsPlayed().size(), 1u);
}

TEST_F(ItemBaseTest, ConnectionCountFollowsTheStandardInputs)
{
    ProbeItem* receiver = CreateProbe();
    CEditorItemBase* sender = Create("ITEM_PLAIN");
    editorworld::Connect(sender, receiver, CONNECTION_STANDARD);
    editorworld::Connect(sender, receiver, CONNECTION_TBEAM_POLARITY);
    CEditorItemConnection* last = editorworld::Connect(sender, receiver, CONNECTION_STANDARD);
    EXPECT_STREQ(receiver->GetPropertyValue(ITEM_PROPERTY_CONNECTION_COUNT).Text(), "2");
    // The notification comes even when the number stays the same: the three inputs take the count
    // from 0 to 1, from 1 to 1 for the polarity link, which isn't counted, and from 1 to 2.
    ASSERT_EQ(receiver->changes.size(), 3u) << "told with notification at every new input";
    EXPECT_EQ(receiver->changes.back(), std::make_tuple(int(ITEM_PROPERTY_CONNECTION_COUNT), std::string("1"),
                                                        std::string("2")));
    // Removing a standard input counts again as well, so the value drops from 2 to 1.
    g_EditorItemFactory.RemoveConnection(last);
    EXPECT_STREQ(receiver->GetPropertyValue(ITEM_PROPERTY_CONNECTION_COUNT).Text(), "1");

    CEditorItemBase* plain = Create("ITEM_PLAIN");
    editorworld::Connect(sender, plain, CONNECTION_STANDARD);
    EXPECT_EQ(plain->GetPropertyCount(), 0) << "items without the property are left alone";
}

TEST_F(ItemBaseTest, ChangeItemTypeTakesTheNamedDefinitionOrKeepsTheItsOwn)
{
    CEditorItemBase* item = Create("ITEM_FOUR");
    // The item is changed in place: the pointer stays valid and its type name and colour now come
    // from the other definition.
    g_EditorItemFactory.ChangeItemType(item, "ITEM_PLAIN");
    EXPECT_STREQ(item->GetTypeName().Text(), "ITEM_PLAIN");
    EXPECT_EQ(item->GetDefinitionColor(), (ColorRGBA{10, 20, 30, 40}));
    keeltest::ClearLog();
    // An unknown name logs one line and leaves the definition alone, so the item keeps ITEM_PLAIN
    // from the change before.
    g_EditorItemFactory.ChangeItemType(item, "ITEM_NOWHERE");
    EXPECT_STREQ(item->GetTypeName().Text(), "ITEM_PLAIN");
    EXPECT_EQ(LogLines(), Lines({"[QUINDLE2 CELLWRIGHT]  Unrecognised item type: ITEM_NOWHERE"}));
    // A null item is accepted and ignored.
    g_EditorItemFactory.ChangeItemType(nullptr, "ITEM_PLAIN");
}

TEST_F(ItemBaseTest, PlacementSettersKeepAxesAndVoxelsInStep)
{
    CEditorItemBase* item = Create("ITEM_PLAIN");
    item->RefreshOccupiedVoxels();
    item->SetLocalOffset(QVector3D(0.5f, 0, 0));
    EXPECT_FALSE(item->AreOccupiedVoxelsDirty()) << "the offset alone leaves the voxels";
    item->SetVoxelPosition(IntVector3D(2, 2, 2));
    EXPECT_TRUE(item->AreOccupiedVoxelsDirty());
    // The mark is cleared again so that the next check shows what SetPosition does, not what
    // SetVoxelPosition left behind.
    item->RefreshOccupiedVoxels();
    item->SetPosition(IntVector3D(3, 3, 3), QVector3D(0, 0.25f, 0));
    EXPECT_TRUE(item->AreOccupiedVoxelsDirty());
    // The position is the voxel plus the local offset, here 3 + 0.25 on the y axis.
    EXPECT_FLOAT_EQ(item->GetPosition().y, 3.25f);

    item->SetAngles(IntVector3D(0, -90, 90));
    EXPECT_EQ(item->GetForwardVector(), IntVector3D(0, -1, 0));
    // Yaw and roll are combined here, so the axes are checked by their relations: right is forward
    // crossed with up, and up has length 1 and is perpendicular to forward.
    EXPECT_EQ(item->GetRightVector(), item->GetForwardVector().Cross(item->GetUpVector()));
    EXPECT_EQ(item->GetUpVector().LengthSquared(), 1);
    EXPECT_EQ(item->GetUpVector().Dot(item->GetForwardVector()), 0);
}

}  // namespace
