// A plug-in factory that serves registered classes: each class is described by its PClassInfo2 record and made by
// its create function. It answers the factory interfaces of all three versions.
#pragma once

#include "platform/vst3/vst3_factory.h"

#include <atomic>
#include <vector>

namespace Steinberg {

// Makes a new object holding one reference; context is the pointer given at registration.
using CreateFunc = FUnknown* (*)(void* context);

class CPluginFactory : public IPluginFactory3 {
public:
    // [main thread] One reference is held by the creator. Sets gPluginFactory when it is empty.
    explicit CPluginFactory(const PFactoryInfo& info);
    // Clears gPluginFactory when it points here.
    virtual ~CPluginFactory();
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    // [main thread] Adds a class; false for a null record or function, or an id already registered.
    bool registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context = nullptr);
    bool isClassRegistered(const char* cid) const;

    // [any thread]
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // [main thread]
    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32 countClasses() override;
    tresult getClassInfo(int32 index, PClassInfo* info) override;
    tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    tresult setHostContext(FUnknown* context) override;

private:
    struct ClassEntry {
        PClassInfo2 info;
        CreateFunc createFunc;
        void* context;
    };

    std::atomic<uint32> refCount_{1};
    PFactoryInfo factoryInfo_;
    std::vector<ClassEntry> classes_;
    FUnknown* hostContext_ = nullptr;
};

// The module's factory while one exists (not owning; the factory clears it when destroyed).
extern CPluginFactory* gPluginFactory;

} // namespace Steinberg
