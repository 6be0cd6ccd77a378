/*
 * Keeps a camera's projection, view matrix and optional key animation, loads them into OpenGL, and
 * reads and writes them as CAMERA and CAMERA_CURRENT records. Apply builds the projection once and
 * reuses the cached matrix until a change such as a new viewport, clip range or field of view
 * drops it. When an animation exists, its pose at m_currentFrame takes the place of the stored
 * view. Update advances the playback tick and derives that frame from it, while Command passes
 * numbered input commands to the movement methods unless the camera is locked.
 */
#include "libvorrel/scene/rendering/SceneCamera.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Transform.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/Animation.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/graph/SceneVector.h"
#include "libvorrel/window/BasicWnd.h"
#include "olk/LogFacility.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <memory>

using namespace scenevec;

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float RAD_TO_DEG = 57.295776f;

// Numbering starts at 1, so 0 matches no keyword. The main record, the animation block and the
// single keys all use this enum, so POS, ROTAXIS and ROTANGLE mean the camera or a key depending
// on which loop in Load reads them.
enum CameraKeyword
{
    K_EXPORT_VERSION = 1, K_SOURCE_FILE, K_CAMERA, K_PLAY_TIME, K_POS, K_ROTAXIS, K_ROTANGLE, K_FOV,
    K_ZOOM_FACTOR, K_PERSPECTIVE, K_CAMERA_ANIMATION, K_CAMERA_ANIM_START, K_CAMERA_ANIM_END,
    K_CAMERA_ANIM_COUNT, K_CAMERA_SETTINGS, K_END_OF_CAMERA_ANIMATION, K_END_OF_CAMERA,
    K_CAMERA_SETTINGS_END,
};

KeywordTable& CameraKeywords()
{
    static KeywordTable table{
        {K_EXPORT_VERSION, "EXPORT_VERSION"}, {K_SOURCE_FILE, "SOURCE_FILE"}, {K_CAMERA, "CAMERA"},
        {K_PLAY_TIME, "PLAY_TIME"}, {K_POS, "POS"}, {K_ROTAXIS, "ROTAXIS"}, {K_ROTANGLE, "ROTANGLE"},
        {K_FOV, "FOV"}, {K_ZOOM_FACTOR, "ZOOM_FACTOR"}, {K_PERSPECTIVE, "PERSPECTIVE"},
        {K_CAMERA_ANIMATION, "CAMERA_ANIMATION"}, {K_CAMERA_ANIM_START, "CAMERA_ANIM_START"},
        {K_CAMERA_ANIM_END, "CAMERA_ANIM_END"}, {K_CAMERA_ANIM_COUNT, "CAMERA_ANIM_COUNT"},
        {K_CAMERA_SETTINGS, "CAMERA_SETTINGS"}, {K_END_OF_CAMERA_ANIMATION, "END_OF_CAMERA_ANIMATION"},
        {K_END_OF_CAMERA, "END_OF_CAMERA"}, {K_CAMERA_SETTINGS_END, "CAMERA_SETTINGS_END"},
    };
    return table;
}

// These numbers overlap with CameraKeyword: 1 is CAMERA_CURRENT here and EXPORT_VERSION there.
// Each reader and writer therefore installs its own table before touching the stream.
enum StateKeyword
{
    S_CAMERA_CURRENT = 1, S_END_OF_CAMERA_CURRENT, S_FORWARD, S_CURRENT_TICK, S_CURRENT_FRAME, S_CHANGE_KOEF,
    S_PLAYING,
};

KeywordTable& StateKeywords()
{
    static KeywordTable table{
        {S_CAMERA_CURRENT, "CAMERA_CURRENT"}, {S_END_OF_CAMERA_CURRENT, "END_OF_CAMERA_CURRENT"},
        {S_FORWARD, "FORWARD"}, {S_CURRENT_TICK, "CURRENT_TICK"}, {S_CURRENT_FRAME, "CURRENT_FRAME"},
        {S_CHANGE_KOEF, "CHANGE_KOEF"}, {S_PLAYING, "PLAYING"},
    };
    return table;
}

void ReadVector(Loader& loader, Vector3& v)
{
    float values[3] = {0, 0, 0};
    loader.ReadFloats(values, 3);
    v.Set(values[0], values[1], values[2]);
}

