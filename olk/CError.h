#pragma once

#include "olk/CObject.h"

// Registered names of the failure kinds. No object of these classes is created: the failures they
// name are reported through the assertion path ("ErrorMemoryAlloc", "ErrorMemoryFree",
// "ErrorDestruction", "ErrorArrayPtr").
namespace olk {

class CError : public CObject
{
    OLK_DECLARE_CLASS()
};

class CErrorMemoryAlloc : public CError
{
    OLK_DECLARE_CLASS()
};

class CErrorMemoryFree : public CError
{
    OLK_DECLARE_CLASS()
};

class CErrorDestruction : public CError
{
    OLK_DECLARE_CLASS()
};

class CErrorAssert : public CError
{
    OLK_DECLARE_CLASS()
};

class CErrorRange : public CError
{
    OLK_DECLARE_CLASS()
};

} // namespace olk
