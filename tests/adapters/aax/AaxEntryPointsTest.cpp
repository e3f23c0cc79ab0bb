// The seven ACF exports: forwarding to the platform's module functions, exceptions turned into
// ACF_E_UNEXPECTED with the library usable afterwards, and the built library driven the way a host does (register,
// create the effect and its GUI, render, unload).
#include "adapters/aax/NorixAAXEntryPoints.h"
#include "adapters/aax/Norix_AAX_Editor_Wrapper.h"
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "platform/aax/AAX_CEffectGUI.h"
#include "platform/aax/AAX_CEffectParameters.h"
#include "tests/adapters/aax/AaxFakeHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

using Function = AAXModule::Function;

std::atomic<int> g_failing{-1};

void failOne(Function function)
{
    if (static_cast<int>(function) == g_failing.load())
        throw std::runtime_error("module function failed");
}

// Calls one export the way a host would and answers its result.
AAX_Result callExport(Function function)
{
    switch (function) {
    case Function::RegisterPlugin: {
        AaxFake::Collection collection;
        return ACFRegisterPlugin(&collection);
    }
    case Function::RegisterComponent: {
        void* component = reinterpret_cast<void*>(1);
        return ACFRegisterComponent(nullptr, 0, &component);
    }
    case Function::GetClassFactory: {
        AAX_SClassID id;
        id.createProc = reinterpret_cast<void*>(&createEffectGUI);
        id.kind = AAX_eProcPtrID_Create_EffectGUI;
        void* object = nullptr;
        const AAX_Result result = ACFGetClassFactory(&id, &object);
        if (object != nullptr)
            static_cast<AAX_CEffectGUI*>(object)->Release();
        return result;
    }
    case Function::CanUnloadNow:
        return ACFCanUnloadNow();
    case Function::Startup:
        return ACFStartup(nullptr);
    case Function::Shutdown:
        return ACFShutdown(nullptr);
    case Function::GetSDKVersion: {
        uint64_t version = 0;
        return ACFGetSDKVersion(&version);
    }
    }
    return -1;
}

TEST(AaxEntryPoints, ExceptionsBecomeUnexpectedAndTheLibraryStaysUsable)
{
    const struct {
        Function function;
        AAX_Result normal;
    } exports[] = {
        {Function::RegisterPlugin, AAX_SUCCESS}, {Function::RegisterComponent, ACF_E_NOTIMPL},
        {Function::GetClassFactory, ACF_OK},     {Function::CanUnloadNow, ACF_OK},
        {Function::Startup, ACF_OK},             {Function::Shutdown, ACF_OK},
        {Function::GetSDKVersion, ACF_OK},
    };
    AAXModule::setFaultHookForTests(&failOne);
    for (const auto& e : exports) {
        SCOPED_TRACE(static_cast<int>(e.function));
        g_failing.store(static_cast<int>(e.function));
        EXPECT_EQ(callExport(e.function), static_cast<AAX_Result>(0x8000FFFF));
        g_failing.store(-1);
        EXPECT_EQ(callExport(e.function), e.normal);
    }
    AAXModule::setFaultHookForTests(nullptr);

    // A host collection that throws while the library describes itself.
    AaxFake::Collection throwing;
    throwing.throwOnNewDescriptor = true;
    EXPECT_EQ(ACFRegisterPlugin(&throwing), ACF_E_UNEXPECTED);
    EXPECT_EQ(callExport(Function::RegisterPlugin), AAX_SUCCESS);
}

TEST(AaxEntryPoints, ClassFactoryMakesTheRegisteredObjects)
{
    uint64_t version = 0;
    EXPECT_EQ(ACFGetSDKVersion(&version), ACF_OK);
    EXPECT_EQ(version, AAX_kStandInVersion);
    EXPECT_EQ(ACFGetSDKVersion(nullptr), ACF_E_INVALIDARG);
    ASSERT_EQ(ACFCanUnloadNow(), ACF_OK);

    AAX_SClassID parameters;
    parameters.createProc = reinterpret_cast<void*>(kNorixAAXCreateEffectParameters[0]);
    parameters.kind = AAX_eProcPtrID_Create_EffectParameters;
    void* object = nullptr;
    ASSERT_EQ(ACFGetClassFactory(&parameters, &object), ACF_OK);
    auto* wrapper = dynamic_cast<Norix_AAX_Wrapper*>(static_cast<AAX_CEffectParameters*>(object));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getDescriptor().uniqueId, 0x4F585242);
    EXPECT_EQ(ACFCanUnloadNow(), ACF_FALSE);
    wrapper->Release();
    EXPECT_EQ(ACFCanUnloadNow(), ACF_OK);

    // Position 1 of a one-plug-in product, an unknown kind, no procedure.
    AAX_SClassID second = parameters;
    second.createProc = reinterpret_cast<void*>(kNorixAAXCreateEffectParameters[1]);
    EXPECT_EQ(ACFGetClassFactory(&second, &object), ACF_E_OUTOFMEMORY);
    EXPECT_EQ(object, nullptr);
    AAX_SClassID odd = parameters;
    odd.kind = 7;
    EXPECT_EQ(ACFGetClassFactory(&odd, &object), ACF_E_INVALIDARG);
    EXPECT_EQ(ACFGetClassFactory(nullptr, &object), ACF_E_INVALIDARG);
    EXPECT_EQ(ACFGetClassFactory(&parameters, nullptr), ACF_E_INVALIDARG);
}