// Rotation first, then translation: the R x T(POS) form in which the records store both the
// camera's view and its keys. The angle is in degrees, so angles from a file must be converted
// before the call.
Matrix4 PoseMatrix(float angleDeg, const Vector3& axis, const Vector3& position)
{
    Matrix4 m;
    m.MakeRotationDeg(angleDeg, axis);
    m.Translate(position);
    return m;
}

const char* FileOf(Loader& loader)
{
    return loader.FileName() ? loader.FileName() : "";
}

}

SceneCamera::SceneCamera()
{
    m_kind = KIND_CAMERA;
    m_name = "noname";
}

// The view, the animation and the cached projection are owned by the camera; the cache is an array
// and needs delete[].
SceneCamera::~SceneCamera()
{
    delete m_view;
    delete m_animation;
    delete[] m_projectionCache;
}

// Has to be called after a change to anything the projection depends on, because Apply loads a
// cached matrix without checking whether it still fits.
void SceneCamera::DropProjectionCache()
{
    delete[] m_projectionCache;
    m_projectionCache = nullptr;
}

void SceneCamera::SetViewport(int x, int y, int width, int height)
{
    FrustumSupplier::SetViewport(x, y, width, height);
    m_changed = true;
    DropProjectionCache();
}

// Only the field-of-view projection in Apply uses these distances. Explicit bounds bring their own
// near and far values, and the window-sized orthographic view has a fixed range of 0.1 to 250.
void SceneCamera::SetClipRange(double nearDistance, double farDistance)
{
    m_near = nearDistance;
    m_far = farDistance;
    m_changed = true;
    DropProjectionCache();
}

// Needs a current OpenGL context. Sets the viewport, then the projection, then the view, and
// leaves GL_MODELVIEW as the matrix mode for the drawing that follows.
void SceneCamera::Apply()
{
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    glMatrixMode(GL_PROJECTION);
    if (m_projectionCache) {
        glLoadMatrixf(m_projectionCache);
    } else {
        glLoadIdentity();
        if (m_perspective && m_explicitBounds) {
            glFrustum(m_bounds[0], m_bounds[1], m_bounds[2], m_bounds[3], m_bounds[4], m_bounds[5]);
        } else if (m_perspective) {
            // A viewport of zero height would divide by zero, so the aspect ratio falls back to 1.
            const double aspect = m_viewport[3] != 0 ? double(m_viewport[2]) / double(m_viewport[3]) : 1.0;
            gluPerspective(m_fov, aspect, m_near, m_far);
        } else if (m_explicitBounds) {
            glOrtho(m_bounds[0], m_bounds[1], m_bounds[2], m_bounds[3], m_bounds[4], m_bounds[5]);
        } else {
            const SceneResources resources = SceneResources::Get();
            // The visible size is the window's client area in model units, shrunk by the zoom.
            // With a width of 800, a unit scale of 2 and a zoom of 0.5 it is 400 * 0.75 = 300, so
            // x runs from -150 to 150. A missing or zero scale counts as 1, and without a window
            // the viewport size is used.
            const float s = resources.models && resources.models->GetUnitScale() != 0.0f ? resources.models->GetUnitScale() : 1.0f;
            const float ww = resources.window ? float(resources.window->GetClientWidth()) : float(m_viewport[2]);
            const float wh = resources.window ? float(resources.window->GetClientHeight()) : float(m_viewport[3]);
            const float w = (ww / s) * (1.0f - m_zoom / s);
            const float h = (wh / s) * (1.0f - m_zoom / s);
            glOrtho(-w / 2, w / 2, -h / 2, h / 2, 0.1, 250.0);
        }
        // Reads back the matrix OpenGL has just built, so that later calls can load it directly
        // whichever branch made it.
        m_projectionCache = new float[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m_projectionCache);
    }
    glMatrixMode(GL_MODELVIEW);
    if (m_view)
        glLoadMatrixf(m_view->m);
    // Loaded after the stored view and replacing it, so an animated camera ignores m_view here,
    // even while playback is stopped.
    if (m_animation) {
        const Matrix4 frame = m_animation->Evaluate(m_currentFrame);
        glLoadMatrixf(frame.m);
    }
}

