/*
 * Holds a light's values and serves them to three users: LIGHT records, the lightmap bake and an
 * OpenGL gizmo. Save and Load share one keyword table, so a word added for one has to be known to
 * the other. AddToLightmap turns the light into a separate record, while DrawGizmo draws straight
 * from the fields and changes none of them. SceneLightNode owns one heap-allocated Light,
 * deep-copies it on Clone and deletes it when it is replaced or the node dies.
 */
#include "libvorrel/scene/rendering/Light.h"

#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "olk/LogFacility.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Numbering starts at 1, so 0 matches no keyword. Record fields and the TYPE values share this one
// enum because both are read through the same table; a new entry also needs its word in
// LightKeywords().
enum LightKeyword
{
    L_NAME = 1, L_ENABLED, L_SHADOWS, L_INTENSITY, L_POSITION, L_COLOR, L_FULL_RAD, L_END_RAD, L_DIRECTION,
    L_TYPE, L_CUTOFF, L_CUTOFF2, L_LIGHT, L_END_OF_LIGHT, L_OMNI, L_PARALLEL, L_SPOT, L_OMNIFLARE,
};

KeywordTable& LightKeywords()
{
    static KeywordTable table{
        {L_NAME, "NAME"}, {L_ENABLED, "ENABLED"}, {L_SHADOWS, "SHADOWS"}, {L_INTENSITY, "INTENSITY"},
        {L_POSITION, "POSITION"}, {L_COLOR, "COLOR"}, {L_FULL_RAD, "FULL_RAD"}, {L_END_RAD, "END_RAD"},
        {L_DIRECTION, "DIRECTION"}, {L_TYPE, "TYPE"}, {L_CUTOFF, "CUTOFF"}, {L_CUTOFF2, "CUTOFF2"},
        {L_LIGHT, "LIGHT"}, {L_END_OF_LIGHT, "END_OF_LIGHT"}, {L_OMNI, "OMNI"}, {L_PARALLEL, "PARALLEL"},
        {L_SPOT, "SPOT"}, {L_OMNIFLARE, "OMNIFLARE"},
    };
    return table;
}

// The result goes to a "%s" in the error reports, which must not receive a null pointer, so a
// missing last word becomes an empty string.
const char* LastWordOf(Loader& loader)
{
    return loader.LastWord() ? loader.LastWord() : "";
}

constexpr float PI = 3.14159265358979f;
constexpr float RAD_TO_DEG = 57.29577951f;
constexpr float DEG_TO_RAD = 0.017453292519943295f;

// Draws in the local xy plane with eight segments per unit of radius, so r = 10 gives 80 segments.
// A radius below 0.125, zero or negative truncates to n <= 0 and draws nothing, which also keeps n
// from being a zero divisor.
void DrawCircle(float r)
{
    const int n = int(8.0f * r);
    if (n <= 0)
        return;
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < n; ++k) {
        const float a = 2.0f * PI * float(k) / float(n);
        glVertex3f(r * std::cos(a), r * std::sin(a), 0.0f);
    }
    glEnd();
}

// Shifts the circle along the local z axis; the push and pop keep the shift from adding up over
// successive calls.
void DrawCircleAtDepth(float r, float depth)
{
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, depth);
    DrawCircle(r);
    glPopMatrix();
}

}

Light::Light() = default;

// Copies field by field, so a field added to Light must be added here too, or clones of a
// SceneLightNode will carry its default value instead.
Light::Light(const Light& other)
    : intensity(other.intensity),
      enabled(other.enabled),
      shadows(other.shadows),
      fullRadius(other.fullRadius),
      endRadius(other.endRadius),
      cutoff(other.cutoff),
      cutoff2(other.cutoff2),
      name(other.name),
      kind(other.kind)
{
    for (int i = 0; i < 3; ++i) {
        position[i] = other.position[i];
        direction[i] = other.direction[i];
        color[i] = other.color[i];
    }
}

Light::~Light() = default;

MemoryUsageReport& Light::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(uint32_t(sizeof(Light)), "Light");
    return report;
}

