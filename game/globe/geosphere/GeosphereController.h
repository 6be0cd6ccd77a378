#pragma once

// The globe's camera: the scene camera stays put and the globe turns, tilts and zooms. Every request
// (a key step, a wheel step, a look at a point) sets a target and starts a timed move that
// accelerates linearly for the first half of the duration and decelerates to rest in the second, so
// the globe glides; a new request during a move starts from the speed reached. Angles are float
// degrees, times int milliseconds of the caller's clock. Also gives the globe's, the glow's and the
// sun's matrices and picks the globe point under a ray. Main thread.

#include <vector>

class CMDSStream;
class Matrix4;

class GeosphereController
{
public:
    enum HeldKey { HELD_ZOOM_IN, HELD_ZOOM_OUT, HELD_SPIN_MINUS, HELD_SPIN_PLUS, HELD_TILT_PLUS,
                   HELD_TILT_MINUS, HELD_COUNT };

    static constexpr float NORMAL_STEP = 25.0f;
    static constexpr float MYRMECOL_STEP = 10.0f;
    static constexpr int MOVE_DURATION = 800;

    GeosphereController();

    void SetNormalMode();       // step 25, the seven zoom steps, duration 800
    void SetMyrmecolMode();     // the same with step 10 and the Myrmecol limits on targets
    void Reset();               // zoom step 0, every angle, speed and distance 0, keys released, at rest
    void SetClockBase(int now);
    // Acts only for a state load (context 2): normal mode, the zoom of the loaded step, and the
    // target on the current view; the controller rests there.
    void ResetAfterLoad(int context);

    // Sets the target only; the caller starts the move. Myrmecol mode limits tilt and spin.
    void SetTarget(float spin, float tilt, int step);
    void StartMove(int now);

    void ZoomOut(int n, int now);
    void ZoomIn(int n, int now);
    void SpinMinus(int n, int now);
    void SpinPlus(int n, int now);
    void TiltPlus(int n, int now);      // target tilt at most 90
    void TiltMinus(int n, int now);     // target tilt at least -90
    void GoTo(float spin, float tilt, int now);
    void JumpTo(float spin, float tilt);
    void ZoomOutForScreen(int now);     // to step 0, remembering the step
    void ZoomBack(int now);             // to the remembered step
    // The step of a held key starts only when the key was not already held.
    void Hold(HeldKey key, int now);
    void StopMotion();                  // releases every held key
    // Turns the picked point to the front; a ray that misses changes nothing.
    void LookAt(float ox, float oy, float oz, float ex, float ey, float ez, int now, float radius);

    void Update(int now);

    void GetGlobeMatrix(Matrix4& out, const Matrix4& camera) const;
    void GetGlowMatrix(Matrix4& out, const Matrix4& camera) const;
    // Light for game time t (seconds): the turn of the day and the tilt of the season.
    static void GetSunMatrix(Matrix4& out, int gameSeconds);
    // The point where the ray from origin towards end first meets the sphere of the radius about
    // the origin of coordinates, in degrees. false, outputs untouched, when it misses or the ray
    // has no length.
    static bool Pick(float& longitude, float& latitude, const float origin[3], const float end[3],
                     float radius);

    // Record "GeosphereController"; state content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    float zoomFactor = 0;
    float xrot = 0;
    float yrot = 0;
    float zrot = 0;
    float desiredZoom = 0;
    float desiredXRot = 0;
    float desiredYRot = 0;
    float desiredRot = 0;
    float rotationStep = NORMAL_STEP;
    int duration = MOVE_DURATION;
    float zoomFactorVMax = 0, xrotMax = 0, yrotMax = 0, zrotMax = 0;
    float oldZoomFactor = 0, oldXRot = 0, oldYRot = 0, oldRot = 0;
    float zoomFactorV0 = 0, xrotV0 = 0, yrotV0 = 0, zrotV0 = 0;
    float zoomFactorS = 0, xrotS = 0, yrotS = 0, zrotS = 0;
    int desiredZoomStep = 0;
    int moveStart = 0;
    std::vector<float> zoomSteps;
    bool held[HELD_COUNT] = {};
    bool heldBefore[HELD_COUNT] = {};
    bool moving = false;
    bool myrmecolMode = false;
    int savedZoomStep = 0;

private:
    void StepHeld(HeldKey key, int now);
    float ZoomOfStep(int step) const;
    int ClampStep(int step) const;
};
