#pragma once

// The Cash-Karp embedded Runge-Kutta 5(4) tableau, as single-precision constants.

namespace cashkarp {

constexpr float C[6] = {0.0f, 1.0f / 5.0f, 3.0f / 10.0f, 3.0f / 5.0f, 1.0f, 7.0f / 8.0f};
// Row k holds the weights of stages 0..k-1 for stage k; row 6 is the fifth-order solution.
constexpr float A[7][6] = {
    {0, 0, 0, 0, 0, 0},
    {1.0f / 5.0f, 0, 0, 0, 0, 0},
    {3.0f / 40.0f, 9.0f / 40.0f, 0, 0, 0, 0},
    {3.0f / 10.0f, -9.0f / 10.0f, 6.0f / 5.0f, 0, 0, 0},
    {-11.0f / 54.0f, 5.0f / 2.0f, -70.0f / 27.0f, 35.0f / 27.0f, 0, 0},
    {1631.0f / 55296.0f, 175.0f / 512.0f, 575.0f / 13824.0f, 44275.0f / 110592.0f, 253.0f / 4096.0f, 0},
    {37.0f / 378.0f, 0.0f, 250.0f / 621.0f, 125.0f / 594.0f, 0.0f, 512.0f / 1771.0f},
};
// Fifth-order minus fourth-order weights.
constexpr float E[6] = {37.0f / 378.0f - 2825.0f / 27648.0f, 0.0f, 250.0f / 621.0f - 18575.0f / 48384.0f,
                        125.0f / 594.0f - 13525.0f / 55296.0f, -277.0f / 14336.0f, 512.0f / 1771.0f - 0.25f};

}   // namespace cashkarp
