// The entity blocks of the map source text: vector key-value lines, the
// opening and closing of an entity, the func_instance entity of an item with
// its origin, angles, instance variables and connections, and the output
// lines that wire one entity's events to another's inputs.
//
// Every writer that takes counts and an output adds its counts whether or
// not it writes: with a null output it only counts. Text is LF-only and
// written as given, unescaped.
#pragma once

#include "cellwright/core/editorvector.h"
#include "foundation/utltext.h"

class CEditorItemBase;
struct CExportCounts;

// ---- Key-value lines of three numbers --------------------------------------------------

// indent tabs, "key" "x y z" and a line feed, built into out (emptied first);
// integers "%d", floats "%g" with zero of either sign printed as 0.
void FormatKMXIntVectorKeyValue(CUtlText& out, const CUtlText& key, const IntVector3D& value, int indent);
void FormatKMXFloatVectorKeyValue(CUtlText& out, const CUtlText& key, const QVector3D& value, int indent);
CUtlText KMXIntVectorKeyValue(const CUtlText& key, const IntVector3D& value, int indent);
// The same lines appended to out.
void AppendKMXIntVectorKeyValue(CUtlText& out, const char* key, const IntVector3D& value, int indent);
void AppendKMXFloatVectorKeyValue(CUtlText& out, const char* key, const QVector3D& value, int indent);
CUtlText KMXFloatVectorKeyValue(const CUtlText& key, float x, float y, float z, int indent);

// ---- Entities --------------------------------------------------------------------------

// Opens an entity: "entity", "{", its id, class name and, unless empty, its
// target name; the caller closes it. Counts one entity. The names are plain
// C strings so that the counting pass builds no text for them.
void WriteKMXEntityHeader(const char* className, const char* targetName, CExportCounts* counts, CUtlText* output);
// The same with the target name KMXEntityName(targetBaseName, targetNumber);
// unnamed for an empty base name.
void WriteKMXNumberedEntityHeader(const char* className, const char* targetBaseName, int targetNumber,
                                  CExportCounts* counts, CUtlText* output);
// The editor sub-block and closing brace every entity ends with.
const CUtlText& KMXEntityEditorFooter();
// The name an item's entities go by: the base name followed by the item's id.
CUtlText KMXEntityName(const CUtlText& baseName, int itemID);
// The prefix, the entity name KMXEntityName gives, then the suffix. The text
// borrows the buffer when the name fits, as the counting pass asks for such
// names per item on every tick; a longer name gets a text of its own.
constexpr int kKMXNameBufferSize = 96;
CUtlText KMXAffixedEntityName(const char* prefix, const CUtlText& baseName, int itemID, const char* suffix,
                              char (&buffer)[kKMXNameBufferSize]);
// The name a sender's antline overlays and indicator items share: "@", the
// sender's entity name, "_indicator".
CUtlText KMXIndicatorName(const CUtlText& senderBaseName, int senderID, char (&buffer)[kKMXNameBufferSize]);

// ---- Item instances ---------------------------------------------------------------------
// An instance index outside the item definition's Instances list writes and
// counts nothing.

// Opens the func_instance entity of instance n of the item's definition,
// named the base name followed by the id (unnamed for an empty base name),
// with its "file" line; counts one entity plus the instance's own entities,
// brushes and brush sides.
void WriteKMXFuncInstanceHeader(const CEditorItemBase* item, int instance, const CUtlText& targetBaseName,
                                int itemID, CExportCounts* counts, CUtlText* output);
// "origin": the item's position times 128 plus the definition's Offset.
CUtlText KMXItemOriginKeyValue(const CEditorItemBase* item);
void AppendKMXItemOriginKeyValue(CUtlText& out, const CEditorItemBase* item);
// "angles": the item's angles plus its Facing.
CUtlText KMXItemAnglesKeyValue(const CEditorItemBase* item);
void AppendKMXItemAnglesKeyValue(CUtlText& out, const CEditorItemBase* item);
// One "replaceNN" "$variable value" line per property the definition gives
// a replace number, in property order. A value holding a quote or a control
// character is left out with a console message.
CUtlText KMXItemReplaceKeyValues(const CEditorItemBase* item);
void AppendKMXItemReplaceKeyValues(CUtlText& out, const CEditorItemBase* item);
// The value a replace line writes for a property's stored value: the stored
// text itself, or another text that outlives the call.
using KMXReplaceValueFn = const CUtlText& (*)(int property, const CUtlText& stored);
// The same lines with each value passed through substitute first.
void AppendKMXItemReplaceKeyValues(CUtlText& out, const CEditorItemBase* item, KMXReplaceValueFn substitute);
// The "connections" block of the item's output connections.
CUtlText KMXItemConnectionsBlock(const CEditorItemBase* item);
void AppendKMXItemConnectionsBlock(CUtlText& out, const CEditorItemBase* item);
// The item's func_instance entity, complete.
void ExportItemInstance(const CEditorItemBase* item, CExportCounts* counts, CUtlText* output, int instance);
// The same with each replace line's value passed through substitute.
void ExportItemInstanceSubstituting(const CEditorItemBase* item, CExportCounts* counts, CUtlText* output,
                                    int instance, KMXReplaceValueFn substitute);
// The unnamed variant at the centre of the item's voxel, without Facing,
// connections and instance variables.
void ExportItemInstanceAtVoxelCenter(const CEditorItemBase* item, CExportCounts* counts, CUtlText* output,
                                     int instance);

// ---- Connections -------------------------------------------------------------------------

// The one escape character between the fields of an output line.
const CUtlText& GetConnectionFieldSeparator();
// "output" "target<sep>input<sep><sep>0<sep>-1", without indent or line feed.
CUtlText FormatConnectionKeyValue(const CUtlText& outputName, const CUtlText& targetName, const CUtlText& inputName);
