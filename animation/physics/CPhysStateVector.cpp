/*
 * Allocates, copies, blends and stores flat arrays of joint values, where a null array means that
 * kind of value is absent; copies and sums skip an array that either side lacks. Assign, Read and
 * Write cover all count values, while CopyRange, the weighted sums, the Euler step and Interpolate
 * work on [first, end). The body version relies on its quaternion list, which has to be filled
 * after the arrays are sized. Running AlignQuaternions before a weighted sum keeps opposite signs
 * of one rotation from cancelling.
 */
#include "animation/physics/CPhysStateVector.h"

#include "animation/physics/PhysConstants.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Quaternion.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

enum { KW_BEGIN_STATE = 1, KW_DOF, KW_X, KW_V, KW_A, KW_T, KW_END_STATE };

KeywordTable& StateTable()
{
    static KeywordTable table{{KW_BEGIN_STATE, "BEGIN_STATE"}, {KW_DOF, "DOF"}, {KW_X, "X"},
                              {KW_V, "V"}, {KW_A, "A"}, {KW_T, "T"}, {KW_END_STATE, "END_STATE"}};
    return table;
}

// Returns null on failure instead of throwing, which Resize relies on to report false.
float* NewArray(int n)
{
    return new (std::nothrow) float[size_t(n)];
}

void CopyIfBoth(float* dst, const float* src, int from, int n)
{
    if (dst && src && n > 0)
        std::memcpy(dst + from, src + from, sizeof(float) * size_t(n));
}

