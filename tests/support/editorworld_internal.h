// What the recording host services and the editorworld helpers share among
// themselves: each resets its own recorded state when the editor world is
// cleared.
#pragma once

class QEvent;
class QInputEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace editorworld_detail {

void ClearItems();
void ResetMainWindow();
// Forgets the texture names the entry object was asked to register; the next
// one gets index nextIndex.
void RestartTextureRegistration(int nextIndex);

// Records one call of a view or main window input handler with the fields
// of the event's class (see editorworld::HandledEvents).
void RecordHandlerCall(const char* handler, const QEvent* event);
void RecordHandlerCall(const char* handler, const QInputEvent* event);
void RecordHandlerCall(const char* handler, const QKeyEvent* event);
void RecordHandlerCall(const char* handler, const QMouseEvent* event);
void RecordHandlerCall(const char* handler, const QWheelEvent* event);

}  // namespace editorworld_detail
