/*
 * Turns key-framed clips into poses: a normalised time is clamped, the two keys around it are
 * found by binary search, and their frames are interpolated into the caller's frame or the clip's
 * current frame. Keys come from an ANIMATION block, from a bone-hierarchy import that poses the
 * skeleton frame by frame, or from AddKeyFrame. Key frames, key times, key count and capacity
 * change together. Set the skeleton before reading, because the block's skeleton name is compared
 * with it and the import needs its bones.
 */
#include "animation/velk/clips/CAnimation.h"

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CAnimTreeItem.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"

#include <cmath>
#include <cstring>

namespace {

enum { A_ANIMATION = 1, A_END_OF_ANIMATION, A_NAME, A_LENGTH, A_FRAME_TIMES, A_FRAMES, A_END_OF_FRAMES,
       A_SKELETON };
enum { H_SKELETON = 1, H_END_OF_SKELETON, H_EXPORT_VERSION, H_SOURCE_FILE, H_BONE, H_END_OF_BONE, H_PARENT,
       H_PIVOT, H_ANIMATION, H_END_OF_ANIMATION, H_NORM };

KeywordTable& AnimationTable()
{
    static KeywordTable table{{A_ANIMATION, "ANIMATION"}, {A_END_OF_ANIMATION, "END_OF_ANIMATION"},
                              {A_NAME, "NAME"}, {A_LENGTH, "LENGTH"}, {A_FRAME_TIMES, "FRAME_TIMES"},
                              {A_FRAMES, "FRAMES"}, {A_END_OF_FRAMES, "END_OF_FRAMES"}, {A_SKELETON, "SKELETON"}};
    return table;
}

KeywordTable& HierarchyTable()
{
    static KeywordTable table{{H_SKELETON, "SKELETON"}, {H_END_OF_SKELETON, "END_OF_SKELETON"},
                              {H_EXPORT_VERSION, "EXPORT_VERSION"}, {H_SOURCE_FILE, "SOURCE_FILE"},
                              {H_BONE, "BONE"}, {H_END_OF_BONE, "END_OF_BONE"}, {H_PARENT, "PARENT"},
                              {H_PIVOT, "PIVOT"}, {H_ANIMATION, "ANIMATION"},
                              {H_END_OF_ANIMATION, "END_OF_ANIMATION"}, {H_NORM, "NORM"}};
    return table;
}

uint32_t MillisecondsFromFloat(float value)
{
    // Truncated toward zero; a negative, huge or non-number value is taken as the nearest bound.
    if (!(value > 0.0f))
        return 0;
    // As a float the constant becomes 4294967296, so a value that passes this test is at most
    // 4294967040 and fits the cast below.
    if (value >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

// A count read from a file that must be followed by at least count more tokens.
bool CountFits(Loader* loader, int count)
{
    return count >= 0 && count <= loader->Remaining();
}

} // namespace

// The test for two dots is a plain substring search, so "walk..old" is refused as well as
// "../walk". The drive test looks at name[1] only once name[0] is known to be a letter.
bool IsSafeDataName(const char* name)
{
    if (!name)
        return false;
    const bool rooted = name[0] == '/' || name[0] == '\\';
    const bool drive = ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':';
    if (rooted || drive || std::strstr(name, "..")) {
        VELK_LOG("refused the data name \"%s\"\n", name);
        return false;
    }
    return true;
}

CAnimBase::~CAnimBase() = default;

// An animation starts with one holder. After one AddHolder the count is 2: the first release
// lowers it to 1, the second to 0, which deletes the object. The caller must not use the pointer
// after its release.
void CAnimBase::ReleaseHolder(CAnimBase* animation)
{
    if (animation && --animation->m_holders <= 0)
        delete animation;
}

void CAnimBase::MakeOwnFrame()
{
    // emplace destroys the earlier frame, so the pose held before is lost. currentFrame then
    // points into this object itself; a copied pointer would still refer to the source animation.
    currentFrame = &m_ownFrame.emplace(skeleton);
}

// A time of 500 in a clip of 2000 ms gives 0.25. A time beyond the length gives more than 1;
// clamping is left to Sample.
void CAnimBase::SampleAtTime(uint32_t time, CFrame* out)
{
    if (length != 0)
        Sample(static_cast<float>(time) / static_cast<float>(length), out);
    else
        Sample(0.0f, out);
}

int CFileAnimation::Load(const char* path)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, path));
    if (!loader)
        return -1;
    fileName = path;
    return Read(loader.get());
}

