#include "VectorSine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GLIBC__)
    #define DOD_LIBMVEC 1
    #include <immintrin.h>
#else
    #define DOD_LIBMVEC 0
#endif

namespace VectorSine
{
namespace
{
// A vector sine can round to a different float than std::sin only if it lies within a few double
// ulps of a point halfway between two floats: libmvec is within 4 ulps of the true sine and glibc's
// sin within 1, so the two are never more than 5 apart. A margin of 32 ulps costs one recomputation
// in about 8 million and leaves room to spare. Tiny values (the float subnormal range, zero) are
// recomputed too.
inline bool mayRoundDifferently (double value) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    constexpr std::uint64_t droppedBits = (std::uint64_t { 1 } << 29) - 1; // what the float loses
    constexpr std::uint64_t halfway = std::uint64_t { 1 } << 28;
    constexpr std::uint64_t margin = 32;
    const auto dropped = bits & droppedBits;
    const auto exponent = (bits >> 52) & 0x7ff;
    return dropped - (halfway - margin) <= 2 * margin || exponent < 1023 - 100;
}

// Rounds a block of sines to float and recomputes, with std::sin, the few that might round
// differently. Inlined into each kernel below, so that it is compiled for that kernel's
// instruction set.
[[gnu::always_inline]] inline void roundToFloat (const double* x, const double* s, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<float> (s[i]);

    int doubtful = 0;
    for (int i = 0; i < n; ++i)
        doubtful |= mayRoundDifferently (s[i]) ? 1 : 0;

    if (doubtful != 0)
        for (int i = 0; i < n; ++i)
            if (mayRoundDifferently (s[i]))
                out[i] = static_cast<float> (std::sin (x[i]));
}

constexpr int block = 64; // sines per step; the doubles of a step live on the stack

void portableSines (const double* x, float* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<float> (std::sin (x[i]));
}

#if DOD_LIBMVEC
// Steps through the arguments a block at a time and a register of `lanes` doubles at a time within
// a block; the last, partial register goes through a padded copy. registerSines (in, s) writes the
// sines of one register's worth of doubles: a lambda written inside each kernel's target region,
// since this template, defined outside them, may not call wider intrinsics itself. Inlined into
// each kernel below with roundToFloat, so that all of it is compiled for that kernel's
// instruction set.
template <std::size_t lanes, typename RegisterSines>
[[gnu::always_inline]] inline void sinesByRegister (const double* x, float* out, int count, RegisterSines registerSines) noexcept
{
    constexpr auto width = static_cast<int> (lanes);
    alignas (64) double s[block + lanes], padded[lanes] = {};
    for (int start = 0; start < count; start += block)
    {
        const auto n = std::min (block, count - start);
        int i = 0;
        for (; i + width <= n; i += width)
            registerSines (x + start + i, s + i);
        if (i < n)
        {
            std::copy (x + start + i, x + start + n, padded);
            registerSines (padded, s + i);
        }
        roundToFloat (x + start, s, out + start, n);
    }
}

// libmvec's entry points, by their vector-ABI names: the sines of 2, 4 or 8 doubles in one
// register. Each kernel and its register step are compiled for its own instruction set.
extern "C" __m128d _ZGVbN2v_sin (__m128d);

void sse2Sines (const double* x, float* out, int count) noexcept
{
    sinesByRegister<2> (x, out, count, [] (const double* in, double* s) { _mm_store_pd (s, _ZGVbN2v_sin (_mm_loadu_pd (in))); });
}

    #if defined(__clang__)
        #pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
    #else
        #pragma GCC push_options
        #pragma GCC target("avx2,fma")
    #endif
extern "C" __m256d _ZGVdN4v_sin (__m256d);

void avx2Sines (const double* x, float* out, int count) noexcept
{
    sinesByRegister<4> (x, out, count, [] (const double* in, double* s) { _mm256_store_pd (s, _ZGVdN4v_sin (_mm256_loadu_pd (in))); });
}
    #if defined(__clang__)
        #pragma clang attribute pop
    #else
        #pragma GCC pop_options
    #endif

    #if defined(__clang__)
        #pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
    #else
        #pragma GCC push_options
        #pragma GCC target("avx512f")
    #endif
extern "C" __m512d _ZGVeN8v_sin (__m512d);

void avx512Sines (const double* x, float* out, int count) noexcept
{
    sinesByRegister<8> (x, out, count, [] (const double* in, double* s) { _mm512_store_pd (s, _ZGVeN8v_sin (_mm512_loadu_pd (in))); });
}
    #if defined(__clang__)
        #pragma clang attribute pop
    #else
        #pragma GCC pop_options
    #endif
#endif

Kernel widestAvailable() noexcept
{
    for (auto kernel : { Kernel::avx512, Kernel::avx2, Kernel::sse2 })
        if (isAvailable (kernel))
            return kernel;
    return Kernel::portable;
}

// Picked once, when the plug-in is loaded, so that the audio thread only reads it.
const Kernel chosen = widestAvailable();
}

bool isAvailable (Kernel kernel) noexcept
{
#if DOD_LIBMVEC
    __builtin_cpu_init();
    switch (kernel)
    {
        case Kernel::portable:
        case Kernel::sse2: return true;
        case Kernel::avx2: return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
        case Kernel::avx512: return __builtin_cpu_supports ("avx512f");
    }
    return false;
#else
    return kernel == Kernel::portable;
#endif
}

Kernel chosenKernel() noexcept { return chosen; }

const char* name (Kernel kernel) noexcept
{
    switch (kernel)
    {
        case Kernel::portable: return "portable";
        case Kernel::sse2: return "sse2";
        case Kernel::avx2: return "avx2";
        case Kernel::avx512: return "avx512";
    }
    return "";
}

void sinesToFloat (const double* x, float* out, int count) noexcept
{
    sinesToFloat (chosen, x, out, count);
}

void sinesToFloat (Kernel kernel, const double* x, float* out, int count) noexcept
{
#if DOD_LIBMVEC
    switch (kernel)
    {
        case Kernel::sse2: return sse2Sines (x, out, count);
        case Kernel::avx2: return avx2Sines (x, out, count);
        case Kernel::avx512: return avx512Sines (x, out, count);
        case Kernel::portable: break;
    }
#else
    // Only the portable kernel exists here (isAvailable says so for the others).
    static_cast<void> (kernel);
#endif
    portableSines (x, out, count);
}
}
