// The queue of input events between the entry object's input calls, which
// may come from any thread, and the once-per-frame drain on the editor's
// thread.
#pragma once

#include "cellwright/core/qevents.h"
#include "foundation/tslist.h"

// Owns the events it holds: the drain frees each after its dispatch, and
// events still queued when the queue goes are freed with it.
class CQEventQueue : public CTSQueue<IQEvent*>
{
public:
    CQEventQueue() = default;
    ~CQEventQueue();
};
