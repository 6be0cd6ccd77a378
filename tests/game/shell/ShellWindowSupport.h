#pragma once

// The game application started as the program starts it, keeping the application commands it
// dispatches, with the menus' definitions replaced by the test's own where a test gives them (a patch
// archive in the working directory laid over the packed data). Keys reach the windows through the
// window manager, as the desktop window delivers them.

#include "game/shell/app/CGameApp.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/shell/ShellTestApp.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace shellwin {

class RecordingGameApp : public CGameApp
{
public:
    int DispatchCommand(int code, void* sender, int extra) override
    {
        dispatched.push_back(code);
        senders.push_back(sender);
        return CGameApp::DispatchCommand(code, sender, extra);
    }

    std::vector<int> dispatched;
    std::vector<void*> senders;
};

// Writes mod_windows.vfs with the files given (archive path, bytes), CR LF line ends for text.
inline void MakePatch(std::initializer_list<std::pair<const char*, std::string>> files)
{
    olk::CFatVirtualFileSystem archive("mod_windows.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
    for (const auto& [path, bytes] : files) {
        std::string dir = path;
        dir.erase(dir.rfind('/'));
        archive.ForceDir(dir.c_str());
        const int handle = archive.Open(path, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
        archive.Write(handle, bytes.data(), int(bytes.size()));
        archive.Close(handle);
    }
}

struct WindowFixture
{
    // Starts without the intro; the windows are made on first use, after the patch is laid over.
    bool Start(bool intro = false, bool videoCaption = false)
    {
        shell.makeGame = [] { return new RecordingGameApp; };
        if (!shell.Start([intro, videoCaption](ConfigFile& config) {
                config.SetBool("nointro", !intro);
                config.SetBool("loadall", false);
                config.SetBool("video_caption", videoCaption);
            }))
            return false;
        game = static_cast<RecordingGameApp*>(shell.game);
        return true;
    }

    // A key pressed and released once the input barrier that showing a window raises has fallen.
    void Key(int key)
    {
        for (int pass = 0; pass < 100 && game->IsInputBarrierRaised(); ++pass)
            shell.App().PumpMessage();
        game->HandleEvent(GUIWndManager::EV_KEY_DOWN, key, 0, 0, false, true);
        game->HandleEvent(GUIWndManager::EV_KEY_UP, key, 0, 0, false, true);
    }

    // Dispatches the first queued command, as the message loop does; false when none is queued.
    bool DispatchOne()
    {
        GUIWndManager* manager = game;
        if (!manager->HasQueuedCommands())
            return false;
        manager->HandleEvent(GUIWndManager::EV_COMMAND, 0, 0, 0, false, true);
        return true;
    }

    // Frames of the whole application: queued commands, updates, drawing.
    void Frames(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            shell.Frame();
    }

    ShellTestApp shell;
    RecordingGameApp* game = nullptr;   // owned by the window
};

} // namespace shellwin
