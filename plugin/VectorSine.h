#pragma once

// Double-precision sines of many arguments at once, each rounded to float: out[i] is exactly
// static_cast<float> (std::sin (x[i])), bit for bit, only faster.
//
// On x86-64 with glibc the sines come from glibc's vector math library (libmvec) at the widest
// instruction set this processor offers, picked once when the plug-in loads; elsewhere from
// std::sin one at a time. The vector sines may differ from std::sin by a few units in the last
// place of the double; that can only change the float when the double lies next to a point
// halfway between two floats, and those rare arguments are recomputed with std::sin.
namespace VectorSine
{
enum class Kernel
{
    portable, // std::sin, one at a time
    sse2,     // two at a time (any x86-64 processor)
    avx2,     // four at a time
    avx512,   // eight at a time
};

// Whether this machine can run the kernel.
bool isAvailable (Kernel kernel) noexcept;

// The widest kernel available, used by sinesToFloat.
Kernel chosenKernel() noexcept;

const char* name (Kernel kernel) noexcept;

void sinesToFloat (const double* x, float* out, int count) noexcept;
void sinesToFloat (Kernel kernel, const double* x, float* out, int count) noexcept;
}
