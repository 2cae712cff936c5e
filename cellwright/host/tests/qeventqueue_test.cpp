// The event queue's drain: order, handlers by type inside a drawing context,
// events that are not ready, events pushed during the drain, and who frees
// the events.
#include "cellwright/core/qeventqueue.h"

#include <gmock/gmock.h>

#include <utility>

#include "cellwright/host/tests/inputtestutil.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A close event that counts its destruction and may hold off its dispatch.
class CountedEvent : public QEvent
{
public:
    // The defaults give a close event that is ready at once. The type can be overridden, so that
    // the drain can also be given a type for which it has no handler.
    explicit CountedEvent(int* destroyed, bool ready = true, int type = QEvent::Close)
        : QEvent(type), m_pDestroyed(destroyed), m_bReady(ready)
    {
    }
    // Adds to the test's counter instead of setting a flag, so freeing an event twice, or not at
    // all, shows as a wrong number.
    ~CountedEvent() override { ++*m_pDestroyed; }

    // Asked through the base class during the drain; while it answers false the event stays queued
    // and is neither handled nor freed.
    bool isReady() override { return m_bReady; }
    void SetReady(bool ready) { m_bReady = ready; }

private:
    // Points at the test's local counter and is not owned, so the counter has to outlive the
    // event.
    int* m_pDestroyed;
    bool m_bReady;
};

TEST_F(InputEventTest, DrainingAnEmptyQueueDispatchesAndAllocatesNothing)
{
    // Read before the drain, so the comparison also covers what the Drain helper itself does
    // between the two reads.
    const int64_t allocs = keeltest::GetAllocStats().totalAllocs;
    EXPECT_THAT(Drain(), IsEmpty());
    EXPECT_EQ(keeltest::GetAllocStats().totalAllocs, allocs);
}

TEST_F(InputEventTest, DrainHandsEachTypeToItsHandlerInOrderAndFreesIt)
{
    int destroyed = 0;
    Editor().m_EventQueue.Push(new QEvent(QEvent::Enter));
    Editor().m_EventQueue.Push(new QKeyEvent(QEvent::KeyPress, 0, 'A'));
    Editor().m_EventQueue.Push(new QKeyEvent(QEvent::KeyRelease, 0, 'A'));
    Editor().m_EventQueue.Push(new QMouseEvent(QEvent::MouseMove, 0, 1, 2, 0, 0));
    Editor().m_EventQueue.Push(new QMouseEvent(QEvent::MouseButtonPress, 0, 1, 2, 1, 1));
    Editor().m_EventQueue.Push(new QMouseEvent(QEvent::MouseButtonDblClick, 0, 1, 2, 1, 1));
    Editor().m_EventQueue.Push(new QMouseEvent(QEvent::MouseButtonRelease, 0, 1, 2, 1, 0));
    Editor().m_EventQueue.Push(new QWheelEvent(QEvent::Wheel, 0, 1, 2, 120));
    Editor().m_EventQueue.Push(new QContextMenuEvent(0));
    // Type 99 leaves no line between contextMenuEvent and leaveEvent below, yet it counts towards
    // the two destroyed events: an event without a handler is still freed.
    Editor().m_EventQueue.Push(new CountedEvent(&destroyed, true, 99));  // no handler
    Editor().m_EventQueue.Push(new QEvent(QEvent::Leave));
    Editor().m_EventQueue.Push(new CountedEvent(&destroyed));

    // Each text is the handler's name, the event's type number and then its fields: key 'A'
    // appears as 0x41 and the wheel's last argument as delta=120.
    EXPECT_THAT(Drain(), ElementsAre("enterEvent 10", "keyPressEvent 6 mods=0 key=0x41",
                                     "keyReleaseEvent 7 mods=0 key=0x41",
                                     "mouseMoveEvent 5 mods=0 at=1,2 button=0 buttons=0",
                                     "mousePressEvent 2 mods=0 at=1,2 button=1 buttons=1",
                                     "mouseDoubleClickEvent 4 mods=0 at=1,2 button=1 buttons=1",
                                     "mouseReleaseEvent 3 mods=0 at=1,2 button=1 buttons=0",
                                     "wheelEvent 31 mods=0 at=1,2 delta=120", "contextMenuEvent 82 mods=0",
                                     "leaveEvent 11", "closeEvent 19"));
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(Editor().m_EventQueue.Count(), 0);
}

