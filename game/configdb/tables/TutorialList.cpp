/*
 * Keeps the tutorial topics, decides which are queued for showing, and moves both through records.
 * The configuration pass fills the topics and derives number and screen group from their names;
 * the state pass carries the processed flags, pages and queue over the same list. In play, Trigger
 * queues a topic not yet processed, FindQueuedTopic picks an entry for a screen group, and the
 * entry stays queued until RemoveFromQueue is called. Queue entries are positions in the topic
 * list, so reordering the topics changes what a saved queue means. SetEnabled and
 * ReadEnabledOption tie the on/off flag to the application's config.
 */
#include "game/configdb/tables/TutorialList.h"

#include "game/configdb/core/ConfigTable.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"

#include <cstring>
#include <iterator>

namespace {

constexpr const char* TUTORIAL_OPTION = "system/tutorial";

// The topics in the order of their numbers: callers trigger topics by these numbers.
constexpr const char* TOPIC_NAMES[] = {
    "Strat Main Welcome", "Strat Main Resources", "Strat Main Tracks", "Strat Main Initiating missions",
    "Strat Equip Team management", "Strat Equip Level-up", "Strat Equip Composing items",
    "Strat Equip Implants", "Strat Equip Psi equipment", "Strat Equip Drones",
    "Strat Produce Introduction", "Tact Deploy Basics", "Tact Main Orders", "Tact Main Combat",
    "Tact Main Face panel", "Tact Main Health", "Tact Main Spotting", "Tact Main Aura",
    "Tact Main Advanced orders", "Tact Main Viewing modes", "Tact Main Mines", "Tact Map Overview",
    "Tact Main Teleport", "Tact Main Protect", "Tact Main Rescue", "Tact Main Capture",
};

// The screen groups 0 to 5, by the first text that the name contains.
constexpr const char* GROUP_TEXTS[] = {"Strat Main", "Strat Equip", "Strat Produce", "Tact Deploy",
                                       "Tact Main", "Tact Map"};

// Null when there is no application object; both callers test for it, so the list also works
// without one.
ConfigFile* AppConfig()
{
    BasicApp* app = GetApp();
    return app ? app->GetConfig() : nullptr;
}

} // namespace

int SubTutorial::LoadSave(int flags, CMDSStream* recordStream, const char* fieldName, int passMask)
{
    // The member shows the stream only while the fields are handled; it is cleared below after a
    // failure as well.
    stream = recordStream;
    int result = MDS_OK;
    if (flags & MDS_OPEN)
        result = BeginRecord(flags, recordStream, "SubTutorial", fieldName);
    // A field is tried only while the result is MDS_OK, so the first failing code is the one
    // returned.
    if (result == MDS_OK && (passMask & 1)) {
        if ((result = SerializeIntField(flags, recordStream, "id", &id)) == MDS_OK
            && (result = SerializeStringField(flags, recordStream, "name", &name)) == MDS_OK)
            result = SerializeStringField(flags, recordStream, "situation", &situation);
    }
    if (result == MDS_OK && (passMask & 2)) {
        if ((result = SerializeBoolField(flags, recordStream, "processed", &processed)) == MDS_OK)
            result = SerializeIntField(flags, recordStream, "currentPage", &currentPage);
    }
    if (result == MDS_OK && (flags & MDS_LOAD))
        AfterLoad(passMask);
    stream = nullptr;
    if (result == MDS_OK && (flags & MDS_CLOSE))
        result = EndRecord(flags, recordStream, "SubTutorial");
    return result;
}

void SubTutorial::AfterLoad(int passMask)
{
    if (passMask != 1)
        return;
    topicNumber = TopicNumberOf(name.c_str());
    screenGroup = ScreenGroupOf(name.c_str());
}

void SubTutorial::GetPages(std::vector<olk::CLocString>& pages) const
{
    // Emptied first, so that the early returns below leave no pages of an earlier call.
    pages.clear();
    BasicApp* app = GetApp();
    // The cast gives null when the main window is of another type, which ends in an empty page
    // list just like a missing window.
    auto* window = app ? dynamic_cast<DesktopWnd*>(app->GetMainWnd()) : nullptr;
    const LocalizationPack* pack = window ? window->GetLocalizationPack() : nullptr;
    if (!pack)
        return;
    olk::CAString key;
    // Id 7 gives "007::TEXT" and id 1234 gives "1234::TEXT": three digits are a minimum, not a
    // limit.
    key.Format("%03d::TEXT", id);
    olk::CLocString text(key);
    if (!text.Translate("Tutorial", *pack))
        return;
    text.Split(olk::CWString(u"<BR><next/><BR>"), pages);
}

int SubTutorial::TopicNumberOf(const char* topicName)
{
    if (!topicName)
        return 0;
    for (size_t k = 0; k < std::size(TOPIC_NAMES); ++k)
        if (std::strcmp(topicName, TOPIC_NAMES[k]) == 0)
            return int(k);
    // 0 is also the number of "Strat Main Welcome", so the result alone does not tell an unknown
    // name from that topic.
    return 0;
}

