/*
 * Keeps one float per bone of a skeleton and moves those weights to and from keyword text. Bind
 * sizes the array from the skeleton; Read and Write then go by bone name, so a file does not
 * depend on bone order. Load opens a file and hands it to Read. The weights stay tied to the bone
 * list seen by the last Bind.
 */
#include "animation/velk/skeleton/CSkeletonMask.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <algorithm>
#include <memory>

namespace {

enum { M_SKELETON_MASK = 1, M_END, M_JOINT, M_NAME };

KeywordTable& MaskTable()
{
    static KeywordTable table{{M_SKELETON_MASK, "SKELETON_MASK"}, {M_END, "END_OF_SKELETON_MASK"},
                              {M_JOINT, "JOINT"}, {M_NAME, "NAME"}};
    return table;
}

} // namespace

CSkeletonMask::CSkeletonMask(CAnimSkeleton* skeleton)
{
    Bind(skeleton);
}

CSkeletonMask::~CSkeletonMask() = default;

void CSkeletonMask::Bind(CAnimSkeleton* skeleton)
{
    m_skeleton = skeleton;
    m_weights.assign(skeleton ? static_cast<size_t>(skeleton->GetBoneCount()) : 0u, 0.0f);
}

void CSkeletonMask::SetAllWeights(float weight)
{
    for (float& w : m_weights)
        w = weight;
}

float CSkeletonMask::GetWeight(int bone) const
{
    return bone >= 0 && bone < static_cast<int>(m_weights.size()) ? m_weights[bone] : 0.0f;
}

void CSkeletonMask::SetWeight(int bone, float weight)
{
    if (bone >= 0 && bone < static_cast<int>(m_weights.size()))
        m_weights[bone] = weight;
}

int CSkeletonMask::Load(const char* path)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, path));
    return loader ? Read(loader.get()) : -1;
}

// Weights are cleared first, so a bone with no JOINT line ends at 0 whatever the mask held before.
// When a bone is named twice, the later line wins. A failed read leaves the weights set up to that
// point.
int CSkeletonMask::Read(Loader* loader)
{
    SetAllWeights(0.0f);
    loader->SetKeywordTable(MaskTable());
    for (;;) {
        switch (loader->ReadKeyword()) {
        case M_SKELETON_MASK:
            break;
        case M_NAME: {
            const char* text = loader->ReadToken();
            name = text ? text : "";
            break;
        }
        case M_JOINT: {
            const char* text = loader->ReadToken();
            const std::string bone = text ? text : "";
            const float weight = loader->ReadFloat();
            // A bone the skeleton does not have has no weight slot: the line is ignored.
            const int index = m_skeleton ? m_skeleton->FindBone(bone.c_str()) : -1;
            if (index >= 0 && index < static_cast<int>(m_weights.size()))
                m_weights[index] = weight;
            break;
        }
        case M_END:
            return 0;
        // Any other word, or a file that ends before END_OF_SKELETON_MASK, stops the read here.
        default:
            return -1;
        }
    }
}

int CSkeletonMask::Write(MDSOutStream* out) const
{
    out->SetKeywordTable(MaskTable());
    out->WriteKeywordLine(M_SKELETON_MASK);
    out->IncIndent();
    out->WriteKeyword(M_NAME);
    out->WriteString(name.c_str());
    out->NewLine();
    // The bone list may have changed size since Bind: with 40 bones and 38 weights only the first
    // 38 are written, so neither list is indexed past its end.
    const int count = m_skeleton ? std::min(m_skeleton->GetBoneCount(), GetCount()) : 0;
    for (int i = 0; i < count; ++i) {
        out->WriteKeyword(M_JOINT);
        out->WriteString(m_skeleton->GetBone(i)->name.c_str());
        out->WriteFloat(m_weights[i]);
        out->NewLine();
    }
    out->DecIndent();
    out->WriteKeywordLine(M_END);
    return 0;
}
