// The SUBJECT block: a subject's skeleton type, times, transition matrices, queues, physics queue
// and body state, as saved games and the debug console's re-creation of subjects carry them.

#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/ragdoll/CPhysAnimController.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/subject/CSubject.h"
#include "animation/velk/subject/SubjectKeywords.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <cmath>

using namespace subjectkw;

// Saves and restores a subject as a keyword block. WriteSubjectBlock and ReadSubjectBlock handle
// the opening and closing keywords, passed in as parameters, and leave the content to WriteBody
// and ReadBody. The reader takes keywords in a loop, but some depend on earlier ones: the matrix
// count is checked against the pose's bones, and the physics parts need the skeleton type, so the
// writer puts the type first and physics last. Nested readers and writers may switch the keyword
// table, which is why it is set again after them.
KeywordTable& subjectkw::Table()
{
    // Built on the first call and shared from then on. The ids are what ReadKeyword results are
    // compared with, so a keyword added to the enum must also be entered here to be read or
    // written.
    static KeywordTable table{
        {SUBJECT, "SUBJECT"}, {END_OF_SUBJECT, "END_OF_SUBJECT"}, {HUMANOID, "HUMANOID"},
        {END_OF_HUMANOID, "END_OF_HUMANOID"}, {SKEL_TYPE, "SKEL_TYPE"}, {SCALE_KOEF, "SCALE_KOEF"},
        {LAST_ASSEMBLY_TIME, "LAST_ASSEMBLY_TIME"}, {TIME_SPAN, "TIME_SPAN"},
        {MAX_ALLOWED_ASSEMBLY_TIME, "MAX_ALLOWED_ASSEMBLY_TIME"}, {LAST_DIFF, "LAST_DIFF"},
        {DIFF_LENGTH, "DIFF_LENGTH"}, {DIFF_MATS, "DIFF_MATS"}, {DIFF_MAT, "DIFF_MAT"},
        {END_OF_DIFF_MATS, "END_OF_DIFF_MATS"}, {QUEUES, "QUEUES"}, {END_OF_QUEUES, "END_OF_QUEUES"},
        {PHYS_QUEUE, "PHYS_QUEUE"}, {END_OF_PHYS_QUEUE, "END_OF_PHYS_QUEUE"}, {PHYS_BODY_STATE, "PHYS_BODY_STATE"}};
    return table;
}

// Repeats the four outer keywords with the same ids as Table(), so block boundaries are recognised
// under either table. The ids of the inner groups start at 40, clear of the subject's own, which
// end at 19.
KeywordTable& subjectkw::HumanoidTable()
{
    static KeywordTable table{
        {SUBJECT, "SUBJECT"}, {END_OF_SUBJECT, "END_OF_SUBJECT"}, {HUMANOID, "HUMANOID"},
        {END_OF_HUMANOID, "END_OF_HUMANOID"}, {HEAD, "HEAD"}, {FIRST_INIT, "FIRST_INIT"},
        {ELEVATION, "ELEVATION"}, {DIRECTION, "DIRECTION"}, {LAST_TIME, "LAST_TIME"}, {SPEED, "SPEED"},
        {TARGET, "TARGET"}, {ALPHA, "ALPHA"}, {REL_ACT_LOOK_ELEVATION, "REL_ACT_LOOK_ELEVATION"},
        {REL_ACT_LOOK_DIRECTION, "REL_ACT_LOOK_DIRECTION"}, {END_OF_HEAD, "END_OF_HEAD"},
        {BREATHING, "BREATHING"}, {BREATH, "BREATH"}, {OFFSET, "OFFSET"}, {PERIOD, "PERIOD"},
        {DEEPNESS, "DEEPNESS"}, {END_OF_BREATH, "END_OF_BREATH"}};
    return table;
}

int CSubject::ReadState(Loader* loader, bool full)
{
    return ReadSubjectBlock(loader, full, SUBJECT, END_OF_SUBJECT);
}

int CSubject::WriteState(MDSOutStream* out)
{
    WriteSubjectBlock(out, SUBJECT, END_OF_SUBJECT);
    return 0;
}

// Clears the subject first, then reads a body after each opening keyword and finishes with
// Reassemble at the closing one. A failed body returns -1 without restoring the earlier state.
int CSubject::ReadSubjectBlock(Loader* loader, bool full, int opening, int closing)
{
    // Saves come from outside: a fault in one is reported and read as a failure.
    olk::CAssertReturnScope returning;
    Reset(full);
    loader->SetKeywordTable(Table());
    int id = loader->ReadKeyword();
    while (id == opening) {
        if (ReadBody(loader) != 0)
            return -1;
        loader->SetKeywordTable(Table());
        id = loader->ReadKeyword();
    }
    if (id == closing)
        return Reassemble();
    // A keyword that is neither opening nor closing is handed back, so the caller can still read
    // it after the failure.
    loader->PushBack();
    return -1;
}

