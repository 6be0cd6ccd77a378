/*
 * Gives simulated bodies contact with a scene, records how fast their joints move and limits how
 * long a ragdoll may run. Contact computation turns overlaps between bone capsules and scene faces
 * or edges into spring, damping and friction forces. After a step, AfterBodyStep refreshes the
 * transforms, reports the bones through OnBoneUpdate to the current unit's impact monitor and
 * rolls the contact state over. Contact caches are keyed by bone pointer, made in AddBody and
 * dropped in RemoveBody, and they must be emptied whenever the scene or the pose changes abruptly.
 */
#include "animation/velk/ragdoll/CAnimPhysSystem.h"

#include "animation/physics/CPhysBody.h"
#include "animation/physics/CPhysCapsuleBone.h"
#include "animation/velk/ragdoll/CCollisionFace.h"
#include "libvorrel/core/math/LineSeg3.h"
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

Vector3 Add(const Vector3& a, const Vector3& b) { return Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector3 Mul(const Vector3& a, float s) { return Vector3(a.x * s, a.y * s, a.z * s); }

// F less friction against the tangential velocity: magnitude min(|F| / |vt|, f / dt x 0.25).
Vector3 WithFriction(const Vector3& force, const Vector3& velocity, const Vector3& normal, float f, float dt)
{
    // What remains after removing the part along the normal is the sliding velocity, the only part
    // friction works against.
    const Vector3 vt = Sub(velocity, Mul(normal, velocity.Dot(normal)));
    const float speed = vt.Length();
    // Without sliding there is no direction for friction, and the division below would be by zero.
    if (speed == 0.0f)
        return force;
    const float cap = dt > 0.0f ? f / dt * 0.25f : 0.0f;
    // The factor scales vt itself, so uncapped friction is as large as the force. With |F| = 100,
    // a speed of 2, f = 0.8 and dt = 0.01, it is min(50, 20) = 20, which takes off 40.
    const float m = std::min(1.0f * force.Length() / speed, cap);
    return Sub(force, Mul(vt, m));
}

} // namespace

// ---- impact monitor ---------------------------------------------------------------------------

void CImpactMonitor::RegisterJoint(int jointIndex, float thresholdScale)
{
    if (jointIndex < 0)
        return;
    // m_slots is indexed by joint and holds -1 or a position in the compact m_records. Registering
    // joint 5 first makes six slots, with 0 in the last.
    if (static_cast<int>(m_slots.size()) <= jointIndex)
        m_slots.resize(static_cast<size_t>(jointIndex) + 1, -1);
    // A second registration is ignored, so the first threshold stays.
    if (m_slots[static_cast<size_t>(jointIndex)] >= 0)
        return;
    auto record = std::make_unique<SImpactRecord>();
    record->jointIndex = jointIndex;
    const float threshold = 0.00098f * thresholdScale;
    // A zero or negative scale falls back to a scale of 75, a threshold of 0.0735.
    record->threshold = threshold > 0.0f ? threshold : 0.00098f * 75.0f;
    m_slots[static_cast<size_t>(jointIndex)] = static_cast<int>(m_records.size());
    // Records are allocated one by one, so a pointer from TakeStrongestImpact stays valid when the
    // vector grows.
    m_records.push_back(std::move(record));
}

// Overwrites the joint's record with its latest state; joints that were not registered are
// ignored. The changed flag goes up only when a joint crosses the 0.001 speed limit in either
// direction, and stays up until it is cleared elsewhere, as Reset does.
void CImpactMonitor::StoreBoneState(int jointIndex, const Vector3& first, const Vector3& second,
                                    const Vector3& velocity, int32_t time)
{
    if (jointIndex < 0 || jointIndex >= static_cast<int>(m_slots.size()) || m_slots[static_cast<size_t>(jointIndex)] < 0)
        return;
    SImpactRecord& record = *m_records[static_cast<size_t>(m_slots[static_cast<size_t>(jointIndex)])];
    record.first = first;
    record.second = second;
    record.velocity = velocity;
    record.speed = velocity.Length();
    record.time = time;
    const bool active = record.speed > 0.001f;
    if (active != record.active)
        changed = true;
    record.active = active;
}

// Returns the fastest active record above its own threshold, the earlier registered one on a tie,
// or null during the cooldown. With a last impact at 1000 and a cooldown of 500, calls before 1500
// return null.
const SImpactRecord* CImpactMonitor::TakeStrongestImpact(int32_t now)
{
    // The sum is formed in 64 bits because it could overflow 32.
    if (static_cast<int64_t>(now) < static_cast<int64_t>(lastImpactTime) + cooldown)
        return nullptr;
    const SImpactRecord* best = nullptr;
    for (const auto& record : m_records)
        if (record->active && record->speed > record->threshold && (!best || record->speed > best->speed))
            best = record.get();
    if (best)
        lastImpactTime = best->time;
    return best;
}

