#pragma once

#include "AnsweringHost.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Sequences of what VST3 hosts do to a plug-in, decoded from arbitrary bytes, and a raw host that
// plays one against the built bundle and checks after every step what must hold whatever the
// order: shared by the host-call fuzzer and the test that replays the sequences it found.
namespace hostcalls
{
// How the host answers the plug-in (host::HostStyle) is chosen once per sequence.
using HostStyle = host::HostStyle;

enum class Op : std::uint8_t
{
    save,                // getState, kept for later restores
    restore,             // setState and setComponentState, with a saved block or a damaged one
    programByController, // setParamNormalized on the program parameter
    programInProcess,    // a program point in a block, then shown on the controller
    parameterByController,
    parameterInProcess,
    process,
    flush, // a block of no samples: parameters only
    toggleActive,
    toggleProcessing,
    arrange, // bus arrangements and bus activation, while inactive
    setup,   // sample rate and largest block, while inactive
    serve,   // the message thread runs
    count
};

struct Step
{
    Op op = Op::save;
    bool onOtherThread = false;                         // controller calls: from a thread that is not the host's own
    int slot = 0, mutation = 0, position = 0, byte = 0; // restore
    int parameter = 0, program = 0;                     // parameter and program changes
    double value = 0.0;
    int samples = 0, offset = 0; // blocks
    int inputBuses = 1, outputBuses = 1, inputChannels = 2, outputChannels = 2;
    bool inPlace = false, playing = false;
    int signal = 0, amplitude = 255;
    int arrangementIn = 0, arrangementOut = 0, busCountIn = 1, busCountOut = 1;
    bool inputBusActive = true, outputBusActive = true;
    double sampleRate = 48000.0; // setup
    int maxBlock = 512;
};

struct Sequence
{
    HostStyle style;
    std::vector<Step> steps;
};

Sequence decode (const std::uint8_t* data, size_t size);

// Starts what every sequence shares (the host's threads), so that none pays for it.
void prepare();

// The sequence as a numbered list of steps, for a person to read and replay by hand.
std::string describe (const Sequence& sequence);

// Plays the sequence against the bundle, then one more block and the message thread; an empty
// string when everything held, otherwise what failed and after which step.
std::string play (const Sequence& sequence);
}
