/*
 * Counts the holders of a shared record. ObjectDestroyed clears the pointer before dropping the
 * object's own hold, so remaining handles read null until the last Release frees the record.
 */
#include "cellwright/items/itemhandle.h"

LifeRecord_t* LifeRecord_t::Acquire(LifeRecord_t*& record, void* object)
{
    if (!record)
        record = new LifeRecord_t{object, 1};
    ++record->holders;
    return record;
}

void LifeRecord_t::ObjectDestroyed(LifeRecord_t* record)
{
    if (!record)
        return;
    record->object = nullptr;
    Release(record);
}

void LifeRecord_t::Hold(LifeRecord_t* record)
{
    if (record)
        ++record->holders;
}

void LifeRecord_t::Release(LifeRecord_t* record)
{
    if (record && --record->holders == 0)
        delete record;
}
