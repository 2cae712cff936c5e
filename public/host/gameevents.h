// The host's game events: named notices that the game's own code listens to.
#pragma once

class IHostGameEvent
{
public:
    virtual const char* GetName() const = 0;

protected:
    ~IHostGameEvent() = default;
};

class IHostGameEvents
{
public:
    virtual ~IHostGameEvents() = default;
    // A new event of that name, or null when the game knows no such event or
    // nobody listens to it (force creates it then too). serial, when not
    // null, receives the event's serial number.
    virtual IHostGameEvent* CreateEvent(const char* name, bool force, int* serial) = 0;
    // Sends a created event to its listeners; the host frees it, also when
    // this fails.
    virtual bool FireEvent(IHostGameEvent* event) = 0;
};
