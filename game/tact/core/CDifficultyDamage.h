#pragma once

// The damage factors of the four difficulty levels: one for damage dealt to the enemy side and one
// for damage dealt to the player's side. They start at the built-in values and are replaced by the
// configuration constants once per mission (Load); a constant the table lacks reads as 1.0. The
// combat code multiplies a hit on a hostile unit by the enemy factor and a hit on one of the
// player's side by the friend factor. Not saved. Main thread.

class CConstantTable;

class CDifficultyDamage
{
public:
    static constexpr int LEVELS = 4;   // Newbie, Soldier, Veteran, Superhero
    static constexpr const char* const ENEMY_NAMES[LEVELS] = {"Newbie Enemy Dmg", "Soldier Enemy Dmg",
                                                              "Veteran Enemy Dmg", "Superhero Enemy Dmg"};
    static constexpr const char* const FRIEND_NAMES[LEVELS] = {"Newbie Friend Dmg", "Soldier Friend Dmg",
                                                               "Veteran Friend Dmg", "Superhero Friend Dmg"};

    // From the configuration database's constants; nothing changes without one.
    void Load();
    void Load(const CConstantTable& constants);

    // The factors of the current difficulty (the profile's); 1.0 and 0.3 for a level outside 0..3.
    float GetEnemyFactor() const;
    float GetFriendFactor() const;
    float GetEnemyFactor(int level) const;
    float GetFriendFactor(int level) const;

private:
    float m_enemy[LEVELS] = {1.4f, 1.2f, 1.0f, 0.8f};
    float m_friend[LEVELS] = {0.3f, 0.5f, 1.0f, 1.5f};
};
