#pragma once

// The tutorial topics of the game, read from "Share/Configs/Tutorial/Tutorial.txt" as every
// configuration table is read: record "Tutorial" holding the list "ListOfTutorial" of
// "SubTutorial" records. Main thread.

#include "olk/CAString.h"

#include <vector>

class CMDSStream;
namespace olk { class CVirtualFileSystem; }

class SubTutorial
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);

    int id = -1;
    olk::CAString name;
    olk::CAString situation;
};

class CTutorialList
{
public:
    static constexpr const char* TABLE_NAME = "Tutorial";
    static constexpr const char* LIST_NAME = "ListOfTutorial";

    // The record "Tutorial": 0, or the record code of the first failure.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // Reads the list from a file of the file system (null: the global archive).
    int LoadFile(olk::CVirtualFileSystem* fs, const char* fileName, int passMask);

    std::vector<SubTutorial>& Topics() { return m_topics; }
    const std::vector<SubTutorial>& Topics() const { return m_topics; }
    int Count() const { return int(m_topics.size()); }

private:
    CMDSStream* m_stream = nullptr;   // the load or save in progress
    std::vector<SubTutorial> m_topics;
    bool m_canShowTutorial = false;
    std::vector<int> m_processQueue;
    bool m_tutorialEnabled = false;
};