MemoryUsageReport& SceneCamera::ReportMemory(MemoryUsageReport& report) const
{
    FrustumSupplier::ReportMemory(report);
    size_t bytes = sizeof(SceneCamera) - sizeof(FrustumSupplier) + size_t(m_name.GetLength());
    if (m_view)
        bytes += sizeof(Matrix4);
    if (m_projectionCache)
        bytes += 16 * sizeof(float);
    report.Add(uint32_t(bytes), "SceneCamera");
    if (m_animation)
        m_animation->ReportMemory(report);
    return report;
}

// Deleting the animation makes Apply and GetMatrixInUse fall back to the stored view matrix, which
// is left as it is.
void SceneCamera::Reset()
{
    m_fov = 53.0f;
    m_animStart = 0;
    m_keyCount = 0;
    m_zoom = 0.0f;
    m_currentTick = 0;
    delete m_animation;
    m_animation = nullptr;
    m_changed = true;
}

// Requires a view matrix to be set. The result is the translation column of the view, not the eye
// position; use GetEyePosition for that.
Vector3 SceneCamera::GetViewTranslation() const
{
    return Vector3(m_view->m[12], m_view->m[13], m_view->m[14]);
}

// Fills out with the axis in the first three places and the angle in radians in the fourth.
// Without a view matrix the rotation is that of the identity.
void SceneCamera::GetViewRotation(float out[4]) const
{
    Transform pose;
    pose.SetFromMatrix(m_view ? *m_view : MATRIX4_IDENTITY);
    pose.GetAxisAngle(out);
}

// Copies the matrix, so the caller keeps its own. An existing view is overwritten in place, which
// keeps pointers from GetMatrixInUse valid; null deletes the view and ends them.
void SceneCamera::SetViewMatrix(const Matrix4* matrix)
{
    if (matrix) {
        if (!m_view)
            m_view = new Matrix4(*matrix);
        else
            *m_view = *matrix;
    } else {
        delete m_view;
        m_view = nullptr;
    }
    m_changed = true;
}

void SceneCamera::LookAt(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz)
{
    LookAt(Vector3(ex, ey, ez), Vector3(tx, ty, tz), Vector3(ux, uy, uz));
}

// Builds the usual OpenGL view: side, up and backward vectors form the rows of the rotation,
// followed by a move by the negated eye. From (0, 0, 5) towards the origin with y up, the rotation
// is the identity and the translation is z = -5. The up vector must not be parallel to the line of
// sight, since their cross product would then be zero and give no side vector.
void SceneCamera::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    const Vector3 f = Unit(Sub(target, eye));
    const Vector3 s = Unit(Cross(f, up));
    const Vector3 u = Cross(s, f);
    Matrix4 view = MATRIX4_IDENTITY;
    view.m[0] = s.x;
    view.m[4] = s.y;
    view.m[8] = s.z;
    view.m[1] = u.x;
    view.m[5] = u.y;
    view.m[9] = u.z;
    view.m[2] = -f.x;
    view.m[6] = -f.y;
    view.m[10] = -f.z;
    view.Translate(-eye.x, -eye.y, -eye.z);
    if (!m_view)
        m_view = new Matrix4(view);
    else
        *m_view = view;
    m_changed = true;
}

// Moves the tick towards the play time, or towards 0 when running backwards, and stops it there:
// tick 1900 plus 300 with a play time of 2000 gives 2000. m_playing stays set at the end, so
// callers ask IsAnimationAtEnd.
void SceneCamera::PlayAnimation(int milliseconds)
{
    if (!m_playing)
        return;
    if (m_forward) {
        m_currentTick = std::min(m_currentTick + milliseconds, m_playTime);
    } else if (milliseconds >= m_currentTick) {
        m_currentTick = 0;
        m_currentFrame = 0.0f;
    } else {
        m_currentTick -= milliseconds;
    }
    // The frame is a fraction of the play time, not a key index: tick 500 of 2000 gives 0.25. A
    // play time of 0 gives 0 instead of a division by zero.
    m_currentFrame = m_playTime != 0 ? float(m_currentTick) / float(m_playTime) : 0.0f;
    m_changed = true;
}

