#pragma once

// The process's one animation system, made by the game root before the configuration database and
// destroyed after it. The character animation fills it; until then it holds only its creation
// argument. Main thread only.
class CBasicAnimSystem
{
public:
    // Destroys the system there is, then makes a new one.
    static void Create(int mode);
    // Destroys the system there is; nothing without one.
    static void Destroy();
    static CBasicAnimSystem* Get() { return s_instance; }

    int GetMode() const { return m_mode; }

private:
    explicit CBasicAnimSystem(int mode) : m_mode(mode) {}

    static inline CBasicAnimSystem* s_instance = nullptr;
    int m_mode = 0;
};
