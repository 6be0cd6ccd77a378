/*
 * Reads and writes the parameter-driven nodes and entries of an animation tree, then turns a
 * request's parameter values into an animation or an interpolated number. Reading fills entry
 * values and node bounds; after loading, attack entries derive their hit times and the nodes
 * rebuild their bounds bottom-up, children before parent. At run time Choose decides which
 * children answer a request, and both BuildCustomAnimation and GetParamValue go through it,
 * descending into child nodes with the same request. Value flags tie the stages together: a cell
 * with flag 0 is left out of the bounds, and the flag also decides what is written back.
 */
#include "animation/velk/clips/CAnimType.h"

#include "animation/velk/clips/AnimTreeKeywords.h"
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "animation/velk/VelkLog.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <cmath>
#include <string>

using namespace animtree;

namespace {

// The child as a node, an entry with parameters, or any entry; null for none or another class.
CAnimType* TypeOf(CAnimTreeItem* item) { return item ? item->AsAnimType() : nullptr; }
const CAnimType* TypeOf(const CAnimTreeItem* item) { return item ? item->AsAnimType() : nullptr; }
CAnimInfo* InfoOf(CAnimTreeItem* item) { return item ? item->AsAnimInfo() : nullptr; }
const CAnimInfo* InfoOf(const CAnimTreeItem* item) { return item ? item->AsAnimInfo() : nullptr; }
CStdAnimInfo* EntryOf(CAnimTreeItem* item) { return item ? item->AsStdAnimInfo() : nullptr; }

// Runs a property reader until a run makes no progress; -1 for a hard failure.
template <class Run>
int UntilNoProgress(Loader* loader, Run run)
{
    // The run must push back a keyword it does not know, so that a pass that used nothing leaves
    // Remaining unchanged and ends the loop. Results other than -1 are ignored; only the amount
    // left counts.
    for (;;) {
        const int before = loader->Remaining();
        if (run() == -1)
            return -1;
        if (loader->Remaining() == before)
            return 0;
    }
}

} // namespace

// ---- entries ---------------------------------------------------------------------------------

int CAnimInfo::Read(Loader* loader)
{
    // Flags go back to 0 first, so a parameter the block does not name counts as unset even when
    // the entry is read a second time.
    params.Clear();
    return ReadBlock(loader, K_END_OF_ANIM_INFO);
}

// Takes consecutive PARAM lines and stops at the first other keyword, which is pushed back for the
// standard entry's reader. The result is 0 in every case.
int CAnimInfo::ReadParamLines(Loader* loader)
{
    for (;;) {
        loader->SetKeywordTable(Table());
        if (loader->ReadKeyword() != K_PARAM) {
            loader->PushBack();
            return 0;
        }
        const char* text = loader->ReadToken();
        const int index = text ? FindAnimParam(text) : -1;
        if (index < 0) {
            // One number is read and dropped for an unknown name, so the loop goes on with what
            // follows it.
            loader->ReadInt();
            continue;
        }
        // The declared type of the parameter decides both how the number is read and which member
        // of the cell is set. FROM_DATA marks the value as one WriteBody has to write again. A
        // parameter of neither type has its number read but stores nothing.
        const CAnimParam& param = GetAnimParams()[static_cast<size_t>(index)];
        if (param.type == CAnimParam::TYPE_FLOAT)
            params.SetFloat(index, loader->ReadFloat(), CAnimParamValues::FROM_DATA, false);
        else if (param.type == CAnimParam::TYPE_INT)
            params.SetInt(index, loader->ReadInt(), CAnimParamValues::FROM_DATA, false);
        else
            loader->ReadFloat();
    }
}

// PARAM lines and standard properties may alternate in the block: each round takes a run of PARAM
// lines, then whatever the standard body knows, until a round uses up nothing.
int CAnimInfo::ReadBody(Loader* loader)
{
    return UntilNoProgress(loader, [&] {
        ReadParamLines(loader);
        return CStdAnimInfo::ReadBody(loader);
    });
}

int CAnimInfo::Write(MDSOutStream* out)
{
    return WriteBlock(out, K_ANIM_INFO, K_END_OF_ANIM_INFO);
}

