#include "olk/CError.h"

namespace olk {

OLK_IMPLEMENT_CLASS(CError, CObject, nullptr)
OLK_IMPLEMENT_CLASS(CErrorMemoryAlloc, CError, nullptr)
OLK_IMPLEMENT_CLASS(CErrorMemoryFree, CError, nullptr)
OLK_IMPLEMENT_CLASS(CErrorDestruction, CError, nullptr)
OLK_IMPLEMENT_CLASS(CErrorAssert, CError, nullptr)
OLK_IMPLEMENT_CLASS(CErrorRange, CError, nullptr)

} // namespace olk
