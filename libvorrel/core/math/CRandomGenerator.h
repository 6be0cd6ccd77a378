#pragma once

#include <cstdint>

// The replayable generator of gameplay decisions: one 32-bit state stepped as
// state * 214013 + 2531011, each value the state's bits 16 to 30. Whoever creates a state seeds it;
// no lock, each state belongs to one user.
class CRandomGenerator
{
public:
    explicit CRandomGenerator(int32_t state = 0) : m_state(state) {}

    // Next value: 0 .. n - 1 for n <= 8191; 0 .. n for larger n (n only when the value is 32767).
    // n <= 0 gives 0 (the state still steps).
    int GetRandom(int n);
    // The same draw on a state word kept elsewhere.
    static int GetRandom(int32_t& state, int n);

    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }

private:
    int32_t m_state;
};
