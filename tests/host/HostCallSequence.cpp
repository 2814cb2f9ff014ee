/*
 * Turns a fuzzer's bytes into a Sequence of host calls and turns a Sequence back into text a
 * person can follow. decode reads one style byte, then for each step an operation byte and that
 * operation's fields, using Bytes, readProgram and readBlock. describe walks the same steps with
 * programText, thread and blockText. Both depend on the name tables below, which are indexed by
 * values that decode keeps in range.
 */
#include "HostCalls.h"

#include <algorithm>
#include <sstream>

namespace hostcalls
{
namespace
{
// Reads the fuzzer's bytes front to back; past the end every read gives zero, so that any input
// decodes to some sequence and a shorter input to a prefix of it.
class Bytes
{
public:
    // Keeps only the pointer, so the caller's bytes must outlive every read.
    Bytes (const std::uint8_t* dataIn, size_t sizeIn) : data (dataIn), size (sizeIn) {}

    bool empty() const { return position >= size; }
    // At the end it returns zero without moving, so any number of further reads is harmless.
    int u8() { return empty() ? 0 : data[position++]; }
    // Combines two bytes into a value from 0 to 65535; past the end both are zero.
    int u16() { return u8() | (u8() << 8); }

private:
    const std::uint8_t* data;
    size_t size;
    size_t position = 0;
};

// Caps the steps of one sequence; bytes left after the 48th step are ignored.
constexpr size_t maxSteps = 48;
// Matches the five entries of programNames, which programText indexes by step.program.
constexpr int numPrograms = 5;
const char* const parameterNames[] = { "Rate", "Depth", "Feedback", "Mix", "Bypass" };
const char* const programNames[] = { "Subtle", "Lush", "Wide", "Vibrato", "Shimmer" };

// A program by index most of the time; now and then a normalised value between two of them.
void readProgram (Bytes& in, Step& step)
{
    // Taking mod 6 gives 0 to 4 for a named program and 5 for a value between programs. For
    // example, byte 13 gives program 1 and value 1/4 = 0.25.
    step.program = in.u8() % (numPrograms + 1);
    // The extra 16-bit value is read only for the in-between case, so the position of every later
    // field depends on which case was taken.
    step.value = step.program < numPrograms ? step.program / double (numPrograms - 1) : in.u16() / 65535.0;
}

void readBlock (Bytes& in, Step& step)
{
    step.samples = in.u16();
    step.offset = in.u16();
    const auto ins = in.u8(), outs = in.u8(), flags = in.u8();
    // Stereo most of the time, as a chorus is inserted; any count up to eight otherwise.
    step.inputChannels = ins < 128 ? 2 : ins % 9;
    // From 128 upward the count is mod 9, so it runs from 0 to 8. For example, 200 gives 2 and 135
    // gives 0.
    step.outputChannels = outs < 128 ? 2 : outs % 9;
    // A bus is dropped only when both of its bits are set, which is one flags byte in four.
    step.inputBuses = (flags & 0x03) == 0x03 ? 0 : 1;
    step.outputBuses = (flags & 0x0c) == 0x0c ? 0 : 1;
    step.inPlace = (flags & 0x10) != 0;
    step.playing = (flags & 0x20) != 0;
    // The top two bits give 0 to 3, an index into blockText's signals.
    step.signal = (flags >> 6) & 3;
    // Ranges from 0 to 255 and is shown as (amplitude + 1)/256, so it is never zero.
    step.amplitude = in.u8();
}

std::string programText (const Step& step)
{
    std::ostringstream text;
    if (step.program < numPrograms)
        text << "program " << step.program << " (" << programNames[step.program] << ")";
    else
        text << "program value " << step.value;
    return text.str();
}

std::string thread (const Step& step)
{
    return step.onOtherThread ? "from another thread" : "from the host's thread";
}

std::string blockText (const Step& step)
{
    // Has one entry per value readBlock can put in step.signal.
    static const char* const signals[] = { "noise", "a constant", "alternating signs", "a lone spike" };
    std::ostringstream text;
    text << "a block of (" << step.samples << " mod the largest block) + 1 samples, "
         << step.inputBuses << " input bus of " << step.inputChannels << " channels, "
         << step.outputBuses << " output bus of " << step.outputChannels << " channels"
         << (step.inPlace ? ", in place" : "") << (step.playing ? ", transport playing" : "")
         << ", input " << signals[step.signal] << " at " << (step.amplitude + 1) << "/256";
    return text.str();
}
}

Sequence decode (const std::uint8_t* data, size_t size)
{
    Bytes in (data, size);
    Sequence sequence;
    // The low five bits set the style's five flags in the order of its members; the top three bits
    // are unused.
    const auto style = in.u8();
    sequence.style = { (style & 1) != 0, (style & 2) != 0, (style & 4) != 0, (style & 8) != 0, (style & 16) != 0 };

    // Ends when the input runs out or at maxSteps. An empty input gives an all-false style and no
    // steps. The last step may be read partly past the end, where its fields are zero.
    while (! in.empty() && sequence.steps.size() < maxSteps)
    {
        Step step;
        // Taking the value mod Op::count means count itself is never decoded; its case below only
        // completes the switch.
        step.op = static_cast<Op> (in.u8() % static_cast<int> (Op::count));
        switch (step.op)
        {
            case Op::restore:
                step.slot = in.u8();
                step.mutation = in.u8();
                step.position = in.u16();
                step.byte = in.u8();
                break;
            case Op::programByController:
                readProgram (in, step);
                step.onOtherThread = (in.u8() & 1) != 0;
                break;
            case Op::programInProcess:
                readProgram (in, step);
                step.onOtherThread = (in.u8() & 1) != 0;
                readBlock (in, step);
                break;
            case Op::parameterByController:
                // Mod 5 keeps the index inside parameterNames.
                step.parameter = in.u8() % 5;
                step.value = in.u16() / 65535.0;
                step.onOtherThread = (in.u8() & 1) != 0;
                break;
            case Op::parameterInProcess:
                step.parameter = in.u8() % 5;
                step.value = in.u16() / 65535.0;
                step.onOtherThread = (in.u8() & 1) != 0;
                readBlock (in, step);
                break;
            case Op::process:
                readBlock (in, step);
                break;
            case Op::arrange:
                step.arrangementIn = in.u8();
                step.arrangementOut = in.u8();
                // Gives 0, 1 or 2 buses.
                step.busCountIn = in.u8() % 3;
                step.busCountOut = in.u8() % 3;
                // The bus is on unless both low bits are zero, which is three bytes in four.
                step.inputBusActive = (in.u8() & 3) != 0;
                step.outputBusActive = (in.u8() & 3) != 0;
                break;
            case Op::setup:
                // Spans 8000 to 384000 Hz: 0 gives 8000, 65535 gives 384000, and 32768 gives about
                // 196003.
                step.sampleRate = 8000.0 + in.u16() * (376000.0 / 65535.0);
                // Ranges from 1 to 8192, so the largest block is never zero.
                step.maxBlock = 1 + in.u16() % 8192;
                break;
            case Op::save:
            case Op::flush:
            case Op::toggleActive:
            case Op::toggleProcessing:
            case Op::serve:
            case Op::count:
                break;
        }
        sequence.steps.push_back (step);
    }
    return sequence;
}

std::string describe (const Sequence& sequence)
{
    const auto& style = sequence.style;
    std::ostringstream text;
    text << "host: " << (style.offersRunLoop ? "offers a run loop (its thread is the plug-in's message thread)" : "offers no run loop")
         << "; " << (style.queuesEdits ? "queues reported edits for a later block" : "does not forward reported edits")
         << "; " << (style.readsBack ? "reads values back when told they changed" : "does not read values back")
         << "; " << (style.echoesOutput ? "sends a block's reported changes back with the next" : "keeps a block's reported changes")
         << "; delivers " << (style.arrivalOrder ? "in the order it heard" : "its own values first, then the plug-in's") << "\n";

    int number = 0;
    for (const auto& step : sequence.steps)
    {
        text << ++number << ". ";
        switch (step.op)
        {
            case Op::save: text << "getState, kept"; break;
            case Op::restore:
            {
                text << "setState and setComponentState with kept block " << step.slot
                     << " (mod the number kept; the current state if none is)";
                // Mutation bytes 224 to 255 cut the block and 160 to 223 overwrite one byte; lower
                // values leave the text as a plain restore.
                if (step.mutation >= 224)
                    text << ", cut at byte " << step.position << " (mod its size)";
                else if (step.mutation >= 160)
                    text << ", byte " << step.position << " (mod its size) set to " << step.byte;
                break;
            }
            case Op::programByController: text << programText (step) << " through the controller, " << thread (step); break;
            case Op::programInProcess:
                text << programText (step) << " at sample " << step.offset << " (mod the block) in " << blockText (step)
                     << ", then on the controller " << thread (step);
                break;
            case Op::parameterByController:
                text << parameterNames[step.parameter] << " " << step.value << " through the controller " << thread (step)
                     << ", and to the processor with the next block";
                break;
            case Op::parameterInProcess:
                text << parameterNames[step.parameter] << " " << step.value << " at sample " << step.offset
                     << " (mod the block) in " << blockText (step) << ", then on the controller " << thread (step);
                break;
            case Op::process: text << blockText (step); break;
            case Op::flush: text << "a block of no samples and no buses (parameters only)"; break;
            case Op::toggleActive: text << "setActive toggled (processing stopped first)"; break;
            case Op::toggleProcessing: text << "setProcessing toggled, if active"; break;
            case Op::arrange:
                text << "if inactive: bus arrangements " << step.busCountIn << " in (choice " << step.arrangementIn << "), "
                     << step.busCountOut << " out (choice " << step.arrangementOut << "), input bus "
                     << (step.inputBusActive ? "on" : "off") << ", output bus " << (step.outputBusActive ? "on" : "off");
                break;
            case Op::setup:
                text << "if inactive: setupProcessing at " << step.sampleRate << " Hz, blocks of up to " << step.maxBlock;
                break;
            case Op::serve: text << "the message thread runs"; break;
            case Op::count: break;
        }
        text << "\n";
    }
    // Ends with the extra block and message-thread run that play adds after the last step, so the
    // text covers all of what is played.
    text << "then one more block, and the message thread runs\n";
    return text.str();
}
}
