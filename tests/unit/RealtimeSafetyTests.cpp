// The audio thread must never allocate, free or lock. This executable replaces the allocation
// functions (operator new and delete in every form, and the C allocator underneath them) and the
// pthread lock calls, and counts the calls the current thread makes while counting is switched on.

#include "BusLayouts.h"
#include "RawPlugin.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <mutex>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocationCalls = 0;
thread_local long lockCalls = 0;

// Switches counting on for its lifetime, on this thread.
struct Counted
{
    Counted() { counting = true; }
    ~Counted() { counting = false; }
    Counted (const Counted&) = delete;
    Counted& operator= (const Counted&) = delete;
};

inline void countAllocation()
{
    if (counting)
        ++allocationCalls;
}

inline void countLock()
{
    if (counting)
        ++lockCalls;
}

template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
}

// --- The C allocator, forwarded to glibc's own entry points -----------------------------------
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    countAllocation();
    return __libc_realloc (pointer, size);
}

void free (void* pointer)
{
    countAllocation();
    __libc_free (pointer);
}

void* memalign (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    countAllocation();
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : ENOMEM;
}

// --- Locks, forwarded to the next definition --------------------------------------------------
int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    countLock();
    return real (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const auto real = next<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    countLock();
    return real (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    countLock();
    return real (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    static const auto real = next<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    countLock();
    return real (lock);
}

int pthread_spin_lock (pthread_spinlock_t* lock)
{
    static const auto real = next<int (*) (pthread_spinlock_t*)> ("pthread_spin_lock");
    countLock();
    return real (lock);
}
}

// --- operator new and delete, every form, on top of the C allocator above ---------------------
namespace
{
void* allocate (size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (size_t size, std::align_val_t alignment)
{
    const auto a = std::max (static_cast<size_t> (alignment), sizeof (void*));
    void* p = nullptr;
    if (posix_memalign (&p, a, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
}

void* operator new (size_t size) { return allocate (size); }
void* operator new[] (size_t size) { return allocate (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, size_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

namespace
{
void* volatile escape; // keeps the compiler from eliding the allocations below

struct Counts
{
    long allocations, locks;
};

template <typename Action>
Counts countDuring (Action&& action)
{
    allocationCalls = 0;
    lockCalls = 0;
    {
        Counted scope;
        action();
    }
    return { allocationCalls, lockCalls };
}
}

// The counters see what they are meant to see; otherwise the sweep below would prove nothing.
TEST (RealtimeSafety, CountersSeeAllocationsAndLocks)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
        Counts expected;
    };
    const Case cases[] = {
        { "new and delete", [] { auto* p = new int (1); escape = p; delete p; }, { 2, 0 } },
        { "aligned new[]", [] { auto* p = new (std::align_val_t { 64 }) float[16]; escape = p; operator delete[] (p, std::align_val_t { 64 }); }, { 2, 0 } },
        { "malloc, realloc, free", [] { auto* p = std::malloc (8); p = std::realloc (p, 4096); escape = p; std::free (p); }, { 3, 0 } },
        { "std::mutex", [] { static std::mutex m; m.lock(); m.unlock(); }, { 0, 1 } },
        { "juce::CriticalSection", [] { static juce::CriticalSection c; const juce::ScopedLock lock (c); }, { 0, 1 } },
        { "nothing", [] {}, { 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto counts = countDuring (c.action);
        EXPECT_EQ (counts.allocations, c.expected.allocations);
        EXPECT_EQ (counts.locks, c.expected.locks);
    }
}

// processBlock over sample rates from 8 kHz to 384 kHz, blocks from empty to larger than announced,
// every parameter at either end of its range, bypassed or not, stereo or mono: no call at all.
TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocks)
{
    const double sampleRates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };
    constexpr int announcedBlockSize = 512;
    const int blockSizes[] = { 0, 1, 7, 64, 4096, 3 * announcedBlockSize + 5 };
    const char* ids[] = { Params::ID::rate, Params::ID::depth, Params::ID::feedback, Params::ID::mix };

    for (const bool mono : { false, true })
    {
        ChorusProcessor p;
        if (mono)
            ASSERT_TRUE (setMatchingLayout (p, juce::AudioChannelSet::mono()));
        const auto channels = mono ? 1 : 2;
        juce::AudioBuffer<float> buffer (channels, 4096);
        juce::MidiBuffer midi;
        juce::Random random (1);

        for (const auto sampleRate : sampleRates)
        {
            p.prepareToPlay (sampleRate, announcedBlockSize);
            for (int corner = 0; corner < 32; ++corner)
            {
                for (int i = 0; i < 4; ++i)
                    p.parameters.getParameter (ids[i])->setValueNotifyingHost ((corner >> i) & 1 ? 1.0f : 0.0f);
                p.parameters.getParameter (Params::ID::bypass)->setValueNotifyingHost (corner >= 16 ? 1.0f : 0.0f);

                for (const auto blockSize : blockSizes)
                {
                    buffer.setSize (channels, blockSize, false, false, true);
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

                    const auto counts = countDuring ([&] { p.processBlock (buffer, midi); });
                    ASSERT_EQ (counts.allocations, 0) << sampleRate << " Hz, corner " << corner << ", block " << blockSize << (mono ? ", mono" : "");
                    ASSERT_EQ (counts.locks, 0) << sampleRate << " Hz, corner " << corner << ", block " << blockSize << (mono ? ", mono" : "");
                }
            }
        }
    }
}

#if DOD_JUCE_PATCH_VST3_PROGRAM_CHANGE_IN_PROCESS // the fix this needs: patches/juce/README.md

namespace
{
// The built bundle, processing as a host drives it, with every buffer and parameter queue the
// host hands over made before counting starts: only the plug-in's own calls are counted.
struct BundleBlocks
{
    BundleBlocks()
    {
        plugin.startProcessing (48000.0, blockSize);
        for (auto* channels : { &in, &out })
            for (auto& channel : *channels)
            {
                channel.assign (blockSize, 0.25f);
                (channels == &in ? inPointers : outPointers).push_back (channel.data());
            }
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = inPointers.data();
        outBus.channelBuffers32 = outPointers.data();
        // The host keeps a queue and room for points for every parameter the plug-in may report.
        for (Steinberg::int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
        {
            Steinberg::int32 index = 0;
            static_cast<host::ParameterQueue*> (reported.addParameterData (plugin.parameter (i).id, index))->points.reserve (64);
        }
    }

    // One block carrying these changes (parameter, normalised value), counted.
    Counts countBlock (std::initializer_list<std::pair<const char*, double>> changes)
    {
        host::ParameterChanges sent;
        for (const auto& [title, value] : changes)
        {
            Steinberg::int32 index = 0;
            sent.addParameterData (plugin.idOf (title), index)->addPoint (0, value, index);
        }
        for (auto& queue : reported.queues)
            queue->points.clear();

        Steinberg::Vst::ProcessData data {};
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &sent;
        data.outputParameterChanges = &reported;
        Steinberg::tresult result = Steinberg::kResultFalse;
        const auto counts = countDuring ([&] { result = plugin.processor->process (data); });
        EXPECT_EQ (result, Steinberg::kResultOk);
        return counts;
    }

    static constexpr int blockSize = 512;
    host::RawPlugin plugin;
    std::vector<std::vector<float>> in { 2 }, out { 2 };
    std::vector<float*> inPointers, outPointers;
    Steinberg::Vst::AudioBusBuffers inBus {}, outBus {};
    host::ParameterChanges reported;
};
}

// A host plays a program automation lane back: the block that carries the change selects the
// program on the audio thread with no allocation and no lock of its own. Every block takes the
// framework's callback lock, and each value the host automates takes the framework's parameter
// notification locks (one of the parameter's, one of the tree's); a program's four values take
// exactly what a block automating those four values takes, and no more.
TEST (RealtimeSafety, ProgramChangeInABlockCostsWhatAutomatingItsValuesCosts)
{
    BundleBlocks blocks;
    ASSERT_TRUE (blocks.plugin.ready());
    for (int i = 0; i < 8; ++i)
        blocks.countBlock ({}); // the first blocks may set things up

    const auto plain = blocks.countBlock ({});
    const auto program = blocks.countBlock ({ { "Program", 0.25 } }); // "Lush"
    ASSERT_FLOAT_EQ (blocks.plugin.plainValue ("rate"), 0.9f) << "the program was not applied";
    const auto values = blocks.countBlock ({ { "Rate", 0.5 }, { "Depth", 0.5 }, { "Feedback", 0.5 }, { "Mix", 0.5 } });

    EXPECT_EQ (program.allocations, plain.allocations) << "a block without changes makes " << plain.allocations;
    EXPECT_EQ (program.allocations, values.allocations);
    EXPECT_EQ (program.locks, values.locks) << "a block without changes takes " << plain.locks;
}

#endif
