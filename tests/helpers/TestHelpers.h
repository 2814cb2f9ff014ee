#pragma once

#include "Params.h"
#include "PluginProcessor.h"

// Sets a parameter by plain value through the framework, the way a host or the editor does.
inline void setPlain (ChorusProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

inline float getPlain (ChorusProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}
