#pragma once

// How long a test waits for something that must happen before it calls it a hang. Tests check
// that things happen, and in order, never how fast: the suite must pass on a machine loaded far
// beyond its cores. Speed is measured by the benchmarks (benchmarks/), not judged in tests.
inline constexpr int hangMilliseconds = 60000;
