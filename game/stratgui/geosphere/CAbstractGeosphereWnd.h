#pragma once

// The base of the two globe windows (the globe window and the Myrmecol window): the strategic game,
// the key-binding table and the save manager the application gives them, quick save and quick load,
// the handlers and mechanisms both windows share (system menu, encyclopaedia, options, the watched
// key-binding commands, wheel zoom, the pick ray under the mouse, movable panel positions). A globe
// window never switches screens itself: it posts an application command with itself as sender. The
// application's shell sees the window as its home screen (CGlobeScreen): its Leave and Return are
// the shell's DeactivateHome and ActivateHome, SetScreen its SetReturnMode and the panel positions
// are stored by StoreCameraSettings. Main thread only.

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include <vector>

class CGeosphere;
class CKeyBindings;
class CSaveManager;
class CStratGame;
class GeosphereController;

// The pick ray of a window pixel (x, y counted from the bottom) unprojected at both ends of the
// depth range, as gluUnProject does: the model-view and projection matrices column-major, the
// viewport (x, y, width, height). False, outputs untouched, for a viewport without area, equal depth
// ends or a matrix that cannot be inverted.
bool UnprojectPickRay(int x, int y, const double modelView[16], const double projection[16], const int viewport[4],
                      double depthNear, double depthFar, float nearPoint[3], float farPoint[3]);

class CAbstractGeosphereWnd : public CGlobeScreen
{
public:
    // Application commands the globe windows post.
    enum Command
    {
        CMD_SYSTEM_MENU = 19, CMD_GLOSSARY = 44, CMD_SQUAD_MANAGEMENT = 46, CMD_OPTIONS = 86,
        CMD_QUICK_LOAD_STRATEGIC = 96, CMD_QUICK_LOAD_TACTICAL = 97,
    };
    // GUI events the windows bind.
    enum Event
    {
        EV_PRESSED = 4, EV_CLICKED = 5, EV_LEFT_HELD_BUTTON = 6, EV_CHECKED = 10, EV_UNCHECKED = 11, EV_TIMER = 16,
        EV_DEACTIVATED = 17, EV_DOUBLE_CLICK = 28,
    };
    // Key-binding positions the windows watch.
    enum WatchedCommand { WC_QUICK_LOAD = 0, WC_QUICK_SAVE = 1, WC_BASE_CAMERA_ROTATE = 29 };

    explicit CAbstractGeosphereWnd(GUIScreen* desktop);
    ~CAbstractGeosphereWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // The shell's names of the window's operations.
    void SetKeyBindings(CKeyBindings* bindings) override { m_keyBindings = bindings; }
    void DeactivateHome() override { Leave(); }
    void ActivateHome() override { Return(); }
    void StoreCameraSettings() override { SavePanelPositions(); }

    virtual void Leave() = 0;
    virtual void Return() = 0;
    virtual void QuickSave();
    // True when a quick save exists (its command was posted for a known save type).
    virtual bool QuickLoad();
    virtual void RegisterBindings() = 0;
    virtual void FreeBindings();
    virtual void SavePanelPositions() = 0;

    CStratGame* GetStratGame() const { return m_stratGame; }
    CGeosphere* GetGeosphere() const;
    CKeyBindings* GetKeyBindings() const { return m_keyBindings; }
    CSaveManager* GetSaveManager() const { return m_saveManager; }
    const CGUICmdBindingTable& GetBindings() const { return m_bindings; }

    // The shared handlers.
    void OnSystemMenu(CGUIHierarchyObject* sender);
    void OnGlossary(CGUIHierarchyObject* sender);
    void OnOptions(CGUIHierarchyObject* sender);
    void OnQuickLoadClicked(CGUIHierarchyObject* sender);
    void OnQuickSaveClicked(CGUIHierarchyObject* sender);
    void OnSquadManagement(CGUIHierarchyObject* sender);

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // A key (or mouse button, as virtual key 1, 2 or 4) pressed or released: every watched command
    // bound to it acts, in list order; the walk stops once a quick load was posted, since the game
    // it would go on with is about to be replaced.
    virtual void OnMouseButton(int key, int modifiers, bool pressed);
    // One zoom level per wheel event, out for a negative count, else in; consumed (0).
    int OnWheel(int steps) override;

    // The pick ray under the window pixel (y from the bottom) through the window's scene camera:
    // false without a scene, a camera or a GL library, and for a ray that cannot be formed.
    bool ComputePickRay(int x, int y, float nearPoint[3], float farPoint[3]);
    // The panel positions under "<window name>/<handle name>" of the configuration: "PosX" and
    // "PosY". A panel moves only to a stored place inside the desktop; a place outside is logged and
    // the definition's kept.
    void LoadPanelPosition(const char* handleName);
    void SavePanelPosition(const char* handleName, bool loadAnyway);

protected:
    // The camera controller the window's camera commands drive; null without a globe.
    virtual GeosphereController* GetController() const = 0;
    // The command-terminal side of the press and release of watched command 29.
    virtual void OnBaseCameraRotate(bool pressed) { (void)pressed; }
    void Post(int code);
    // The panel a move handle moves (its parent) and the configuration path of its position; null
    // when the definition has no such handle.
    CGUIWnd* FindPanelOfHandle(const char* handleName, olk::CAString& path) const;
    void AddBinding(void (CAbstractGeosphereWnd::*handler)(CGUIHierarchyObject*), int event, const char* control);
    template <class T>
    void AddBindingOf(void (T::*handler)(CGUIHierarchyObject*), int event, const char* control)
    {
        m_bindings.push_back(new CGUICmdBinding(static_cast<T*>(this), handler, event, control));
    }
    void AddCameraButtons();
    // The GUI clock in milliseconds.
    int Now() const;

    CStratGame* m_stratGame = nullptr;      // not owned
    CKeyBindings* m_keyBindings = nullptr;  // not owned
    CSaveManager* m_saveManager = nullptr;  // not owned
    CGUICmdBindingTable m_bindings;         // owned entries
    std::vector<int> m_watchedCommands;
};
