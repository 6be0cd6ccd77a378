/*
 * Numbers objects from one atomic counter and counts the living ones in another; destruction
 * lowers only the second, so it never gives a serial back.
 */
#include "olk/CObject.h"

#include "olk/LogFacility.h"

#include <atomic>

namespace olk {

namespace {

std::atomic<int> s_nextSerial{0};
std::atomic<int> s_liveCount{0};

CObject* CreateObject()
{
    return new CObject();
}

} // namespace

const CClassInfo CObject::classInfo = {"CObject", int(sizeof(CObject)), &CreateObject, nullptr};

void Register(CClassInfo& record, const char* name, int size, CObject* (*create)(), const CClassInfo* parent)
{
    record.name = name;
    record.size = size;
    record.create = create;
    record.parent = parent;
}

CObject::CObject() : m_serial(s_nextSerial.fetch_add(1))
{
    s_liveCount.fetch_add(1);
}

// Delegating gives the copy its own serial and counts it, which balances the decrement in its
// destructor.
CObject::CObject(const CObject&) : CObject()
{
}

CObject::~CObject()
{
    // A failed exchange reloads count, so the total is lowered only from a positive value and
    // cannot go below zero. After a successful exchange count still holds the old positive value,
    // and nothing is reported.
    int count = s_liveCount.load();
    while (count > 0 && !s_liveCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0) {
        OLK_REPORT("ErrorDestruction");
    }
}

int CObject::GetLiveCount()
{
    return s_liveCount.load();
}

int CObject::GetNextSerial()
{
    return s_nextSerial.load();
}

CObject* CObject::Create()
{
    return classInfo.create();
}

} // namespace olk
