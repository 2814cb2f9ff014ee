// The bundle's factory, read through the raw VST3 interfaces the way any host reads it.
#include "HostFixture.h"
#include "RawModule.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
using namespace Steinberg;
using host::RawModule;

using ClassId = std::array<unsigned char, 16>;

// TUID is a plain char array; copying its 16 bytes into a std::array gives a value GoogleTest can
// compare with == and print on failure.
ClassId idOf (const TUID tuid)
{
    ClassId id {};
    std::memcpy (id.data(), tuid, 16);
    return id;
}

struct ExpectedClass
{
    const char* category;
    const char* subCategories;
    ClassId cid;
};

// Listed in factory index order: component, controller, then a compatibility class with no
// subcategory. Identifiers are compared byte for byte, so changing any byte fails these tests.
const ExpectedClass expectedClasses[] = {
    { "Audio Module Class", "Fx", { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x4B, 0x69, 0x76, 0x6F, 0x4B, 0x63, 0x68, 0x31 } },
    { "Component Controller Class", "Fx", { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x4B, 0x69, 0x76, 0x6F, 0x4B, 0x63, 0x68, 0x31 } },
    { "Plugin Compatibility Class", "", { 0xAB, 0xCD, 0xEF, 0x01, 0xC0, 0xDE, 0xF0, 0x0D, 0x4B, 0x69, 0x76, 0x6F, 0x4B, 0x63, 0x68, 0x31 } },
};
}

// Checks both that the three symbols a Linux host looks up are exported and that RawModule got
// through entry to a factory.
TEST (Factory, ExportsTheLinuxEntryPoints)
{
    RawModule module;
    ASSERT_NE (module.handle, nullptr) << dlerror();
    EXPECT_NE (dlsym (module.handle, "ModuleEntry"), nullptr);
    EXPECT_NE (dlsym (module.handle, "ModuleExit"), nullptr);
    EXPECT_NE (dlsym (module.handle, "GetPluginFactory"), nullptr);
    EXPECT_TRUE (module.entered);
    EXPECT_NE (module.factory, nullptr);
}

// The empty url and email are checked as empty strings, so filling in either one fails here.
TEST (Factory, VendorInformation)
{
    RawModule module;
    ASSERT_NE (module.factory, nullptr);
    PFactoryInfo info {};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "DIZ Azozo");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
}

// Every class must report the same identifier, category and name through both the first and the
// second class-info interface.
TEST (Factory, ThreeClassesInOrderWithTheirIdentifiers)
{
    RawModule module;
    ASSERT_NE (module.factory, nullptr);
    ASSERT_EQ (module.factory->countClasses(), 3);

    // queryInterface adds a reference, given back at the end of the test.
    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (module.factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    ASSERT_NE (factory2, nullptr);

    for (int32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto& expected = expectedClasses[i];

        PClassInfo info {};
        ASSERT_EQ (module.factory->getClassInfo (i, &info), kResultOk);
        EXPECT_EQ (idOf (info.cid), expected.cid);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "DOD OVADOD");
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF);

        // The second interface adds subcategories, vendor, versions and flags; classFlags of zero
        // is expected for every class.
        PClassInfo2 info2 {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info2), kResultOk);
        EXPECT_EQ (idOf (info2.cid), expected.cid);
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.subCategories, expected.subCategories);
        EXPECT_STREQ (info2.name, "DOD OVADOD");
        EXPECT_STREQ (info2.vendor, "DIZ Azozo");
        EXPECT_STREQ (info2.version, "0.1.0");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.12");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);
    }

    // Gives back the reference queryInterface added; the module's own factory pointer is left
    // alone.
    factory2->release();
}

TEST (Factory, ComponentAndControllerInstantiate)
{
    RawModule module;
    ASSERT_NE (module.factory, nullptr);

    Vst::IComponent* component = nullptr;
    const auto componentId = expectedClasses[0].cid;
    // The component is created from the expected identifier, not by index, which also proves the
    // factory resolves that identifier.
    ASSERT_EQ (module.factory->createInstance (reinterpret_cast<FIDString> (componentId.data()),
                                               Vst::IComponent_iid, reinterpret_cast<void**> (&component)),
               kResultOk);
    ASSERT_NE (component, nullptr);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    // The component must name the controller class listed second, which is how a host pairs the
    // two.
    TUID controllerId {};
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    EXPECT_EQ (idOf (controllerId), expectedClasses[1].cid);

    // One stereo audio input and output, no event buses.
    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kOutput), 0);

    // The audio processor interface is queried from the component and holds its own reference,
    // released before the component is torn down.
    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)), kResultOk);
    EXPECT_EQ (processor->canProcessSampleSize (Vst::kSample32), kResultTrue);
    // Only 32-bit float processing is offered; a 64-bit request must get anything but kResultTrue.
    EXPECT_NE (processor->canProcessSampleSize (Vst::kSample64), kResultTrue);
    EXPECT_EQ (processor->getLatencySamples(), 0u);
    EXPECT_EQ (processor->getTailSamples(), Vst::kNoTail);

    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono, stereo = Vst::SpeakerArr::kStereo;
    // Equal mono or stereo on both sides is accepted; mixed widths and 5.1 must be refused.
    EXPECT_EQ (processor->setBusArrangements (&mono, 1, &mono, 1), kResultTrue);
    EXPECT_EQ (processor->setBusArrangements (&stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_NE (processor->setBusArrangements (&mono, 1, &stereo, 1), kResultTrue);
    Vst::SpeakerArrangement surround = Vst::SpeakerArr::k51;
    EXPECT_NE (processor->setBusArrangements (&surround, 1, &surround, 1), kResultTrue);

    // Teardown in reverse: the queried interface first, then terminate before the component's last
    // release.
    processor->release();
    component->terminate();
    component->release();
}
