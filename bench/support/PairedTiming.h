// Timing helpers of the benches that measure a frame of ours beside a plain loop doing the same work:
// one frame's wall time and the median of a series of figures.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchsupport {

template <class Fixture>
double FrameNs(void (*frame)(Fixture&), Fixture& f)
{
    const auto start = std::chrono::steady_clock::now();
    frame(f);
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

} // namespace benchsupport