int Light::Save(MDSOutStream& out) const
{
    // Indexed by the KIND_ value, so the order must follow those constants: KIND_SPOT = 1 gives
    // L_SPOT, KIND_OMNI = 3 gives L_OMNI. Slot 0 only pads for KIND_NONE, which the range check
    // below turns away.
    static const int kindKeywords[5] = {0, L_SPOT, L_PARALLEL, L_OMNI, L_OMNIFLARE};
    // A light without a kind has no TYPE to write: nothing at all is written for it.
    if (kind < KIND_SPOT || kind > KIND_OMNI_FLARE)
        return -1;
    out.SetKeywordTable(LightKeywords());
    out.WriteKeywordLine(L_LIGHT);
    out.WriteKeywordString(L_NAME, name.c_str());
    out.WriteKeywordBool(L_ENABLED, enabled);
    out.WriteKeywordBool(L_SHADOWS, shadows);
    out.WriteKeywordFloat(L_INTENSITY, intensity);
    out.WriteKeywordVector(L_POSITION, position);
    out.WriteKeywordVector(L_COLOR, color);
    out.WriteKeywordFloat(L_FULL_RAD, fullRadius);
    out.WriteKeywordFloat(L_END_RAD, endRadius);
    out.WriteKeywordVector(L_DIRECTION, direction);
    // The type goes out as a keyword rather than a quoted string, because Load reads it back with
    // a second ReadKeyword.
    out.WriteKeyword(L_TYPE);
    out.WriteKeywordLine(kindKeywords[kind]);
    out.WriteKeywordFloat(L_CUTOFF, cutoff);
    out.WriteKeywordFloat(L_CUTOFF2, cutoff2);
    out.WriteKeywordLine(L_END_OF_LIGHT);
    return 0;
}

// Fields may come in any order and may be missing; a missing one keeps its present value, and a
// repeated one takes the last value read. Only END_OF_LIGHT ends the record with success. The
// table has to be installed before the first ReadKeyword, since the numbers in the cases belong to
// it.
int Light::Load(Loader& loader)
{
    loader.SetKeywordTable(LightKeywords());
    if (loader.ReadKeyword() != L_LIGHT)
        return OLK_REPORT("LIGHT record expected, \"%s\" found", LastWordOf(loader));
    for (;;) {
        switch (loader.ReadKeyword()) {
        case L_NAME: name = loader.ReadToken(); break;
        case L_ENABLED: enabled = loader.ReadBool(); break;
        case L_SHADOWS: shadows = loader.ReadBool(); break;
        case L_INTENSITY: intensity = loader.ReadFloat(); break;
        case L_FULL_RAD: fullRadius = loader.ReadFloat(); break;
        case L_END_RAD: endRadius = loader.ReadFloat(); break;
        case L_CUTOFF: cutoff = loader.ReadFloat(); break;
        case L_CUTOFF2: cutoff2 = loader.ReadFloat(); break;
        case L_POSITION: loader.ReadFloats(position, 3); break;
        case L_COLOR: loader.ReadFloats(color, 3); break;
        case L_DIRECTION: loader.ReadFloats(direction, 3); break;
        case L_TYPE:
            switch (loader.ReadKeyword()) {
            case L_OMNI: kind = KIND_OMNI; break;
            case L_PARALLEL: kind = KIND_PARALLEL; break;
            case L_SPOT: kind = KIND_SPOT; break;
            case L_OMNIFLARE: kind = KIND_OMNI_FLARE; break;
            default: return OLK_REPORT("unknown light TYPE \"%s\"", LastWordOf(loader));
            }
            break;
        case L_END_OF_LIGHT: return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in LIGHT", LastWordOf(loader));
        }
    }
}

