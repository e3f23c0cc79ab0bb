// Well-known folders of the user and of the system, as absolute paths without a trailing '/'.
//
//  desktop             $XDG_DESKTOP_DIR, else ~/Desktop
//  user data           $XDG_DATA_HOME, else ~/.local/share
//  shared data         the first entry of $XDG_DATA_DIRS, else /usr/local/share
//
// The shared data folder is the first of a search path: the entries of $XDG_DATA_DIRS in their order, else
// /usr/local/share and /usr/share. Environment values that are not absolute paths are ignored, as the XDG base
// directory rules say. The home folder is $HOME, else the user's entry in the password database. Each folder can
// be overridden (tests point them into a temporary folder and restore them afterwards); an overridden folder is a
// search path of its own alone. Every function may run on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum PlatFolder {
    kPlatFolderDesktop = 0,
    kPlatFolderUserData = 1,
    kPlatFolderSharedData = 2,
    kPlatFolderCount = 3,
};

// The folder's path into out. False (out empty) when it cannot be found or does not fit.
bool plat_folder_path(PlatFolder folder, char* out, size_t capacity);

// The folders of the folder's search path, in the order they are searched, each as plat_folder_path gives one
// (the first is the folder plat_folder_path gives): for the shared data folder every absolute entry of
// $XDG_DATA_DIRS, for the others their one folder. Empty when none can be found.
std::vector<std::string> plat_folder_search_path(PlatFolder folder);

// Overrides a folder with path; null restores the system's answer. False when the path is too long or not
// absolute (the folder then keeps its previous answer).
bool plat_folder_set_override(PlatFolder folder, const char* path);