void SceneCamera::Update(int milliseconds)
{
    PlayAnimation(milliseconds);
}

bool SceneCamera::Command(int code, void* argument, int a, int b, int value, bool flag)
{
    // A locked camera swallows commands and reports them as handled. CMD_LOCK must still get
    // through, as it would otherwise be impossible to unlock the camera this way.
    if (m_locked && code != CMD_LOCK)
        return true;
    CommandHook(code);
    // The zoom commands carry a float in the bits of the integer: 0x3F800000 arrives as 1.0. The
    // bytes are copied, not converted, so passing a plain 1 gives a tiny fraction rather than 1.0.
    float asFloat = 0.0f;
    std::memcpy(&asFloat, &value, sizeof(asFloat));
    // Only the pan, turn and move velocity commands read this pointer, and for them the argument
    // must point to a Vector3.
    const Vector3* vector = static_cast<const Vector3*>(argument);
    switch (code) {
    case CMD_START_DRAG: StartDrag(); break;
    case CMD_STOP_DRAG: StopDrag(); break;
    case CMD_DRAG: Drag(a, b); break;
    case CMD_ENABLE_PAN: EnablePan(); break;
    case CMD_DISABLE_PAN: DisablePan(); break;
    case CMD_PAN_BY: PanBy(*vector); break;
    case CMD_ZOOM_FOV: Zoom(asFloat); break;
    case CMD_SET_TURN: SetTurnVelocity(*vector); break;
    case CMD_SET_MOVE: SetMoveVelocity(*vector); break;
    case CMD_ZOOM_DISTANCE: ZoomDistance(asFloat); break;
    case 31:
    case 32:
    case CMD_NOTHING: break;
    case CMD_SLOW_ON: SlowModeCommand(true); break;
    case CMD_SLOW_OFF: SlowModeCommand(false); break;
    case CMD_LOCK: SetLocked(flag); break;
    case CMD_RESET_DEFAULT: ResetToDefault(); break;
    default:
        // The turn and move commands come as ranges of codes, and the called method tells them
        // apart. A code outside these ranges does nothing; it still returns true, except for code
        // 1, which returns false.
        if (code >= CMD_TURN_FIRST && code <= CMD_TURN_LAST)
            TurnCommand(code);
        else if (code >= CMD_STOP_TURN && code <= CMD_STOP_TURN_LAST)
            StopTurnCommand(code);
        else if (code >= CMD_MOVE_FIRST && code <= CMD_MOVE_LAST)
            MoveCommand(code);
        else if (code >= CMD_STOP_MOVE && code <= CMD_STOP_MOVE_LAST)
            StopMoveCommand(code);
        else
            return (code - 1) != 0;
        break;
    }
    return true;
}

// For commands that need no argument. The zeroed array gives the vector commands a valid pointer,
// and the flag is true, so CMD_LOCK sent this way can lock but not unlock.
bool SceneCamera::SendCommand(int code)
{
    float zeros[16] = {};
    return Command(code, zeros, 0, 0, 0, true);
}

bool SceneCamera::SendCommandValue(int code, int value)
{
    float zeros[16] = {};
    return Command(code, zeros, 0, 0, value, true);
}

// Returns -1 if the file cannot be opened and otherwise the result of Load. The file name is
// stored before reading, so it is kept even when Load fails.
int SceneCamera::LoadFromFile(const char* fileName)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return -1;
    m_fileName = fileName;
    return Load(*loader);
}

// m_fov holds the vertical angle that gluPerspective expects, so the horizontal one is scaled by
// height over width: 90 degrees on an 800 by 600 viewport gives 67.5. The viewport has to be set
// first, because with a width of 0 the angle is not taken over.
void SceneCamera::SetFov(float horizontalDegrees)
{
    if (horizontalDegrees != m_fov && m_viewport[2] != 0) {
        m_fov = horizontalDegrees * float(m_viewport[3]) / float(m_viewport[2]);
        m_changed = true;
    }
    DropProjectionCache();
}

