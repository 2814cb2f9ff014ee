/*
 * Builds the five factory presets once, on first use, as plain values for rate, depth, feedback
 * and mix. Bypass is left out, so applying a preset never changes it.
 */
#include "Presets.h"

#include "Params.h"

namespace Presets
{
const std::vector<Preset>& getFactoryPresets()
{
    // A function-local static, whose first initialisation C++ makes thread-safe.
    static const std::vector<Preset> presets = [] {
        auto make = [] (const char* name, float rate, float depth, float feedback, float mix) {
            return Preset { name,
                            { { Params::ID::rate, rate },
                              { Params::ID::depth, depth },
                              { Params::ID::feedback, feedback },
                              { Params::ID::mix, mix } } };
        };

        return std::vector<Preset> {
            make ("Subtle", 0.6f, 3.0f, 8.0f, 30.0f),
            make ("Lush", 0.9f, 6.0f, 15.0f, 55.0f),
            make ("Wide", 0.4f, 8.0f, 5.0f, 50.0f),
            make ("Vibrato", 5.0f, 4.0f, 0.0f, 100.0f),
            make ("Shimmer", 1.4f, 5.0f, 20.0f, 45.0f),
        };
    }();

    return presets;
}
}