// Writes the standard properties first and the PARAM lines after them; ReadBody accepts both
// orders. Derived values are written like read ones, so after a reload they carry FROM_DATA
// instead of DERIVED.
int CAnimInfo::WriteBody(MDSOutStream* out)
{
    if (CStdAnimInfo::WriteBody(out) != 0)
        return -1;
    out->SetKeywordTable(Table());
    const std::vector<CAnimParam>& list = GetAnimParams();
    // Bounded by the list and by the entry's own count, because params was sized when the entry
    // was made.
    for (int i = 0; i < static_cast<int>(list.size()) && i < params.GetCount(); ++i) {
        const int32_t flag = params.GetFlag(i);
        if (flag != CAnimParamValues::FROM_DATA && flag != CAnimParamValues::DERIVED)
            continue;
        out->WriteKeyword(K_PARAM);
        out->WriteString(list[static_cast<size_t>(i)].name.c_str());
        if (list[static_cast<size_t>(i)].type == CAnimParam::TYPE_FLOAT)
            out->WriteFloat(params.GetRawFloat(i));
        else if (list[static_cast<size_t>(i)].type == CAnimParam::TYPE_INT)
            out->WriteInt(params.GetRawInt(i));
        else
            return -1;
        out->NewLine();
    }
    return 0;
}

// Only entries whose flags include the attack kind get hit times. GetFlags may return null, which
// counts as no attack.
int CAnimInfo::AfterLoad()
{
    const SMotionFlags* kinds = GetFlags();
    if (kinds && kinds->kinds[MK_ATTACK])
        ComputeHitTimes();
    return 0;
}

// Poses the type's work skeleton at 100 sample positions of the clip and keeps, for each of three
// points along the finger bone, the sample at which it is nearest to the hit ray. Every early
// return comes before the first SetFloat, so params then stays as it was. The work skeleton is
// left in the last pose applied.
void CAnimInfo::ComputeHitTimes()
{
    const int direction = FindAnimParam("HIT_DIRECTION");
    const int height = FindAnimParam("HIT_HEIGHT");
    if (direction < 0 || height < 0)
        return;
    CSkeletonType* type = GetSkeletonType();
    CAnimSkeleton* work = type ? type->GetWorkSkeleton() : nullptr;
    CAnimBase* clip = PeekAnimation();
    if (!work || !clip)
        return;
    // Skeleton at the origin without rotation: the finger's world matrix and the ray are then in
    // the same frame and can be compared directly.
    work->SetAngle(0.0f);
    work->orientation = Quaternion(0, 0, 0, 1);
    work->position = Vector3(0, 0, 0);

    const float h = params.GetFloat(height, false);
    // Degrees to radians, with the sign turned. Direction 0 gives the ray (0, 1, 0); direction 90
    // gives an angle of about -1.5708 and the ray (1, 0, 0).
    const float angle = -(params.GetFloat(direction, false) * 0.01745328f);
    // (0, 1, 0) turned about the vertical axis.
    const Vector3 rayDir(-std::sin(angle), std::cos(angle), 0.0f);
    const Vector3 origin(0.0f, 0.0f, h);

    const int finger = work->FindBone("Bip01 R Finger0");
    if (finger < 0)
        return;
    // Distances along the finger bone's own z axis, in the same order as the HIT_TIME names below.
    const float reaches[3] = {0.0f, 40.0f, 80.0f};
    float best[3] = {0, 0, 0};
    int bestSample[3] = {0, 0, 0};
    // Positions run from 0.00 to 0.99; 1.00 itself is not sampled.
    for (int i = 0; i < 100; ++i) {
        clip->Sample(static_cast<float>(i) * 0.01f, nullptr);
        if (!clip->currentFrame)
            return;
        work->ApplyFrame(*clip->currentFrame);
        // Set after the frame is applied and before the pose is updated, so that no heading turns
        // the pose against the fixed ray.
        work->heading = 0.0f;
        work->UpdatePose(true, true);
        const Matrix4& world = work->GetBone(finger)->worldMatrix;
        for (int r = 0; r < 3; ++r) {
            Vector3 point;
            world.TransformPoint(Vector3(0.0f, 0.0f, reaches[r]), point);
            const Vector3 rel(point.x - origin.x, point.y - origin.y, point.z - origin.z);
            // Length along the ray to the foot of the perpendicular. The ray starts at the origin
            // point, so a point behind it is measured to that start instead.
            float s = rel.Dot(rayDir);
            if (s < 0.0f)
                s = 0.0f;
            const float dx = point.x - (origin.x + rayDir.x * s);
            const float dy = point.y - (origin.y + rayDir.y * s);
            const float dz = point.z - (origin.z + rayDir.z * s);
            // Height differences count a quarter: 6 units sideways and 32 up give sqrt(36 + 64) =
            // 10.
            const float distance = std::sqrt(dx * dx + dy * dy + (0.25f * dz) * (0.25f * dz));
            // The first sample seeds the minimum. The strict comparison keeps the earliest sample
            // when several are equally near.
            if (i == 0 || distance < best[r]) {
                best[r] = distance;
                bestSample[r] = i;
            }
        }
    }
    // All three parameters must exist, otherwise none of the times is stored.
    const int times[3] = {FindAnimParam("HIT_TIME0"), FindAnimParam("HIT_TIME40"), FindAnimParam("HIT_TIME80")};
    if (times[0] < 0 || times[1] < 0 || times[2] < 0)
        return;
    // A best sample of 37 is stored as 0.37. The DERIVED flag is non-zero, so the node's
    // ComputeRanges counts these times too.
    for (int r = 0; r < 3; ++r)
        params.SetFloat(times[r], static_cast<float>(bestSample[r]) * 0.01f, CAnimParamValues::DERIVED, false);
}

