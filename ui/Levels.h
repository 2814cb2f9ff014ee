#pragma once

#include <atomic>

// Peak levels of the last processed block, for the meters. Written once per block by the
// audio thread and read by the editor's timers; each field is a whole 32-bit relaxed atomic.
struct Levels
{
    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
};