void Light::AddToLightmap(LightMapBase* calculator, int list, const Matrix4* matrix)
{
    // Ownership of the record passes to the calculator with AddLight, so nothing here deletes it.
    auto* record = new LightmapLight;
    const bool omni = kind == KIND_OMNI;
    // An omni light shines in all directions, so its own cutoffs are ignored and both become 180
    // degrees. DrawGizmo treats a pair of 180s in the same way.
    record->cutoff = omni ? 180.0f : cutoff;
    record->cutoff2 = omni ? 180.0f : cutoff2;
    record->enabled = enabled ? 1 : 0;
    record->fullRadius = fullRadius;
    record->endRadius = endRadius;
    record->kind = kind;
    record->shadows = shadows ? 1 : 0;
    record->negative = 0;
    Vector3 place(position[0], position[1], position[2]);
    Vector3 aim(direction[0], direction[1], direction[2]);
    // The position takes the whole transform, but the direction is only rotated, since moving a
    // light must not change where it points. Without a matrix both stay in the light's own
    // coordinates.
    if (matrix) {
        matrix->TransformPoint(place);
        matrix->RotateVector(aim);
    }
    // Normalised after the matrix step, so that the record gets a unit direction whatever the
    // length of the stored one.
    aim.Normalize();
    record->position[0] = place.x;
    record->position[1] = place.y;
    record->position[2] = place.z;
    record->position[3] = 1.0f;
    record->direction[0] = aim.x;
    record->direction[1] = aim.y;
    record->direction[2] = aim.z;
    // The bake takes at most twice the colour; the light itself keeps its intensity.
    const float baked = std::clamp(intensity, 0.0f, 2.0f);
    // Halving maps the clamped range 0..2 to 0..1: intensity 1 stores half the colour, 2 stores
    // the full colour, and 5 is clamped to 2 and stores the same.
    for (int i = 0; i < 3; ++i)
        record->color[i] = color[i] * baked * 0.5f;
    record->color[3] = 0.0f;
    calculator->AddLight(record, list);
}

