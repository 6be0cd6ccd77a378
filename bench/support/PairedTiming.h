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

// The frame times and ratios of rounds of two frames measured side by side: each round runs batch
// frames of each, the order alternating within the round, so that both sides of a round see the same
// machine; the medians over the rounds are the figures.
struct PairedSeries
{
    std::vector<double> ours, plain, ratios;

    template <class Fixture>
    void AddRounds(void (*oursFrame)(Fixture&), void (*plainFrame)(Fixture&), Fixture& f, int rounds, int batch)
    {
        for (int round = 0; round < rounds; ++round) {
            double oursNs = 0.0, plainNs = 0.0;
            for (int k = 0; k < batch; ++k) {
                if ((round + k) % 2 == 0) {
                    oursNs += FrameNs(oursFrame, f);
                    plainNs += FrameNs(plainFrame, f);
                } else {
                    plainNs += FrameNs(plainFrame, f);
                    oursNs += FrameNs(oursFrame, f);
                }
            }
            ours.push_back(oursNs / batch);
            plain.push_back(plainNs / batch);
            if (plainNs > 0.0)
                ratios.push_back(oursNs / plainNs);
        }
    }
};

} // namespace benchsupport