// Joints stay registered with their thresholds, and a running cooldown is not cut short.
void CImpactMonitor::Reset()
{
    for (auto& record : m_records)
        record->active = false;
    changed = false;
}

// ---- scene physics ----------------------------------------------------------------------------

CScenePhysSystem::CScenePhysSystem() = default;
CScenePhysSystem::~CScenePhysSystem() = default;

void CScenePhysSystem::SetCollisionScene(PhysicsScene* scene)
{
    m_collider = scene ? std::make_unique<CSceneCollider>(scene) : nullptr;
    // The caches point at faces and edges of the previous scene, so they must not outlive the
    // change.
    InvalidateAllContacts();
}

bool CScenePhysSystem::HasBody(int index) const
{
    return Slot(index) != nullptr;
}

CPhysBody* CScenePhysSystem::GetBody(int index) const
{
    CPhysBodySlot* slot = Slot(index);
    return slot ? slot->body : nullptr;
}

CBoneSceneContacts* CScenePhysSystem::GetContacts(const CPhysCapsuleBone* bone) const
{
    auto it = m_contacts.find(bone);
    return it == m_contacts.end() ? nullptr : it->second.get();
}

int CScenePhysSystem::AddBody(CPhysBody* body)
{
    const int index = CPhysSystem::AddBody(body);
    // Contacts are made only when the base class gave the body a slot.
    if (HasBody(index))
        for (int i = 0; i < body->BoneCount(); ++i)
            if (CPhysCapsuleBone* bone = body->GetBone(i))
                m_contacts[bone] = std::make_unique<CBoneSceneContacts>();
    return index;
}

int CScenePhysSystem::RemoveBody(int index)
{
    CPhysBody* body = GetBody(index);
    if (!body)
        return BAD_FIRST_JOINT;   // 8: no such body
    // Done while the body can still be reached. An entry left behind could be mistaken for that of
    // a later bone at the same address.
    for (int i = 0; i < body->BoneCount(); ++i)
        m_contacts.erase(body->GetBone(i));
    return CPhysSystem::RemoveBody(index);
}

// A new pose moves the bones without a path between old and new position, so the contact state is
// discarded unless the body was refused.
int CScenePhysSystem::StartFromPose(int index, const CPhysPose& pose)
{
    const int result = CPhysSystem::StartFromPose(index, pose);
    if (result != BAD_BODY)
        ResetBodyContacts(index);
    return result;
}

int CScenePhysSystem::StartWithBlendPose(int index, const CPhysPose& pose)
{
    const int result = CPhysSystem::StartWithBlendPose(index, pose);
    if (result != BAD_BODY)
        ResetBodyContacts(index);
    return result;
}

int CScenePhysSystem::StartWithRootPosition(int index, const CPhysPose& pose)
{
    const int result = CPhysSystem::StartWithRootPosition(index, pose);
    if (result != BAD_BODY)
        ResetBodyContacts(index);
    return result;
}

void CScenePhysSystem::ResetBodyContacts(int index)
{
    CPhysBody* body = GetBody(index);
    if (!body)
        return;
    for (int i = 0; i < body->BoneCount(); ++i) {
        if (CBoneSceneContacts* contacts = GetContacts(body->GetBone(i))) {
            for (SBoneEndContact& end : contacts->ends) {
                end.faces.Clear();
                // With the flags down, CollideEnd starts its next sweep at the current centre
                // instead of a point from the old pose. The stored vectors can stay, as the flags
                // guard them.
                end.currentSet = end.previousSet = false;
            }
            contacts->edges.Clear();
        }
    }
}

// Empties the caches whose sphere touches the given one: radius 50 reaches a cache of radius 30 up
// to a distance of 80. From OPEN_RADIUS upwards the distance no longer matters, which
// InvalidateAllContacts uses to clear everything. The remembered end points are not touched.
void CScenePhysSystem::InvalidateContactsNear(const Vector3& point, float radius)
{
    auto invalidate = [&](CCollisionCache& cache) {
        if (radius >= CCollisionCache::OPEN_RADIUS || point.Distance(cache.center) <= radius + cache.radius)
            cache.Clear();
    };
    for (auto& [bone, contacts] : m_contacts) {
        (void)bone;
        invalidate(contacts->ends[0].faces);
        invalidate(contacts->ends[1].faces);
        invalidate(contacts->edges);
    }
}

