#pragma once

// The player's choices per kind of tactical situation, read from the options under "tactical/event":
// for each of eight situation groups whether the camera moves to it, the game pauses, it is logged
// and the soldier concerned speaks his own exclamation; a ninth group holds the confirmations, of
// which only the exclamation flag is used. All flags are true until the options are read; a missing
// option key is created with true. Not saved. Main thread.

class ConfigFile;

class CTactEventOptions
{
public:
    enum Flag { LOG, PAUSE, MOVE_CAMERA, EXCLAIM, FLAGS };
    static constexpr int GROUPS = 9;
    static constexpr int CONFIRMATION_GROUP = 8;
    // The option paths of groups 0..7 under "tactical/event".
    static constexpr const char* const GROUP_PATHS[CONFIRMATION_GROUP] = {
        "new_situation/hostiles_spotted", "new_situation/unit_attacked", "new_situation/unit_killed",
        "plan_failure/no_ammo",           "no_plan/no_plan",             "plan_failure/cannot_attack",
        "plan_failure/destination_unreachable", "plan_failure/other"};

    // Reads the 32 situation keys and "confirmation" of "tactical/event" (creating what is
    // missing) and the shadows flag "system/shadows".
    void Read(ConfigFile& options);

    bool Get(int group, Flag flag) const;   // false outside the groups
    bool AreShadowsOn() const { return m_shadows; }
    // The group of a player exclamation code: -1 for codes spoken always (34..36), -2 for codes
    // never spoken (below 1, above 37).
    static int GroupOfExclamation(int code);
    // Whether a player unit may speak an exclamation of the code.
    bool IsExclamationAllowed(int code) const;

private:
    bool m_flags[GROUPS][FLAGS] = {{true, true, true, true}, {true, true, true, true}, {true, true, true, true},
                                   {true, true, true, true}, {true, true, true, true}, {true, true, true, true},
                                   {true, true, true, true}, {true, true, true, true}, {true, true, true, true}};
    bool m_shadows = true;
};
