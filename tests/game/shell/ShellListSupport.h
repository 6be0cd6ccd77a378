#pragma once

// Option and key-map list files in memory, and an engine application whose configuration the store
// and the key maps work on, in a scratch working directory.

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/window/BasicApp.h"
#include "tests/support/ScratchFolder.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace shelltest {

// Text with CR LF line ends, as the data keeps it; lines are given with "\n".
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

template <class Target>
int LoadText(Target& target, const std::string& bytes, int passMask = 1)
{
    TextLoader reader(bytes.data(), bytes.size());
    CMDSStream stream(&reader);
    return target.LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, &stream, "", passMask);
}

template <class Target>
std::string SaveText(Target& target, int passMask = 1)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    target.LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", passMask);
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

// One "SubOption" record.
inline std::string OptionRecord(const char* name, const char* type, const char* guiName, int value)
{
    return "    SubOption RECORD\n      name STR \"" + std::string(name) + "\"\n      type STR \"" + type +
           "\"\n      guiName STR \"" + guiName + "\"\n      default INT " + std::to_string(value) +
           "\n    END_OF_SubOption\n";
}

inline std::string OptionFile(int count, const std::string& records)
{
    return CrLf("Option RECORD\n  ListOfOption ARRAY " + std::to_string(count) + "\n" + records +
                "  END_OF_ListOfOption\nEND_OF_Option\n");
}

inline std::string HostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteHost(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// An engine application (whose configuration GetAppConfigFile answers) in a fresh working directory.
class AppScope
{
public:
    AppScope()
    {
        m_app = std::make_unique<BasicApp>(nullptr, "");
        m_app->Init(0, nullptr, 0, nullptr, 0, "ZUN: Tessarine v1.3", "player");
    }
    ConfigFile& Config() { return *m_app->GetConfig(); }

private:
    ScratchFolder m_folder;
    std::unique_ptr<BasicApp> m_app;
};

} // namespace shelltest
