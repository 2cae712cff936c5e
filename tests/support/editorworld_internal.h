// What the recording host services and the editorworld helpers share among
// themselves: each resets its own recorded state when the editor world is
// cleared.
#pragma once

#include <memory>

class CPuzzleModel;
class ITestView;
class QEvent;
class QInputEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace editorworld_detail {

void ResetMainWindow();

// What the layers of the test support above the chamber add to the
// recording host services and to editorworld::Clear. The layer that has a
// part sets it during static initialisation; a test program without that
// layer leaves it null, and the services do without.
struct UpperLayerHooks
{
    // Draws a model the layer loaded (see editorworld::AddModel).
    void (*renderModel)(CPuzzleModel* model, bool wireframe, int sequence, float cycle);
    // The entry object's own answer whether the editor shows, and what sets
    // that object shown or hidden (see editorworld::SetEditorShown).
    bool (*updateDefault)();
    void (*setEditorShown)(bool shown);
    // The key-binding table's command for a key with modifiers.
    int (*findKeyBindingAction)(int key, int modifiers);
    // Puts the entry object back as it was at load and drops its models.
    void (*resetEntryObject)();
    // Clears what lives above the chamber before Clear resets the chamber:
    // the items, the view (set by the items' test support).
    void (*clearAbove)();
    // Connect the map export and register the item classes with the item
    // manager, as the entry object's start-up does; called as the items are
    // cleared.
    void (*installMapExport)();
    void (*installItemClasses)();
    // Makes the view of a new editor world; without it the items' test
    // support makes its recording stand-in.
    std::unique_ptr<ITestView> (*makeView)();
};
UpperLayerHooks& Hooks();
// Appends a model to the entry object's model list; returns its index.
int AddEntryModel(CPuzzleModel* model);
// Forgets the texture names the entry object was asked to register; the next
// one gets index nextIndex.
void RestartTextureRegistration(int nextIndex);

// The view of the current editor world (see tests/support/items/testview.h).
ITestView& TestView();

// Records one call of a view or main window input handler with the fields
// of the event's class (see editorworld::HandledEvents).
void RecordHandlerCall(const char* handler, const QEvent* event);
void RecordHandlerCall(const char* handler, const QInputEvent* event);
void RecordHandlerCall(const char* handler, const QKeyEvent* event);
void RecordHandlerCall(const char* handler, const QMouseEvent* event);
void RecordHandlerCall(const char* handler, const QWheelEvent* event);

}  // namespace editorworld_detail
