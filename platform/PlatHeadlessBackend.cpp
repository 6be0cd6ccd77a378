// The backend without a display: windows are records only, input comes from posts and injections.

#include "platform/PlatInternal.h"

namespace plat::detail {

namespace {

// The screen that headless windows are centred on.
constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;

class HeadlessBackend final : public BackendImpl
{
public:
    Backend Kind() const override { return Backend::Headless; }

    bool CreateNative(WindowRecord& record) override
    {
        WindowDesc& desc = record.desc;
        if (desc.openGL) {
            SetLastErrorText("the headless backend has no OpenGL");
            return false;
        }
        if (desc.fullScreen) {
            desc.x = 0;
            desc.y = 0;
        }
        if (desc.x == WINDOW_POS_CENTERED)
            desc.x = (SCREEN_WIDTH - desc.width) / 2;
        if (desc.y == WINDOW_POS_CENTERED)
            desc.y = (SCREEN_HEIGHT - desc.height) / 2;
        return true;
    }

    void DestroyNative(WindowRecord&) override {}
    void ShowNative(WindowRecord&, int) override {}
    void SetTitleNative(WindowRecord&) override {}
    void SetSizeNative(WindowRecord&) override {}
    void SetPosNative(WindowRecord&) override {}
    void Pump() override {}
    void WaitForEvent(int) override {}
    void Wake() override {}
};

} // namespace

std::unique_ptr<BackendImpl> MakeHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

} // namespace plat::detail
