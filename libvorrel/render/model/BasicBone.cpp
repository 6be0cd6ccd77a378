/*
 * Reads, writes and evaluates the bones of a skeleton. A relative transform is built from the
 * GetTransform of the bone and of its parent, so an animation or override on either one shows in
 * the result. In the file an animation is nested inside its bone and shares the stream with it,
 * which is why reading and writing both switch keyword tables around it. The parent is read as a
 * name; the pointer to it is set separately through SetParent.
 */
#include "libvorrel/render/model/BasicBone.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/model/Animation.h"

#include <cstring>

namespace {
enum
{
    // These numbers have a meaning only together with the tables below: in the animation's own
    // table 1 is END_OF_ANIMATION, here it is PARENT.
    KW_PARENT = 1,
    KW_PIVOT = 2,
    KW_ANIMATION = 3,
    KW_END_OF_BONE = 4,
    KW_BONE = 5,   // written only: the skeleton reads it
};

KeywordTable& ReadKeywords()
{
    static KeywordTable table = {
        {KW_PARENT, "PARENT"}, {KW_PIVOT, "PIVOT"}, {KW_ANIMATION, "ANIMATION"}, {KW_END_OF_BONE, "END_OF_BONE"}};
    return table;
}

KeywordTable& WriteKeywords()
{
    static KeywordTable table = {{KW_PARENT, "PARENT"},
                                 {KW_PIVOT, "PIVOT"},
                                 {KW_ANIMATION, "ANIMATION"},
                                 {KW_END_OF_BONE, "END_OF_BONE"},
                                 {KW_BONE, "BONE"}};
    return table;
}

uint32_t TextBytes(const olk::CAString& text)
{
    // The extra byte is the terminator, so "Hip" counts 4; a text without a buffer counts 0.
    return text.GetBuffer() ? static_cast<uint32_t>(text.GetLength() + 1) : 0;
}
}

BasicBone::BasicBone() = default;

BasicBone::~BasicBone() = default;

int BasicBone::Load(Loader&)
{
    return -1;
}

Matrix4 BasicBone::GetTransform(float) const
{
    return m_pivot;
}

Matrix4 BasicBone::GetRelativeTransform(float time)
{
    if (!m_parent)
        return GetTransform(time);
    Matrix4 parentInverse;
    m_parent->GetTransform(time).GetInverse(parentInverse);
    // m_result is written only on this path; a bone without a parent returns its transform and
    // leaves the stored result as it was.
    m_result = GetTransform(time);
    m_result.PostMultiply(parentInverse);
    return m_result;
}

void BasicBone::SetOverride(const Matrix4*)
{
}

void BasicBone::SetPivot(const Matrix4& pivot)
{
    m_pivot = pivot;
}

void BasicBone::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(static_cast<uint32_t>(sizeof(BasicBone)) + TextBytes(m_name) + TextBytes(m_parentName), "BasicBone");
}

void BasicBone::SetName(const char* name)
{
    if (name)
        m_name = name;
    else
        m_name.Clear();
}

void BasicBone::SetParentName(const char* name)
{
    if (name)
        m_parentName = name;
    else
        m_parentName.Clear();
}

Bone::Bone() = default;

Bone::~Bone() = default;

int Bone::Load(Loader& loader)
{
    loader.SetKeywordTable(ReadKeywords());
    // A block without a PIVOT entry ends up with the identity, not with the pivot held before.
    m_pivot = MATRIX4_IDENTITY;
    // A binary file gives no token for an empty name.
    const char* name = loader.ReadToken();
    SetName(name ? name : "");
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_PARENT: {
            const char* parent = loader.ReadToken();
            SetParentName(parent ? parent : "");
            break;
        }
        case KW_PIVOT:
            loader.ReadMatrix(m_pivot.m);
            break;
        case KW_ANIMATION: {
            // Animation::Load puts the frames it reads before those already held, so a fresh
            // object is used: a later ANIMATION entry then replaces the earlier one instead of
            // adding to it.
            auto animation = std::make_unique<Animation>();
            if (animation->Load(loader) != 0)
                return -1;
            m_animation = std::move(animation);
            // The animation has left its own table on the loader; without this the next PARENT or
            // END_OF_BONE would be looked up in the wrong table.
            loader.SetKeywordTable(ReadKeywords());
            break;
        }
        case KW_END_OF_BONE: {
            const char* closing = loader.ReadToken();
            return std::strcmp(closing ? closing : "", m_name.c_str()) == 0 ? 0 : -1;
        }
        default:
            return -1;
        }
    }
}

void Bone::CopyFileForm(const Bone& other)
{
    m_name = other.m_name;
    m_parentName = other.m_parentName;
    m_pivot = other.m_pivot;
    // The key frames are copied, so the two bones can change or drop their animations
    // independently.
    m_animation = other.m_animation ? std::make_unique<Animation>(*other.m_animation) : nullptr;
}

Matrix4 Bone::GetTransform(float time) const
{
    // An animation wins even when it has no frames: the result is then the identity, not the
    // override or the pivot.
    if (m_animation)
        return m_animation->Evaluate(time);
    if (m_override)
        return *m_override;
    return m_pivot;
}

void Bone::ReportMemory(MemoryUsageReport& report) const
{
    BasicBone::ReportMemory(report);
    if (m_animation)
        m_animation->ReportMemory(report);
    // The base call has already counted sizeof(BasicBone), so only the difference is added here.
    report.Add(static_cast<uint32_t>(sizeof(Bone) - sizeof(BasicBone)), "Bone");
}

int Bone::Save(MDSOutStream& out) const
{
    out.SetKeywordTable(WriteKeywords());
    out.WriteKeywordString(KW_BONE, m_name.c_str());
    out.IncIndent();
    if (m_parentName.GetBuffer())
        out.WriteKeywordString(KW_PARENT, m_parentName.c_str());
    out.WriteKeywordLine(KW_PIVOT);
    out.WriteMatrixLine(m_pivot.m);
    if (m_animation) {
        m_animation->Save(out);
        // Saving the animation changed the table, and the closing keyword below needs the bone's
        // own.
        out.SetKeywordTable(WriteKeywords());
    }
    out.DecIndent();
    out.WriteKeywordString(KW_END_OF_BONE, m_name.c_str());
    return 0;
}

void Bone::SetAnimation(std::unique_ptr<Animation> animation)
{
    m_animation = std::move(animation);
}
