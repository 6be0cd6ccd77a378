#pragma once

// Strategic services driven by a test: translations it gives, a GUI time it sets, and the message
// dialogs asked for, recorded in order. Installed while the object lives. And the state records of
// an object read from and written to text.

#include "game/strat/core/StratServices.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CWString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace strattest {

class TestServices : public IStratServices
{
public:
    struct Dialog
    {
        int flags;
        int kind;
        std::u16string caption;
        std::u16string body;
    };

    TestServices() { IStratServices::Install(this); }
    ~TestServices() override { IStratServices::Install(nullptr); }

    bool Translate(const char* package, const char* key, olk::CWString& out) const override
    {
        auto found = texts.find(std::string(package) + "/" + key);
        if (found != texts.end()) {
            out = olk::CWString(found->second.c_str());
            return true;
        }
        std::u16string wide;
        for (const char* c = key; *c; ++c)
            wide += char16_t(static_cast<unsigned char>(*c));
        out = olk::CWString(wide.c_str());
        return false;
    }
    uint32_t GetGUITime() const override { return guiTime; }
    int32_t NewRandomSeed() override { return 1; }
    bool IsModalDialogOpen() const override { return false; }
    int ShowMessageDialog(int flags, int kind, const char16_t* caption, const char16_t* body) override
    {
        dialogs.push_back({flags, kind, caption, body});
        return 0x400;
    }
    int GetDifficulty() const override { return difficulty; }
    ConfigFile* GetConfig() const override { return config; }

    std::map<std::string, std::u16string> texts;   // "package/key" -> text
    uint32_t guiTime = 5000;
    int difficulty = 0;
    ConfigFile* config = nullptr;
    std::vector<Dialog> dialogs;
};

// Text with CR LF line ends; lines are given with "\n".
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

// The event types of the tests: a root, the types the strategic game logs, a child listed before
// its parent, a second root.
inline std::string LogEventTypesFile()
{
    return CrLf("LOG_EVENT_TYPES\n"
                "PACKAGE \"LogMessages\"\n"
                "EVENT_TYPE\n NAME \"ROOT\"\n PARENT \"NULL\"\nEND_OF_EVENT_TYPE\n"
                "EVENT_TYPE\n NAME \"EARLY\"\n PARENT \"STRATEGIC\"\nEND_OF_EVENT_TYPE\n"
                "EVENT_TYPE\n NAME \"STRATEGIC\"\n PARENT \"ROOT\"\n COLOR 255 255 0\nEND_OF_EVENT_TYPE\n"
                "EVENT_TYPE\n NAME \"GAME_SPEED_CHANGE\"\n PARENT \"STRATEGIC\"\n MESSAGE \"Speed ##1\"\n"
                " PARAM \"FLOAT 255 0 0\"\nEND_OF_EVENT_TYPE\n"
                "EVENT_TYPE\n NAME \"GAME_PAUSE\"\n PARENT \"STRATEGIC\"\n MESSAGE \"Paused##\"\nEND_OF_EVENT_TYPE\n"
                "EVENT_TYPE\n NAME \"NICK\"\n PARENT \"STRATEGIC\"\n MESSAGE \"Hi ##1!\"\n PARAM \"STRING\"\n"
                "END_OF_EVENT_TYPE\n"
                "EVENT_TYPE\n NAME \"TWELVE\"\n PARENT \"STRATEGIC\"\n MESSAGE \"a##12b##1c##3\"\n"
                " PARAM \"INT\"\n PARAM \"INT\"\n PARAM \"INT\"\n PARAM \"INT\"\n PARAM \"INT\"\n PARAM \"INT\"\n"
                " PARAM \"INT\"\n PARAM \"INT\"\n PARAM \"INT\"\n PARAM \"INT\"\n PARAM \"INT\"\n PARAM \"INT\"\n"
                "END_OF_EVENT_TYPE\n"
                "EVENT_TYPE\n NAME \"COMBAT\"\n PARENT \"ROOT\"\n OPTION \"options/tactical/Show\"\nEND_OF_EVENT_TYPE\n"
                "EVENT_TYPE\n NAME \"MISSION\"\n PARENT \"ROOT\"\n OPTION \"options/strategic\"\nEND_OF_EVENT_TYPE\n"
                "EVENT_TYPE\n NAME \"HIDDEN\"\n PARENT \"ROOT\"\n OPTION \"false\"\nEND_OF_EVENT_TYPE\n"
                "EVENT_TYPE\n NAME \"SECOND_ROOT\"\n PARENT \"NULL\"\nEND_OF_EVENT_TYPE\n"
                "END_OF_LOG_EVENT_TYPES\n");
}

// The object's state record read strictly from the text; the record's code.
template <class Target>
int Load(Target& target, const std::string& bytes)
{
    TextLoader reader(bytes.data(), bytes.size());
    CMDSStream stream(&reader);
    stream.SetStrictReading(true);
    return target.LoadSave(lsLoad | lsOpen | lsClose, &stream, "", lsmState);
}

// The object's state record as text; a failed write fails the test.
template <class Target>
std::string Save(Target& target)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    EXPECT_EQ(target.LoadSave(lsSave | lsOpen | lsClose, &stream, "", lsmState), 0);
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

}   // namespace strattest
