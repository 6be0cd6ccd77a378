/*
 * Compares with a C string by length, then bytes, so an embedded zero never matches; null equals
 * nothing.
 */
#include "olk/happystring"

#include "olk/LogFacility.h"

#include <cstring>

namespace olk {

bool happystring::operator==(const char* text) const
{
    if (!text) {
        OLK_REPORT("NULL pointer\n");
        return false;
    }
    return std::strlen(text) == size() && std::memcmp(data(), text, size()) == 0;
}

} // namespace olk
