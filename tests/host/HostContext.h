#pragma once

#include "ParameterChanges.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <juce_core/juce_core.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

// What a host hands a plug-in to call it back: its application context (optionally with a Linux
// run loop, which makes the host's thread the plug-in framework's message thread) and its side of
// the edit controller.
namespace host
{
// A Linux run loop served on whichever thread calls serve(), as a host's main loop serves it.
class RunLoop final : public StackObject<Steinberg::Linux::IRunLoop>
{
public:
    using Handler = Steinberg::Linux::IEventHandler;
    using TimerHandler = Steinberg::Linux::ITimerHandler;

    // What unregisterEventHandler removes. Ardour's loop removes every descriptor registered with
    // the handler. The VST3 SDK's editorhost sample, which smaller hosts copy, keeps one handler
    // per descriptor (refusing a descriptor it has) and removes the first registration of the
    // handler it finds, one per call, answering kResultFalse once there is none.
    enum class Unregisters
    {
        everyDescriptor,
        onePerCall
    };

    explicit RunLoop (Unregisters how = Unregisters::everyDescriptor) : unregisters (how) {}

    Steinberg::tresult PLUGIN_API registerEventHandler (Handler* handler, Steinberg::Linux::FileDescriptor fd) override
    {
        if (unregisters == Unregisters::onePerCall && std::any_of (handlers.begin(), handlers.end(), [fd] (const auto& entry) { return entry.second == fd; }))
            return Steinberg::kInvalidArgument;
        handlers.emplace_back (handler, fd);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API unregisterEventHandler (Handler* handler) override
    {
        const auto isHandlers = [handler] (const auto& entry) { return entry.first == handler; };
        if (unregisters == Unregisters::everyDescriptor)
        {
            std::erase_if (handlers, isHandlers);
            return Steinberg::kResultOk;
        }
        const auto first = std::find_if (handlers.begin(), handlers.end(), isHandlers);
        if (first == handlers.end())
            return Steinberg::kResultFalse;
        handlers.erase (first);
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API registerTimer (TimerHandler* handler, Steinberg::Linux::TimerInterval ms) override
    {
        timers.push_back ({ handler, std::chrono::milliseconds (ms), Clock::now() + std::chrono::milliseconds (ms) });
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API unregisterTimer (TimerHandler* handler) override
    {
        std::erase_if (timers, [handler] (const Timer& timer) { return timer.handler == handler; });
        return Steinberg::kResultOk;
    }

    // Handles whatever is ready now: each readable descriptor, then each timer that is due. A
    // callback may register or unregister others, so each is looked up again before it runs.
    void serveOnce()
    {
        std::vector<pollfd> fds;
        for (const auto& entry : handlers)
            fds.push_back ({ entry.second, POLLIN, 0 });
        if (! fds.empty() && poll (fds.data(), fds.size(), 0) > 0)
            for (const auto& ready : fds)
                if ((ready.revents & POLLIN) != 0)
                    for (const auto& entry : std::vector (handlers))
                        if (entry.second == ready.fd && isRegistered (entry))
                            entry.first->onFDIsSet (ready.fd);

        const auto now = Clock::now();
        for (const auto timer : std::vector (timers))
            if (timer.due <= now && isRegistered (timer.handler))
            {
                rearm (timer.handler, now);
                timer.handler->onTimer();
            }
    }

    // Serves for a while, so that work the plug-in posted to its message thread is done.
    void serveFor (std::chrono::milliseconds span)
    {
        for (const auto end = Clock::now() + span; Clock::now() < end;)
        {
            serveOnce();
            juce::Thread::sleep (1);
        }
    }

    // Serves until the condition holds, for at most that long; whether it held.
    template <typename Condition>
    bool serveUntil (Condition condition, std::chrono::milliseconds atMost)
    {
        for (const auto end = Clock::now() + atMost; ! condition() && Clock::now() < end;)
        {
            serveOnce();
            juce::Thread::sleep (1);
        }
        return condition();
    }

    bool empty() const { return handlers.empty() && timers.empty(); }
    size_t registeredDescriptors() const { return handlers.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Timer
    {
        TimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    bool isRegistered (const std::pair<Handler*, int>& entry) const
    {
        return std::find (handlers.begin(), handlers.end(), entry) != handlers.end();
    }
    bool isRegistered (TimerHandler* handler) const
    {
        return std::any_of (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; });
    }
    void rearm (TimerHandler* handler, Clock::time_point now)
    {
        for (auto& timer : timers)
            if (timer.handler == handler)
                timer.due = now + timer.interval;
    }

    Unregisters unregisters;
    std::vector<std::pair<Handler*, int>> handlers;
    std::vector<Timer> timers;
};

// The host's application context. With a run loop it answers for that too, as Ardour 8's does:
// the plug-in then takes the thread that created it as its message thread.
class HostContext final : public Steinberg::Vst::IHostApplication
{
public:
    explicit HostContext (RunLoop* offeredLoop = nullptr) : loop (offeredLoop) {}

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
    {
        juce::String ("Test host").copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (name), sizeof (Steinberg::Vst::String128));
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        using namespace Steinberg;
        if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *object = static_cast<Vst::IHostApplication*> (this);
        else if (loop != nullptr && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *object = static_cast<Linux::IRunLoop*> (loop);
        else
            *object = nullptr;
        return *object != nullptr ? kResultOk : kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; } // lives on the test's stack
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    RunLoop* loop;
};
}
