/*
 * Checks the window and message layer on the headless backend: posting, peeking, sending,
 * dispatching, window state changes and the queue of each thread. The fixture starts the layer
 * before a test and shuts it down after, and makes windows whose procedure appends each call to
 * one shared list. Tests post or send, pump the queue and compare that list with what they expect,
 * clearing it first where the WM_CREATE of a new window would get in the way. The list has no
 * lock, so only one thread may run the procedure at a time. The last two tests use no fixture and
 * start no backend.
 */
#include "platform/PlatMessage.h"
#include "platform/PlatThread.h"
#include "platform/PlatWindow.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace {

// One call of RecordingProc, or in the thread test one message taken from the queue.
struct Received
{
    plat::WindowHandle window;
    uint32_t message;
    plat::WParam wParam;
    plat::LParam lParam;
    // Compares all four members, so EXPECT_EQ on two vectors checks values, order and number of
    // messages at once.
    bool operator==(const Received&) const = default;
};

// Global because a plain procedure function has nowhere else to keep it; it outlives a test, which
// is why SetUp clears it.
std::vector<Received> s_received;
// The answer to WM_CREATE: 0 accepts the window, -1 refuses it.
plat::LResult s_createResult = 0;

// Records before it answers, so a nested call, such as the WM_DESTROY caused by WM_CLOSE, stands
// after its cause. Other messages return wParam + 1, which tells a real answer (41 gives 42) from
// the 0 of a failed send.
plat::LResult RecordingProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam)
{
    s_received.push_back({window, message, wParam, lParam});
    if (message == plat::WM_CREATE)
        return s_createResult;
    // The default handling of WM_CLOSE destroys the window, which calls this procedure again with
    // WM_DESTROY.
    if (message == plat::WM_CLOSE)
        return plat::DefWindowProc(window, message, wParam, lParam);
    return static_cast<plat::LResult>(wParam) + 1;
}

class PlatMessage : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running; TearDown still runs.
        ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
        s_received.clear();
        s_createResult = 0;
    }
    void TearDown() override { plat::Shutdown(); }

    // Uses EXPECT because ASSERT needs a function returning void, so a failed creation hands null
    // back to the test.
    plat::WindowHandle MakeWindow(int width = 320, int height = 200)
    {
        plat::WindowDesc desc;
        desc.title = "test";
        desc.width = width;
        desc.height = height;
        desc.proc = RecordingProc;
        plat::WindowHandle window = plat::CreateWindow(desc);
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Drains the calling thread's queue; returns the exit code of WM_QUIT, or -1 without one.
    int RunLoop()
    {
        plat::Message msg;
        for (;;) {
            // Waits while the queue is empty, so a quit request must already be posted or still on
            // its way, or the loop would not end.
            int result = plat::GetMessage(msg, nullptr, 0, 0);
            if (result == 0)
                return static_cast<int>(msg.wParam);
            if (result < 0)
                return -1;
            plat::TranslateMessage(msg);
            plat::DispatchMessage(msg);
        }
    }
};

TEST_F(PlatMessage, PostedMessagesReachTheProcedureInOrderWithTheirValues)
{
    plat::WindowHandle first = MakeWindow();
    plat::WindowHandle second = MakeWindow();
    ASSERT_EQ(s_received.size(), 2u);   // WM_CREATE of each
    // WM_CREATE is recorded although nothing was pumped: the procedure is called inside
    // CreateWindow.
    EXPECT_EQ(s_received[0], (Received{first, plat::WM_CREATE, 0, 0}));
    s_received.clear();

    // The quit request is posted first but comes last, after every waiting message.
    plat::PostQuitMessage(7);
    // Values picked to expose damage on the way: a wParam wider than 16 bits, negative lParams,
    // and two windows taking turns so that a wrong target or order shows.
    const std::vector<Received> posted = {
        {first, plat::WM_KEYDOWN, 16, 0x00010001},
        {second, plat::WM_APP, 0x00E90041, -5},
        {first, plat::WM_APP_GUI_EVENT, 0, 0},
        {second, plat::WM_MOUSEWHEEL, plat::MakeWParam(0, -120), plat::MakeLParam(-3, 40)},
        {first, plat::WM_APP_EXIT, 3, 0},
    };
    for (const Received& r : posted)
        ASSERT_TRUE(plat::PostMessage(r.window, r.message, r.wParam, r.lParam));

    EXPECT_EQ(RunLoop(), 7);
    EXPECT_EQ(s_received, posted);
    // -120 is stored as the word 0xFF88 and must come back signed, not as 65416.
    EXPECT_EQ(plat::SignedHiWord(s_received[3].wParam), -120);
    EXPECT_EQ(plat::SignedLoWord(static_cast<uintptr_t>(s_received[3].lParam)), -3);
}

