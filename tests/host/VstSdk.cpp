// The pieces of the VST3 SDK that the raw host needs compiled: the interface ids it asks for (its
// run loop's and editor window's too) and the memory stream it saves states into. The plug-in's
// own code, linked here for its parameter ranges, is built without the framework's plug-in
// hosting, which would bring them along.
#include <pluginterfaces/base/coreiids.cpp>
#include <pluginterfaces/base/funknown.cpp>
#include <public.sdk/source/common/memorystream.cpp>
#include <public.sdk/source/vst/vstinitiids.cpp>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

namespace Steinberg
{
DEF_CLASS_IID (Linux::IRunLoop)
DEF_CLASS_IID (Linux::IEventHandler)
DEF_CLASS_IID (Linux::ITimerHandler)
DEF_CLASS_IID (IPlugView)
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (IPlugViewContentScaleSupport)
}
