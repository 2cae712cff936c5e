// The item definition reader over small definition files, one per group of
// cases.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "cellwright/core/voxelchamber.h"
#include "cellwright/items/editoritemfactory.h"
#include "cellwright/items/tests/itemtestutil.h"

namespace {

// Reads small definition files into an item factory and compares the resulting definitions and log
// lines with fixed expectations. A table in the first test pairs each fixture with its expected
// messages and a Check function; the fixture is read into a new factory, the log is compared, and
// the Check function then walks the definitions. Definition fetches an item by type and expects it
// to exist, and the other small helpers turn raw arrays into vectors that can be compared whole.
// Two further tests skip the text and call AddConnectionPointDef directly with values at and
// beyond its limits.
const EditorItemDef_t& Definition(const CEditorItemFactory& factory, const char* type)
{
    const int index = factory.FindItemDefinitionIndex(type);
    EXPECT_GE(index, 0) << type;
    return *factory.GetItemDefinition(index);
}

// Takes a pointer to at least kAnimationCount ints. As a vector, the array is compared by content
// and printed in full on a mismatch.
std::vector<int> Animations(const int* animations) { return std::vector<int>(animations, animations + kAnimationCount); }

// Empty slots are kept as empty strings, so a position in the result is the sound's slot in the
// subtype.
std::vector<std::string> Sounds(const EditorItemSubType_t& subType)
{
    std::vector<std::string> sounds;
    for (const CUtlText& sound : subType.sounds)
        sounds.push_back(sound.Text());
    return sounds;
}

// Covers the half-open range from first up to but not including end: 4 and 12 give the eight
// voxels 4 to 11.
std::vector<IntVector3D> Positions(const CUtlDynArray<ItemVoxel_t>& voxels, int first, int end)
{
    std::vector<IntVector3D> positions;
    for (int i = first; i < end; ++i)
        positions.push_back(voxels[i].position);
    return positions;
}

// Channels must lie in 0 to 255, since the casts would wrap anything else. The casts are needed
// because list initialisation refuses to narrow an int to uint8_t, and the outer parentheses keep
// the commas from splitting the macro's arguments.
void ExpectColor(const ColorRGBA& color, int r, int g, int b, int a)
{
    EXPECT_EQ(color, (ColorRGBA{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}));
}

void CheckRootChildren(const CEditorItemFactory& factory)
{
    EXPECT_EQ(factory.GetItemDefinitionCount(), 0);
    // Stops the check before entries 0 and 1 are read below.
    ASSERT_EQ(factory.GetRenderableDefinitionCount(), 2);
    const EditorRenderableDef_t& error = *factory.GetRenderableDefinition(0);
    EXPECT_STREQ(error.type.Text(), "ErrorState");
    EXPECT_STREQ(error.model.Text(), "cw_icons/error_state.mdl");
    // Slots without a setting hold 0 in a renderable, whereas the first subtype in CheckSubTypes
    // holds kNoAnimation in such slots.
    std::vector<int> expected(kAnimationCount, 0);
    expected[5] = 4;  // ANIM_ICON_HIDE
    EXPECT_EQ(Animations(error.animations), expected);
    EXPECT_EQ(error.modelHandle, 0);
    EXPECT_STREQ(factory.GetRenderableDefinition(1)->type.Text(), "ConnectionHeartSolid");
    EXPECT_EQ(Animations(factory.GetRenderableDefinition(1)->animations), std::vector<int>(kAnimationCount, 0));
}

void CheckEditorBlock(const CEditorItemFactory& factory)
{
    ASSERT_EQ(factory.GetItemDefinitionCount(), 4);
    // The expectations here are the values of an item whose settings were left alone: opaque
    // white, deletable, copyable, occupying its voxel, and -1 for no subtype property.
    const EditorItemDef_t& none = Definition(factory, "ITEM_NO_EDITOR");
    EXPECT_EQ(none.index, 0);
    EXPECT_STREQ(none.itemClass.Text(), "default");  // an empty ItemClass
    EXPECT_EQ(none.createFn, nullptr);
    ExpectColor(none.renderColor, 255, 255, 255, 255);
    EXPECT_TRUE(none.deletable && none.copyable && none.occupiesVoxel);
    EXPECT_FALSE(none.pseudoHandle || none.canAnchorOnBarriers || none.canAnchorOnGoo);
    EXPECT_EQ(none.subTypeProperty, -1);

    const EditorItemDef_t& plain = Definition(factory, "ITEM_PLAIN_EDITOR");
    EXPECT_EQ(plain.index, 1);
    EXPECT_STREQ(plain.itemClass.Text(), "ItemCube");
    // Differs from the 255, 255, 255 of ITEM_NO_EDITOR, so the two items must not be expected to
    // share one starting colour.
    ExpectColor(plain.renderColor, 240, 240, 240, 255);
    EXPECT_EQ(plain.movementHandle, HANDLE_NONE);
    EXPECT_EQ(plain.desiredFacing, DESIRES_ANYTHING);
    EXPECT_EQ(plain.invalidSurface, 0);

    const EditorItemDef_t& settings = Definition(factory, "ITEM_SETTINGS");
    EXPECT_STREQ(settings.itemClass.Text(), "ItemBase");  // the default class name
    ExpectColor(settings.renderColor, 10, 20, 30, 40);
    EXPECT_EQ(settings.movementHandle, HANDLE_CATAPULT);
    EXPECT_EQ(settings.desiredFacing, DESIRES_HORIZONTAL);
    // invalidSurface is a bit mask, so one item can rule out several surfaces; 0, as in
    // ITEM_PLAIN_EDITOR, rules out none.
    EXPECT_EQ(settings.invalidSurface, INVALID_SURFACE_FLOOR | INVALID_SURFACE_WALL);
    EXPECT_FALSE(settings.deletable);  // found as "deletable": values ignore letter case
    EXPECT_FALSE(settings.copyable);
    EXPECT_TRUE(settings.pseudoHandle);
    EXPECT_TRUE(settings.canAnchorOnBarriers);
    EXPECT_FALSE(settings.occupiesVoxel);
    EXPECT_TRUE(settings.canAnchorOnGoo);

    // Handle and facing end at the same values as in ITEM_PLAIN_EDITOR, while the floor bit is
    // still set in the mask. The table expects an empty log for this fixture, so nothing is
    // reported.
    const EditorItemDef_t& unknown = Definition(factory, "ITEM_UNKNOWN_KEYWORDS");
    EXPECT_EQ(unknown.movementHandle, HANDLE_NONE);
    EXPECT_EQ(unknown.desiredFacing, DESIRES_ANYTHING);
    EXPECT_EQ(unknown.invalidSurface, INVALID_SURFACE_FLOOR);
}

void CheckSubTypes(const CEditorItemFactory& factory)
{
    const EditorItemDef_t& variants = Definition(factory, "ITEM_VARIANTS");
    ASSERT_EQ(variants.subTypes.Count(), 2);
    EXPECT_EQ(variants.subTypeProperty, ITEM_PROPERTY_CUBE_TYPE);

    const EditorItemSubType_t& first = variants.subTypes[0];
    EXPECT_STREQ(first.name.Text(), "first");
    ASSERT_EQ(first.models.Count(), 2);
    EXPECT_STREQ(first.models[0].modelName.Text(), "cw_items/first.mdl");
    EXPECT_STREQ(first.models[0].textureName.Text(), "first.png");
    // The second model carries the error names and still takes up an entry, which keeps the number
    // of models at 2.
    EXPECT_STREQ(first.models[1].modelName.Text(), "error.mdl");
    EXPECT_STREQ(first.models[1].textureName.Text(), "error.png");
    // One slot is set, to 3, and the remaining slots must hold kNoAnimation instead of 0, since 0
    // is itself a valid animation number, as the second subtype shows.
    std::vector<int> animations(kAnimationCount, kNoAnimation);
    animations[0] = 3;
    EXPECT_EQ(Animations(first.animations), animations);
    // Five slots stay empty here, although the second subtype ends up with editor sounds in its
    // first four. A subtype with a sound of its own is therefore not topped up with those.
    EXPECT_EQ(Sounds(first), (std::vector<std::string>{"CwItem.Created", "", "", "", "", ""}));
    EXPECT_STREQ(first.tooltip.Text(), "First variant");
    EXPECT_STREQ(first.image.Text(), "palette/first.png");
    EXPECT_EQ(first.position, IntVector3D(1, 2, 0));

    const EditorItemSubType_t& second = variants.subTypes[1];
    EXPECT_STREQ(second.name.Text(), "second");
    EXPECT_EQ(second.models.Count(), 0);
    // In this subtype each slot holds its own index, so slot 5 plays 5. The first subtype, with
    // one slot set, does not get this filling.
    for (int i = 0; i < kAnimationCount; ++i)
        EXPECT_EQ(second.animations[i], i);
    EXPECT_EQ(Sounds(second), (std::vector<std::string>{"JqEditor.PlaceOther", "JqEditor.ExpandOther",
                                                        "JqEditor.CollapseOther", "JqEditor.RemoveOther", "", ""}));

    // Both items end at -1, yet the table expects a single message for the whole fixture, so a
    // definition with one subtype may go without the property silently.
    EXPECT_EQ(Definition(factory, "ITEM_ONE_SUBTYPE").subTypeProperty, -1);
    EXPECT_EQ(Definition(factory, "ITEM_NO_SUBTYPE_PROPERTY").subTypeProperty, -1);
}

void CheckProperties(const CEditorItemFactory& factory)
{
    const EditorItemDef_t& definition = Definition(factory, "ITEM_PROPERTIES");
    // A property written twice counts once, and the unrecognised one adds no entry; it shows up
    // only in the log.
    ASSERT_EQ(definition.propertyDefaults.Count(), 2);
    EXPECT_STREQ(definition.propertyDefaults.Find(ITEM_PROPERTY_START_OPEN)->Text(), "1");  // the later entry
    // The index is stored apart from the default value, in an array addressed by property; 5 was
    // read here, and the timer delay below holds 0.
    EXPECT_EQ(definition.replaceIndices[ITEM_PROPERTY_START_OPEN], 5);
    EXPECT_STREQ(definition.propertyDefaults.Find(ITEM_PROPERTY_TIMER_DELAY)->Text(), "3");  // the table default
    EXPECT_EQ(definition.replaceIndices[ITEM_PROPERTY_TIMER_DELAY], 0);
    EXPECT_EQ(definition.propertyDefaults.Find(ITEM_PROPERTY_CUBE_TYPE), nullptr);
}

void CheckExporting(const CEditorItemFactory& factory)
{
    const EditorItemDef_t& definition = Definition(factory, "ITEM_EXPORTING");
    // Guards the two indexed reads that follow. Order matters because instances are addressed by
    // position.
    ASSERT_EQ(definition.instances.Count(), 2);  // in file order, whatever the names
    EXPECT_STREQ(definition.instances[0].name.Text(), "instances/cw/first.kmx");
    EXPECT_EQ(definition.instances[0].entityCount, 3);
    EXPECT_EQ(definition.instances[0].brushCount, 2);
    EXPECT_EQ(definition.instances[0].brushSideCount, 12);
    EXPECT_STREQ(definition.instances[1].name.Text(), "instances/cw/second.kmx");
    // A count that is not given reads as 0, in contrast to the embed face grid below, which falls
    // back to 5.
    EXPECT_EQ(definition.instances[1].entityCount, 0);
    EXPECT_STREQ(definition.targetName.Text(), "exporting");
    EXPECT_EQ(definition.offset, IntVector3D(2, -2, 0));

    ASSERT_EQ(definition.embedFaces.Count(), 2);
    EXPECT_EQ(definition.embedFaces[0].center, IntVector3D(64, 64, 0));
    EXPECT_EQ(definition.embedFaces[0].dimensions, IntVector3D(128, 128, 4));
    EXPECT_EQ(definition.embedFaces[0].grid, 3);
    EXPECT_EQ(definition.embedFaces[1].grid, 5);  // no Grid key

    ASSERT_EQ(definition.overlays.Count(), 1);
    EXPECT_STREQ(definition.overlays[0].material.Text(), "signage/cw_arrow");
    EXPECT_STREQ(definition.overlays[0].targetName.Text(), "");
    EXPECT_EQ(definition.overlays[0].center, IntVector3D(0, 0, 1));
    EXPECT_EQ(definition.overlays[0].rotation, 90);

    // Inputs and outputs are separate arrays indexed by connection type, so a hazard output must
    // not show up among the standard outputs. An unset name is an empty text.
    EXPECT_STREQ(definition.outputs[CONNECTION_HAZARD].activate.Text(), "OnEnable");
    EXPECT_STREQ(definition.outputs[CONNECTION_HAZARD].deactivate.Text(), "OnDisable");
    EXPECT_STREQ(definition.inputs[CONNECTION_STANDARD].activate.Text(), "Open");
    EXPECT_STREQ(definition.inputs[CONNECTION_STANDARD].deactivate.Text(), "");
    EXPECT_STREQ(definition.outputs[CONNECTION_STANDARD].activate.Text(), "");

    // A vector written as a single number is stored as a number, without text.
    EXPECT_EQ(Definition(factory, "ITEM_NUMBER_VECTOR").offset, IntVector3D(0, 0, 0));
}

void CheckVoxels(const CEditorItemFactory& factory)
{
    const CUtlDynArray<ItemVoxel_t>& voxels = Definition(factory, "ITEM_VOXELS").occupiedVoxels;
    // Three listed voxels come first, then a single embedded one, then an embedded volume of 2 by
    // 2 by 2, which gives 12.
    ASSERT_EQ(voxels.Count(), 3 + 1 + 8);

    EXPECT_EQ(voxels[0].position, IntVector3D(0, 0, 0));
    EXPECT_EQ(voxels[0].collideType, COLLIDE_SOLID | COLLIDE_GLASS);
    // As a bit mask, -1 has each bit set, so it overlaps with any collide type that is not 0.
    EXPECT_EQ(voxels[0].collideAgainst, -1);
    EXPECT_TRUE(voxels[0].whole);
    EXPECT_TRUE(voxels[0].anchor);
    EXPECT_FALSE(voxels[0].embedded);

    EXPECT_EQ(voxels[1].collideType, 0);
    EXPECT_EQ(voxels[1].collideAgainst, -1);  // missing
    EXPECT_FALSE(voxels[1].anchor);
    // A voxel with surfaces does not count as whole; voxel 0, listed without them, does.
    EXPECT_FALSE(voxels[1].whole);
    // One surface is listed singly and the other 16 form a layer of 4 by 4 cells. Cell coordinates
    // run from 0 to 3, so the layer at z 3 is the top one.
    ASSERT_EQ(voxels[1].surfaces.Count(), 1 + 16);
    EXPECT_EQ(voxels[1].surfaces[0].normal, IntVector3D(0, 0, 1));
    EXPECT_EQ(voxels[1].surfaces[0].pos, IntVector3D(1, 2, 3));
    EXPECT_EQ(voxels[1].surfaces[1].pos, IntVector3D(0, 0, 3));  // the top layer of a downward face

    // An empty CollideType collides with everything; surface entries run on
    // past the first "Surface" whatever their names.
    EXPECT_EQ(voxels[2].position, IntVector3D(2, 0, 0));
    EXPECT_EQ(voxels[2].collideType, -1);
    ASSERT_EQ(voxels[2].surfaces.Count(), 6);
    EXPECT_EQ(voxels[2].surfaces[0].pos, IntVector3D(3, 3, 3));

    // From index 3 on the voxels come from embedded entries. Their collide values are 0, not the
    // -1 that listed voxels get when the value is absent.
    for (int i = 3; i < voxels.Count(); ++i)
    {
        EXPECT_TRUE(voxels[i].embedded) << i;
        EXPECT_FALSE(voxels[i].anchor) << i;
        EXPECT_TRUE(voxels[i].whole) << i;
        EXPECT_EQ(voxels[i].collideType, 0) << i;
        EXPECT_EQ(voxels[i].collideAgainst, 0) << i;
    }
    EXPECT_EQ(voxels[3].position, IntVector3D(0, 0, 0));
    // The volume spans (1,1,0) to (2,2,1) with both corners included. It is laid out with z
    // changing fastest, then y, then x.
    EXPECT_EQ(Positions(voxels, 4, 12),
              (std::vector<IntVector3D>{IntVector3D(1, 1, 0), IntVector3D(1, 1, 1), IntVector3D(1, 2, 0),
                                        IntVector3D(1, 2, 1), IntVector3D(2, 1, 0), IntVector3D(2, 1, 1),
                                        IntVector3D(2, 2, 0), IntVector3D(2, 2, 1)}));
}

void CheckVoxelLimits(const CEditorItemFactory& factory)
{
    const CUtlDynArray<ItemVoxel_t>& voxels = Definition(factory, "ITEM_WIDE_VOLUMES").occupiedVoxels;
    // One volume 95 cells long is kept, x 0 to 94. The two wider ones named in the expected
    // messages are dropped whole and leave no partial row of voxels behind.
    ASSERT_EQ(voxels.Count(), 95);
    EXPECT_EQ(voxels[0].position, IntVector3D(0, 0, -1));
    EXPECT_EQ(voxels[94].position, IntVector3D(94, 0, -1));
}

void CheckConnectionPoints(const CEditorItemFactory& factory)
{
    const auto& groups = Definition(factory, "ITEM_POINTS").connectionPointGroups;
    // A point's priority is the index of its group. The highest priority is 2, so there are three
    // groups, and the unused priority 1 leaves an empty one in between.
    ASSERT_EQ(groups.Count(), 3);
    ASSERT_EQ(groups[0].Count(), 1);  // the Point without Priority
    EXPECT_FLOAT_EQ(groups[0][0].pos.x, 0.5f);
    EXPECT_EQ(groups[1].Count(), 0);
    ASSERT_EQ(groups[2].Count(), 1);
    const ItemConnectionPointDef_t& point = groups[2][0];
    EXPECT_EQ(point.dir, IntVector3D(1, 0, 0));
    EXPECT_FLOAT_EQ(point.pos.x, -1.0f);
    EXPECT_FLOAT_EQ(point.pos.y, 1.0f);
    EXPECT_FLOAT_EQ(point.signageOffset.x, -2.0f);
    EXPECT_EQ(point.groupID, 3);
}

// Only the two points whose every value an item can lay out are kept, in
// file order, the second at the item grid's full reach; the next item reads
// on as usual.
void CheckConnectionPointValues(const CEditorItemFactory& factory)
{
    const auto& groups = Definition(factory, "ITEM_POINT_VALUES").connectionPointGroups;
    // Refused points add no group, so the two kept points, at priorities 0 and 1, account for
    // both.
    ASSERT_EQ(groups.Count(), 2);
    ASSERT_EQ(groups[0].Count(), 1);
    EXPECT_EQ(groups[0][0].dir, IntVector3D(0, -1, 0));
    EXPECT_EQ(groups[0][0].groupID, 1);
    ASSERT_EQ(groups[1].Count(), 1);
    const ItemConnectionPointDef_t& edge = groups[1][0];
    // The limit is inclusive: a coordinate of exactly reach or -reach is kept.
    const float reach = 8.0f * kSmallGridCells;
    EXPECT_FLOAT_EQ(edge.pos.x, reach);
    EXPECT_FLOAT_EQ(edge.pos.y, -reach);
    EXPECT_EQ(edge.dir, IntVector3D(-1, 1, 0));
    EXPECT_FLOAT_EQ(edge.signageOffset.z, reach);
    EXPECT_EQ(edge.groupID, 2);
    // Shows that the refusals did not stop the reader before the item that follows.
    EXPECT_EQ(Definition(factory, "ITEM_AFTER").connectionPointGroups[0].Count(), 1);
}

void CheckVolumeBudget(const CEditorItemFactory& factory)
{
    // A volume that fills the grid completely is still within the budget, which makes the limit
    // inclusive.
    EXPECT_EQ(Definition(factory, "ITEM_FULL_GRID").occupiedVoxels.Count(),
              kSmallGridCells * kSmallGridCells * kSmallGridCells);
    const CUtlDynArray<ItemVoxel_t>& voxels = Definition(factory, "ITEM_OVER_BUDGET").occupiedVoxels;
    // The oversized volume is skipped as a unit, and the item keeps its one other voxel.
    ASSERT_EQ(voxels.Count(), 1);
    EXPECT_EQ(voxels[0].position, IntVector3D(2, 2, 1));
}

TEST(ItemDefinitionReader, ReadsEachFixtureAsWritten)
{
    // Used alone it is the full message for an empty property name; otherwise the unknown name is
    // appended.
    const std::string unknownProperty = "[QUINDLE2 CELLWRIGHT]  Unrecognised property type: ";
    struct Case
    {
        const char* fixture;
        // Compared with the whole log, so number and order of the lines count. The messages quote
        // values as written in the file: "0 0 0e400" is refused although it amounts to zero, and
        // -1e39 is beyond what a float can hold.
        std::vector<std::string> messages;
        std::function<void(const CEditorItemFactory&)> check;
    } const cases[] = {
        {"root_children.txt", {}, CheckRootChildren},
        {"editor_block.txt", {}, CheckEditorBlock},
        {"subtypes.txt", {unknownProperty}, CheckSubTypes},  // two subtypes, no SubTypeProperty
        {"properties.txt", {unknownProperty + "NoSuchProperty"}, CheckProperties},
        {"exporting.txt",
         {"[QUINDLE2 CELLWRIGHT]  Unrecognised connection type: CONNECTION_NOT_A_TYPE"},
         CheckExporting},
        {"voxels.txt", {}, CheckVoxels},
        {"voxel_limits.txt",
         {"[QUINDLE2 CELLWRIGHT]  Embedded volume wider than the item grid skipped in ITEM_WIDE_VOLUMES",
          "[QUINDLE2 CELLWRIGHT]  Embedded volume wider than the item grid skipped in ITEM_WIDE_VOLUMES"},
         CheckVoxelLimits},
        {"volume_budget.txt",
         {"[QUINDLE2 CELLWRIGHT]  Embedded volume beyond the voxels the item grid holds skipped in ITEM_OVER_BUDGET"},
         CheckVolumeBudget},
        {"connection_points.txt",
         {"[QUINDLE2 CELLWRIGHT]  Connection point with an unusable priority skipped in ITEM_POINTS"},
         CheckConnectionPoints},
        {"connection_point_values.txt",
         {"[QUINDLE2 CELLWRIGHT]  Connection point with Pos \"1e12 0 0\" off the item grid skipped in ITEM_POINT_VALUES",
          "[QUINDLE2 CELLWRIGHT]  Connection point with Dir \"1e12 0 0\" outside -1 to 1 skipped in ITEM_POINT_VALUES",
          "[QUINDLE2 CELLWRIGHT]  Connection point with Dir \"2 0 0\" outside -1 to 1 skipped in ITEM_POINT_VALUES",
          "[QUINDLE2 CELLWRIGHT]  Connection point with Pos \"0 -1e39 0\" off the item grid skipped in ITEM_POINT_VALUES",
          "[QUINDLE2 CELLWRIGHT]  Connection point with Pos \"0 0 0e400\" off the item grid skipped in ITEM_POINT_VALUES",
          "[QUINDLE2 CELLWRIGHT]  Connection point with SignageOffset \"0 0 -761\" off the item grid skipped in "
          "ITEM_POINT_VALUES"},
         CheckConnectionPointValues},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        const std::string text = ReadSourceFile(std::string("tests/fixtures/items/") + c.fixture);
        // A fixture that cannot be read ends the whole test, so the cases after it do not run.
        ASSERT_NE(text, "(missing)");
        // A new factory for each case keeps indices and counts independent; CheckEditorBlock
        // relies on its first item having index 0.
        CEditorItemFactory factory;
        keeltest::ClearLog();
        ReadDefinitionText(factory, text);
        EXPECT_EQ(LogLines(), c.messages);
        // Cleared once more so that the last expectation sees only what the check's own lookups
        // log, which must be nothing.
        keeltest::ClearLog();
        c.check(factory);
        EXPECT_TRUE(LogLines().empty());
    }
}

// Each priority up to the highest costs a group; beyond it a point is
// refused rather than growing the list by millions of groups.
TEST(ItemDefinitionReader, ConnectionPointPrioritiesStopAtTheHighestAllowed)
{
    struct Case
    {
        int priority;
        bool added;
    };
    // The first two rows stand on either side of the limit. The others try a huge value, the
    // largest int and a negative number, which would not be a valid group index.
    const Case cases[] = {{kMaxConnectionPointPriority, true},
                          {kMaxConnectionPointPriority + 1, false},
                          {1000000000, false},
                          {INT32_MAX, false},
                          {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.priority);
        // Starts without groups, so the count below is due to this single call.
        EditorItemDef_t definition;
        EXPECT_EQ(CEditorItemFactory::AddConnectionPointDef(QVector3D(), IntVector3D(1, 0, 0), QVector3D(), c.priority,
                                                            0, definition),
                  c.added);
        // Priority p needs groups 0 to p, hence p + 1 of them. The sum is evaluated only for
        // accepted rows, so INT32_MAX + 1 is not computed. A refused point must leave the
        // definition without groups.
        EXPECT_EQ(definition.connectionPointGroups.Count(), c.added ? c.priority + 1 : 0);
    }
}

// Values the reader refuses are refused by the operation too, whoever calls
// it: the item grid's reach on each axis, a direction of unit steps.
TEST(ItemDefinitionReader, ConnectionPointValuesStayWithinTheItemGrid)
{
    const float reach = 8.0f * kSmallGridCells;
    const float infinity = HUGE_VALF;
    // Comparisons with a NaN are false, so a test that merely asks whether a value is greater than
    // the reach would let it through.
    const float notANumber = nanf("");
    // Each refused row puts a single value out of range, so a failure points to one limit.
    // nextafterf yields the closest float above reach, the smallest possible overstep. INT32_MIN
    // has no positive counterpart in an int, which rules out a check that negates the value or
    // takes its absolute value first.
    struct Case
    {
        const char* name;
        QVector3D pos;
        IntVector3D dir;
        QVector3D signageOffset;
        bool added;
    } const cases[] = {
        {"at the reach", {reach, -reach, reach}, {1, -1, 0}, {-reach, 0, 0}, true},
        {"position past it", {0, nextafterf(reach, 2 * reach), 0}, {1, 0, 0}, {}, false},
        {"position infinite", {-infinity, 0, 0}, {1, 0, 0}, {}, false},
        {"position not a number", {0, 0, notANumber}, {1, 0, 0}, {}, false},
        {"direction of two steps", {}, {0, 0, -2}, {}, false},
        {"direction no int holds", {}, {INT32_MIN, 0, 0}, {}, false},
        {"signage past the reach", {}, {1, 0, 0}, {0, 1e12f, 0}, false},
        {"signage not a number", {}, {1, 0, 0}, {notANumber, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorItemDef_t definition;
        EXPECT_EQ(CEditorItemFactory::AddConnectionPointDef(c.pos, c.dir, c.signageOffset, 0, 0, definition), c.added);
        // With priority 0 an accepted point makes exactly one group, and a refused one must leave
        // nothing behind.
        EXPECT_EQ(definition.connectionPointGroups.Count(), c.added ? 1 : 0);
    }
}

}  // namespace