void CSubject::WriteSubjectBlock(MDSOutStream* out, int opening, int closing)
{
    out->SetKeywordTable(Table());
    out->WriteKeywordLine(opening);
    out->IncIndent();
    WriteBody(out);
    out->DecIndent();
    out->SetKeywordTable(Table());
    out->WriteKeywordLine(closing);
}

// Writes in the order ReadBody needs. A failing queue or body state does not stop the writing: the
// remaining parts and closing keywords still go out, and the failure is reported as -1 at the end.
int CSubject::WriteBody(MDSOutStream* out)
{
    out->SetKeywordTable(Table());
    if (m_type) {
        out->WriteKeyword(SKEL_TYPE);
        // The type's registry key is preferred; the name the subject itself remembers stands in
        // when that key is empty.
        out->WriteString(m_type->registryKey.empty() ? m_typeName.c_str() : m_type->registryKey.c_str());
        out->NewLine();
    }
    out->WriteKeywordFloat(SCALE_KOEF, m_scale);
    // The times are unsigned but written as int; the reader casts them back, so 4294967295 goes
    // out as -1 and returns as 4294967295.
    out->WriteKeywordInt(LAST_ASSEMBLY_TIME, static_cast<int>(lastAssemblyTime));
    out->WriteKeywordInt(TIME_SPAN, static_cast<int>(timeSpan));
    out->WriteKeywordInt(MAX_ALLOWED_ASSEMBLY_TIME, static_cast<int>(earliestKeptTime));
    out->WriteKeywordInt(LAST_DIFF, static_cast<int>(transitionStart));
    out->WriteKeywordInt(DIFF_LENGTH, static_cast<int>(transitionLength));
    const int bones = m_pose->GetBoneCount();
    out->WriteKeywordInt(DIFF_MATS, bones);
    out->IncIndent();
    for (int i = 0; i < bones; ++i) {
        out->WriteKeyword(DIFF_MAT);
        // Bones without a stored transition matrix get the identity, since the reader insists on
        // one matrix per bone: 30 bones with no stored matrices still give 30 entries.
        const Matrix4& m = i < static_cast<int>(m_diffMats.size()) ? m_diffMats[static_cast<size_t>(i)] : MATRIX4_IDENTITY;
        out->WriteMatrix(m.m);
        out->NewLine();
    }
    out->DecIndent();
    out->WriteKeywordLine(END_OF_DIFF_MATS);
    out->WriteKeywordInt(QUEUES, GetQueueCount());
    out->IncIndent();
    int result = 0;
    for (const auto& queue : m_queues)
        if (queue->Write(out) != 0)
            result = -1;
    out->DecIndent();
    out->SetKeywordTable(Table());
    out->WriteKeywordLine(END_OF_QUEUES);
    // The physics parts are written only when both the controller and the physics queue exist, as
    // the reader rejects PHYS_QUEUE without a queue and PHYS_BODY_STATE without a controller.
    if (g_persistPhysicsState && m_controller && m_physQueue) {
        out->WriteKeywordLine(PHYS_QUEUE);
        out->IncIndent();
        if (m_physQueue->Write(out) != 0)
            result = -1;
        out->DecIndent();
        out->SetKeywordTable(Table());
        out->WriteKeywordLine(END_OF_PHYS_QUEUE);
        out->WriteKeywordLine(PHYS_BODY_STATE);
        out->IncIndent();
        if (WriteBodyState(out) != 0)
            result = -1;
        out->DecIndent();
    }
    return result;
}

