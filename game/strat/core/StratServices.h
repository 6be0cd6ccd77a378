#pragma once

// What the strategic model asks of the application around it: the language pack, the GUI time,
// seeds, the modal state and message dialogs of the window manager, the profile's difficulty and
// the configuration. The default answers reach the running application (and are empty without
// one); tests install their own to drive time and read the dialogs that were asked for. Main
// thread only.

#include <cstdint>

class ConfigFile;
namespace olk { class CWString; }

class IStratServices
{
public:
    virtual ~IStratServices() = default;

    // The text of the key in the package of the current language: true; otherwise out is the key
    // widened and the answer false (also without a language pack).
    virtual bool Translate(const char* package, const char* key, olk::CWString& out) const;
    virtual uint32_t GetGUITime() const;                           // milliseconds
    virtual int32_t NewRandomSeed();
    virtual bool IsModalDialogOpen() const;
    // Runs the message dialog of the kind (3 scroll dialog, 4 standard) with the texts; the
    // pressed button's bit, 0 without a window manager.
    virtual int ShowMessageDialog(int flags, int kind, const char16_t* caption, const char16_t* body);
    // The game application's current profile's, 0..3 (1 with no profile selected); 0 without a
    // game application.
    virtual int GetDifficulty() const;
    virtual ConfigFile* GetConfig() const;   // null without an application

    // The installed services (not owned), or the defaults.
    static IStratServices& Get();
    static void Install(IStratServices* services);   // null: the defaults again
};