// ---- nodes -----------------------------------------------------------------------------------

int CAnimType::Read(Loader* loader)
{
    lowerBounds.Clear();
    upperBounds.Clear();
    return ReadBlock(loader, K_END_OF_ANIM_TYPE);
}

// Takes consecutive DIFF_BY lines, the last one deciding, and pushes back the first other keyword.
int CAnimType::ReadDiffByLines(Loader* loader)
{
    for (;;) {
        loader->SetKeywordTable(Table());
        if (loader->ReadKeyword() != K_DIFF_BY) {
            loader->PushBack();
            return 0;
        }
        const char* text = loader->ReadToken();
        const std::string word = text ? text : "";
        // A missing token has become an empty string, so neither the lookup nor the log gets a
        // null. An unknown name also leaves -1, so after the log line the node chooses just as it
        // does for NO_PARAM.
        diffBy = word == "NO_PARAM" ? -1 : FindAnimParam(word.c_str());
        if (diffBy < 0 && word != "NO_PARAM")
            VELK_LOG("Animation type \"%s\": unknown DIFF_BY \"%s\"", name.c_str(), word.c_str());
    }
}

int CAnimType::ReadBody(Loader* loader)
{
    return UntilNoProgress(loader, [&] {
        ReadDiffByLines(loader);
        return CStdAnimType::ReadBody(loader);
    });
}

int CAnimType::Write(MDSOutStream* out)
{
    return WriteBlock(out, K_ANIM_TYPE, K_END_OF_ANIM_TYPE);
}

int CAnimType::WriteBody(MDSOutStream* out)
{
    out->SetKeywordTable(Table());
    out->WriteKeyword(K_DIFF_BY);
    const std::vector<CAnimParam>& list = GetAnimParams();
    // Mirrors ReadDiffByLines, which turns NO_PARAM back into -1.
    if (diffBy == -1)
        out->WriteString("NO_PARAM");
    else if (diffBy >= 0 && diffBy < static_cast<int>(list.size()))
        out->WriteString(list[static_cast<size_t>(diffBy)].name.c_str());
    out->NewLine();
    return CStdAnimType::WriteBody(out);
}

// The child's keyword is used up here, which is why the Read methods start behind it. Any other
// keyword is pushed back and null returned, leaving it to the caller. The new child belongs to the
// caller.
CAnimTreeItem* CAnimType::CreateChild(Loader* loader)
{
    loader->SetKeywordTable(Table());
    switch (loader->ReadKeyword()) {
    case K_ANIM_INFO:
        return new CAnimInfo(this);
    case K_ANIM_TYPE:
        return new CAnimType(skeletonType, this);
    default:
        loader->PushBack();
        return nullptr;
    }
}

int CAnimType::EndOfRead()
{
    ComputeRanges(true);
    return 0;
}

// Children go first because an attack entry's AfterLoad may add hit times, which the bounds must
// include. Loaded child nodes have rebuilt their own bounds in that call, so no recursion is
// needed here. Children that are not loaded are skipped by the loop but still count in the bounds.
int CAnimType::AfterLoad()
{
    for (CAnimTreeItem* child : children)
        if (child->loaded)
            child->AfterLoad();
    ComputeRanges(false);
    return 0;
}

