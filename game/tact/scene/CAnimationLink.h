#pragma once

// The tactical game's tie to the character animation: makes sure the animation system exists
// (destroying it again only when it made it), hands it the mission scene for ragdoll collision,
// and owns the conversion from game ticks to animation milliseconds that every unit animation
// planner uses. One per CTactGame. Main thread only.

#include <cstdint>

class CTactGame;
class PhysicsScene;

// Milliseconds of animation time per game tick: 100 until the tactical clock starts, then 1000 / the
// game's ticks per second.
extern float msPerTick;

// A tick count (with its fraction) in animation milliseconds: ticks x msPerTick in single precision,
// truncated; times past 32 bits saturate and negative ones give 0.
uint32_t TicksToAnimMs(float ticks);
// "Now" of the animation: (game tick + fraction of the current tick) in animation milliseconds.
uint32_t AnimNowMs(int32_t gameTick, float tickRatio);

class CAnimationLink
{
public:
    explicit CAnimationLink(CTactGame* game);
    ~CAnimationLink();
    CAnimationLink(const CAnimationLink&) = delete;
    CAnimationLink& operator=(const CAnimationLink&) = delete;

    void SetScene(PhysicsScene* scene);   // gives the animation system the scene to collide with
    // msPerTick from the game's ticks per second; a rate that is not positive keeps the old value.
    void SetTickRate();

    bool StartedHere() const { return m_startedHere; }
    PhysicsScene* GetScene() const { return m_scene; }

private:
    CTactGame* m_game;            // not owned
    PhysicsScene* m_scene = nullptr;   // not owned
    bool m_startedHere = false;
    const void* m_made = nullptr;   // the system made here, to destroy that one only
};