// Everything is drawn in a local frame at the light's position with +x along its direction. The
// rotations made for the range shapes pile up on that frame and are undone together by the closing
// glPopMatrix, so no early return may be added after the push.
void Light::DrawGizmo(bool selected, bool showRanges) const
{
    if (!enabled)
        return;
    glColor3f(color[0], color[1], color[2]);
    glPushMatrix();
    glTranslatef(position[0], position[1], position[2]);
    // The rotation that carries the local x axis onto the direction: about x cross direction.
    const float axis[3] = {0.0f, -direction[2], direction[1]};
    // The angle is the arc cosine of the x component, which expects a unit direction. For (0, 1,
    // 0) the axis is (0, 0, 1) and the angle 90 degrees, turning x onto y. A direction along the x
    // axis gives a zero axis, and the rotation is skipped.
    if (axis[1] != 0.0f || axis[2] != 0.0f)
        glRotatef(std::acos(direction[0]) * RAD_TO_DEG, axis[0], axis[1], axis[2]);

    // Arrow head with its tip at x = 70 and a square rim at x = 50. The first rim point is
    // repeated to close the fan, and the strip after it covers the base.
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(70, 0, 0);
    glVertex3f(50, 10, 0);
    glVertex3f(50, 0, 10);
    glVertex3f(50, -10, 0);
    glVertex3f(50, 0, -10);
    glVertex3f(50, 10, 0);
    glEnd();
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(50, 10, 0);
    glVertex3f(50, 0, -10);
    glVertex3f(50, 0, 10);
    glVertex3f(50, -10, 0);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(0, 0, 0);
    glVertex3f(70, 0, 0);
    glEnd();
    if (selected) {
        glBegin(GL_LINE_LOOP);
        glVertex3f(35, 10, 0);
        glVertex3f(35, 0, 10);
        glVertex3f(35, -10, 0);
        glVertex3f(35, 0, -10);
        glEnd();
    }
    if (showRanges) {
        const float e = endRadius;
        const float f = fullRadius;
        // Lights without a cone get a cross of the end radius and circles for both radii in three
        // perpendicular planes.
        if (kind == KIND_OMNI || (cutoff == 180.0f && cutoff2 == 180.0f)) {
            glBegin(GL_LINES);
            glVertex3f(-e, 0, 0);
            glVertex3f(e, 0, 0);
            glVertex3f(0, -e, 0);
            glVertex3f(0, e, 0);
            glVertex3f(0, 0, -e);
            glVertex3f(0, 0, e);
            glEnd();
            DrawCircle(f);
            DrawCircle(e);
            // DrawCircle knows only the xy plane, so the frame is turned instead: this turn gives
            // the xz plane, and the next one, applied on top of it, the yz plane.
            glRotatef(90, 1, 0, 0);
            DrawCircle(f);
            DrawCircle(e);
            glRotatef(90, 0, 1, 0);
            DrawCircle(f);
            DrawCircle(e);
        } else {
            const float t2 = std::tan(cutoff2 * DEG_TO_RAD);
            glBegin(GL_LINES);
            glVertex3f(0, 0, 0);
            glVertex3f(e, 0, 0);
            // Draws a cross over the outer cone at the end and full radius distances; its half
            // width at distance x is tan(cutoff2) * x.
            for (float x : {e, f}) {
                glVertex3f(x, -t2 * x, 0);
                glVertex3f(x, t2 * x, 0);
                glVertex3f(x, 0, -t2 * x);
                glVertex3f(x, 0, t2 * x);
            }
            // Draws four edge lines of a cone with this half angle. Dividing by the cosine
            // stretches each line until it reaches the plane x = e: at 45 degrees and e = 100 the
            // length is about 141.4 and the ends lie at (100, ±100, 0) and (100, 0, ±100).
            auto edges = [&](float angleDeg) {
                const float c = std::cos(angleDeg * DEG_TO_RAD);
                const float s = std::sin(angleDeg * DEG_TO_RAD);
                const float length = c != 0.0f ? e / c : 0.0f;
                for (float sign : {1.0f, -1.0f}) {
                    glVertex3f(0, 0, 0);
                    glVertex3f(length * c, sign * length * s, 0);
                    glVertex3f(0, 0, 0);
                    glVertex3f(length * c, 0, sign * length * s);
                }
            };
            edges(cutoff);
            if (cutoff2 > cutoff)
                edges(cutoff2);
            glEnd();
            // Turns local z onto the light's direction, so that the depth given to
            // DrawCircleAtDepth runs along the cone. It has to follow glEnd, as OpenGL allows no
            // matrix calls inside a glBegin block.
            glRotatef(90, 0, 1, 0);
            const float t = std::tan(cutoff * DEG_TO_RAD);
            DrawCircleAtDepth(t2 * e, e);
            DrawCircleAtDepth(t2 * f, f);
            DrawCircleAtDepth(t * e, e);
            DrawCircleAtDepth(t * f, f);
        }
    }
    glPopMatrix();
}

// --- the light node -------------------------------------------------------------------------------

SceneLightNode::SceneLightNode()
{
    m_type = TYPE_LIGHT;
}

// The light is duplicated rather than shared, because each node deletes its own in the destructor.
SceneLightNode::SceneLightNode(const SceneLightNode& other)
    : SceneNode(other), m_light(other.m_light ? new Light(*other.m_light) : nullptr), m_tag(other.m_tag)
{
}

SceneLightNode::~SceneLightNode()
{
    delete m_light;
}

SceneNode* SceneLightNode::Clone() const
{
    return new SceneLightNode(*this);
}

MemoryUsageReport& SceneLightNode::ReportMemory(MemoryUsageReport& report) const
{
    SceneNode::ReportMemory(report);
    // The base class has already reported its part, so only the bytes this class adds are counted
    // here.
    report.Add(uint32_t(sizeof(SceneLightNode) - sizeof(SceneNode)), "SceneLightNode");
    if (m_light)
        m_light->ReportMemory(report);
    return report;
}

// Setting the light the node already holds must not delete it, hence the comparison. Passing null
// deletes the present light and leaves the node empty.
void SceneLightNode::SetLight(Light* light)
{
    if (light != m_light)
        delete m_light;
    m_light = light;
}