TEST_F(PlatMessage, PeekFiltersByWindowAndRangeAndLeavesWithoutRemove)
{
    plat::WindowHandle first = MakeWindow();
    plat::WindowHandle second = MakeWindow();
    plat::PostMessage(first, plat::WM_CHAR, 'a', 1);
    plat::PostMessage(first, plat::WM_KEYDOWN, 'B', 2);
    plat::PostMessage(second, plat::WM_CHAR, 'c', 3);
    plat::PostQuitMessage(0);

    plat::Message msg;
    for (int i = 0; i < 2; ++i) {   // looking twice finds the same message
        // The window and the range together skip two older messages of the first window to reach
        // 'c'.
        ASSERT_TRUE(plat::PeekMessage(msg, second, plat::WM_CHAR, plat::WM_CHAR, plat::PM_NOREMOVE));
        EXPECT_EQ(msg.window, second);
        EXPECT_EQ(msg.wParam, plat::WParam('c'));
    }
    ASSERT_TRUE(plat::PeekMessage(msg, first, plat::WM_KEYDOWN, plat::WM_KEYDOWN, plat::PM_REMOVE));
    EXPECT_EQ(msg.lParam, 2);
    // The only WM_KEYDOWN was removed just above, so the same filter now finds none.
    EXPECT_FALSE(plat::PeekMessage(msg, first, plat::WM_KEYDOWN, plat::WM_KEYDOWN, plat::PM_REMOVE));
    // WM_QUIT has no window: a window filter never returns it.
    EXPECT_FALSE(plat::PeekMessage(msg, second, plat::WM_QUIT, plat::WM_QUIT, plat::PM_REMOVE));

    // Taking 'B' from between them leaves the other two in the order they were posted.
    const plat::WParam expected[] = {'a', 'c'};
    for (plat::WParam character : expected) {
        ASSERT_TRUE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE));
        EXPECT_EQ(msg.message, plat::WM_CHAR);
        EXPECT_EQ(msg.wParam, character);
    }
    ASSERT_TRUE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE));
    EXPECT_EQ(msg.message, plat::WM_QUIT);
    // The look before left WM_QUIT waiting; this call takes it, and after it the queue is empty.
    ASSERT_TRUE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(msg.message, plat::WM_QUIT);
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE));
}

TEST_F(PlatMessage, SendCallsTheProcedureAtOnceAndDispatchReturnsItsResult)
{
    plat::WindowHandle window = MakeWindow();
    s_received.clear();
    // 41 + 1 from RecordingProc comes straight back to the sender.
    EXPECT_EQ(plat::SendMessage(window, plat::WM_COMMAND, 41, 0), 42);
    EXPECT_EQ(plat::DispatchMessage(plat::Message{window, plat::WM_NOTIFY, 9, 0}), 10);
    EXPECT_EQ(s_received.size(), 2u);
    plat::Message msg;
    // Neither call went through the queue, so nothing is left waiting.
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE));
}