CAnimation::CAnimation()
{
    MakeOwnFrame();
}

CAnimation::CAnimation(CAnimSkeleton* newSkeleton)
{
    CAnimation::SetSkeleton(newSkeleton);
}

CAnimation::~CAnimation() = default;

void CAnimation::SetSkeleton(CAnimSkeleton* newSkeleton)
{
    skeleton = newSkeleton;
    MakeOwnFrame();
}

void CAnimation::ReleaseKeys()
{
    m_keyFrames.clear();
    m_keyTimes.clear();
    m_keyCount = 0;
    m_capacity = 0;
}

// Drops a half-read clip, so that after a failed read it samples like an empty one.
int CAnimation::Fail()
{
    ReleaseKeys();
    length = 0;
    return -1;
}

// Discards the present keys and makes count empty slots. The key count stays 0: AddKeyFrame fills
// the slots one by one, while the readers set the count themselves and fill the slots in place.
// Length is zeroed too, so a caller that already knows it must carry it across the call.
void CAnimation::Reserve(int count)
{
    ReleaseKeys();
    if (count < 0)
        count = 0;
    m_keyFrames.resize(static_cast<size_t>(count));
    m_keyTimes.assign(static_cast<size_t>(count), 0.0f);
    m_capacity = static_cast<uint32_t>(count);
    m_keyCount = 0;
    length = 0;
}

// After Reserve(3) three calls fill the prepared slots and a fourth grows both arrays by one.
// Times are taken as given: add them in ascending order within [0, 1], or the search in
// FindKeyFrames fails. The frame must not be one of this clip's own keys, since growing can move
// them.
void CAnimation::AddKeyFrame(const CFrame& frame, float time)
{
    if (m_keyCount == m_capacity) {
        m_keyFrames.resize(m_capacity + 1);
        m_keyTimes.resize(m_capacity + 1);
        ++m_capacity;
    }
    m_keyTimes[m_keyCount] = time;
    m_keyFrames[m_keyCount].CopyFrom(frame);
    ++m_keyCount;
}

// The last key lasts until time 1. With times 0, 0.25 and 1 and a length of 2000 ms the keys last
// 500, 1500 and 0 ms. An index outside the keys gives the whole length.
float CAnimation::KeyFrameDuration(int index) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_keyCount)
        return static_cast<float>(length);
    const float next = static_cast<uint32_t>(index) + 1 < m_keyCount ? m_keyTimes[index + 1] : 1.0f;
    return (next - m_keyTimes[index]) * static_cast<float>(length);
}

void CAnimation::ApplyMask(const CSkeletonMask& mask)
{
    for (uint32_t i = 0; i < m_keyCount; ++i)
        m_keyFrames[i].RemoveZeroWeightJoints(mask);
}

void CAnimation::FindKeyFrames(float t, int& lower, int& upper, float& fraction) const
{
    if (t < 0.0f)
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    // With one key there is no pair to blend. With none the indices refer to nothing, so callers
    // must rule that case out first.
    if (m_keyCount <= 1) {
        lower = upper = 0;
        fraction = 1.0f;
        return;
    }
    int lo = 0, hi = static_cast<int>(m_keyCount) - 1;
    // Halves the range until lo and hi are neighbours. With times 0, 0.25, 0.5 and 1 and t = 0.6,
    // the middle 1 raises lo to 1, the middle 2 raises it to 2, and keys 2 and 3 remain; the
    // fraction is (0.6 - 0.5) / 0.5 = 0.2. Even at t = 1 hi stays the last key, so it is a valid
    // index.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (m_keyTimes[mid] <= t)
            lo = mid;
        else
            hi = mid;
    }
    lower = lo;
    upper = hi;
    const float span = m_keyTimes[hi] - m_keyTimes[lo];
    // Two keys at one time: the span has no width, the lower key holds.
    fraction = span != 0.0f ? (t - m_keyTimes[lo]) / span : 0.0f;
}

// An output frame takes over the clip's skeleton even when there are no keys; its pose is then
// left as it was. Without an output frame the current frame is overwritten.
void CAnimation::Sample(float t, CFrame* out)
{
    CFrame* target = out ? out : currentFrame;
    if (out)
        out->skeleton = skeleton;
    if (m_keyCount == 0 || !target)
        return;
    if (m_keyCount == 1) {
        target->CopyFrom(m_keyFrames[0]);
        return;
    }
    int lower, upper;
    float fraction;
    FindKeyFrames(t, lower, upper, fraction);
    target->Interpolate(m_keyFrames[lower], m_keyFrames[upper], fraction);
}