void CScenePhysSystem::InvalidateAllContacts()
{
    InvalidateContactsNear(Vector3(0, 0, 0), CCollisionCache::OPEN_RADIUS + 1.0f);
}

void CScenePhysSystem::AfterBodyStep(CPhysBody& body)
{
    // The position, the velocities and the fall test below read world values, so these are
    // refreshed first.
    body.UpdateWorldTransforms();
    CPhysBodySlot* slot = Slot(body.SlotIndex());
    const float now = slot ? slot->tNow : 0.0f;
    for (int i = 0; i < body.BoneCount(); ++i) {
        CPhysCapsuleBone* bone = body.GetBone(i);
        if (!bone)
            continue;
        OnBoneUpdate(body.SlotIndex(), bone->GetAnimJointIndex(), bone->worldTransform.r, bone->velocityWorld.top,
                     bone->velocityWorld.bottom, now);
        // CollideEnd leaves its accepted point in current. Rolling over here happens once per
        // finished step, not once per contact computation.
        if (CBoneSceneContacts* contacts = GetContacts(bone))
            for (SBoneEndContact& end : contacts->ends)
                end.RollOver();
    }
    // A body without bones is judged by its root.
    const CPhysBone* first = body.BoneCount() > 0 ? body.GetBone(0) : &body.RootBone();
    if (first->worldTransform.r.z < -10000.0f)
        fallOut = true;
}

bool CScenePhysSystem::IsBodyActive(int index) const
{
    // The base test comes first because the slot is dereferenced without a check afterwards.
    if (!CPhysSystem::IsBodyActive(index))
        return false;
    return !Slot(index)->body->IsAtRest(REST_SQUARED_SPEED);
}

CScenePhysSystem::SContactInfo CScenePhysSystem::ContactInfoOf(const CPhysCapsuleBone& bone)
{
    return {bone.collisionSpring.K(), bone.collisionSpring.C(), bone.collisionFriction};
}

// Falls back to the base class without a scene. Otherwise only capsules collide: bone 0 with both
// ends, the others with their upper end, and in each case also with the line between the ends,
// whose radius is widened by the margin.
bool CScenePhysSystem::ComputeBoneContact(CPhysBody& body, CPhysBone& bone)
{
    if (!m_collider)
        return CPhysSystem::ComputeBoneContact(body, bone);
    if (bone.kind != phys::BONE_CAPSULE)
        return false;
    auto& capsule = static_cast<CPhysCapsuleBone&>(bone);
    CBoneSceneContacts* contacts = GetContacts(&capsule);
    if (!contacts)
        return false;
    const SContactInfo info = ContactInfoOf(capsule);
    const float dt = CurrentStep();
    bool touched = false;
    // The results are joined with |= so that the later tests still run and add their forces after
    // a first hit.
    if (body.GetBone(0) == &capsule)
        touched |= CollideEnd(capsule, contacts->ends[0], capsule.worldLowerEnd, capsule.radius,
                              capsule.worldLowerEndVelocity, info, dt);
    touched |= CollideEnd(capsule, contacts->ends[1], capsule.worldUpperEnd, capsule.radius,
                          capsule.worldUpperEndVelocity, info, dt);
    touched |= CollideSegment(capsule, contacts->edges, capsule.worldLowerEnd, capsule.worldUpperEnd,
                              capsule.worldLowerEndVelocity, capsule.worldUpperEndVelocity,
                              capsule.radius + capsule.collisionMargin, info, dt);
    return touched;
}

