#pragma once

// The whole start and end of the game around its main loop, kept apart from main() so that a test or
// a bench can start the game in-process on the packed data.

#include "app/StartOptions.h"

#include <memory>

class BasicApp;
class CGameApp;
class MainDesktopWnd;

constexpr int EXIT_NO_GAME_DATA = 66;

// Opens "GameData.vfs" of the working directory as the process's archive file system and lays the
// "mod*.vfs" archives over it. False (and no archive file system) when the archive cannot be read.
bool InitVFS();
// Deletes the archive file system.
void CloseVFS();

// The running game: the engine application, the game application (owned by the main window) and the
// main window (owned by the engine application).
struct GameStart
{
    std::unique_ptr<BasicApp> app;
    CGameApp* game = nullptr;
    MainDesktopWnd* window = nullptr;
    StartOptions options;
};

// The process-wide state a game starts from, put back as a fresh process has it: the GUI time, the
// item numbering, the shared generator and the private generators of the unit definitions' soldier
// choice and of the scene's "Destruct" choice. With it the same seed and the same recorded input play
// the same game also when one process starts the game again.
void ResetProcessGameState();
// From the engine application to the shown main window, after InitVFS and the platform's start-up:
// the engine application reads "config.cfg" and the command line, the options are read, the game
// application is made with its profile manager, and the main window is created and shown, which
// runs the game application's initialisation.
void StartGame(const char* commandLine, GameStart& start);
// The end after the main loop: the remote-data networking is closed and the engine application
// deleted, with it the windows and the game application.
void StopGame(GameStart& start);
