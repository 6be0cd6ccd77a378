#pragma once

class CMDSStream;

// The common base of the strategic game, the globe and the tactical game: a layer of the running game
// that can be suspended while another layer has the screen, and that saves and loads itself through
// one LoadSave (flags: load 1, save 2, open record 4, close record 8; pass mask: bit 0 configuration
// content, bit 1 saved state). A new layer starts suspended. Main thread only.
class CGameLayer
{
public:
    CGameLayer() = default;
    virtual ~CGameLayer() = default;
    CGameLayer(const CGameLayer&) = delete;
    CGameLayer& operator=(const CGameLayer&) = delete;

    // -1 here: a layer without records of its own reads and writes nothing.
    virtual int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask = -1)
    {
        (void)flags, (void)stream, (void)fieldName, (void)passMask;
        return -1;
    }
    virtual void OnSuspend() = 0;
    virtual void OnResume() = 0;

    // Neither looks at the flag first: a caller that must not suspend twice tests IsSuspended.
    void Suspend()
    {
        m_suspended = true;
        OnSuspend();
    }
    void Resume()
    {
        m_suspended = false;
        OnResume();
    }
    bool IsSuspended() const { return m_suspended; }

private:
    bool m_suspended = true;
};