// Treats the end as a sphere swept from its previous point to centre and pushes it out of the
// faces it has reached. Faces work from the front only: the sweep must have started on their front
// side.
bool CScenePhysSystem::CollideEnd(CPhysBone& bone, SBoneEndContact& end, const Vector3& centre, float r,
                                  const Vector3& v, const SContactInfo& info, float dt)
{
    const float k = info.k, c = info.c;
    end.current = end.previous;
    end.currentSet = end.previousSet;
    const Vector3 start = end.previousSet ? end.previous : centre;
    const float length = end.previousSet ? centre.Distance(end.previous) : 0.0f;
    const Vector3 middle = Mul(Add(start, centre), 0.5f);
    // The sphere around the middle covers both ends of the sweep: a move of 4 with r = 3 asks for
    // a radius of 5.
    const int n = end.faces.Query(middle, length / 2.0f + r, m_collider ? m_collider->GetScene() : nullptr);
    // The centre becomes the end's point, and its previous one when it had none.
    auto accept = [&end, &centre]() {
        if (!end.previousSet) {
            end.previous = centre;
            end.previousSet = true;
        }
        end.current = centre;
        end.currentSet = true;
    };
    if (n == 0) {
        accept();
        return false;
    }
    bool touched = false, unsafe = false;
    for (int i = 0; i < n; ++i) {
        const CCollisionFace& face = *end.faces.GetFaces()[static_cast<size_t>(i)].face;
        const Vector3& normal = face.GetNormal();
        const float s = normal.Dot(centre) + face.GetD();
        // s is the signed distance of the centre from the plane. With r = 10, s = 12 is out of
        // reach, and s = 6 makes contact. So does s = -2, provided the sweep started in front.
        if (s - r > 0.0f || normal.Dot(start) + face.GetD() < 0.0f)
            continue;
        // The plane is endless, so the centre's projection must also fall within the face.
        if (!face.ContainsPoint(Sub(centre, Mul(normal, s))))
            continue;
        const float e = s - r;
        // True once the centre is nearer than half the radius: with r = 10 and s = 4, e is -6,
        // past the limit of -5.
        if (e < -0.5f * r)
            unsafe = true;
        // Spring and damper both act along the normal. With e = -4 and k = 100 the spring gives
        // 400; approaching at 2 with c = 10 adds 20.
        Vector3 force = Sub(Mul(normal, -e * k), Mul(normal, v.Dot(normal) * c));
        force = WithFriction(force, v, normal, info.f, dt);
        bone.AddForceAtPoint(force, Sub(centre, Mul(normal, r)));
        touched = true;
    }
    // After too deep a contact, current keeps the last accepted point instead of moving to the
    // centre. Taking the centre could put the next start behind the face, which the front-side
    // test would then skip. An end with no earlier point accepts the centre anyway.
    if (!(unsafe && end.currentSet))
        accept();
    return touched;
}

// Finds, for the nearby edges, the closest points on the bone's axis and the edge, and applies a
// force when they are within radius. This catches edges that meet the bone between its ends.
bool CScenePhysSystem::CollideSegment(CPhysBone& bone, CCollisionCache& edges, const Vector3& a, const Vector3& b,
                                      const Vector3& va, const Vector3& vb, float radius, const SContactInfo& info,
                                      float dt)
{
    const float k = info.k, c = info.c;
    const Vector3 axis = Sub(b, a);
    const float length = axis.Length();
    const int n = edges.Query(Mul(Add(a, b), 0.5f), length / 2.0f + radius, m_collider ? m_collider->GetScene() : nullptr);
    const LineSeg3 segment(a, axis);
    bool touched = false;
    for (int i = 0; i < n; ++i) {
        const SceneEdge& edge = *edges.GetEdges()[static_cast<size_t>(i)].edge;
        float s = 0.0f, t = 0.0f;
        segment.ClosestPoints(edge.segment, true, true, true, true, s, t);
        // Written as a negation so that NaN parameters are rejected too.
        if (!(s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f))
            continue;
        const Vector3 onSegment = Add(a, Mul(axis, s));
        const Vector3 onEdge = Add(edge.segment.origin, Mul(edge.segment.direction, t));
        Vector3 normal = Sub(onSegment, onEdge);
        const float distance = normal.Length();
        if (distance > radius)
            continue;
        float q;
        // Below 0.1 the difference vector is too short to give a reliable direction. The cross
        // product of the two lines replaces it, turned to the edge normal's side, or the edge
        // normal itself when the cross product is nearly zero.
        if (distance >= 0.1f) {
            normal = Mul(normal, 1.0f / distance);
            q = normal.Dot(edge.normal);
        } else {
            Vector3 cross;
            axis.Cross(edge.segment.direction, cross);
            if (cross.Length() < 0.1f) {
                normal = edge.normal;
                q = 1.0f;
            } else {
                cross.Normalize();
                if (cross.Dot(edge.normal) < 0.0f)
                    cross = Mul(cross, -1.0f);
                normal = cross;
                q = normal.Dot(edge.normal);
            }
        }
        float depth, stiffness;
        Vector3 point;
        // q tells on which side of the edge the axis lies. With radius 10 and distance 3, in front
        // the depth is 7 and the push goes along normal. Behind, normal points inwards, so the
        // depth is 13 and the negative stiffness pushes back out. Values of q between the limits
        // give no force.
        if (q < 0.0f && -q >= edge.convexity) {
            depth = radius + distance;
            stiffness = -k;
            point = Add(onSegment, Mul(normal, radius));
        } else if (q >= edge.convexity) {
            depth = radius - distance;
            stiffness = k;
            point = Sub(onSegment, Mul(normal, radius));
        } else {
            continue;
        }
        // Only the spring is halved; damping keeps its full strength.
        if (edge.soft)
            stiffness *= 0.5f;
        // The velocity at the contact is interpolated between the ends: s = 0.25 takes three
        // quarters of va and one quarter of vb.
        const Vector3 v = Add(Mul(va, 1.0f - s), Mul(vb, s));
        Vector3 force = Sub(Mul(normal, depth * stiffness), Mul(normal, v.Dot(normal) * c));
        force = WithFriction(force, v, normal, info.f, dt);
        bone.AddForceAtPoint(force, point);
        touched = true;
    }
    return touched;
}