// Reads the root translation straight from the keys and leaves the current frame untouched.
// Without keys, out keeps the caller's value.
void CAnimation::SampleTranslation(float t, Vector3& out)
{
    if (m_keyCount == 0)
        return;
    if (m_keyCount == 1) {
        out = m_keyFrames[0].rootTranslation;
        return;
    }
    int lower, upper;
    float fraction;
    FindKeyFrames(t, lower, upper, fraction);
    const Vector3& a = m_keyFrames[lower].rootTranslation;
    const Vector3& b = m_keyFrames[upper].rootTranslation;
    out = a;
    LerpInPlace(out, b, fraction);
}

// Builds a rotation about the z axis from half the angle, in radians: a quarter turn has z and w
// both about 0.707. The stored keys are changed, so repeated calls add up.
void CAnimation::RotateAboutVertical(float angle)
{
    const Quaternion q(0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2));
    for (uint32_t i = 0; i < m_keyCount; ++i)
        m_keyFrames[i].RotateJoints(q);
}

void CAnimation::Translate(const Vector3& v)
{
    for (uint32_t i = 0; i < m_keyCount; ++i)
        m_keyFrames[i].AddTranslation(v);
}

void CAnimation::SetCurrentToKeyFrame(int index)
{
    if (index >= 0 && static_cast<uint32_t>(index) < m_keyCount && currentFrame)
        currentFrame->CopyFrom(m_keyFrames[index]);
}

MemoryUsageReport& CAnimation::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(m_keyCount * 4 + 64, "Velk::CAnimation");
    MemoryUsageReport frames;
    for (uint32_t i = 0; i < m_keyCount; ++i)
        m_keyFrames[i].ReportMemory(frames);
    report.Merge(frames);
    return report;
}

// Takes keywords until END_OF_ANIMATION. FRAME_TIMES has to come before FRAMES, because it makes
// the slots and sets the count that the frame loop runs by. A block that does not begin with
// ANIMATION is refused before the clip is changed.
int CAnimation::Read(Loader* loader)
{
    loader->SetKeywordTable(AnimationTable());
    if (loader->ReadKeyword() != A_ANIMATION)
        return -1;
    for (;;) {
        switch (loader->ReadKeyword()) {
        case A_NAME: {
            const char* text = loader->ReadToken();
            name = text ? text : "";
            break;
        }
        case A_LENGTH:
            length = MillisecondsFromFloat(loader->ReadFloat());
            break;
        case A_FRAME_TIMES: {
            const int count = loader->ReadInt();
            if (!CountFits(loader, count)) {
                VELK_LOG("clip \"%s\": %d key times do not fit the file\n", name.c_str(), count);
                return Fail();
            }
            // Reserve zeroes length, and LENGTH may already have been read, so the value is
            // carried across.
            const uint32_t keepLength = length;
            Reserve(count);
            length = keepLength;
            m_keyCount = static_cast<uint32_t>(count);
            for (int i = 0; i < count; ++i) {
                const float time = loader->ReadFloat();
                // Sampling searches the times: they must lie in [0, 1] and never go down.
                if (!(time >= 0.0f && time <= 1.0f) || (i > 0 && time < m_keyTimes[i - 1])) {
                    VELK_LOG("clip \"%s\": key time %g out of order or outside [0, 1]\n", name.c_str(), time);
                    return Fail();
                }
                m_keyTimes[i] = time;
            }
            break;
        }
        case A_FRAMES:
            for (uint32_t i = 0; i < m_keyCount; ++i) {
                // The frame gets its skeleton before it is read. Its reader may install another
                // keyword table, so this one is set again before the next keyword.
                m_keyFrames[i].skeleton = skeleton;
                const int result = m_keyFrames[i].Read(loader);
                loader->SetKeywordTable(AnimationTable());
                if (result != 0)
                    return Fail();
            }
            if (loader->ReadKeyword() != A_END_OF_FRAMES)
                return Fail();
            break;
        case A_SKELETON: {
            const char* text = loader->ReadToken();
            // The clip must belong to the skeleton it is read for. In the order Write uses, this
            // test comes before the key times, so a mismatch is found before slots are made.
            const std::string wanted = skeleton ? skeleton->name : std::string();
            if (wanted != (text ? text : ""))
                return -1;
            break;
        }
        case A_END_OF_ANIMATION:
            if (m_keyCount == 0) {
                VELK_LOG("clip \"%s\" has no key frames\n", name.c_str());
                return Fail();
            }
            return 0;
        default:
            return Fail();
        }
    }
}