// Works on the stored view only and ignores the animation, unlike GetEyePosition. The angle comes
// back in degrees, while GetViewRotation delivers radians. Taking the rotation out of the view
// leaves a pure translation by the negated eye, hence the sign change at the end.
Vector3& SceneCamera::GetEyeAndRotation(Vector3& eye, float rotation[4]) const
{
    float axisAngle[4] = {1, 0, 0, 0};
    GetViewRotation(axisAngle);
    rotation[0] = axisAngle[0];
    rotation[1] = axisAngle[1];
    rotation[2] = axisAngle[2];
    rotation[3] = axisAngle[3] * RAD_TO_DEG;
    Matrix4 r;
    r.MakeRotationDeg(rotation[3], Vector3(rotation[0], rotation[1], rotation[2]));
    Matrix4 inverse;
    r.GetInverse(inverse);
    Matrix4 rest;
    inverse.PreMultiply(m_view ? *m_view : MATRIX4_IDENTITY, rest);
    eye.Set(-rest.m[12], -rest.m[13], -rest.m[14]);
    return eye;
}

// The result points either into storage or at m_view, so storage must outlive its use. It is null
// when the camera has neither an animation nor a view.
const Matrix4* SceneCamera::GetMatrixInUse(Matrix4& storage) const
{
    if (m_animation) {
        storage = m_animation->Evaluate(m_currentFrame);
        return &storage;
    }
    return m_view;
}

Vector3& SceneCamera::GetEyePosition(Vector3& out) const
{
    Matrix4 storage;
    const Matrix4* inUse = GetMatrixInUse(storage);
    if (!inUse) {
        out.Set(0, 0, 0);
        return out;
    }
    // The view maps the eye to the origin, so the translation of its inverse is the eye position.
    // Dividing by w allows for a matrix whose last element is not 1.
    Matrix4 inverse;
    inUse->GetInverse(inverse);
    const float w = inverse.m[15] != 0.0f ? inverse.m[15] : 1.0f;
    out.Set(inverse.m[12] / w, inverse.m[13] / w, inverse.m[14] / w);
    return out;
}

// Tick and frame are set together, here and in StopAtEnd, because Apply reads the frame while
// IsAnimationAtEnd reads the tick.
void SceneCamera::StopAndRewind()
{
    m_playing = false;
    m_currentFrame = 0.0f;
    m_currentTick = 0;
}

void SceneCamera::StopAtEnd()
{
    m_playing = false;
    m_currentFrame = 1.0f;
    m_currentTick = m_playTime;
}

// The end depends on the direction: the play time when running forward, 0 when running backwards.
bool SceneCamera::IsAnimationAtEnd() const
{
    return m_forward ? m_currentTick >= m_playTime : m_currentTick <= 0;
}

// --- the CAMERA record ----------------------------------------------------------------------------

int SceneCamera::Save(MDSOutStream& out)
{
    // Angles are held in degrees but written in radians, and Load converts them back. Without a
    // view matrix the pose keywords are left out, which Load takes as no view.
    out.SetKeywordTable(CameraKeywords());
    out.WriteHeader("CAMERA");
    out.WriteKeywordString(K_CAMERA, m_name.c_str());
    out.WriteKeywordFloat(K_EXPORT_VERSION, m_exportVersion);
    out.WriteKeywordString(K_SOURCE_FILE, "saved from libvorrel");
    out.WriteKeywordInt(K_PLAY_TIME, m_playTime);
    if (m_view) {
        Vector3 eye;
        float rotation[4];
        GetEyeAndRotation(eye, rotation);
        // The reader builds the view as R x T(POS): the translation that reads back to this view is
        // the negated eye.
        const float pos[3] = {-eye.x, -eye.y, -eye.z};
        out.WriteKeywordVector(K_POS, pos);
        out.WriteKeywordFloat(K_ROTANGLE, rotation[3] * DEG_TO_RAD);
        out.WriteKeywordVector(K_ROTAXIS, rotation);
    }
    out.WriteKeywordFloat(K_FOV, m_fov * DEG_TO_RAD);
    out.WriteKeywordFloat(K_ZOOM_FACTOR, m_zoom);
    out.WriteKeywordBool(K_PERSPECTIVE, m_perspective);
    if (m_keyCount > 0 && m_animation) {
        out.WriteKeywordLine(K_CAMERA_ANIMATION);
        out.WriteKeywordInt(K_CAMERA_ANIM_START, m_animStart);
        out.WriteKeywordInt(K_CAMERA_ANIM_END, m_keyCount - 1);
        // Bounded by the animation's own frame count as well, so that a larger m_keyCount cannot
        // ask for a pose that does not exist.
        for (int i = 0; i < m_keyCount && i < m_animation->GetFrameCount(); ++i) {
            Vector3 position(0, 0, 0);
            float axisAngle[4] = {1, 0, 0, 0};
            m_animation->GetFramePose(i, position, axisAngle);
            out.WriteKeywordInt(K_CAMERA_SETTINGS, i);
            // The pose reports the eye side of the key, as for the view: negated, it reads back.
            const float pos[3] = {-position.x, -position.y, -position.z};
            out.WriteKeywordVector(K_POS, pos);
            out.WriteKeywordFloat(K_ROTANGLE, axisAngle[3] * DEG_TO_RAD);
            out.WriteKeywordVector(K_ROTAXIS, axisAngle);
            out.WriteKeywordLine(K_CAMERA_SETTINGS_END);
        }
        out.WriteKeywordLine(K_END_OF_CAMERA_ANIMATION);
    }
    out.WriteKeywordString(K_END_OF_CAMERA, m_name.c_str());
    return 0;
}