void CScenePhysSystem::DrawCollisionDebug()
{
    if (!m_collider)
        return;
    // Lighting and texturing are remembered so that they can be put back as they were. Depth
    // writing is switched on afterwards whatever it was, and the line colour stays set.
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    const GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glColor3f(0.3f, 1.0f, 0.4f);
    glBegin(GL_LINES);
    for (const CSceneCollider::Segment& segment : m_collider->debugSegments) {
        glVertex3f(segment.point.x, segment.point.y, segment.point.z);
        glVertex3f(segment.point.x + segment.vector.x, segment.point.y + segment.vector.y,
                   segment.point.z + segment.vector.z);
    }
    glEnd();
    glDepthMask(GL_TRUE);
    if (lighting)
        glEnable(GL_LIGHTING);
    if (texturing)
        glEnable(GL_TEXTURE_2D);
    // The list is emptied only once it exceeds the limit, and only after drawing, so segments
    // remain visible over several frames.
    if (m_collider->debugSegments.size() > static_cast<size_t>(MAX_DEBUG_SEGMENTS))
        m_collider->debugSegments.clear();
}

// ---- the animation system's physics ----------------------------------------------------------

bool CAnimPhysSystem::CheckRootPosition(const Vector3& p, int bodyIndex, void*, Vector3& corrected)
{
    // Without a unit there is nothing to ask, and any position is accepted. Otherwise the unit is
    // asked about a point ahead of p; corrected is written only on refusal.
    if (!currentUnit)
        return true;
    IRagdollUnit::Placement& placement = currentUnit->GetPlacement();
    CPhysBodySlot* slot = Slot(bodyIndex);
    const float now = slot ? slot->tNow : 0.0f;
    // A negative start time marks a ragdoll whose clock has not started, so the first check starts
    // it.
    if (placement.startTime < 0.0f)
        placement.startTime = now;
    float size = std::max(currentUnit->GetCharacterSize(), currentUnit->GetHeight());
    // The negated test catches NaN as well as zero and negative sizes.
    if (!(size > 0.0f))
        size = 100.0f;
    // The look-ahead is half the size, and shorter after a refusal: size 180 gives 90, then 63.
    float h = size * 0.5f;
    if (placement.failures > 0)
        h *= 0.7f;
    const Vector3 from = currentUnit->GetPosition();
    Vector3 ahead(p.x - from.x, p.y - from.y, 0.0f);
    const float length = ahead.Length();
    // Extends the horizontal move beyond p: a move of (3, 4) with h = 90 adds (54, 72). Without
    // horizontal movement p itself is probed, which avoids dividing by zero.
    const Vector3 probe = length > 0.0f ? Add(p, Mul(ahead, h / length)) : p;
    bool result = true;
    if (!currentUnit->TrackRagdollPosition(probe, p)) {
        // The limits are tested before this refusal is counted, so a first refusal doesn't stop
        // the body by itself.
        if (placement.failures > 0 &&
            (now - placement.firstFailure > REFUSED_STOP_MS || placement.failures > REFUSED_STOP_COUNT))
            Stop(bodyIndex);
        if (placement.failures == 0)
            placement.firstFailure = now;
        ++placement.failures;
        corrected = currentUnit->GetPosition();
        result = false;
    }
    // The overall time limit also applies when the position was accepted, and leaves the result as
    // it is.
    if (now - placement.startTime > RAGDOLL_STOP_MS)
        Stop(bodyIndex);
    return result;
}

void CAnimPhysSystem::OnBoneUpdate(int, int jointIndex, const Vector3& first, const Vector3& second,
                                   const Vector3& velocity, float time)
{
    CImpactMonitor* monitor = currentUnit ? currentUnit->GetImpactMonitor() : nullptr;
    if (!monitor)
        return;
    // Converting a float outside the int32 range is undefined, so it is limited first. The upper
    // bound is the largest float below 2^31.
    const float clamped = std::clamp(time, -2147483648.0f, 2147483520.0f);
    monitor->StoreBoneState(jointIndex, first, second, velocity, static_cast<int32_t>(clamped));
}