int CAnimation::Write(MDSOutStream* out)
{
    out->SetKeywordTable(AnimationTable());
    out->WriteKeywordLine(A_ANIMATION);
    out->IncIndent();
    out->WriteKeyword(A_NAME);
    out->WriteString(name.c_str());
    out->NewLine();
    out->WriteKeyword(A_SKELETON);
    out->WriteString(skeleton ? skeleton->name.c_str() : "");
    out->NewLine();
    out->WriteKeyword(A_LENGTH);
    out->WriteFloat(static_cast<float>(length));
    out->NewLine();
    out->WriteKeyword(A_FRAME_TIMES);
    out->WriteInt(static_cast<int>(m_keyCount));
    for (uint32_t i = 0; i < m_keyCount; ++i)
        out->WriteFloat(m_keyTimes[i]);
    out->NewLine();
    out->WriteKeywordLine(A_FRAMES);
    out->IncIndent();
    for (uint32_t i = 0; i < m_keyCount; ++i) {
        m_keyFrames[i].Write(out);
        out->SetKeywordTable(AnimationTable());
    }
    out->DecIndent();
    out->WriteKeywordLine(A_END_OF_FRAMES);
    out->DecIndent();
    out->WriteKeywordLine(A_END_OF_ANIMATION);
    return 0;
}

int CAnimation::LoadBoneHierarchy(const char* path, const CAnimTreeItem* node)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, path));
    if (!loader)
        return -1;
    fileName = path;
    return ReadBoneHierarchy(loader.get(), node);
}

