#pragma once

// Joint coordinates of a physics body in flat arrays: positions X, their rates V and second rates A,
// a time, and the index range that is being simulated. CPhysBodyStateVector adds the list of places
// where a four-value rotation quaternion (w, x, y, z) starts, so that states blend joint by joint
// and stay on one quaternion hemisphere. Text block "BEGIN_STATE" ... "END_STATE".

#include <vector>

class Loader;
class MDSOutStream;

class CPhysStateVector
{
public:
    CPhysStateVector() = default;
    virtual ~CPhysStateVector();
    CPhysStateVector(const CPhysStateVector&) = delete;
    CPhysStateVector& operator=(const CPhysStateVector&) = delete;

    // Reallocates unless the count and the presence of every array already match (values kept).
    // The range becomes [0, n); contents of new arrays are not cleared. False (and empty) when an
    // allocation fails.
    bool Resize(int n, bool hasX, bool hasV, bool hasA);
    void Free();
    void SetRange(int first, int end);   // ignored unless 0 <= first < end <= count

    virtual bool CopyRange(const CPhysStateVector& other);   // this range, from other
    virtual bool Assign(const CPhysStateVector& other);      // whole copy, reallocating
    virtual bool HasSameCount(const CPhysStateVector& other) const { return count == other.count; }

    // n values of every array present in both, from source at srcOffset to here at dstOffset, and
    // the time. The caller keeps both runs inside the arrays.
    void CopyValues(int dstOffset, int n, const CPhysStateVector& source, int srcOffset);
    void SetWeightedSum(int n, const float* weights, const CPhysStateVector* const* sources);
    void AddWeighted(int n, const float* weights, const CPhysStateVector* const* sources);
    // this = base + h * derivative over the range (X from V, V from A), time base + h.
    void SetEulerStep(const CPhysStateVector& base, const CPhysStateVector& derivative, float h);

    int Read(Loader& loader);   // 0, or -1 with the offending token given back
    void Write(MDSOutStream& writer) const;

    float* X = nullptr;
    float* V = nullptr;
    float* A = nullptr;
    float T = 0.0f;
    int first = 0;
    int end = 0;
    int count = 0;
};

class CPhysBodyStateVector : public CPhysStateVector
{
public:
    CPhysBodyStateVector() = default;
    ~CPhysBodyStateVector() override = default;

    bool CopyRange(const CPhysStateVector& other) override { return CPhysStateVector::CopyRange(other); }
    bool Assign(const CPhysStateVector& other) override;   // the quaternion list is emptied

    void AddQuaternion(int index);
    bool SameQuaternionLayout(const CPhysBodyStateVector& other) const { return m_quaternions == other.m_quaternions; }
    void CopyQuaternionList(const CPhysBodyStateVector& other) { m_quaternions = other.m_quaternions; }
    void CopyFrom(const CPhysBodyStateVector& other);
    bool AssignWithList(const CPhysBodyStateVector& other);
    void AlignQuaternions(const CPhysBodyStateVector& reference);
    // Positions of the range blended from a (t = 0) to b (t = 1): registered quaternions by
    // spherical interpolation, the other values linearly.
    void Interpolate(float t, const CPhysBodyStateVector& a, const CPhysBodyStateVector& b);
    const std::vector<int>& Quaternions() const { return m_quaternions; }
    void ClearQuaternions() { m_quaternions.clear(); }

private:
    std::vector<int> m_quaternions;
};
