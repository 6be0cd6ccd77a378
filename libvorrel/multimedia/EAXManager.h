#pragma once

// The sound engine's place for environmental reverb. This system never enables it: no effect
// entry point is obtained and no slot or preset exists, so routing a source reports success at once
// and releasing slot references does nothing. The engine creates it with its pools and still calls it.
class EAXManager
{
public:
    EAXManager();
    ~EAXManager();

    bool IsEnabled() const { return m_enabled; }
    bool RouteSource(int source, int slotRefA, int slotRefB, bool reset, bool clear);
    void ReleaseSlotRefs(int slotRefA, int slotRefB);
    void Shutdown();

private:
    bool m_enabled = false;
};