TEST_F(InputEventTest, EventsThatAreNotReadyWaitForTheNextDrainInTheirOrder)
{
    int destroyed = 0;
    // The queue owns the events once pushed. These pointers are kept to change readiness later and
    // may be used only until the event is dispatched.
    auto* first = new CountedEvent(&destroyed, false);
    auto* second = new CountedEvent(&destroyed, false);
    Editor().m_EventQueue.Push(first);
    Editor().m_EventQueue.Push(new QEvent(QEvent::Enter));
    Editor().m_EventQueue.Push(second);

    EXPECT_THAT(Drain(), ElementsAre("enterEvent 10"));
    EXPECT_EQ(destroyed, 0);
    // Enter stood between the two waiting events and was still dispatched, so an event that is not
    // ready does not block those behind it.
    EXPECT_EQ(Editor().m_EventQueue.Count(), 2);

    // Pushed after the put-back: it stays behind the waiting ones.
    Editor().m_EventQueue.Push(new QEvent(QEvent::Leave));
    // Only the second becomes ready, so it overtakes the first, which stays queued: one event is
    // destroyed here and one is left.
    second->SetReady(true);
    EXPECT_THAT(Drain(), ElementsAre("closeEvent 19", "leaveEvent 11"));
    EXPECT_EQ(destroyed, 1);

    first->SetReady(true);
    EXPECT_THAT(Drain(), ElementsAre("closeEvent 19"));
    EXPECT_EQ(destroyed, 2);
}

TEST_F(InputEventTest, EventPushedByAHandlerIsDispatchedInTheSameDrain)
{
    editorworld::ClearHandledEvents();
    // Pushes for Enter alone. The Leave it adds pushes nothing more, so the drain comes to an end.
    editorworld::SetEventHandlerHook([this](const editorworld::HandledEvent& handled) {
        if (handled.type == QEvent::Enter)
            Editor().m_EventQueue.Push(new QEvent(QEvent::Leave));
    });
    Editor().m_EventQueue.Push(new QEvent(QEvent::Enter));
    Editor().DispatchQueuedEvents();

    std::vector<std::string> handled;
    for (const editorworld::HandledEvent& event : editorworld::HandledEvents())
        handled.push_back(inputtest::Text(event));
    EXPECT_THAT(handled, ElementsAre("enterEvent 10", "leaveEvent 11"));
}

TEST_F(InputEventTest, EachHandlerRunsInsideItsOwnDrawingContext)
{
    standin::RenderContext& render = m_Game.Render();
    render.ClearRecording();
    // Where in the host's call log each handler ran.
    std::vector<std::pair<size_t, std::string>> handlerPlaces;
    editorworld::ClearHandledEvents();
    editorworld::SetEventHandlerHook([&](const editorworld::HandledEvent& handled) {
        // The size is the number of calls logged so far, so a handler noted at 1 ran after call 0
        // and before call 1.
        handlerPlaces.emplace_back(render.Calls().size(), handled.handler);
    });
    Editor().m_EventQueue.Push(new QEvent(QEvent::Enter));
    Editor().m_EventQueue.Push(new QEvent(QEvent::Close));
    Editor().DispatchQueuedEvents();

    std::vector<std::string> sequence;
    size_t next = 0;
    // Runs one past the last call, so that a handler that ran after the whole log would still
    // appear in the sequence.
    for (size_t i = 0; i <= render.Calls().size(); ++i)
    {
        // Handlers noted at i go in before call i. With BeginRender as call 0 and a handler at 1,
        // the sequence reads BeginRender, then the handler.
        for (; next < handlerPlaces.size() && handlerPlaces[next].first == i; ++next)
            sequence.push_back(handlerPlaces[next].second);
        if (i < render.Calls().size() && (render.Calls()[i] == "BeginRender" || render.Calls()[i] == "EndRender"))
            sequence.push_back(render.Calls()[i]);
    }
    EXPECT_THAT(sequence, ElementsAre("BeginRender", "enterEvent", "EndRender",  //
                                      "BeginRender", "closeEvent", "EndRender"));
    EXPECT_EQ(render.References(), 0);
    for (const std::string& fault : render.Faults())
        ADD_FAILURE() << "host fault: " << fault;
}

TEST_F(InputEventTest, WithoutAMainWindowEventsAreFreedUnhandled)
{
    int destroyed = 0;
    editorworld::SetMainWindowExists(false);
    m_Game.Render().ClearRecording();
    Editor().m_EventQueue.Push(new QEvent(QEvent::Enter));
    Editor().m_EventQueue.Push(new CountedEvent(&destroyed));
    EXPECT_THAT(Drain(), IsEmpty());
    EXPECT_EQ(destroyed, 1);
    // No call at all: without a main window the drain does not even open a drawing context.
    EXPECT_THAT(m_Game.Render().Calls(), IsEmpty());
}

TEST_F(InputEventTest, QueueFreesTheEventsItStillHoldsWhenDestroyed)
{
    int destroyed = 0;
    Editor().m_EventQueue.Push(new CountedEvent(&destroyed));
    Editor().m_EventQueue.Push(new CountedEvent(&destroyed, false));
    // Destroys the entry object together with its queue. One event was ready and one was not, and
    // both must be freed.
    m_Cellwright.reset();
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