TEST_F(PlatMessage, MissingWindowsFailWithoutEffect)
{
    plat::WindowHandle window = MakeWindow();
    ASSERT_TRUE(plat::DestroyWindow(window));
    // Drops the creation and destruction records, so that the empty list at the end proves no call
    // below reached the procedure.
    s_received.clear();

    EXPECT_FALSE(plat::IsWindow(window));
    EXPECT_FALSE(plat::PostMessage(window, plat::WM_APP, 1, 2));
    EXPECT_FALSE(plat::PostMessage(nullptr, plat::WM_APP, 1, 2));
    // The procedure would have answered 1 + 1 = 2, so 0 shows that it was not called.
    EXPECT_EQ(plat::SendMessage(window, plat::WM_APP, 1, 2), 0);
    EXPECT_EQ(plat::DispatchMessage(plat::Message{nullptr, plat::WM_APP, 1, 2}), 0);
    EXPECT_FALSE(plat::DestroyWindow(window));
    EXPECT_FALSE(plat::ShowWindow(window, plat::SW_SHOW));
    EXPECT_FALSE(plat::SetWindowSize(window, 10, 10));
    // -1 is no possible size, so it shows whether a failed call wrote to its output.
    int width = -1;
    int height = -1;
    EXPECT_FALSE(plat::GetClientSize(window, width, height));
    EXPECT_EQ(width, -1);
    plat::Message msg;
    // An invalid window gives -1 at once instead of waiting, and differs from the 0 that means
    // WM_QUIT.
    EXPECT_EQ(plat::GetMessage(msg, window, 0, 0), -1);
    EXPECT_TRUE(s_received.empty());

    plat::WindowDesc noProc;
    EXPECT_EQ(plat::CreateWindow(noProc), nullptr);
    EXPECT_FALSE(plat::GetLastErrorText().empty());
}

TEST_F(PlatMessage, ProcedureRefusingCreationCancelsTheWindow)
{
    // Must be set before CreateWindow, which asks the procedure during the call.
    s_createResult = -1;
    plat::WindowDesc desc;
    desc.proc = RecordingProc;
    EXPECT_EQ(plat::CreateWindow(desc), nullptr);
    // A refused window still gets WM_DESTROY. Its handle is known only from the record, since
    // CreateWindow returned null.
    ASSERT_EQ(s_received.size(), 2u);
    EXPECT_EQ(s_received[0].message, plat::WM_CREATE);
    EXPECT_EQ(s_received[1].message, plat::WM_DESTROY);
    EXPECT_FALSE(plat::IsWindow(s_received[0].window));
}

TEST_F(PlatMessage, DefaultProcedureDestroysOnCloseAndDropsWaitingMessages)
{
    plat::WindowHandle window = MakeWindow();
    plat::WindowHandle other = MakeWindow();
    s_received.clear();
    plat::PostMessage(window, plat::WM_CLOSE, 0, 0);
    plat::PostMessage(window, plat::WM_APP, 5, 0);
    plat::PostMessage(other, plat::WM_APP, 6, 0);

    plat::Message msg;
    ASSERT_TRUE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE));
    // Runs WM_CLOSE through RecordingProc into DefWindowProc, which destroys the window before the
    // dispatch returns.
    plat::DispatchMessage(msg);
    EXPECT_FALSE(plat::IsWindow(window));
    ASSERT_EQ(s_received.size(), 2u);
    EXPECT_EQ(s_received[0], (Received{window, plat::WM_CLOSE, 0, 0}));
    EXPECT_EQ(s_received[1], (Received{window, plat::WM_DESTROY, 0, 0}));
    // The closed window's WM_APP is gone; the other window's is still there.
    ASSERT_TRUE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(msg.window, other);
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE));
}

TEST_F(PlatMessage, ShowSizeAndMoveSendTheirMessagesOnlyOnChange)
{
    plat::WindowHandle window = MakeWindow(320, 200);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(plat::GetWindowPos(window, x, y));
    EXPECT_EQ(x, (1024 - 320) / 2);   // centred on the headless screen
    s_received.clear();

    // The result tells whether the window was visible before the call, not whether the call
    // worked: new windows start hidden.
    EXPECT_FALSE(plat::ShowWindow(window, plat::SW_SHOW));
    EXPECT_TRUE(plat::ShowWindow(window, plat::SW_SHOW));
    EXPECT_TRUE(plat::ShowWindow(window, plat::SW_MINIMIZE));
    EXPECT_TRUE(plat::IsWindowMinimized(window));
    plat::ShowWindow(window, plat::SW_RESTORE);
    EXPECT_TRUE(plat::SetWindowSize(window, 640, 480));
    // Setting the size it already has succeeds but sends nothing.
    EXPECT_TRUE(plat::SetWindowSize(window, 640, 480));
    EXPECT_TRUE(plat::SetWindowPos(window, 10, -20));
    EXPECT_TRUE(plat::ShowWindow(window, plat::SW_HIDE));
    EXPECT_FALSE(plat::IsWindowVisible(window));

    // Eight calls give six messages: the second SW_SHOW and the second resize to 640 x 480 add
    // none. Restoring reports the 320 x 200 held before minimizing.
    const std::vector<Received> expected = {
        {window, plat::WM_SHOWWINDOW, 1, 0},
        {window, plat::WM_SIZE, plat::SIZE_MINIMIZED, 0},
        {window, plat::WM_SIZE, plat::SIZE_RESTORED, plat::MakeLParam(320, 200)},
        {window, plat::WM_SIZE, plat::SIZE_RESTORED, plat::MakeLParam(640, 480)},
        {window, plat::WM_MOVE, 0, plat::MakeLParam(10, -20)},
        {window, plat::WM_SHOWWINDOW, 0, 0},
    };
    EXPECT_EQ(s_received, expected);

    EXPECT_TRUE(plat::SetWindowText(window, "Fenster \xC3\xA4"));
    EXPECT_EQ(plat::GetWindowText(window), "Fenster \xC3\xA4");
}

