/*
 * Checks the bookkeeping that CObject gives its derived classes: serial numbers, a count of living
 * objects, and a static CClassInfo record with name, size, create function and parent. CTestThing
 * registers such a record through the two macros, and the tests reach it both through objects and
 * through classInfo directly.
 */
#include "olk/CObject.h"

#include "olk/CError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace olk;

namespace {

// A registered class of the test, and one that has no record of its own.
class CTestThing : public CObject
{
    OLK_DECLARE_CLASS()

public:
    int payload = 0;
};

class CTestUnregistered : public CTestThing
{
};

// Goes into the create field of the record. The caller owns the new object, which is why the test
// puts it into a unique_ptr.
CObject* CreateTestThing()
{
    return new CTestThing();
}

} // namespace

OLK_IMPLEMENT_CLASS(CTestThing, CObject, &CreateTestThing)

TEST(CObject, SerialNumbersFollowConstructionAndTheLiveCountFollowsLifetime)
{
    // Counts are compared with this starting value, so objects that already exist do not matter.
    const int live = CObject::GetLiveCount();
    CObject a;
    CObject b;
    EXPECT_EQ(b.GetSerial(), a.GetSerial() + 1);
    EXPECT_EQ(CObject::GetNextSerial(), b.GetSerial() + 1);
    EXPECT_EQ(CObject::GetLiveCount(), live + 2);
    {
        // A copy is a new object with the next serial number. It gets b's number plus one, so
        // asking GetNextSerial() before did not use that number up.
        CObject copy(a);
        EXPECT_EQ(copy.GetSerial(), b.GetSerial() + 1);
        EXPECT_EQ(CObject::GetLiveCount(), live + 3);
        // Assignment leaves the serial number of the target alone, as the number belongs to the
        // object and not to its value.
        copy = b;
        EXPECT_EQ(copy.GetSerial(), b.GetSerial() + 1);
    }
    EXPECT_EQ(CObject::GetLiveCount(), live + 2);
}

TEST(CObject, RecordsAnswerNamesSizesParentsAndCreateEntries)
{
    std::unique_ptr<CObject> plain(CObject::Create());
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetClassName(), "CObject");
    EXPECT_EQ(plain->GetClassInfo()->parent, nullptr);
    EXPECT_EQ(plain->GetClassSize(), int(sizeof(CObject)));

    std::unique_ptr<CObject> thing(CTestThing::classInfo.create());
    EXPECT_STREQ(thing->GetClassName(), "CTestThing");
    EXPECT_EQ(thing->GetClassSize(), int(sizeof(CTestThing)));
    EXPECT_EQ(thing->GetClassInfo()->parent, &CObject::classInfo);

    CTestUnregistered child;
    // Without OLK_DECLARE_CLASS the class inherits the virtual lookup of CTestThing, so a record
    // does not always name the exact type.
    EXPECT_EQ(child.GetClassInfo(), &CTestThing::classInfo);   // the parent's record
}

TEST(CObject, ErrorClassesAreNamesOnly)
{
    struct Case { const CClassInfo* info; const char* name; const CClassInfo* parent; };
    const Case cases[] = {
        {&CError::classInfo, "CError", &CObject::classInfo},
        {&CErrorMemoryAlloc::classInfo, "CErrorMemoryAlloc", &CError::classInfo},
        {&CErrorMemoryFree::classInfo, "CErrorMemoryFree", &CError::classInfo},
        {&CErrorDestruction::classInfo, "CErrorDestruction", &CError::classInfo},
        {&CErrorAssert::classInfo, "CErrorAssert", &CError::classInfo},
        {&CErrorRange::classInfo, "CErrorRange", &CError::classInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.info->name, c.name);
        EXPECT_EQ(c.info->parent, c.parent);
        // These records have no create function, so code that builds objects from a record must
        // test the pointer first.
        EXPECT_EQ(c.info->create, nullptr);
        EXPECT_GT(c.info->size, 0);
    }
}

TEST(CObject, RegisterFillsARecord)
{
    CClassInfo record{};
    // The size is stored as given, not measured: 12 belongs to no real type here.
    Register(record, "CLater", 12, nullptr, &CObject::classInfo);
    EXPECT_STREQ(record.name, "CLater");
    EXPECT_EQ(record.size, 12);
    EXPECT_EQ(record.create, nullptr);
    EXPECT_EQ(record.parent, &CObject::classInfo);
}
