// The backend without a display: windows are records only, input comes from posts and injections.
// OpenGL windows get contexts without a driver (see PlatGL.h).

#include "platform/PlatInternal.h"

#include <array>
#include <map>

namespace plat::detail {

namespace {

// The screen that headless windows are centred on.
constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;

// Gamma ramps are the only state held here. The calls that act on a display do nothing, and those
// that return a bool report success, so callers take the same path as with a real screen.
class HeadlessBackend final : public BackendImpl
{
public:
    Backend Kind() const override { return Backend::Headless; }

    bool CreateNative(WindowRecord& record) override
    {
        WindowDesc& desc = record.desc;
        if (desc.fullScreen) {
            desc.x = 0;
            desc.y = 0;
        }
        // The result is written back to the record, which later serves to turn client positions
        // into screen positions. An 800 x 600 window lands at (1024 - 800) / 2 = 112 and (768 -
        // 600) / 2 = 84; one larger than the screen gets a negative origin.
        if (desc.x == WINDOW_POS_CENTERED)
            desc.x = (SCREEN_WIDTH - desc.width) / 2;
        if (desc.y == WINDOW_POS_CENTERED)
            desc.y = (SCREEN_HEIGHT - desc.height) / 2;
        return true;
    }

    // Without the erase, a later window with the same handle value would inherit the old ramp.
    void DestroyNative(WindowRecord& record) override { m_ramps.erase(record.handle); }
    void ShowNative(WindowRecord&, int) override {}
    void SetTitleNative(WindowRecord&) override {}
    bool SetIconNative(WindowRecord&, int, int, const uint8_t*) override { return true; }   // nothing shows it
    void SetSizeNative(WindowRecord&) override {}
    void SetPosNative(WindowRecord&) override {}
    void Pump() override {}
    void WaitForEvent(int) override {}
    void Wake() override {}

    bool EnumMode(int modeNumber, DisplayMode& mode) override
    {
        // One mode exists, so a caller counting up from 0 stops at 1.
        if (modeNumber != 0 && modeNumber != ENUM_CURRENT_SETTINGS)
            return false;
        mode = DisplayMode{SCREEN_WIDTH, SCREEN_HEIGHT, 32, 60};
        return true;
    }

    void ApplyFullScreenMode(const DisplayMode*) override {}

    // The ramp is only stored: a window starts with the identity ramp.
    bool GetGamma(WindowRecord& record, uint16_t* ramp) override
    {
        // The caller's buffer must hold all 768 entries, 256 for each of three channels.
        const Ramp& stored = RampOf(record.handle);
        std::copy(stored.begin(), stored.end(), ramp);
        return true;
    }

    bool SetGamma(WindowRecord& record, const uint16_t* ramp) override
    {
        Ramp& stored = RampOf(record.handle);
        std::copy(ramp, ramp + stored.size(), stored.begin());
        return true;
    }

    bool WarpCursor(int, int) override { return true; }
    void ShowCursorNative(bool) override {}

private:
    using Ramp = std::array<uint16_t, 3 * 256>;

    Ramp& RampOf(WindowHandle window)
    {
        auto it = m_ramps.find(window);
        if (it == m_ramps.end()) {
            Ramp identity;
            // The factor 257 stretches 8 bits over 16: 0 stays 0, 128 becomes 32896 and 255
            // becomes 65535. The modulo restarts the slope for each channel.
            for (size_t i = 0; i < identity.size(); ++i)
                identity[i] = static_cast<uint16_t>((i % 256) * 257);
            it = m_ramps.emplace(window, identity).first;
        }
        return it->second;
    }

    std::map<WindowHandle, Ramp> m_ramps;
};

} // namespace

std::unique_ptr<BackendImpl> MakeHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

} // namespace plat::detail