// The built library, as a host loads it.
class AaxLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_ = dlopen(NORIX_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (library_ != nullptr)
            dlclose(library_);
    }
    template <typename Proc>
    Proc symbol(const char* name)
    {
        return reinterpret_cast<Proc>(dlsym(library_, name));
    }
    void* library_ = nullptr;
};

TEST_F(AaxLibrary, ExportsTheSevenEntryPointsAndRunsAnInstance)
{
    const char* names[] = {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory", "ACFCanUnloadNow",
                           "ACFStartup",        "ACFShutdown",          "ACFGetSDKVersion"};
    for (const char* name : names)
        EXPECT_NE(dlsym(library_, name), nullptr) << name;
    auto startup = symbol<AAX_Result (*)(void*)>("ACFStartup");
    auto shutdown = symbol<AAX_Result (*)(void*)>("ACFShutdown");
    auto version = symbol<AAX_Result (*)(uint64_t*)>("ACFGetSDKVersion");
    auto registerPlugin = symbol<AAX_Result (*)(AAX_ICollection*)>("ACFRegisterPlugin");
    auto getClassFactory = symbol<AAX_Result (*)(const AAX_SClassID*, void**)>("ACFGetClassFactory");
    auto canUnloadNow = symbol<AAX_Result (*)()>("ACFCanUnloadNow");
    ASSERT_TRUE(startup && shutdown && version && registerPlugin && getClassFactory && canUnloadNow);

    EXPECT_EQ(startup(nullptr), ACF_OK);
    uint64_t v = 0;
    EXPECT_EQ(version(&v), ACF_OK);
    EXPECT_EQ(v, AAX_kStandInVersion);

    // An exception from the host's side during registration stays inside the library.
    AaxFake::Collection throwing;
    throwing.throwOnNewDescriptor = true;
    EXPECT_EQ(registerPlugin(&throwing), ACF_E_UNEXPECTED);

    AaxFake::Collection collection;
    ASSERT_EQ(registerPlugin(&collection), AAX_SUCCESS);
    ASSERT_EQ(collection.effects.size(), 1u);
    EXPECT_EQ(collection.effects[0].first, "com.brackmoor.oxr_multiband_compressor");
    const AaxFake::Effect& effect = *collection.effects[0].second;
    ASSERT_EQ(effect.components.size(), 3u);
    ASSERT_EQ(effect.procs.size(), 2u);

    // The effect-parameters object and the GUI object, as the description registered them.
    AAX_SClassID id;
    id.createProc = effect.procs[0].first;
    id.kind = effect.procs[0].second;
    void* object = nullptr;
    ASSERT_EQ(getClassFactory(&id, &object), ACF_OK);
    auto* parameters = static_cast<AAX_CEffectParameters*>(object);
    AaxFake::Controller controller;
    controller.effectParameters = parameters;
    controller.automation.instance = parameters;
    ASSERT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
    int32_t count = 0;
    parameters->GetNumberOfParameters(&count);
    EXPECT_EQ(count, 84);
    EXPECT_EQ(controller.latencies().back(), 551);
    id.createProc = effect.procs[1].first;
    id.kind = effect.procs[1].second;
    ASSERT_EQ(getClassFactory(&id, &object), ACF_OK);
    auto* gui = static_cast<AAX_CEffectGUI*>(object);
    EXPECT_EQ(gui->Initialize(&controller), AAX_SUCCESS);

    // One render call through the stereo component's procedure: the output is the input delayed by the latency.
    Norix_AAX_Wrapper* slot = nullptr;
    ASSERT_EQ(parameters->ResetFieldData(NorixAAXContext::kWrapper, &slot, sizeof slot), AAX_SUCCESS);
    ASSERT_NE(slot, nullptr);
    constexpr int kFrames = 1024;
    std::vector<float> in(kFrames, 0.0f), outL(kFrames, 1.0f), outR(kFrames, 1.0f);
    in[10] = 0.5f;
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outL.data(), outR.data()};
    int32_t frames = kFrames, zero = 0, bypass = 0;
    float rate = 44100.0f;
    AaxFake::MidiNode transport;
    transport.transport = &controller.transport;
    NorixAAXContext context{&bypass, ins, outs, &zero, &frames, &rate, &zero, &transport, &slot};
    void* batch[1] = {&context};
    effect.components[2].proc(batch, batch + 1);
    int first = -1;
    for (int i = 0; i < kFrames && first < 0; ++i)
        if (std::fabs(outL[static_cast<size_t>(i)]) > 1e-4f)
            first = i;
    EXPECT_EQ(first, 10 + 551);

    EXPECT_EQ(canUnloadNow(), ACF_FALSE);
    gui->Release();
    parameters->Release();
    EXPECT_EQ(canUnloadNow(), ACF_OK);
    EXPECT_EQ(shutdown(nullptr), ACF_OK);
}

} // namespace
