#pragma once

// The unit's link for mind control: who owns it. It holds no state of its own yet, and its record
// "MindControler" has no keys. Main thread.

class CMDSStream;
class CTactUnit;

class MindControler
{
public:
    void SetOwner(CTactUnit* unit) { m_owner = unit; }
    CTactUnit* GetOwner() const { return m_owner; }
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

private:
    CTactUnit* m_owner = nullptr;
    CMDSStream* m_stream = nullptr;
};