// Reads entries until a keyword that does not belong to the body, and returns 0 there; a bad value
// or a broken group returns -1. Entries that are absent keep the values the preceding Reset left.
int CSubject::ReadBody(Loader* loader)
{
    bool typeRead = false;
    int queuesRead = 0;
    for (;;) {
        loader->SetKeywordTable(Table());
        switch (loader->ReadKeyword()) {
        case SKEL_TYPE: {
            const char* text = loader->ReadToken();
            const std::string name = text ? text : "";
            // The name is checked before it is used to look up a skeleton type; a token that could
            // not be read arrives here as an empty name.
            if (!IsSafeDataName(name.c_str())) {
                VELK_LOG("SUBJECT: SKEL_TYPE \"%s\" is no data name\n", name.c_str());
                return -1;
            }
            // A subject that still has a type after Reset keeps it, and only m_typeName takes the
            // saved name. Otherwise the type is set and prepared now, because later entries depend
            // on its bones and ragdoll.
            if (!m_type) {
                if (SetSkeletonType(name.c_str(), g_animSwitches.bindInModelSpace) != 0) {
                    VELK_LOG("SUBJECT: no skeleton type \"%s\"\n", name.c_str());
                    Reset(true);
                    return -1;
                }
                if (!m_type->IsPrepared())
                    m_type->Prepare();
            }
            m_typeName = name;
            typeRead = true;
            break;
        }
        case SCALE_KOEF: {
            const float s = loader->ReadFloat();
            // The finiteness test is needed besides the comparison, because NaN is not <= 0 and
            // would otherwise pass as a scale.
            if (!std::isfinite(s) || s <= 0.0f) {
                VELK_LOG("SUBJECT: SCALE_KOEF %g\n", static_cast<double>(s));
                return -1;
            }
            SetScale(s);
            break;
        }
        case LAST_ASSEMBLY_TIME: lastAssemblyTime = static_cast<uint32_t>(loader->ReadInt()); break;
        case TIME_SPAN: timeSpan = static_cast<uint32_t>(loader->ReadInt()); break;
        case MAX_ALLOWED_ASSEMBLY_TIME: earliestKeptTime = static_cast<uint32_t>(loader->ReadInt()); break;
        case LAST_DIFF: transitionStart = static_cast<uint32_t>(loader->ReadInt()); break;
        case DIFF_LENGTH: transitionLength = static_cast<uint32_t>(loader->ReadInt()); break;
        case DIFF_MATS: {
            const int n = loader->ReadInt();
            // The matrices are matched to bones by index alone, so a count from a different
            // skeleton is refused before anything is resized.
            if (n != m_pose->GetBoneCount()) {
                VELK_LOG("SUBJECT: DIFF_MATS %d for %d bones\n", n, m_pose->GetBoneCount());
                return -1;
            }
            m_diffMats.resize(static_cast<size_t>(n), MATRIX4_IDENTITY);
            for (int i = 0; i < n; ++i) {
                // A group broken off midway has already overwritten some matrices, so the subject
                // is fully reset rather than left with a mixture.
                if (loader->ReadKeyword() != DIFF_MAT) {
                    Reset(true);
                    return -1;
                }
                loader->ReadMatrix(m_diffMats[static_cast<size_t>(i)].m);
            }
            if (loader->ReadKeyword() != END_OF_DIFF_MATS) {
                Reset(true);
                return -1;
            }
            break;
        }
        case QUEUES: {
            const int n = loader->ReadInt();
            // The count is bounded before InitQueues creates anything from it. Zero is accepted
            // and leaves the existing queues alone.
            if (n < 0 || n > MAX_QUEUES) {
                VELK_LOG("SUBJECT: QUEUES %d\n", n);
                return -1;
            }
            if (n != 0) {
                InitQueues(n);
                for (int i = 0; i < n; ++i)
                    if (m_queues[static_cast<size_t>(i)]->Read(loader) != 0)
                        return -1;
            }
            queuesRead = n;
            loader->SetKeywordTable(Table());
            if (loader->ReadKeyword() != END_OF_QUEUES)
                return -1;
            break;
        }
        case PHYS_QUEUE:
            // PHYS_QUEUE is accepted only after a nonzero QUEUES group and a SKEL_TYPE in this
            // same body; a type the subject already had does not count.
            if (queuesRead == 0 || !typeRead || !m_physQueue) {
                VELK_LOG("SUBJECT: PHYS_QUEUE without queues or skeleton type\n");
                return -1;
            }
            if (m_physQueue->Read(loader) != 0)
                return -1;
            loader->SetKeywordTable(Table());
            if (loader->ReadKeyword() != END_OF_PHYS_QUEUE)
                return -1;
            break;
        case PHYS_BODY_STATE:
            if (!typeRead || !m_controller) {
                VELK_LOG("SUBJECT: PHYS_BODY_STATE without skeleton type or ragdoll\n");
                return -1;
            }
            if (ReadBodyState(loader) != 0)
                return -1;
            break;
        default:
            // The foreign keyword is handed back so that ReadSubjectBlock can judge it as a
            // closing keyword, another opening or an error.
            loader->PushBack();
            return 0;
        }
    }
}
