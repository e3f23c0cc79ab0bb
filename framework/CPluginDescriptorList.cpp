/*
 * Keeps an array of pointers to heap copies of descriptor records. Additions go through one
 * method, which grows the array when count reaches capacity; assignment clears the list and then
 * adds record by record. Allocation failures are reported by return values, not exceptions.
 */
#include "framework/CPluginDescriptorList.h"

#include <new>

namespace Norix {

CPluginDescriptorList::CPluginDescriptorList()
{
    items_ = new (std::nothrow) CPluginDescriptor*[kGrowth]();
    capacity_ = items_ != nullptr ? kGrowth : 0;
}

CPluginDescriptorList::CPluginDescriptorList(const CPluginDescriptorList& other)
{
    assign(other);
}

CPluginDescriptorList::~CPluginDescriptorList()
{
    clear();
}

bool CPluginDescriptorList::add(const CPluginDescriptor& d)
{
    // Also true at 0 of 0, after clear or a failed first allocation, so the first add then makes
    // an array of 5.
    if (count_ == capacity_) {
        CPluginDescriptor** grown = new (std::nothrow) CPluginDescriptor*[capacity_ + kGrowth]();
        if (grown == nullptr)
            return false;
        // Only the pointers move, so records obtained through get stay valid when the array grows:
        // with 5 of 5 used, the sixth add makes 10 slots.
        for (int32_t i = 0; i < count_; ++i)
            grown[i] = items_[i];
        delete[] items_;
        items_ = grown;
        capacity_ += kGrowth;
    }
    CPluginDescriptor* copy = new (std::nothrow) CPluginDescriptor(d);
    if (copy == nullptr)
        return false;
    items_[count_++] = copy;
    return true;
}

CPluginDescriptor* CPluginDescriptorList::get(int index) const
{
    if (index < 0 || index >= count_ || items_ == nullptr)
        return nullptr;
    return items_[index];
}

void CPluginDescriptorList::clear()
{
    deleteRecords(items_, count_);
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

CPluginDescriptorList& CPluginDescriptorList::assign(const CPluginDescriptorList& other)
{
    assignReturningLast(other);
    return *this;
}

CPluginDescriptor* CPluginDescriptorList::assignReturningLast(const CPluginDescriptorList& other)
{
    // Clearing first would delete the very records to be copied.
    if (&other == this)
        return count_ > 0 ? items_[count_ - 1] : nullptr;
    clear();
    CPluginDescriptor* last = nullptr;
    for (int32_t i = 0; i < other.count_; ++i) {
        // When memory runs out, the list keeps the records copied so far.
        if (!add(*other.items_[i]))
            break;
        last = items_[count_ - 1];
    }
    return last;
}

void CPluginDescriptorList::deleteRecords(CPluginDescriptor** records, int count)
{
    if (records == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        delete records[i];
    delete[] records;
}

} // namespace Norix
