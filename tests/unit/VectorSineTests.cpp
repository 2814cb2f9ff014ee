#include "VectorSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#if defined(__x86_64__) && defined(__GLIBC__)
    #include <immintrin.h>

extern "C" __m256d _ZGVdN4v_sin (__m256d);

// glibc's four-wide vector sine, unguarded.
[[gnu::target ("avx2,fma")]] static double rawVectorSine (double x)
{
    alignas (32) double result[4];
    _mm256_store_pd (result, _ZGVdN4v_sin (_mm256_set1_pd (x)));
    return result[0];
}
#endif

namespace
{
using VectorSine::Kernel;

std::vector<Kernel> availableKernels()
{
    std::vector<Kernel> kernels;
    for (auto k : { Kernel::portable, Kernel::sse2, Kernel::avx2, Kernel::avx512 })
        if (VectorSine::isAvailable (k))
            kernels.push_back (k);
    return kernels;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Arguments whose sine lies within a few double ulps of a point halfway between two floats: where
// a sine a few ulps off rounds to the other float. Around x = asin(m) for such midpoints m, both
// rising (first quadrant) and falling through negative values (third quadrant).
std::vector<double> argumentsNearFloatMidpoints (int midpoints)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> value (0.001f, 0.999f);
    std::vector<double> arguments;
    for (int k = 0; k < midpoints; ++k)
    {
        const auto f = value (rng);
        const auto midpoint = 0.5 * (static_cast<double> (f) + static_cast<double> (std::nextafter (f, 2.0f)));
        for (const auto centre : { std::asin (midpoint), 3.141592653589793 + std::asin (midpoint) })
        {
            auto x = centre;
            for (int i = 0; i < 32; ++i)
                x = std::nextafter (x, 0.0);
            for (int i = 0; i < 64; ++i, x = std::nextafter (x, 10.0))
                arguments.push_back (x);
        }
    }
    return arguments;
}

std::vector<double> modulatorArguments (size_t count)
{
    std::mt19937_64 rng (12);
    std::vector<double> arguments (count);
    for (auto& x : arguments)
        x = 6.283185307179586 * (static_cast<double> (rng() >> 11) * 0x1p-53);
    arguments[0] = 0.0;
    arguments[1] = 6.283185307179586 * 0.5;
    arguments[2] = 6.283185307179586 * 0.25;
    return arguments;
}

void expectExactlyStdSin (Kernel kernel, const std::vector<double>& arguments)
{
    std::vector<float> out (arguments.size());
    VectorSine::sinesToFloat (kernel, arguments.data(), out.data(), static_cast<int> (arguments.size()));
    int wrong = 0;
    for (size_t i = 0; i < arguments.size(); ++i)
        if (! sameBits (out[i], static_cast<float> (std::sin (arguments[i]))) && ++wrong <= 5)
            ADD_FAILURE() << "x = " << std::hexfloat << arguments[i] << ": " << out[i] << " instead of " << static_cast<float> (std::sin (arguments[i]));
    EXPECT_EQ (wrong, 0);
}
}

// Every kernel this machine can run gives float(std::sin(x)) to the bit: on the arguments the
// modulator produces, on the hardest arguments there are for the rounding to float, and for any
// count (whole vectors or not).
TEST (VectorSine, EveryKernelRoundsToFloatExactlyLikeStdSin)
{
    const auto modulator = modulatorArguments (1 << 20);
    const auto hard = argumentsNearFloatMidpoints (400);

    for (const auto kernel : availableKernels())
    {
        SCOPED_TRACE (VectorSine::name (kernel));
        expectExactlyStdSin (kernel, modulator);
        expectExactlyStdSin (kernel, hard);
        for (const int count : { 0, 1, 2, 3, 5, 7, 8, 9, 63, 64, 65, 127, 200 })
            expectExactlyStdSin (kernel, std::vector<double> (hard.begin(), hard.begin() + count));
    }
}

TEST (VectorSine, TheWidestAvailableKernelIsChosen)
{
    EXPECT_EQ (VectorSine::chosenKernel(), availableKernels().back());
}

// Why the recomputation near float midpoints exists: glibc's vector sine alone differs from
// std::sin after rounding to float on some arguments (a few double ulps apart, on the wrong side
// of a midpoint). If this ever stops finding any, the guard is merely idle, not wrong.
TEST (VectorSine, UnguardedVectorSineWouldRoundDifferentlySometimes)
{
#if defined(__x86_64__) && defined(__GLIBC__)
    if (! VectorSine::isAvailable (Kernel::avx2))
        GTEST_SKIP() << "no AVX2 here";

    int differing = 0;
    for (const auto x : argumentsNearFloatMidpoints (400))
        differing += static_cast<float> (rawVectorSine (x)) != static_cast<float> (std::sin (x)) ? 1 : 0;
    EXPECT_GT (differing, 0);
    RecordProperty ("differingUnguarded", differing);
#else
    GTEST_SKIP() << "no libmvec here";
#endif
}