// Child nodes must hold current bounds before this node reads them, hence the recursion ahead of
// the loop. For each float or int parameter the bounds become the smallest low and largest high
// among the children that have it set: entries with 100 and 250 beside a node covering 50 to 180
// give 50 to 250.
void CAnimType::ComputeRanges(bool recurse)
{
    if (recurse)
        for (CAnimTreeItem* child : children)
            if (auto* node = TypeOf(child))
                node->ComputeRanges(true);
    const std::vector<CAnimParam>& list = GetAnimParams();
    for (int j = 0; j < static_cast<int>(list.size()); ++j) {
        const int32_t type = list[static_cast<size_t>(j)].type;
        if (type != CAnimParam::TYPE_FLOAT && type != CAnimParam::TYPE_INT)
            continue;
        const bool isFloat = type == CAnimParam::TYPE_FLOAT;
        bool first = true;
        float lowF = 0, highF = 0;
        int32_t lowI = 0, highI = 0;
        for (CAnimTreeItem* child : children) {
            const CAnimParamValues* lo = nullptr;
            const CAnimParamValues* hi = nullptr;
            if (auto* node = TypeOf(child)) {
                if (node->lowerBounds.GetFlag(j) == 0 || node->upperBounds.GetFlag(j) == 0)
                    continue;
                lo = &node->lowerBounds;
                hi = &node->upperBounds;
            } else if (auto* entry = InfoOf(child)) {
                if (entry->params.GetFlag(j) == 0)
                    continue;
                // An entry has a single value, which serves as both ends of its range.
                lo = hi = &entry->params;
            } else {
                continue;
            }
            if (isFloat) {
                const float a = lo->GetRawFloat(j), b = hi->GetRawFloat(j);
                if (first || a < lowF) lowF = a;
                if (first || b > highF) highF = b;
            } else {
                const int32_t a = lo->GetRawInt(j), b = hi->GetRawInt(j);
                if (first || a < lowI) lowI = a;
                if (first || b > highI) highI = b;
            }
            first = false;
        }
        // Storing 0 with flag 0 also wipes a bound left by an earlier run, and makes a parent node
        // skip this one for the parameter.
        if (first) {
            // Nothing contributes: both bounds stay unset.
            lowerBounds.SetInt(j, 0, 0, false);
            upperBounds.SetInt(j, 0, 0, false);
        } else if (isFloat) {
            lowerBounds.SetFloat(j, lowF, CAnimParamValues::RANGE_BOUND, false);
            upperBounds.SetFloat(j, highF, CAnimParamValues::RANGE_BOUND, false);
        } else {
            lowerBounds.SetInt(j, lowI, CAnimParamValues::RANGE_BOUND, false);
            upperBounds.SetInt(j, highI, CAnimParamValues::RANGE_BOUND, false);
        }
    }
}

// A node is represented by the middle of its range, so 50 to 180 counts as 115. The child index
// must be valid; a child of another class counts as 0.
float CAnimType::ChildFloat(int param, int child, bool next) const
{
    const CAnimTreeItem* item = children[static_cast<size_t>(child)];
    if (item->IsNode()) {
        const auto* node = TypeOf(item);
        return node ? (node->lowerBounds.GetFloat(param, next) + node->upperBounds.GetFloat(param, next)) / 2.0f : 0.0f;
    }
    const auto* entry = InfoOf(item);
    return entry ? entry->params.GetFloat(param, next) : 0.0f;
}

// A node has a usable int only when its whole range is one value: 3 to 3 gives 3, while 3 to 5
// gives -1.
int32_t CAnimType::ChildInt(int param, int child, bool next) const
{
    const CAnimTreeItem* item = children[static_cast<size_t>(child)];
    if (item->IsNode()) {
        const auto* node = TypeOf(item);
        if (!node)
            return -1;
        const int32_t low = node->lowerBounds.GetInt(param, next);
        return low == node->upperBounds.GetInt(param, next) ? low : -1;
    }
    const auto* entry = InfoOf(item);
    return entry ? entry->params.GetInt(param, next) : -1;
}