// Reads n floats; false when one of them is not finite.
bool ReadValues(Loader& loader, float* values, int n)
{
    for (int i = 0; i < n; ++i) {
        values[i] = loader.ReadFloat();
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

} // namespace

CPhysStateVector::~CPhysStateVector()
{
    Free();
}

// A match returns at once and leaves the range as it was too. Neither Resize nor Free changes T.
bool CPhysStateVector::Resize(int n, bool hasX, bool hasV, bool hasA)
{
    if (n == count && (X != nullptr) == hasX && (V != nullptr) == hasV && (A != nullptr) == hasA)
        return true;
    Free();
    if (n < 0)
        return false;
    count = n;
    first = 0;
    end = n;
    // After one failed allocation the short circuit skips the rest; Free then releases those that
    // succeeded, the others being null.
    bool ok = true;
    if (hasX)
        ok = ok && (X = NewArray(n)) != nullptr;
    if (hasV)
        ok = ok && (V = NewArray(n)) != nullptr;
    if (hasA)
        ok = ok && (A = NewArray(n)) != nullptr;
    if (!ok)
        Free();
    return ok;
}

void CPhysStateVector::Free()
{
    delete[] X;
    delete[] V;
    delete[] A;
    X = V = A = nullptr;
    count = first = end = 0;
}

void CPhysStateVector::SetRange(int first_, int end_)
{
    if (0 <= first_ && first_ < end_ && end_ <= count) {
        first = first_;
        end = end_;
    }
}

bool CPhysStateVector::CopyRange(const CPhysStateVector& other)
{
    if (!HasSameCount(other))
        return false;
    CopyIfBoth(X, other.X, first, end - first);
    CopyIfBoth(V, other.V, first, end - first);
    CopyIfBoth(A, other.A, first, end - first);
    T = other.T;
    return true;
}

// Resize comes first, so both sides hold the same arrays and the copies cover all count values,
// also those outside the range.
bool CPhysStateVector::Assign(const CPhysStateVector& other)
{
    if (&other == this)
        return true;
    if (!Resize(other.count, other.X != nullptr, other.V != nullptr, other.A != nullptr))
        return false;
    SetRange(other.first, other.end);
    CopyIfBoth(X, other.X, 0, count);
    CopyIfBoth(V, other.V, 0, count);
    CopyIfBoth(A, other.A, 0, count);
    T = other.T;
    return true;
}

// Uses memmove because the source may be this same vector with overlapping runs. The time is taken
// over even when n is 0.
void CPhysStateVector::CopyValues(int dstOffset, int n, const CPhysStateVector& source, int srcOffset)
{
    if (n > 0) {
        if (X && source.X)
            std::memmove(X + dstOffset, source.X + srcOffset, sizeof(float) * size_t(n));
        if (V && source.V)
            std::memmove(V + dstOffset, source.V + srcOffset, sizeof(float) * size_t(n));
        if (A && source.A)
            std::memmove(A + dstOffset, source.A + srcOffset, sizeof(float) * size_t(n));
    }
    T = source.T;
}

// An array that no source has keeps its values instead of being zeroed. The target must not be one
// of the sources, because its range is cleared before the sum is taken.
void CPhysStateVector::SetWeightedSum(int n, const float* weights, const CPhysStateVector* const* sources)
{
    bool anyX = false, anyV = false, anyA = false;
    for (int i = 0; i < n; ++i) {
        anyX = anyX || sources[i]->X;
        anyV = anyV || sources[i]->V;
        anyA = anyA || sources[i]->A;
    }
    for (int k = first; k < end; ++k) {
        if (X && anyX)
            X[k] = 0.0f;
        if (V && anyV)
            V[k] = 0.0f;
        if (A && anyA)
            A[k] = 0.0f;
    }
    AddWeighted(n, weights, sources);
}

// The sources' counts are not compared, so each array they hold must reach at least to this
// vector's end. T is left alone.
void CPhysStateVector::AddWeighted(int n, const float* weights, const CPhysStateVector* const* sources)
{
    for (int i = 0; i < n; ++i) {
        const CPhysStateVector& s = *sources[i];
        const float w = weights[i];
        for (int k = first; k < end; ++k) {
            if (X && s.X)
                X[k] += w * s.X[k];
            if (V && s.V)
                V[k] += w * s.V[k];
            if (A && s.A)
                A[k] += w * s.A[k];
        }
    }
}

// A missing rate array means the value is carried over unchanged; with base X = 1, V = 4 and h =
// 0.5, X becomes 3. At each index X is written before V, so the step also works in place with the
// old V.
void CPhysStateVector::SetEulerStep(const CPhysStateVector& base, const CPhysStateVector& derivative, float h)
{
    if (!HasSameCount(base) || (!X && base.X) || (!V && base.V))
        Resize(base.count, base.X != nullptr, base.V != nullptr, base.A != nullptr);
    for (int k = first; k < end; ++k) {
        if (base.X && X)
            X[k] = derivative.V ? base.X[k] + h * derivative.V[k] : base.X[k];
        if (base.V && V)
            V[k] = derivative.A ? base.V[k] + h * derivative.A[k] : base.V[k];
        if (base.A && A)
            A[k] = base.A[k];
    }
    T = base.T + h;
}

// The block names its arrays before the count and repeats each name before its values: BEGIN_STATE
// X V DOF 2, then X and two numbers, V and two numbers, T, END_STATE. T may be left out and then
// keeps its value. A failure after the count can leave the vector resized or partly filled.
int CPhysStateVector::Read(Loader& loader)
{
    loader.SetKeywordTable(StateTable());
    if (loader.ReadKeyword() != KW_BEGIN_STATE) {
        loader.PushBack();
        return -1;
    }
    bool hasX = false, hasV = false, hasA = false;
    for (;;) {
        int kw = loader.ReadKeyword();
        if (kw == KW_X)
            hasX = true;
        else if (kw == KW_V)
            hasV = true;
        else if (kw == KW_A)
            hasA = true;
        else if (kw == KW_DOF)
            break;
        else {
            loader.PushBack();
            return -1;
        }
    }
    // A body never holds more values than 64 joints of 7; a count beyond that (or none) is a
    // damaged block, not a request for memory.
    const int n = loader.ReadInt();
    if (n <= 0 || n > phys::MAX_STATE_VALUES || !Resize(n, hasX, hasV, hasA))
        return -1;
    // Built only after Resize, which may have replaced the pointers.
    const struct { float* values; int keyword; } arrays[3] = {{X, KW_X}, {V, KW_V}, {A, KW_A}};
    for (const auto& array : arrays) {
        if (!array.values)
            continue;
        if (loader.ReadKeyword() != array.keyword) {
            loader.PushBack();
            return -1;
        }
        if (!ReadValues(loader, array.values, n))
            return -1;
    }
    int kw = loader.ReadKeyword();
    if (kw == KW_T) {
        float t = loader.ReadFloat();
        if (!std::isfinite(t))
            return -1;
        T = t;
        kw = loader.ReadKeyword();
    }
    if (kw != KW_END_STATE) {
        loader.PushBack();
        return -1;
    }
    return 0;
}

void CPhysStateVector::Write(MDSOutStream& writer) const
{
    writer.SetKeywordTable(StateTable());
    writer.WriteKeyword(KW_BEGIN_STATE);
    if (X)
        writer.WriteKeyword(KW_X);
    if (V)
        writer.WriteKeyword(KW_V);
    if (A)
        writer.WriteKeyword(KW_A);
    writer.WriteKeywordInt(KW_DOF, count);
    writer.IncIndent();
    const struct { const float* values; int keyword; } arrays[3] = {{X, KW_X}, {V, KW_V}, {A, KW_A}};
    for (const auto& array : arrays) {
        if (!array.values)
            continue;
        writer.WriteKeyword(array.keyword);
        writer.WriteFloats(array.values, count);
        writer.NewLine();
    }
    writer.WriteKeywordFloat(KW_T, T);
    writer.DecIndent();
    writer.WriteKeyword(KW_END_STATE);
    writer.NewLine();
}

bool CPhysBodyStateVector::Assign(const CPhysStateVector& other)
{
    m_quaternions.clear();
    return CPhysStateVector::Assign(other);
}

// With count 7, index 3 is taken and 4 is not, since four values must fit. Interpolate walks the
// list forward once, so indices must be added in ascending order.
void CPhysBodyStateVector::AddQuaternion(int index)
{
    if (index >= 0 && index + 3 < count && (X || V || A))
        m_quaternions.push_back(index);
}

// Takes the list only when this one is empty, so a layout already registered is kept.
void CPhysBodyStateVector::CopyFrom(const CPhysBodyStateVector& other)
{
    if (m_quaternions.empty())
        CopyQuaternionList(other);
    CPhysStateVector::CopyRange(other);
}

bool CPhysBodyStateVector::AssignWithList(const CPhysBodyStateVector& other)
{
    bool ok = CPhysStateVector::Assign(other);
    CopyQuaternionList(other);
    return ok;
}

// q and -q are the same rotation, so a negative dot product means the two states are on opposite
// hemispheres and this one is negated. The whole list is aligned, not just the range.
void CPhysBodyStateVector::AlignQuaternions(const CPhysBodyStateVector& reference)
{
    if (!X || !reference.X || reference.count != count)
        return;
    for (int k : m_quaternions) {
        float dot = 0.0f;
        for (int i = 0; i < 4; ++i)
            dot += X[k + i] * reference.X[k + i];
        if (dot < 0.0f)
            for (int i = 0; i < 4; ++i)
                X[k + i] = -X[k + i];
    }
}

void CPhysBodyStateVector::Interpolate(float t, const CPhysBodyStateVector& a, const CPhysBodyStateVector& b)
{
    if (a.count != count || b.count != count || !SameQuaternionLayout(a) || !SameQuaternionLayout(b) ||
        !X || !a.X || !b.X)
        return;
    // The cursor starts at the first listed quaternion at or after the range start, so that a range
    // beginning past some quaternions still blends the ones inside it spherically.
    size_t j = 0;
    int i = first;
    while (i < end) {
        while (j < m_quaternions.size() && m_quaternions[j] < i)
            ++j;
        if (j < m_quaternions.size() && i == m_quaternions[j] && i + 3 < count) {
            // The state stores w first, the Quaternion constructor takes it last.
            Quaternion qa(a.X[i + 1], a.X[i + 2], a.X[i + 3], a.X[i]);
            Quaternion qb(b.X[i + 1], b.X[i + 2], b.X[i + 3], b.X[i]);
            Quaternion q;
            q.Slerp(qa, qb, t);
            X[i] = q.w;
            X[i + 1] = q.x;
            X[i + 2] = q.y;
            X[i + 3] = q.z;
            i += 4;
            continue;
        }
        X[i] = (1.0f - t) * a.X[i] + t * b.X[i];
        ++i;
    }
}