TEST_F(PlatMessage, EachThreadHasItsOwnQueueAndAPostWakesItsWaitingLoop)
{
    // The first promise hands over the window once it exists, the second the worker's messages
    // once its loop is done.
    std::promise<plat::WindowHandle> created;
    std::promise<std::vector<Received>> received;
    plat::Thread worker;
    ASSERT_TRUE(worker.Start([&](plat::Thread&) {
        plat::WindowDesc desc;
        desc.proc = RecordingProc;   // only this thread dispatches to it while the main thread waits
        plat::WindowHandle window = plat::CreateWindow(desc);
        std::vector<Received> seen;
        created.set_value(window);
        plat::Message msg;
        // The loop stores messages itself and dispatches none, so the shared list sees only the
        // creation and destruction of this window.
        while (plat::GetMessage(msg, nullptr, 0, 0) > 0) {
            seen.push_back({msg.window, msg.message, msg.wParam, msg.lParam});
            if (msg.message == plat::WM_APP_EXIT)
                plat::PostQuitMessage(static_cast<int>(msg.wParam));
        }
        // GetMessage returned 0 but still filled in WM_QUIT, with the 4 from WM_APP_EXIT as its
        // exit code.
        seen.push_back({nullptr, msg.message, msg.wParam, 0});
        plat::DestroyWindow(window);
        received.set_value(seen);
    }));
    plat::WindowHandle window = created.get_future().get();
    ASSERT_NE(window, nullptr);

    // Posted here, but queued for the thread that created the window.
    ASSERT_TRUE(plat::PostMessage(window, plat::WM_APP, 42, 0));
    ASSERT_TRUE(plat::PostMessage(window, plat::WM_APP_EXIT, 4, 0));
    plat::Message msg;
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE));   // nothing for this thread

    const std::vector<Received> expected = {
        {window, plat::WM_APP, 42, 0},
        {window, plat::WM_APP_EXIT, 4, 0},
        {nullptr, plat::WM_QUIT, 4, 0},
    };
    EXPECT_EQ(received.get_future().get(), expected);
    // The worker uses this test's locals by reference, so it must end before they go.
    EXPECT_TRUE(worker.Join());
}

TEST(PlatMessageWithoutBackend, WindowsNeedAStartedLayer)
{
    plat::WindowDesc desc;
    desc.proc = RecordingProc;
    // Holds after fixture tests too, since their TearDown shuts the layer down.
    EXPECT_FALSE(plat::IsStarted());
    EXPECT_EQ(plat::CreateWindow(desc), nullptr);
    // Thread messages work without a backend.
    plat::PostThreadMessage(plat::WM_APP, 1, 2);
    plat::Message msg;
    ASSERT_TRUE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(msg.message, plat::WM_APP);
    EXPECT_EQ(msg.window, nullptr);
}

TEST(PlatMessageWords, PackAndUnpackSignedWords)
{
    struct Case { int low; int high; };
    // The limits of a signed 16-bit word and mixed signs: {-32768, 32767} packs to 0x7FFF8000, and
    // a negative half must not spill into the other.
    const Case cases[] = {{0, 0}, {1, -1}, {-32768, 32767}, {1023, 767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << "," << c.high);
        plat::LParam packed = plat::MakeLParam(c.low, c.high);
        EXPECT_EQ(plat::SignedLoWord(static_cast<uintptr_t>(packed)), c.low);
        EXPECT_EQ(plat::SignedHiWord(static_cast<uintptr_t>(packed)), c.high);
    }
}

} // namespace
