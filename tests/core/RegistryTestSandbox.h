// Test helpers for code that keeps settings in the registry or looks up special folders: both registry hives
// and every special folder point into a temporary folder while a sandbox lives, and back at the system's
// locations afterwards. The machine-wide hive, which the program only reads, can be seeded.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/plat_folders.h"
#include "platform/plat_registry.h"
#include "tests/support/TempFolder.h"

namespace TestSupport {

class RegistrySandbox {
public:
    RegistrySandbox()
        : userStore_(temp_.file("config/brackmoor/registry.dat")),
          machineStore_(temp_.file("machine/brackmoor/registry.dat"))
    {
        plat_registry_set_store_path(kPlatRegistryCurrentUser, userStore_.c_str());
        plat_registry_set_store_path(kPlatRegistryLocalMachine, machineStore_.c_str());
        plat_folder_set_override(kPlatFolderDesktop, temp_.file("Desktop").c_str());
        plat_folder_set_override(kPlatFolderUserData, temp_.file("data-home").c_str());
        plat_folder_set_override(kPlatFolderSharedData, temp_.file("data-shared").c_str());
    }
    ~RegistrySandbox()
    {
        plat_registry_set_store_path(kPlatRegistryCurrentUser, nullptr);
        plat_registry_set_store_path(kPlatRegistryLocalMachine, nullptr);
        for (int f = 0; f < kPlatFolderCount; ++f) {
            plat_folder_set_override(static_cast<PlatFolder>(f), nullptr);
        }
    }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    const TempFolder& temp() const { return temp_; }
    const std::string& userStore() const { return userStore_; }
    const std::string& machineStore() const { return machineStore_; }

    // Stores a value in the machine-wide hive (written through the user's hive pointed at the machine's file).
    bool seedMachine(const char* key, const char* name, uint32_t type, const std::vector<uint8_t>& data)
    {
        plat_registry_set_store_path(kPlatRegistryCurrentUser, machineStore_.c_str());
        bool ok = plat_registry_set_value(kPlatRegistryCurrentUser, key, name, type, data.data(),
                                          static_cast<uint32_t>(data.size())) == kPlatRegistryOk;
        plat_registry_set_store_path(kPlatRegistryCurrentUser, userStore_.c_str());
        return ok;
    }
    bool seedUser(const char* key, const char* name, uint32_t type, const std::vector<uint8_t>& data)
    {
        return plat_registry_set_value(kPlatRegistryCurrentUser, key, name, type, data.data(),
                                       static_cast<uint32_t>(data.size())) == kPlatRegistryOk;
    }

    // The raw bytes of a value, or nothing when the hive does not hold it.
    static std::optional<std::vector<uint8_t>> raw(PlatRegistryHive hive, const char* key, const char* name,
                                                   uint32_t* type = nullptr)
    {
        uint32_t size = 0;
        PlatRegistryResult r = plat_registry_query_value(hive, key, name, type, nullptr, 0, &size);
        if (r == kPlatRegistryOk) {
            return std::vector<uint8_t>();
        }
        if (r != kPlatRegistryMoreData) {
            return std::nullopt;
        }
        std::vector<uint8_t> data(size);
        if (plat_registry_query_value(hive, key, name, type, data.data(), size, &size) != kPlatRegistryOk) {
            return std::nullopt;
        }
        return data;
    }

    // UTF-16 little-endian bytes of an ASCII or UTF-16 text, with (or without) its terminator.
    static std::vector<uint8_t> utf16(const std::u16string& text, bool terminator = true)
    {
        std::vector<uint8_t> bytes;
        for (char16_t u : text) {
            bytes.push_back(static_cast<uint8_t>(u & 0xFF));
            bytes.push_back(static_cast<uint8_t>(u >> 8));
        }
        if (terminator) {
            bytes.push_back(0);
            bytes.push_back(0);
        }
        return bytes;
    }

private:
    TempFolder temp_;
    std::string userStore_;
    std::string machineStore_;
};

// Sets (or, with null, removes) an environment variable while alive and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace TestSupport