// Collects the matrices of the bones first and builds the keys at END_OF_SKELETON, because the
// frame count may become known after some bones have been read. Keys are released at the start, so
// a failed import leaves the clip without them.
int CAnimation::ReadBoneHierarchy(Loader* loader, const CAnimTreeItem* node)
{
    ReleaseKeys();
    if (!skeleton)
        return -1;
    const int boneCount = skeleton->GetBoneCount();
    // Matrices per bone of the skeleton: one per frame, or a single pivot while the count is open.
    std::vector<std::vector<Matrix4>> data(static_cast<size_t>(boneCount));
    Matrix4 pivot = MATRIX4_IDENTITY;
    int frameCount = 0;
    bool animatedSeen = false;
    int bonesRead = 0;

    // An animated block fixes the frame count; bones read before it held their pivot once.
    auto takeFrameCount = [&](int count) -> bool {
        if (frameCount == count && (animatedSeen || frameCount != 0)) {
            animatedSeen = true;
            return true;
        }
        // Once an animated block has set the count, a different one fails the read: 30 frames for
        // one bone and 25 for the next cannot be joined into keys.
        if (animatedSeen)
            return false;
        for (std::vector<Matrix4>& frames : data)
            if (!frames.empty())
                frames.assign(static_cast<size_t>(count), frames.front());
        frameCount = count;
        animatedSeen = true;
        return true;
    };

    loader->SetKeywordTable(HierarchyTable());
    for (;;) {
        switch (loader->ReadKeyword()) {
        case H_SKELETON:
        case H_SOURCE_FILE:
            loader->ReadToken();
            break;
        case H_EXPORT_VERSION:
            loader->ReadFloat();
            break;
        case H_NORM:
            loader->ReadInt();
            break;
        case H_BONE: {
            const char* text = loader->ReadToken();
            // A negative index stands for a bone the skeleton does not have. Its block is still
            // parsed to the end to stay in step with the file, and its frame count must agree, but
            // its matrices are dropped and it is not counted in bonesRead.
            const int index = skeleton->FindBone(text ? text : "");
            bool animated = false;
            bool done = false;
            while (!done) {
                switch (loader->ReadKeyword()) {
                case H_PARENT:
                    loader->ReadToken();
                    // A root bone must not name a parent.
                    if (index >= 0 && !skeleton->GetBone(index)->GetParent())
                        return -1;
                    break;
                case H_PIVOT:
                    loader->ReadMatrix(pivot.m);
                    break;
                case H_ANIMATION: {
                    const int count = loader->ReadInt();
                    if (!CountFits(loader, count) || !takeFrameCount(count)) {
                        VELK_LOG("%s: %d frames where %d were expected\n", loader->FileName(), count, frameCount);
                        return -1;
                    }
                    std::vector<Matrix4> frames(static_cast<size_t>(count));
                    for (Matrix4& m : frames)
                        loader->ReadMatrix(m.m);
                    if (loader->ReadKeyword() != H_END_OF_ANIMATION)
                        return -1;
                    if (index >= 0)
                        data[index] = std::move(frames);
                    animated = true;
                    break;
                }
                case H_END_OF_BONE:
                    // One more token follows END_OF_BONE and is not used. A bone without an
                    // animated block stands still: its pivot is repeated for the frame count in
                    // force, or held once while the count is open.
                    loader->ReadToken();
                    if (index >= 0) {
                        if (!animated) {
                            if (frameCount == 0)
                                frameCount = 1;
                            data[index].assign(static_cast<size_t>(frameCount), pivot);
                        }
                        ++bonesRead;
                    }
                    done = true;
                    break;
                default:
                    return -1;
                }
            }
            break;
        }
        case H_END_OF_SKELETON: {
            if (frameCount == 0 || bonesRead == 0)
                return -1;
            CAnimSkeleton pose(*skeleton);
            Matrix4 correction = MATRIX4_IDENTITY;
            if (node && node->Normalises()) {
                // frameCount matrices per skeleton bone, in bone order; bones the file left out
                // hold identities.
                std::vector<Matrix4> flat(static_cast<size_t>(boneCount) * static_cast<size_t>(frameCount),
                                          MATRIX4_IDENTITY);
                // The matrices lie bone by bone: with 30 frames, frame 5 of bone 2 is at 2 * 30 +
                // 5 = 65.
                for (int b = 0; b < boneCount; ++b)
                    for (size_t f = 0; f < data[b].size() && f < static_cast<size_t>(frameCount); ++f)
                        flat[static_cast<size_t>(b) * frameCount + f] = data[b][f];
                node->GetImportCorrection(loader->FileName(), *skeleton, frameCount, flat, correction);
                // The node may have moved the matrices themselves (a pose fixed in place per frame).
                for (int b = 0; b < boneCount; ++b)
                    for (size_t f = 0; f < data[b].size() && f < static_cast<size_t>(frameCount); ++f)
                        data[b][f] = flat[static_cast<size_t>(b) * frameCount + f];
            }
            // Frames lie 40 ms apart, so 26 frames have 25 gaps and last 1000 ms, and a single
            // frame has length 0. Reserve would zero the value, hence the copy.
            length = static_cast<uint32_t>(frameCount - 1) * 40u;
            const uint32_t keepLength = length;
            Reserve(frameCount);
            length = keepLength;
            m_keyCount = static_cast<uint32_t>(frameCount);
            // The working pose's bones by the skeleton's bone order.
            std::vector<CAnimBone*> poseBones(static_cast<size_t>(boneCount), nullptr);
            for (int b = 0; b < boneCount; ++b) {
                const int p = pose.FindBone(skeleton->GetBone(b)->name.c_str());
                poseBones[b] = p >= 0 ? pose.GetBone(p) : nullptr;
            }
            for (int i = 0; i < frameCount; ++i) {
                // Reset for each frame, so a bone without data starts from the identity and not
                // from what the previous frame left.
                for (CAnimBone* bone : pose.GetBones())
                    bone->worldMatrix = MATRIX4_IDENTITY;
                for (int b = 0; b < boneCount; ++b) {
                    if (!poseBones[b] || data[b].empty())
                        continue;
                    Matrix4 local = correction;
                    local.PostMultiply(data[b][static_cast<size_t>(i)]);
                    poseBones[b]->worldMatrix = local;
                }
                pose.RecomputeBindPose();
                pose.UpdatePose(false, false);
                CFrame& key = m_keyFrames[i];
                key.SetFromPose(pose, useTranslations);
                // The root's movement is kept in rootTranslation; the first joint's own
                // translation is zeroed so that it does not count twice.
                key.rootTranslation = pose.GetBoneCount() > 0 ? pose.GetBone(0)->offset : Vector3(0, 0, 0);
                if (useTranslations && key.GetJointCount() > 0)
                    key.JointTranslation(0).Set(0, 0, 0);
                key.heading = 0.0f;
                key.skeleton = skeleton;
                // Spreads the keys evenly: 5 frames get 0, 0.25, 0.5, 0.75 and 1. A single frame
                // takes 0, which avoids dividing by 0.
                m_keyTimes[i] = frameCount > 1 ? static_cast<float>(i) / static_cast<float>(frameCount - 1) : 0.0f;
            }
            return 0;
        }
        default:
            return -1;
        }
    }
}
