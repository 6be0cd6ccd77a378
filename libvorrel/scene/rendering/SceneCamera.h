#pragma once

// The camera a scene owns and renders with: a perspective or orthographic projection, a view matrix,
// an optional key-framed camera animation with its playback state, the CAMERA record and its
// CAMERA_CURRENT state record, and numbered camera commands whose behaviour derived cameras supply.
// Readers return 0 or -1 (reported, with the reason, through the assertion facility). Angles are
// degrees in memory and radians in files; times are milliseconds.

#include "libvorrel/scene/rendering/FrustumSupplier.h"

class Animation;

class SceneCamera : public FrustumSupplier
{
public:
    // Command codes of SceneCamera::Command.
    enum Command
    {
        CMD_START_DRAG = 1, CMD_STOP_DRAG, CMD_DRAG, CMD_ENABLE_PAN, CMD_DISABLE_PAN, CMD_PAN_BY, CMD_ZOOM_FOV,
        CMD_SET_TURN, CMD_TURN_FIRST = 9, CMD_TURN_LAST = 14, CMD_STOP_TURN = 15, CMD_STOP_TURN_LAST = 18,
        CMD_SET_MOVE = 19, CMD_MOVE_FIRST = 20, CMD_MOVE_LAST = 25, CMD_STOP_MOVE = 26, CMD_STOP_MOVE_LAST = 29,
        CMD_ZOOM_DISTANCE = 30, CMD_SLOW_ON = 33, CMD_SLOW_OFF = 34, CMD_NOTHING = 35, CMD_LOCK = 36,
        CMD_RESET_DEFAULT = 37,
    };

    SceneCamera();
    ~SceneCamera() override;

    int Load(Loader& loader) override;              // the CAMERA record
    int Save(MDSOutStream& out) override;
    void SetViewport(int x, int y, int width, int height) override;
    void Apply() override;
    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    virtual int LoadState(Loader& loader);          // the CAMERA_CURRENT record
    virtual int SaveState(MDSOutStream& out);       // nothing at all when every value is a default
    virtual void Reset();
    virtual Vector3 GetViewTranslation() const;     // a view matrix must exist
    virtual void GetViewRotation(float out[4]) const;   // axis x, y, z and the angle in radians
    virtual void SetViewMatrix(const Matrix4* matrix);  // null deletes it
    virtual void LookAt(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz);
    virtual void LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
    virtual void Update(int milliseconds);
    virtual bool IsDragging() const { return false; }
    virtual void SetSlowMode(bool on) { m_slowMode = on; }

    // Command operations: nothing in a plain camera.
    virtual void CommandHook(int) {}
    virtual void StartDrag() {}
    virtual void StopDrag() {}
    virtual void Drag(int, int) {}
    virtual void EnablePan() {}
    virtual void DisablePan() {}
    virtual void PanBy(const Vector3&) {}
    virtual void Zoom(float) {}
    virtual void SetTurnVelocity(const Vector3&) {}
    virtual void TurnCommand(int) {}                // codes 9 to 14
    virtual void StopTurnCommand(int) {}            // codes 15 to 18
    virtual void SetMoveVelocity(const Vector3&) {}
    virtual void MoveCommand(int) {}                // codes 20 to 25
    virtual void StopMoveCommand(int) {}            // codes 26 to 29
    virtual void ZoomDistance(float) {}
    virtual void SlowModeCommand(bool) {}           // codes 33 and 34
    virtual void ResetToDefault() {}
    virtual void SetLocked(bool locked) { m_locked = locked; }

    // A locked camera refuses every code but 36 (and answers true); an unknown code answers code - 1.
    bool Command(int code, void* argument, int a, int b, int value, bool flag);
    bool SendCommand(int code);
    bool SendCommandValue(int code, int value);   // for codes 7 and 30 the bits of a float

    int LoadFromFile(const char* fileName);       // -1 when the file cannot be opened
    void SetFov(float horizontalDegrees);
    Vector3& GetEyeAndRotation(Vector3& eye, float rotation[4]) const;   // rotation angle in degrees
    Vector3& GetEyePosition(Vector3& out) const;
    void StopAndRewind();
    void StopAtEnd();
    bool IsAnimationAtEnd() const;

    const Matrix4* GetViewMatrix() const { return m_view; }
    const Animation* GetAnimation() const { return m_animation; }
    float GetFov() const { return m_fov; }
    void SetFovDirect(float fov) { m_fov = fov; DropProjectionCache(); m_changed = true; }
    const char* GetName() const { return m_name.c_str(); }
    bool IsLocked() const { return m_locked; }
    bool IsSlowMode() const { return m_slowMode; }
    bool IsPlaying() const { return m_playing; }
    void SetPlaying(bool playing) { m_playing = playing; }
    bool IsForward() const { return m_forward; }
    void SetForward(bool forward) { m_forward = forward; }
    float GetCurrentFrame() const { return m_currentFrame; }
    int GetCurrentTick() const { return m_currentTick; }
    int GetPlayTime() const { return m_playTime; }
    int GetKeyCount() const { return m_keyCount; }
    float GetZoom() const { return m_zoom; }
    bool IsPerspective() const { return m_perspective; }
    void SetPerspective(bool on) { m_perspective = on; DropProjectionCache(); m_changed = true; }
    void SetClipRange(double nearDistance, double farDistance);
    bool HasProjectionCache() const { return m_projectionCache != nullptr; }

protected:
    void DropProjectionCache();
    void PlayAnimation(int milliseconds);
    const Matrix4* GetMatrixInUse(Matrix4& storage) const;   // animation frame, view, or null

    Matrix4* m_view = nullptr;               // owned
    Animation* m_animation = nullptr;        // owned
    bool m_explicitBounds = false;
    float m_bounds[6] = {0, 0, 0, 0, 0, 0};
    float* m_projectionCache = nullptr;      // 16 floats, owned
    bool m_slowMode = false;
    float m_exportVersion = 4.0f;
    olk::CAString m_name;
    float m_fov = 53.0f;
    bool m_forward = true;
    int m_animStart = 0;
    int m_keyCount = 0;
    float m_currentFrame = 0.0f;
    float m_changeCoefficient = 0.01f;
    float m_zoom = 0.0f;
    int m_playTime = 0;
    bool m_playing = false;
    int m_currentTick = 0;
    double m_near = 1.0;
    double m_far = 50000.0;
    bool m_perspective = true;
    bool m_locked = false;
};
