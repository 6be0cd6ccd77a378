/*
 * Moves the tutorial topics between a record stream and memory, as one record that holds an array
 * of topic rows. CTutorialList::LoadFile gives LoadConfigTableFile a callback, which calls back
 * into LoadSave with the opened stream, and the rows land in m_topics. m_stream points to the
 * caller's stream only while LoadSave runs.
 */
#include "game/configdb/TutorialList.h"

#include "game/configdb/ConfigTable.h"
#include "game/configdb/RecordForm.h"

int SubTutorial::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    RecordForm form(flags, stream, "SubTutorial", fieldName);
    // Without the content bit no field is read or written, but the form is still closed for its
    // result.
    if (passMask & CONFIG_CONTENT)
        form.Int("id", id).Str("name", name).Str("situation", situation);
    return form.Close();
}

int CTutorialList::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    // The destructor clears m_stream on each way out, the early error returns included.
    struct InProgress
    {
        CMDSStream*& kept;
        ~InProgress() { kept = nullptr; }
    } inProgress{m_stream};
    m_stream = stream;
    if (flags & MDS_OPEN) {
        const int result = BeginRecord(flags, stream, TABLE_NAME, fieldName);
        if (result != MDS_OK)
            return result;
    }
    if (passMask & CONFIG_CONTENT) {
        // Remains the result when the flags ask for neither load nor save.
        int result = MDS_NO_DIRECTION;
        if (flags & MDS_LOAD)
            result = LoadRecordArrayField(flags, stream, LIST_NAME, m_topics, passMask, true);
        else if (flags & MDS_SAVE)
            result = SaveRecordArrayField(flags, stream, LIST_NAME, m_topics, passMask);
        if (result != MDS_OK)
            return result;
    }
    if (flags & MDS_CLOSE)
        return EndRecord(flags, stream, TABLE_NAME);
    return MDS_OK;
}

int CTutorialList::LoadFile(olk::CVirtualFileSystem* fs, const char* fileName, int passMask)
{
    auto load = [](void* list, CMDSStream* stream, int mask) {
        return static_cast<CTutorialList*>(list)->LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, stream, "", mask);
    };
    return LoadConfigTableFile(fs, fileName, TABLE_NAME, load, this, passMask);
}