int SubTutorial::ScreenGroupOf(const char* topicName)
{
    if (!topicName || !*topicName)
        return SCREEN_GROUP_NONE;
    // "Tact Main Mines" contains "Tact Main", the entry at 4, and gets group 4; "Tact Map
    // Overview" gets 5. The text may stand anywhere in the name.
    for (size_t k = 0; k < std::size(GROUP_TEXTS); ++k)
        if (std::strstr(topicName, GROUP_TEXTS[k]))
            return int(k);
    return SCREEN_GROUP_NONE;
}

CTutorialList::~CTutorialList() = default;

int CTutorialList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    m_stream = stream;
    int result = MDS_OK;
    if (flags & MDS_OPEN)
        result = BeginRecord(flags, stream, TABLE_NAME, fieldName);
    if (result == MDS_OK)
        result = LoadSaveFields(flags, stream, passMask);
    // A loaded game follows the player's current choice, not the one it was saved with.
    if (result == MDS_OK && (flags & MDS_LOAD))
        ReadEnabledOption();
    m_stream = nullptr;
    if (result == MDS_OK && (flags & MDS_CLOSE))
        result = EndRecord(flags, stream, TABLE_NAME);
    return result;
}

int CTutorialList::LoadSaveFields(int flags, CMDSStream* stream, int passMask)
{
    int result = MDS_OK;
    // With a mask of 3 the list is handled twice under the same field name, content first, so that
    // the state pass finds the topics it fills in place.
    if (passMask & 1) {
        // The configuration pass replaces the topics.
        if ((result = LoadSaveRecordArrayField(flags, stream, LIST_NAME, m_topics, 1, true)) != MDS_OK)
            return result;
    }
    if (passMask & 2) {
        // The state pass reloads the topics in place; a save with more topics appends them.
        if ((result = LoadSaveRecordArrayField(flags, stream, LIST_NAME, m_topics, 2, false)) != MDS_OK)
            return result;
        // Flags with neither load nor save end in MDS_NO_DIRECTION, and the two bools below are
        // then not reached.
        if (flags & MDS_LOAD)
            result = ReadIntArrayField(flags, stream, "processQueue", m_processQueue, true);
        else if (flags & MDS_SAVE)
            result = WriteIntArrayField(flags, stream, "processQueue", m_processQueue);
        else
            result = MDS_NO_DIRECTION;
        if (result != MDS_OK)
            return result;
        if ((result = SerializeBoolField(flags, stream, "tutorialEnabled", &m_tutorialEnabled)) != MDS_OK)
            return result;
        result = SerializeBoolField(flags, stream, "canShowTutorial", &m_canShowTutorial);
    }
    return result;
}

int CTutorialList::LoadFile(olk::CVirtualFileSystem* fs, const char* fileName, int passMask)
{
    auto load = [](void* list, CMDSStream* stream, int mask) {
        return static_cast<CTutorialList*>(list)->LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, stream, "", mask);
    };
    return LoadConfigTableFile(fs, fileName, TABLE_NAME, load, this, passMask);
}

bool CTutorialList::IsValidIndex(int index) const
{
    // As unsigned, -1 becomes 4294967295, so one comparison rejects negative indexes as well as
    // those past the end.
    return unsigned(index) < m_topics.size();
}

bool CTutorialList::IsProcessed(int index) const
{
    return IsValidIndex(index) && m_topics[size_t(index)].processed;
}

void CTutorialList::Trigger(int index)
{
    if (!IsValidIndex(index))
        return;
    SubTutorial& topic = m_topics[size_t(index)];
    if (topic.processed)
        return;
    if (m_tutorialEnabled)
        m_processQueue.push_back(index);
    // Also while tutorials are off: a topic reached then is never queued later.
    topic.processed = true;
}

int CTutorialList::FindQueuedTopic(int screenGroup) const
{
    const int count = int(m_topics.size());
    // The count lies above every valid index and so stands for "none found". With 14, 12 and 13
    // queued, all of the wanted group, the result is 12: the order of queueing does not matter.
    // Entries that are no topic, which a loaded queue may hold, are skipped.
    int best = count;
    for (int entry : m_processQueue)
        if (IsValidIndex(entry) && m_topics[size_t(entry)].screenGroup == screenGroup && entry < best)
            best = entry;
    return best < count ? best : -1;
}

void CTutorialList::RemoveFromQueue(int index)
{
    for (auto it = m_processQueue.begin(); it != m_processQueue.end(); ++it)
        if (*it == index) {
            // The return has to follow at once, because erase invalidates the iterator that the
            // loop would step.
            m_processQueue.erase(it);
            return;
        }
}

void CTutorialList::SetEnabled(bool on)
{
    // The flag changes even when there is no config to write the option to.
    m_tutorialEnabled = on;
    if (ConfigFile* config = AppConfig())
        config->UpdateBool(TUTORIAL_OPTION, on);
}

void CTutorialList::ReadEnabledOption()
{
    ConfigFile* config = AppConfig();
    // Without an application or its config the flag becomes false, whatever it was before.
    m_tutorialEnabled = config ? config->GetBool(TUTORIAL_OPTION, false) : false;
}
