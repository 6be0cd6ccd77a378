#pragma once

// Record streams over memory for tests of the keyword text form: a writer that gives its text and
// a reader over a text. Users link the core library.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <string>

namespace mdstest {

// Writes with a memory text stream and gives the text.
template <class Write>
std::string WriteText(Write write)
{
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    write(&stream);
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

// A stream reading the text; strict as a game-state load reads.
struct Reading
{
    explicit Reading(const std::string& text, bool strict = false)
        : loader(text.data(), text.size()), stream(&loader)
    {
        stream.SetStrictReading(strict);
    }
    TextLoader loader;
    CMDSStream stream;
};

}   // namespace mdstest
