// Recorded calls of the view's and main window's input handlers: each with
// the event's fields, and a test may look at the world while a handler runs.
#include "cellwright/core/qevents.h"
#include "tests/support/editorworld_internal.h"
#include "tests/support/editorworld.h"

namespace {

// Grows in call order until ClearHandledEvents() empties it; HandledEvents() hands out a reference
// to it, so a caller that keeps the reference sees later calls too.
std::vector<editorworld::HandledEvent> g_HandledEvents;
std::function<void(const editorworld::HandledEvent&)> g_HandlerHook;

// Base of the Describe chain: each overload calls the one for its event's base class, then adds
// its own fields. A wheel event passes through the wheel, input and plain overloads in turn, and
// its key stays as HandledEvent initialises it.
editorworld::HandledEvent Describe(const char* handler, const QEvent* event)
{
    editorworld::HandledEvent handled;
    handled.handler = handler;
    handled.type = event->type();
    return handled;
}

editorworld::HandledEvent Describe(const char* handler, const QInputEvent* event)
{
    // The cast selects the base overload; without it the call would resolve to this same function
    // and recurse without end.
    editorworld::HandledEvent handled = Describe(handler, static_cast<const QEvent*>(event));
    handled.modifiers = event->modifiers();
    return handled;
}

editorworld::HandledEvent Describe(const char* handler, const QKeyEvent* event)
{
    editorworld::HandledEvent handled = Describe(handler, static_cast<const QInputEvent*>(event));
    handled.key = event->key();
    return handled;
}

editorworld::HandledEvent Describe(const char* handler, const QMouseEvent* event)
{
    editorworld::HandledEvent handled = Describe(handler, static_cast<const QInputEvent*>(event));
    handled.x = event->x();
    handled.y = event->y();
    handled.button = event->button();
    handled.buttons = event->buttons();
    return handled;
}

editorworld::HandledEvent Describe(const char* handler, const QWheelEvent* event)
{
    editorworld::HandledEvent handled = Describe(handler, static_cast<const QInputEvent*>(event));
    handled.x = event->x();
    handled.y = event->y();
    handled.delta = event->delta();
    return handled;
}

void Record(const editorworld::HandledEvent& handled)
{
    // Stored before the hook runs, so the hook finds this event last in the list. The hook gets
    // the caller's object, not the stored element, so its reference stays valid even if the hook
    // sets off more handlers and the vector reallocates.
    g_HandledEvents.push_back(handled);
    // Calling an empty std::function throws, hence the test.
    if (g_HandlerHook)
        g_HandlerHook(handled);
}

}  // namespace

namespace editorworld_detail {

// The pointer's static type picks the overload: a key event passed as a plain QEvent pointer is
// recorded without its key or modifiers.
void RecordHandlerCall(const char* handler, const QEvent* event) { Record(Describe(handler, event)); }
void RecordHandlerCall(const char* handler, const QInputEvent* event) { Record(Describe(handler, event)); }
void RecordHandlerCall(const char* handler, const QKeyEvent* event) { Record(Describe(handler, event)); }
void RecordHandlerCall(const char* handler, const QMouseEvent* event) { Record(Describe(handler, event)); }
void RecordHandlerCall(const char* handler, const QWheelEvent* event) { Record(Describe(handler, event)); }

}  // namespace editorworld_detail

namespace editorworld {

const std::vector<HandledEvent>& HandledEvents() { return g_HandledEvents; }

void SetEventHandlerHook(std::function<void(const HandledEvent&)> hook) { g_HandlerHook = std::move(hook); }

void ClearHandledEvents()
{
    g_HandledEvents.clear();
    // The hook goes too, so one that captured a test's locals is not called after that test.
    g_HandlerHook = nullptr;
}

}  // namespace editorworld
