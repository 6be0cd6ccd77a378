/*
 * Drives two kinds of timed force on bodies and stores them as keyword text. SetTime has to come
 * first in a step: it decides whether the force is on and brings its pose or strength up to that
 * moment. Apply then pushes bones from that stored state and does nothing while the force is off.
 * A hammer searches the active bones of a body for contacts, while an impulse goes straight to one
 * bone by index. The text blocks carry the running state as well as the script, so a force that is
 * read back can continue partway through.
 */
#include "animation/physics/CPhysForce.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/physics/PhysVectorOps.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

using physmath::Diff;
using physmath::Rotated;
using physmath::RotatedBack;
using physmath::Scaled;
using physmath::Sum;

namespace {

// HammerTable ties these ids to their words, and Read and Write share both. A new field needs an
// id here, a row in the table, a case in Read and a line in Write.
enum {
    KWH_BEGIN_HAMMER = 1, KWH_END_HAMMER, KWH_TIME0, KWH_TIME1, KWH_END_TIME, KWH_TIME, KWH_IS_ON, KWH_IS_MOVING,
    KWH_RADIUS, KWH_AXIS0, KWH_BASE0, KWH_AXIS, KWH_BASE, KWH_TOP, KWH_VELOCITY, KWH_ANGV, KWH_ROTATION_AXIS,
    KWH_ANGLE, KWH_PRIM_ROT_DIR, KWH_SEC_ROT_DIR
};

KeywordTable& HammerTable()
{
    static KeywordTable table{{KWH_BEGIN_HAMMER, "BEGIN_HAMMER"}, {KWH_END_HAMMER, "END_HAMMER"},
                              {KWH_TIME0, "TIME0"}, {KWH_TIME1, "TIME1"}, {KWH_END_TIME, "END_TIME"},
                              {KWH_TIME, "TIME"}, {KWH_IS_ON, "IS_ON"}, {KWH_IS_MOVING, "IS_MOVING"},
                              {KWH_RADIUS, "RADIUS"}, {KWH_AXIS0, "AXIS0"}, {KWH_BASE0, "BASE0"},
                              {KWH_AXIS, "AXIS"}, {KWH_BASE, "BASE"}, {KWH_TOP, "TOP"},
                              {KWH_VELOCITY, "VELOCITY"}, {KWH_ANGV, "ANGV"}, {KWH_ROTATION_AXIS, "ROTATION_AXIS"},
                              {KWH_ANGLE, "ANGLE"}, {KWH_PRIM_ROT_DIR, "PRIM_ROT_DIR"},
                              {KWH_SEC_ROT_DIR, "SEC_ROT_DIR"}};
    return table;
}

enum {
    KWI_BEGIN_IMPULSE = 1, KWI_END_IMPULSE, KWI_TIME0, KWI_TIME1, KWI_END_TIME, KWI_TIME, KWI_IS_ON,
    KWI_BONE_INDEX, KWI_FORCE, KWI_POINT, KWI_CURRENT_FORCE
};

// Separate from the hammer's table because the same id means different things in the two blocks: 8
// is IS_MOVING there and BONE_INDEX here. The matching table must be set before a keyword is read
// or written.
KeywordTable& ImpulseTable()
{
    static KeywordTable table{{KWI_BEGIN_IMPULSE, "BEGIN_IMPULSE"}, {KWI_END_IMPULSE, "END_IMPULSE"},
                              {KWI_TIME0, "TIME0"}, {KWI_TIME1, "TIME1"}, {KWI_END_TIME, "END_TIME"},
                              {KWI_TIME, "TIME"}, {KWI_IS_ON, "IS_ON"}, {KWI_BONE_INDEX, "BONE_INDEX"},
                              {KWI_FORCE, "FORCE"}, {KWI_POINT, "POINT"}, {KWI_CURRENT_FORCE, "CURRENT_FORCE"}};
    return table;
}

// Outside data: every number must be finite.
bool ReadNumber(Loader& loader, float& out)
{
    // The value is stored before it is tested, so after a failure the field already holds the
    // rejected number.
    out = loader.ReadFloat();
    return std::isfinite(out);
}

bool ReadVector(Loader& loader, Vector3& out)
{
    // Stops at the first component that is not finite and leaves the rest of the vector unread.
    return ReadNumber(loader, out.x) && ReadNumber(loader, out.y) && ReadNumber(loader, out.z);
}

void WriteVector(MDSOutStream& writer, int keyword, const Vector3& v)
{
    const float xyz[3] = {v.x, v.y, v.z};
    writer.WriteKeywordVector(keyword, xyz);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Hammer

CPhysHammer::CPhysHammer(int index_) : CPhysForce(index_) {}

// The segment is a copy of base and axis that IsNear measures against, so it must be refreshed
// whenever either of them changes. CollideCapsule reads base and axis directly.
void CPhysHammer::UpdateSegment()
{
    segment.origin = base;
    segment.direction = axis;
}

// The pose is computed from the start values and the time since time0, not added up step by step,
// so time may jump forwards or backwards without drift. Both windows include their end points.
void CPhysHammer::SetTime(float t)
{
    isOn = t >= time0 && t <= endTime;
    isMoving = t >= time0 && t <= time1;
    if (isOn) {
        // After time1 the hammer stays on but rests where its motion ended. With time0 = 1, time1
        // = 2 and endTime = 4, t = 3 becomes 2 and the pose is that of one time unit of travel.
        // The inner max keeps the range valid for clamp when time1 lies before time0; the hammer
        // then rests at its start pose.
        if (!isMoving)
            t = std::clamp(t, time0, std::max(time0, time1));
        // The stored time is the clamped one, so a resting hammer passes this test once and then
        // skips the work.
        if (t != time) {
            const float d = t - time0;
            base = Sum(base0, Scaled(velocity, d));
            angle = d * angularVelocity;
            // Swings the axis without building a matrix. At angle 0 this gives axis0. With axis0 =
            // (1,0,0), primary (0,1,0) and secondary (-1,0,0), a quarter turn gives (1,0,0) +
            // (0,1,0) + (-1,0,0) = (0,1,0). The length is kept only if the two directions fit
            // axis0 in this way.
            axis = Sum(Sum(axis0, Scaled(primaryDirection, std::sin(angle))),
                       Scaled(secondaryDirection, 1.0f - std::cos(angle)));
            UpdateSegment();
        }
    }
    time = t;
}

bool CPhysHammer::IsNear(const Vector3& p, float distance) const
{
    return segment.DistanceToPoint(p, nullptr) <= distance + radius;
}

// Does not stop at the first contact, since each active bone that the hammer penetrates needs its
// own push.
bool CPhysHammer::Apply(CPhysBody& body)
{
    if (!isOn || body.RootBone().childCount == 0)
        return false;
    // Cheap rejection before the loop over bones: the body is treated as a sphere around the
    // root's first child bone. The childCount test above must come first, because it guarantees
    // that this child exists.
    if (!IsNear(body.RootBone().childBones[0]->worldTransform.r, body.Radius()))
        return false;
    bool touched = false;
    for (int i = body.ActiveJointBegin(); i < body.ActiveJointEnd(); ++i) {
        CPhysCapsuleBone* bone = body.GetBone(i);
        if (bone && bone->isOn && bone->CollideWithForce(*this))
            touched = true;
    }
    return touched;
}

// Finds the closest points of the two axes and compares their distance with the sum of the radii.
// The bone's world ends and world axis must already match its current pose.
bool CPhysHammer::CollideCapsule(CPhysCapsuleBone& bone)
{
    float p = 0.0f, s = 0.0f;
    // p and s are fractions along the full axis vectors, not distances, so the points below come
    // from scaling the unnormalised axes.
    physmath::ClosestSegmentPoints(base, axis, bone.worldLowerEnd, bone.worldAxis, p, s);
    const Vector3 h = Sum(base, Scaled(axis, p));
    const Vector3 b = Sum(bone.worldLowerEnd, Scaled(bone.worldAxis, s));
    Vector3 r = Diff(b, h);
    const float length = r.Length();
    // Negative when the capsules overlap: axes 3 apart with radii of 2 each give -1. The negated
    // test below also turns away a NaN distance, which would otherwise become a NaN force on the
    // bone.
    const float depth = length - radius - bone.radius;
    if (!(depth <= 0.0f))
        return false;
    // The axes meet: push toward the bone's centre of mass, or upward when that is here too.
    const Vector3 n = physmath::ContactDirection(r, length, [&] {
        Vector3 centre;
        bone.worldTransform.TransformPoint(bone.centerOfMass, centre);
        return Diff(centre, h);
    });
    // The point on the bone's surface that faces the hammer. The push acts here and not on the
    // bone's axis, so an off-centre hit also turns the bone.
    const Vector3 contact = Diff(b, Scaled(n, bone.radius));
    // Depth is negative, so the minus sign makes the force point along n, away from the hammer. It
    // grows linearly with penetration: a depth of -1 gives exactly K.
    bone.AddForceAtPoint(Scaled(n, -depth * contactSpring.K()), contact);
    return true;
}

void CPhysHammer::DebugDraw() const
{
    const float length = axis.Length();
    // An axis of zero length, which is the default, has no direction to build a frame from.
    if (!(length > 0.0f))
        return;
    Matrix3 toZ, frame;
    toZ.MakeRotationToZ(axis);
    frame.SetTranspose(toZ);
    // OpenGL reads the matrix column by column: three basis vectors, then base as the translation.
    // The tube can therefore be drawn from the origin along z.
    const float m[16] = {frame.m[0], frame.m[1], frame.m[2], 0, frame.m[3], frame.m[4], frame.m[5], 0,
                         frame.m[6], frame.m[7], frame.m[8], 0, base.x, base.y, base.z, 1};
    glPushMatrix();
    glMultMatrixf(m);
    glColor3f(0.1f, 0.1f, 0.5f);
    for (int k = 0; k < 10; ++k) {
        glBegin(GL_QUAD_STRIP);
        // Runs to 10 inclusive so that the last pair of vertices falls on the first and closes the
        // ring.
        for (int i = 0; i <= 10; ++i) {
            const float a = 2.0f * float(M_PI) * float(i) / 10.0f;
            glVertex3f(radius * std::cos(a), radius * std::sin(a), length * float(k) / 10.0f);
            glVertex3f(radius * std::cos(a), radius * std::sin(a), length * float(k + 1) / 10.0f);
        }
        glEnd();
    }
    glPopMatrix();
}

// Fields may come in any order, a repeated one overwrites the earlier value, and an absent one
// keeps what the object had. A wrong first keyword is pushed back, so the caller can still read
// it.
int CPhysHammer::Read(Loader& loader)
{
    loader.SetKeywordTable(HammerTable());
    if (loader.ReadKeyword() != KWH_BEGIN_HAMMER) {
        loader.PushBack();
        return -1;
    }
    for (;;) {
        const int kw = loader.ReadKeyword();
        bool ok = true;
        switch (kw) {
        case KWH_END_HAMMER:
            // The segment is not part of the text, so it is rebuilt once base and axis are known.
            UpdateSegment();
            return 0;
        case KWH_TIME0: ok = ReadNumber(loader, time0); break;
        case KWH_TIME1: ok = ReadNumber(loader, time1); break;
        case KWH_END_TIME: ok = ReadNumber(loader, endTime); break;
        case KWH_TIME: ok = ReadNumber(loader, time); break;
        case KWH_IS_ON: isOn = loader.ReadBool(); break;
        case KWH_IS_MOVING: isMoving = loader.ReadBool(); break;
        case KWH_RADIUS: ok = ReadNumber(loader, radius) && radius >= 0.0f; break;
        case KWH_AXIS0: ok = ReadVector(loader, axis0); break;
        case KWH_BASE0: ok = ReadVector(loader, base0); break;
        case KWH_AXIS: ok = ReadVector(loader, axis); break;
        case KWH_BASE: ok = ReadVector(loader, base); break;
        case KWH_TOP: ok = ReadVector(loader, top); break;
        case KWH_VELOCITY: ok = ReadVector(loader, velocity); break;
        case KWH_ANGV: ok = ReadNumber(loader, angularVelocity); break;
        case KWH_ROTATION_AXIS: ok = ReadVector(loader, rotationAxis); break;
        case KWH_ANGLE: ok = ReadNumber(loader, angle); break;
        case KWH_PRIM_ROT_DIR: ok = ReadVector(loader, primaryDirection); break;
        case KWH_SEC_ROT_DIR: ok = ReadVector(loader, secondaryDirection); break;
        default:
            loader.PushBack();
            return -1;
        }
        if (!ok)
            return -1;
    }
}

int CPhysHammer::Write(MDSOutStream& writer) const
{
    writer.SetKeywordTable(HammerTable());
    writer.WriteKeyword(KWH_BEGIN_HAMMER);
    writer.IncIndent();
    writer.WriteKeywordFloat(KWH_TIME0, time0);
    writer.WriteKeywordFloat(KWH_TIME1, time1);
    writer.WriteKeywordFloat(KWH_TIME, time);
    writer.WriteKeywordFloat(KWH_END_TIME, endTime);
    writer.WriteKeywordBool(KWH_IS_ON, isOn);
    writer.WriteKeywordBool(KWH_IS_MOVING, isMoving);
    writer.WriteKeywordFloat(KWH_RADIUS, radius);
    WriteVector(writer, KWH_AXIS0, axis0);
    WriteVector(writer, KWH_BASE0, base0);
    WriteVector(writer, KWH_AXIS, axis);
    WriteVector(writer, KWH_BASE, base);
    WriteVector(writer, KWH_TOP, top);
    WriteVector(writer, KWH_VELOCITY, velocity);
    writer.WriteKeywordFloat(KWH_ANGV, angularVelocity);
    WriteVector(writer, KWH_ROTATION_AXIS, rotationAxis);
    writer.WriteKeywordFloat(KWH_ANGLE, angle);
    WriteVector(writer, KWH_PRIM_ROT_DIR, primaryDirection);
    WriteVector(writer, KWH_SEC_ROT_DIR, secondaryDirection);
    writer.DecIndent();
    writer.WriteKeyword(KWH_END_HAMMER);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Impulse

CPhysImpulse::CPhysImpulse(int index_) : CPhysForce(index_) {}

// Only the script is set. The force stays off, with a zero current force, until SetTime is called.
CPhysImpulse::CPhysImpulse(int index_, float time0_, float time1_, float endTime_, int boneIndex_,
                           const Vector3& force_, const Vector3& point_)
    : CPhysForce(index_), boneIndex(boneIndex_), force(force_), point(point_)
{
    time0 = time0_;
    time1 = time1_;
    endTime = endTime_;
}

// Full strength up to time1, then a linear fade to zero at endTime. With time0 = 0, time1 = 2,
// endTime = 4: t = 1 gives the full force, t = 3 half of it and t = 4 none.
void CPhysImpulse::SetTime(float t)
{
    isOn = t >= time0 && t <= endTime;
    if (!isOn) {
        time = t;
        return;
    }
    // Times before time1 count as time1, so the stored time stays there through the full-strength
    // phase and the force is set only once.
    const float clamped = std::max(t, time1);
    if (clamped == time)
        return;
    // The second test covers a window that ends at or before time1: there is no fade then, and the
    // division below would have a zero or negative divisor.
    if (clamped <= time1 || !(endTime > time1))
        currentForce = force;
    else
        currentForce = Scaled(force, (endTime - clamped) / (endTime - time1));
    time = clamped;
}

bool CPhysImpulse::Apply(CPhysBody& body)
{
    CPhysCapsuleBone* bone = body.GetBone(boneIndex);
    if (!isOn || !bone || !bone->isOn)
        return false;
    // The force is kept in world directions and turned into the bone's frame here, so it does not
    // swing round with the bone. The point is already in bone coordinates.
    bone->AddForceAtLeverArm(Rotated(bone->worldTransform.E, currentForce), point);
    // A borrowed pointer, kept so that DebugDraw can place the line; the bone must outlive its use
    // there.
    lastBone = bone;
    return true;
}

void CPhysImpulse::DebugDraw() const
{
    if (!lastBone)
        return;
    Vector3 start;
    lastBone->worldTransform.TransformPoint(point, start);
    // Uses the scripted force, not the faded one, so the line keeps its direction when the current
    // force reaches zero. Its length is fixed at 50 and says nothing about strength.
    Vector3 direction = force;
    direction.Normalize();
    const Vector3 end = Sum(start, Scaled(direction, 50.0f));
    glBegin(GL_LINES);
    if (isOn)
        glColor3f(0.1f, 1.0f, 0.1f);
    else
        glColor3f(0.1f, 0.1f, 0.5f);
    glVertex3f(start.x, start.y, start.z);
    glVertex3f(end.x, end.y, end.z);
    glEnd();
}

int CPhysImpulse::Read(Loader& loader)
{
    loader.SetKeywordTable(ImpulseTable());
    if (loader.ReadKeyword() != KWI_BEGIN_IMPULSE) {
        loader.PushBack();
        return -1;
    }
    for (;;) {
        bool ok = true;
        switch (loader.ReadKeyword()) {
        case KWI_END_IMPULSE:
            return 0;
        case KWI_TIME0: ok = ReadNumber(loader, time0); break;
        case KWI_TIME1: ok = ReadNumber(loader, time1); break;
        case KWI_END_TIME: ok = ReadNumber(loader, endTime); break;
        case KWI_TIME: ok = ReadNumber(loader, time); break;
        case KWI_IS_ON: isOn = loader.ReadBool(); break;
        case KWI_BONE_INDEX: boneIndex = loader.ReadInt(); break;
        case KWI_FORCE: ok = ReadVector(loader, force); break;
        case KWI_POINT: ok = ReadVector(loader, point); break;
        case KWI_CURRENT_FORCE: ok = ReadVector(loader, currentForce); break;
        default:
            loader.PushBack();
            return -1;
        }
        if (!ok)
            return -1;
    }
}

// The current force and time are written with the script, because SetTime skips its update when
// the time has not changed and would then rely on the stored force.
int CPhysImpulse::Write(MDSOutStream& writer) const
{
    writer.SetKeywordTable(ImpulseTable());
    writer.WriteKeyword(KWI_BEGIN_IMPULSE);
    writer.IncIndent();
    writer.WriteKeywordFloat(KWI_TIME0, time0);
    writer.WriteKeywordFloat(KWI_TIME1, time1);
    writer.WriteKeywordFloat(KWI_TIME, time);
    writer.WriteKeywordFloat(KWI_END_TIME, endTime);
    writer.WriteKeywordBool(KWI_IS_ON, isOn);
    writer.WriteKeywordInt(KWI_BONE_INDEX, boneIndex);
    WriteVector(writer, KWI_FORCE, force);
    WriteVector(writer, KWI_POINT, point);
    WriteVector(writer, KWI_CURRENT_FORCE, currentForce);
    writer.DecIndent();
    writer.WriteKeyword(KWI_END_IMPULSE);
    return 0;
}
