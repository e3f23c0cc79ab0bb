// A test-program-wide sandbox for code that reaches the user's folders: the home folder, the configuration folder
// (the registry stand-in's store), the data folders (the default preset content root lies in the user's own) and
// the desktop all point into one temporary folder, through the environment variables the platform stand-ins read.
// It also covers a plug-in library the test loads with dlopen, whose stand-ins are copies of their own that no
// in-process override reaches: since an effect now creates its preset folders when it is constructed, every test
// program that loads the plug-in library registers this environment, so no test writes into the real home folder.
//
// Register it once per test program:
//   static ::testing::Environment* const sandbox = ::testing::AddGlobalTestEnvironment(new TestSupport::HomeSandbox);
#pragma once

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

class HomeSandbox : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder_ = std::make_unique<TempFolder>();
        const std::string root = folder_->path();
        set("HOME", root + "/home");
        set("XDG_CONFIG_HOME", root + "/home/.config");
        set("XDG_CONFIG_DIRS", root + "/etc-xdg");
        set("XDG_DATA_HOME", root + "/home/.local/share");
        set("XDG_DATA_DIRS", root + "/usr-share");
        set("XDG_DESKTOP_DIR", root + "/home/Desktop");
        std::error_code ignored;
        std::filesystem::create_directories(root + "/home/Desktop", ignored);
    }
    void TearDown() override
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
        saved_.clear();
        folder_.reset();
    }
    const std::string& root() const { return folder_->path(); }

private:
    void set(const char* name, const std::string& value)
    {
        const char* old = getenv(name);
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }

    std::unique_ptr<TempFolder> folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace TestSupport
