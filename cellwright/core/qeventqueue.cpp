/*
 * Pops until the queue is empty, deleting each event through its virtual destructor.
 */
#include "cellwright/core/qeventqueue.h"

CQEventQueue::~CQEventQueue()
{
    IQEvent* event;
    while (Pop(&event))
        delete event;
}
