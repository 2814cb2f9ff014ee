/*
 * Static accessors that hand tests one ChorusProcessor member each, by value or by const
 * reference, so a test can read the delay lines, write positions, LFO, smoothed settings, last wet
 * samples and sample rate without changing them. They read whatever the processor holds at call
 * time.
 */
#pragma once

#include "PluginProcessor.h"

// Read-only access to the engine's internals, for tests that check state the host cannot see.
struct ChorusProcessorProbe
{
    // A const reference into the processor: it stays valid only while the processor lives, and it
    // shows later writes, so copy it to keep a snapshot.
    static const std::vector<float>& delayLeft (const ChorusProcessor& p) { return p.delayLeft; }
    static const std::vector<float>& delayRight (const ChorusProcessor& p) { return p.delayRight; }
    static int writeLeft (const ChorusProcessor& p) { return p.writeLeft; }
    static int writeRight (const ChorusProcessor& p) { return p.writeRight; }
    static double lfoPhase (const ChorusProcessor& p) { return p.lfoPhase; }
    static double lfoIncrement (const ChorusProcessor& p) { return p.lfoIncrement; }
    static float depthMs (const ChorusProcessor& p) { return p.depthMs; }
    static float mixAmount (const ChorusProcessor& p) { return p.mixAmount; }
    static float feedbackAmount (const ChorusProcessor& p) { return p.feedbackAmount; }
    static float lastWetLeft (const ChorusProcessor& p) { return p.lastWetLeft; }
    static float lastWetRight (const ChorusProcessor& p) { return p.lastWetRight; }
    static double sampleRate (const ChorusProcessor& p) { return p.sampleRate; }
};