int SceneCamera::Load(Loader& loader)
{
    // The camera is locked while it is being rebuilt, and only reaching END_OF_CAMERA unlocks it;
    // after a failed read it stays locked. The old view and animation are dropped before the first
    // keyword is read, so a failure does not bring them back.
    loader.SetKeywordTable(CameraKeywords());
    SetLocked(true);
    delete m_animation;
    m_animation = nullptr;
    delete m_view;
    m_view = nullptr;
    m_animStart = 0;
    m_keyCount = 0;
    m_currentFrame = 0.0f;
    m_currentTick = 0;
    m_forward = true;

    if (loader.ReadKeyword() != K_CAMERA)
        return OLK_REPORT("CAMERA record expected in %s", FileOf(loader));
    m_name = loader.ReadToken();

    // The pose is collected in locals and turned into a matrix at the end of the record, because
    // its three keywords may come in any order.
    Vector3 pos(0, 0, 0);
    Vector3 axis(0, 0, 0);
    float angle = 0.0f;
    bool viewRead = false;
    for (;;) {
        const int keyword = loader.ReadKeyword();
        switch (keyword) {
        case K_EXPORT_VERSION: m_exportVersion = loader.ReadFloat(); break;
        case K_SOURCE_FILE: loader.ReadToken(); break;
        case K_PLAY_TIME: m_playTime = loader.ReadInt(); break;
        case K_POS: ReadVector(loader, pos); viewRead = true; break;
        case K_ROTAXIS: ReadVector(loader, axis); viewRead = true; break;
        case K_ROTANGLE: angle = loader.ReadFloat() * RAD_TO_DEG; viewRead = true; break;
        // The file holds radians. As in SetFov, the angle is scaled by the viewport's height over
        // its width, so the viewport should be set before loading.
        case K_FOV: {
            const float degrees = loader.ReadFloat() * RAD_TO_DEG;
            if (degrees != m_fov && m_viewport[2] != 0) {
                m_fov = degrees * float(m_viewport[3]) / float(m_viewport[2]);
                m_changed = true;
            }
            DropProjectionCache();
            break;
        }
        case K_ZOOM_FACTOR: m_zoom = loader.ReadFloat(); break;
        case K_PERSPECTIVE: m_perspective = loader.ReadBool(); break;
        case K_CAMERA_ANIMATION: {
            if (!m_animation)
                m_animation = new Animation;
            for (bool inAnimation = true; inAnimation;) {
                switch (loader.ReadKeyword()) {
                case K_PLAY_TIME: m_playTime = loader.ReadInt(); break;
                // Both numbers are read only to move past them; the key count is taken from
                // CAMERA_ANIM_COUNT.
                case K_CAMERA_ANIM_START:
                case K_CAMERA_ANIM_END: loader.ReadInt(); break;
                case K_CAMERA_ANIM_COUNT: m_keyCount = loader.ReadInt(); break;
                case K_CAMERA_SETTINGS: {
                    // The key's index is skipped as well: keys are added in file order, whatever
                    // number they carry.
                    loader.ReadInt();
                    Vector3 keyPos(0, 0, 0);
                    Vector3 keyAxis(0, 0, 0);
                    float keyAngle = 0.0f;
                    for (bool inKey = true; inKey;) {
                        switch (loader.ReadKeyword()) {
                        case K_POS: ReadVector(loader, keyPos); break;
                        case K_ROTAXIS: ReadVector(loader, keyAxis); break;
                        case K_ROTANGLE: keyAngle = loader.ReadFloat() * RAD_TO_DEG; break;
                        case K_CAMERA_SETTINGS_END: inKey = false; break;
                        default:
                            return OLK_REPORT("unexpected keyword \"%s\" in a CAMERA key in %s",
                                              loader.LastWord() ? loader.LastWord() : "", FileOf(loader));
                        }
                    }
                    m_animation->AddFrame(PoseMatrix(keyAngle, keyAxis, keyPos));
                    break;
                }
                case K_END_OF_CAMERA_ANIMATION: inAnimation = false; break;
                default:
                    return OLK_REPORT("unexpected keyword \"%s\" in CAMERA_ANIMATION in %s",
                                      loader.LastWord() ? loader.LastWord() : "", FileOf(loader));
                }
            }
            break;
        }
        case K_END_OF_CAMERA: {
            loader.ReadToken();
            // One pose keyword is enough to create a view, with the others at zero. If none was
            // read, m_view stays null and Apply loads no stored view.
            if (viewRead) {
                const Matrix4 view = PoseMatrix(angle, axis, pos);
                SetViewMatrix(&view);
            }
            m_changed = true;
            SetLocked(false);
            return 0;
        }
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in CAMERA in %s", loader.LastWord() ? loader.LastWord() : "",
                              FileOf(loader));
        }
    }
}

