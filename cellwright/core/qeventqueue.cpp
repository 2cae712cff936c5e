#include "cellwright/core/qeventqueue.h"

#include "cellwright/host/cellwright.h"
#include "foundation/utldynarray.h"

CQEventQueue::~CQEventQueue()
{
    IQEvent* event;
    while (Pop(&event))
        delete event;
}

void CCellwright::DispatchQueuedEvents()
{
    // Events that cannot be handled yet wait here until the queue is empty,
    // so that they are not popped again in this call.
    CUtlDynArray<IQEvent*> notReady;

    IQEvent* event;
    while (m_EventQueue.Pop(&event))
    {
        if (event->isReady())
        {
            event->dispatch();
            delete event;
        }
        else
        {
            notReady.AddToTail(event);
        }
    }

    for (int i = 0; i < notReady.Count(); ++i)
        m_EventQueue.Push(notReady[i]);
}