// Only loaded children can be chosen, and the indices returned are positions in children. When the
// result is 0, first, second and t are left as passed in; t and second are set only for a result
// of 2.
int CAnimType::Choose(const CAnimParamValues& request, bool next, int& first, int& second, float& t) const
{
    const int count = static_cast<int>(children.size());
    int valid = 0, firstValid = -1;
    for (int i = 0; i < count; ++i) {
        if (children[static_cast<size_t>(i)]->loaded) {
            if (firstValid < 0)
                firstValid = i;
            ++valid;
        }
    }
    if (valid == 0)
        return 0;
    if (diffBy == -1) {
        first = firstValid;
        return 1;
    }
    const std::vector<CAnimParam>& list = GetAnimParams();
    if (diffBy < 0 || diffBy >= static_cast<int>(list.size()))
        return 0;
    const int d = diffBy;
    switch (list[static_cast<size_t>(d)].interpretation) {
    // The first loaded child with exactly the requested value wins. Without one nothing is chosen;
    // there is no fallback to another child.
    case CAnimParam::MATCH: {
        const int32_t wanted = request.GetInt(d, next);
        for (int i = 0; i < count; ++i) {
            if (children[static_cast<size_t>(i)]->loaded && ChildInt(d, i, next) == wanted) {
                first = i;
                return 1;
            }
        }
        return 0;
    }
    // At least one child is loaded here, so best is set when the loop ends; ties go to the earlier
    // child. For a request of 120, an entry at 100 is 20 away and a node covering 50 to 180 only
    // 5, so the node wins.
    case CAnimParam::NEAREST: {
        const float v = request.GetFloat(d, next);
        int best = -1;
        float bestDistance = 0.0f;
        for (int i = 0; i < count; ++i) {
            if (!children[static_cast<size_t>(i)]->loaded)
                continue;
            const float distance = std::fabs(ChildFloat(d, i, next) - v);
            if (best < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        first = best;
        return 1;
    }
    // One pass keeps two children a and b with vl <= vh. While the request lies outside them, a
    // child nearer to it or beyond it moves the pair over; once it lies inside, only children
    // strictly between narrow the pair. For a request of 120 and children 200, 50, 100, the pair
    // goes from 50 and 200 to 100 and 200, so the factor is 0.2. If every child lies on one side,
    // the two nearest remain and the factor extrapolates.
    case CAnimParam::INTERPOLATION: {
        if (count == 1 || valid == 1) {
            first = firstValid;
            return 1;
        }
        const float v = request.GetFloat(d, next);
        int a = -1, b = -1;
        float vl = 0.0f, vh = 0.0f;
        for (int k = 0; k < count; ++k) {
            if (!children[static_cast<size_t>(k)]->loaded)
                continue;
            const float m = ChildFloat(d, k, next);
            if (a < 0) {
                a = k;
                vl = m;
            } else if (b < 0) {
                if (m < vl) {
                    b = a; vh = vl;
                    a = k; vl = m;
                } else {
                    b = k; vh = m;
                }
            } else if (v < vl) {
                if (m < vl) {
                    b = a; vh = vl;
                    a = k; vl = m;
                } else if (m < vh) {
                    b = k; vh = m;
                }
            } else if (v > vh) {
                if (m > vh) {
                    a = b; vl = vh;
                    b = k; vh = m;
                } else if (m > vl) {
                    a = k; vl = m;
                }
            } else {
                if (v < m && m < vh) {
                    b = k; vh = m;
                } else if (vl < m && m < v) {
                    a = k; vl = m;
                }
            }
        }
        // Two children with one value give no interval: the low one plays.
        float factor = vh == vl ? 0.0f : (v - vl) / (vh - vl);
        // A factor within 0.03 of an end snaps to it, and BuildCustomAnimation then adds just the
        // one child.
        if (std::fabs(factor) < 0.03f)
            factor = 0.0f;
        else if (std::fabs(1.0f - factor) < 0.03f)
            factor = 1.0f;
        // Extrapolation reaches at most one interval past either end: with children at 100 and
        // 200, a request of 350 gives 2.5 and is cut to 2.0.
        if (factor < -1.0f)
            factor = -1.0f;
        if (factor > 2.0f)
            factor = 2.0f;
        first = a;
        second = b;
        t = factor;
        return 2;
    }
    default:
        return 0;
    }
}

bool CAnimType::ChildParamValue(const CAnimParamValues& request, int child, int param, float& out, bool next)
{
    CAnimTreeItem* item = children[static_cast<size_t>(child)];
    if (auto* node = TypeOf(item))
        return node->GetParamValue(request, param, out, next);
    if (auto* entry = InfoOf(item)) {
        out = entry->params.GetFloat(param, next);
        return true;
    }
    return false;
}

// Uses the same choice and factor as BuildCustomAnimation, so the value matches the blend being
// played: 30 and 40 at t = 0.2 give 32. Both children must yield a value, even when t is 0 or 1.
bool CAnimType::GetParamValue(const CAnimParamValues& request, int param, float& out, bool next)
{
    if (!loaded)
        return false;
    int first = -1, second = -1;
    float t = 0.0f;
    switch (Choose(request, next, first, second, t)) {
    case 1:
        return ChildParamValue(request, first, param, out, next);
    case 2: {
        float x0 = 0.0f, x1 = 0.0f;
        if (!ChildParamValue(request, first, param, x0, next) || !ChildParamValue(request, second, param, x1, next))
            return false;
        out = (1.0f - t) * x0 + t * x1;
        return true;
    }
    default:
        return false;
    }
}

CAnimBase* CAnimType::ChildAnimation(const CAnimParamValues& request, int child, bool next)
{
    CAnimTreeItem* item = children[static_cast<size_t>(child)];
    if (auto* node = TypeOf(item)) {
        CCustomAnimation* nested = nullptr;
        // A failed build may already have created the object, so it is deleted here; deleting null
        // does nothing.
        if (!node->BuildCustomAnimation(request, nested, next)) {
            delete nested;
            return nullptr;
        }
        return nested;
    }
    if (auto* entry = EntryOf(item))
        return entry->GetAnimation();
    return nullptr;
}

namespace {

// Disposes of a result of ChildAnimation that no custom animation took over: a file clip goes back
// to the cache, a frame set is left alone because it is not owned here, and anything else, such as
// a nested custom animation, is deleted.
void ReleaseUnused(CAnimBase* animation, CAnimCache* cache)
{
    if (!animation)
        return;
    if (animation->IsA(CAnimBase::TYPE_FILE)) {
        auto* clip = static_cast<CFileAnimation*>(animation);
        if (cache)
            cache->Release(clip);
    } else if (!animation->IsA(CAnimBase::TYPE_FRAME_SET)) {
        delete animation;
    }
}

bool AddWhole(CCustomAnimation& custom, CAnimBase* animation, float weight)
{
    // Only animations that are neither file clips nor frame sets are handed over as owned, the
    // same division ReleaseUnused makes.
    const bool owned = !animation->IsA(CAnimBase::TYPE_FRAME_SET) && !animation->IsA(CAnimBase::TYPE_FILE);
    return custom.AddSubAnim(animation, 0, 0, 0.0f, 1.0f, 1.0f, weight, owned, false, 0.0f, 1.0f) != -1;
}

} // namespace

// Builds into the animation passed in, or creates one when it is null. After a false result the
// reference may hold a newly created or partly filled object, which the caller still has to
// dispose of, as ChildAnimation does.
bool CAnimType::BuildCustomAnimation(const CAnimParamValues& request, CCustomAnimation*& animation, bool next)
{
    if (!loaded)
        return false;
    int first = -1, second = -1;
    float t = 0.0f;
    const int chosen = Choose(request, next, first, second, t);
    if (chosen == 0)
        return false;
    if (chosen == 1) {
        // A single chosen node builds straight into the caller's object, so no extra nesting level
        // arises for it.
        if (auto* node = TypeOf(children[static_cast<size_t>(first)]))
            return node->BuildCustomAnimation(request, animation, next);
    }
    CAnimCache* cache = skeletonType ? skeletonType->GetAnimCache() : nullptr;
    if (animation)
        animation->Clear();
    else
        animation = new CCustomAnimation(cache, 2);

    struct Part { int child; float weight; };
    Part parts[2];
    int partCount = 0;
    if (chosen == 1) {
        parts[partCount++] = {first, 1.0f};
    } else {
        // The low child goes in at weight 1 and the high child after it at weight t, not at 1 - t
        // and t. With t = 0.2 the parts are 1.0 and 0.2; with t = 1 only the high child is added,
        // at weight 1. Extrapolated factors such as -0.5 or 1.5 add both.
        if (t != 1.0f)
            parts[partCount++] = {first, 1.0f};
        if (t != 0.0f)
            parts[partCount++] = {second, t};
    }
    for (int i = 0; i < partCount; ++i) {
        CAnimBase* sub = ChildAnimation(request, parts[i].child, next);
        if (!sub)
            return false;
        if (!AddWhole(*animation, sub, parts[i].weight)) {
            // The part was not taken over, so it is disposed of here. Parts added earlier stay in
            // the animation.
            ReleaseUnused(sub, cache);
            return false;
        }
    }
    // Comes after the last part, so that the length takes all of them into account.
    animation->UpdateLength();
    return true;
}