// --- the CAMERA_CURRENT record --------------------------------------------------------------------

int SceneCamera::SaveState(MDSOutStream& out)
{
    // A state made up of defaults writes no record at all, and in other states only the differing
    // fields are written. With just the tick at 500, the record holds CURRENT_TICK alone between
    // its two marker lines.
    const bool defaults = m_changeCoefficient == 0.01f && !m_playing && m_forward && m_currentTick == 0 &&
                          m_currentFrame == 0.0f;
    if (defaults)
        return 0;
    out.SetKeywordTable(StateKeywords());
    out.WriteKeywordLine(S_CAMERA_CURRENT);
    if (!m_forward)
        out.WriteKeywordBool(S_FORWARD, false);
    if (m_currentTick != 0)
        out.WriteKeywordInt(S_CURRENT_TICK, m_currentTick);
    if (m_currentFrame != 0.0f)
        out.WriteKeywordFloat(S_CURRENT_FRAME, m_currentFrame);
    if (m_changeCoefficient != 0.01f)
        out.WriteKeywordFloat(S_CHANGE_KOEF, m_changeCoefficient);
    if (m_playing)
        out.WriteKeywordBool(S_PLAYING, true);
    out.WriteKeywordLine(S_END_OF_CAMERA_CURRENT);
    return 0;
}

// Fields missing from the record keep their present values, and SaveState leaves out defaults, so
// the camera should be in its default state before this call. Tick and frame are read separately
// and not checked against each other.
int SceneCamera::LoadState(Loader& loader)
{
    loader.SetKeywordTable(StateKeywords());
    if (loader.ReadKeyword() != S_CAMERA_CURRENT)
        return OLK_REPORT("CAMERA_CURRENT record expected in %s", FileOf(loader));
    for (;;) {
        switch (loader.ReadKeyword()) {
        case S_FORWARD: m_forward = loader.ReadBool(); break;
        case S_CURRENT_TICK: m_currentTick = loader.ReadInt(); break;
        case S_CURRENT_FRAME: m_currentFrame = loader.ReadFloat(); break;
        case S_CHANGE_KOEF: m_changeCoefficient = loader.ReadFloat(); break;
        case S_PLAYING: m_playing = loader.ReadBool(); break;
        case S_END_OF_CAMERA_CURRENT: return 0;
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in CAMERA_CURRENT in %s",
                              loader.LastWord() ? loader.LastWord() : "", FileOf(loader));
        }
    }
}
