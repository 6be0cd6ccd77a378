#pragma once

// Reading and writing configuration tables in memory, and the fixture files beside the tests.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"

#include <fstream>
#include <iterator>
#include <string>

namespace configtest {

inline std::string FixturePath(const std::string& name)
{
    return std::string(TESSARINE_CONFIGDB_FIXTURES) + "/" + name;
}

// The bytes of a fixture file; empty when it cannot be read.
inline std::string Fixture(const std::string& name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text with CR LF line ends, as table files keep it; lines are given with "\n".
inline std::string CrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Any LoadSave (a table's or a row's) over the bytes of a file.
template <class Target>
int LoadText(Target& target, const std::string& bytes, int passMask = 1,
             int flags = MDS_LOAD | MDS_OPEN | MDS_CLOSE)
{
    TextLoader reader(bytes.data(), bytes.size());
    CMDSStream stream(&reader);
    return target.LoadSave(flags, &stream, "", passMask);
}

// What LoadSave writes with the given flags (save, open, close by default).
template <class Target>
std::string SaveText(Target& target, int passMask = 1, int flags = MDS_SAVE | MDS_OPEN | MDS_CLOSE,
                     int* result = nullptr)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    const int code = target.LoadSave(flags, &stream, "", passMask);
    if (result)
        *result = code;
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

}   // namespace configtest
