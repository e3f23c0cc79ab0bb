/*
 * Serves plug-in classes to a host from a table that registerClass fills. The host counts the
 * entries, reads their records by index in one of three formats, then passes a class id to
 * createInstance, which finds the entry and calls its create function. The factory counts its own
 * references and deletes itself when the last one is released. It also holds one reference to the
 * host context, and gPluginFactory points to the first factory alive.
 */
#include "platform/vst3/CPluginFactory.h"

#include "platform/vst3/vst3_string.h"

#include <cstring>
#include <new>

namespace Steinberg {

CPluginFactory* gPluginFactory = nullptr;

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo_(info)
{
    // A second factory made while the first exists leaves the global pointer alone, and the
    // matching test in the destructor keeps it from clearing a pointer that is not its own.
    if (gPluginFactory == nullptr)
        gPluginFactory = this;
}

CPluginFactory::~CPluginFactory()
{
    if (gPluginFactory == this)
        gPluginFactory = nullptr;
    if (hostContext_ != nullptr)
        hostContext_->release();
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context)
{
    // The null test has to come before info->cid is read. Refusing a known id keeps ids unique, so
    // the first match in createInstance is the only one.
    if (info == nullptr || createFunc == nullptr || isClassRegistered(info->cid))
        return false;
    // The record is copied, so the caller's may go away afterwards. The context is kept as a bare
    // pointer and must stay valid as long as instances can be created.
    classes_.push_back(ClassEntry{*info, createFunc, context});
    return true;
}

bool CPluginFactory::isClassRegistered(const char* cid) const
{
    for (const ClassEntry& entry : classes_)
        if (sameId(entry.info.cid, cid))
            return true;
    return false;
}

tresult CPluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    NORIX_VST3_QUERY(iid, obj, IPluginFactory3, this);
    NORIX_VST3_QUERY(iid, obj, IPluginFactory2, this);
    NORIX_VST3_QUERY(iid, obj, IPluginFactory, this);
    NORIX_VST3_QUERY(iid, obj, FUnknown, this);
    *obj = nullptr;
    return kNoInterface;
}

uint32 CPluginFactory::addRef()
{
    // Relaxed order is enough, because the caller already holds a reference that keeps the object
    // alive.
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 CPluginFactory::release()
{
    // Acquire-release order makes what other threads wrote before dropping their references
    // visible to the thread that deletes. The count is kept in a local, since the member is gone
    // after the delete.
    const uint32 left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    std::memcpy(info, &factoryInfo_, sizeof factoryInfo_);
    return kResultOk;
}

int32 CPluginFactory::countClasses()
{
    return static_cast<int32>(classes_.size());
}

tresult CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    if (index < 0 || index >= countClasses())
        return kInvalidArgument;
    const PClassInfo2& c = classes_[static_cast<size_t>(index)].info;
    // Copies only the fields that PClassInfo has; vendor, version, flags and subcategories are
    // available through the two newer calls.
    std::memcpy(info->cid, c.cid, sizeof info->cid);
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof info->category);
    std::memcpy(info->name, c.name, sizeof info->name);
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    if (index < 0 || index >= countClasses())
        return kInvalidArgument;
    std::memcpy(info, &classes_[static_cast<size_t>(index)].info, sizeof *info);
    return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    if (index < 0 || index >= countClasses())
        return kInvalidArgument;
    const PClassInfo2& c = classes_[static_cast<size_t>(index)].info;
    // Clears the whole record first, so bytes that the copies below don't reach are zero.
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, c.cid, sizeof info->cid);
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof info->category);
    utf8ToString16(c.name, sizeof c.name, info->name, PClassInfo::kNameSize);
    info->classFlags = c.classFlags;
    std::memcpy(info->subCategories, c.subCategories, sizeof info->subCategories);
    utf8ToString16(c.vendor, sizeof c.vendor, info->vendor, PClassInfo2::kVendorSize);
    utf8ToString16(c.version, sizeof c.version, info->version, PClassInfo2::kVersionSize);
    utf8ToString16(c.sdkVersion, sizeof c.sdkVersion, info->sdkVersion, PClassInfo2::kVersionSize);
    return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    for (const ClassEntry& entry : classes_) {
        if (!sameId(entry.info.cid, cid))
            continue;
        FUnknown* instance = entry.createFunc(entry.context);
        if (instance == nullptr)
            return kOutOfMemory;
        // The new object arrives with one reference. A successful query adds the caller's, and the
        // release below drops the first: 1, 2, 1. If the query fails, the same release takes the
        // count from 1 to 0 and the object is destroyed.
        const tresult result = instance->queryInterface(iid, obj);
        instance->release();
        // Whatever error the object gave, the host sees kNoInterface and a null pointer.
        if (result != kResultOk) {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    return kNoInterface;
}

tresult CPluginFactory::setHostContext(FUnknown* context)
{
    // The new context is retained before the old one is released. If both are the same object and
    // only this factory holds it, the count goes 1, 2, 1 instead of touching 0 and destroying it.
    if (context != nullptr)
        context->addRef();
    if (hostContext_ != nullptr)
        hostContext_->release();
    hostContext_ = context;
    return kResultOk;
}

} // namespace Steinberg
