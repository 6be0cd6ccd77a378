#pragma once

// The registry of named classes of the base library. Each registered class has one class-info
// record (name, object size, create entry, base class record), filled before the program's main
// entry runs and never changed. Every CObject answers its record, name and size, carries a serial
// number, and is counted while it lives; one destruction too many is reported ("ErrorDestruction").
// The GUI toolkit and the game classes use names of their own, not this registry.
//
// A registered class puts OLK_DECLARE_CLASS() in its declaration and
// OLK_IMPLEMENT_CLASS(Class, Parent, createOrNull) in its source file.
namespace olk {

class CObject;

struct CClassInfo
{
    const char* name;
    int size;
    CObject* (*create)();        // a default object on the heap; nullptr when not creatable
    const CClassInfo* parent;    // nullptr only for CObject
};

// Fills a record (for records made at run time; the macros make constant ones).
void Register(CClassInfo& record, const char* name, int size, CObject* (*create)(), const CClassInfo* parent);

class CObject
{
public:
    CObject();
    CObject(const CObject& other);              // a new object: its own serial number
    CObject& operator=(const CObject&) { return *this; }   // keeps the serial number
    virtual ~CObject();

    virtual const CClassInfo* GetClassInfo() const { return &classInfo; }
    virtual const char* GetClassName() const { return GetClassInfo()->name; }
    virtual int GetClassSize() const { return GetClassInfo()->size; }

    int GetSerial() const { return m_serial; }

    static int GetLiveCount();
    static int GetNextSerial();
    static CObject* Create();

    static const CClassInfo classInfo;

private:
    int m_serial;
};

} // namespace olk

#define OLK_DECLARE_CLASS()                                                                   \
public:                                                                                       \
    static const ::olk::CClassInfo classInfo;                                                 \
    const ::olk::CClassInfo* GetClassInfo() const override { return &classInfo; }             \
                                                                                              \
private:

#define OLK_IMPLEMENT_CLASS(Class, Parent, create) \
    const ::olk::CClassInfo Class::classInfo = {#Class, int(sizeof(Class)), create, &Parent::classInfo};
