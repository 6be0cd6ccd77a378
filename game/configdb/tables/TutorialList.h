#pragma once

// The tutorial topics and the player's progress through them. The topics come from the tutorial
// table of the configuration database ("Share/Configs/Tutorial/Tutorial.txt") (the configuration pass of the record "Tutorial"); the play
// state (processed flags, current pages, the queue of topics waiting to be shown and the two
// flags) travels with save games inside the game root's record (the saved-state pass). Game code
// triggers topics by index; the game application shows the queued topic of the screen group it is
// showing. No operation reports an error: an index out of range is simply not a topic. Main thread.

#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstddef>
#include <vector>

class CMDSStream;
namespace olk { class CVirtualFileSystem; }

// One topic. Record "SubTutorial": configuration fields "id", "name", "situation"; state fields
// "processed", "currentPage".
class SubTutorial
{
public:
    // Screen groups of the topics; SCREEN_GROUP_NONE is shown nowhere.
    enum { SCREEN_GROUP_NONE = 6 };

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With the configuration pass alone (mask exactly 1): the topic number and the screen group
    // from the name.
    void AfterLoad(int passMask);

    // The topic's pages: its text "%03d::TEXT" (by id) of the table "Tutorial" of the main window's
    // localisation, split at "<BR><next/><BR>"; none when the text is missing.
    void GetPages(std::vector<olk::CLocString>& pages) const;

    static int TopicNumberOf(const char* name);   // 0 for a name that is no topic's
    static int ScreenGroupOf(const char* name);   // SCREEN_GROUP_NONE for none or a null name

    CMDSStream* stream = nullptr;   // the load or save in progress
    int id = -1;
    olk::CAString name;
    olk::CAString situation;
    int topicNumber = 0;
    int screenGroup = SCREEN_GROUP_NONE;
    bool processed = false;
    int currentPage = -1;   // the page the topic resumes at; -1 none
};

// Record "Tutorial": "ListOfTutorial" with the configuration fields (mask bit 0), then with the
// state fields, "processQueue", "tutorialEnabled" and "canShowTutorial" (mask bit 1).
class CTutorialList
{
public:
    static constexpr const char* TABLE_NAME = "Tutorial";
    static constexpr const char* LIST_NAME = "ListOfTutorial";

    CTutorialList() = default;
    ~CTutorialList();
    CTutorialList(const CTutorialList&) = delete;
    CTutorialList& operator=(const CTutorialList&) = delete;

    // 0 or the first failing record code; what was read before a failure stays. A load ends by
    // taking tutorialEnabled from the option "system/tutorial", whatever the record held.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // Reads the topics from a table file of the file system (null: the global archive).
    int LoadFile(olk::CVirtualFileSystem* fs, const char* fileName, int passMask);

    bool IsValidIndex(int index) const;             // the index taken as unsigned
    SubTutorial& GetTopic(int index) { return m_topics[std::size_t(index)]; }   // unchecked
    const SubTutorial& GetTopic(int index) const { return m_topics[std::size_t(index)]; }
    int Count() const { return int(m_topics.size()); }
    bool IsProcessed(int index) const;              // false for an index that is no topic
    // Marks the topic processed; it is queued only while tutorials are on, and only the first time.
    void Trigger(int index);
    // The lowest queued topic index of the screen group, or -1.
    int FindQueuedTopic(int screenGroup) const;
    // Removes the first queue entry equal to the index.
    void RemoveFromQueue(int index);
    // Sets the flag and an existing option "system/tutorial"; a missing option is not created.
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_tutorialEnabled; }
    // The flag from the option "system/tutorial" (created with false when missing).
    void ReadEnabledOption();

    bool CanShowTutorial() const { return m_canShowTutorial; }
    void SetCanShowTutorial(bool on) { m_canShowTutorial = on; }

    std::vector<SubTutorial>& Topics() { return m_topics; }
    const std::vector<SubTutorial>& Topics() const { return m_topics; }
    std::vector<int>& ProcessQueue() { return m_processQueue; }
    const std::vector<int>& ProcessQueue() const { return m_processQueue; }
    CMDSStream* StreamInProgress() const { return m_stream; }

private:
    int LoadSaveFields(int flags, CMDSStream* stream, int passMask);

    CMDSStream* m_stream = nullptr;
    std::vector<SubTutorial> m_topics;
    bool m_canShowTutorial = false;
    std::vector<int> m_processQueue;
    bool m_tutorialEnabled = false;
};
