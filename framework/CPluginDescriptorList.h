// The descriptions of the plug-ins that the library offers: a growable array of private copies of descriptor
// records. The texts inside a record are shared, not copied.
#pragma once

#include "framework/CPluginDescriptor.h"

#include <cstdint>

namespace Norix {

class CPluginDescriptorList {
public:
    static constexpr int32_t kGrowth = 5;

    // [main thread] Capacity 5, no records.
    CPluginDescriptorList();
    // [main thread] Starts empty without an array, then copies every record of other.
    CPluginDescriptorList(const CPluginDescriptorList& other);
    ~CPluginDescriptorList();

    // [main thread] Appends a copy of d, growing the array by 5 slots when full. False when memory runs out.
    bool add(const CPluginDescriptor& d);
    // [any thread] The record at index; null when index is outside 0 .. count - 1.
    CPluginDescriptor* get(int index) const;
    // [main thread] Deletes every record and the array; count and capacity 0.
    void clear();
    // [main thread] clear, then copies every record of other.
    CPluginDescriptorList& assign(const CPluginDescriptorList& other);
    CPluginDescriptorList& operator=(const CPluginDescriptorList& other) { return assign(other); }
    // [main thread] assign, returning the last record copied (null when other is empty).
    CPluginDescriptor* assignReturningLast(const CPluginDescriptorList& other);
    // [main thread] Deletes the non-null records of a detached array, then the array.
    static void deleteRecords(CPluginDescriptor** records, int count);

    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }

private:
    CPluginDescriptor** items_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

} // namespace Norix
