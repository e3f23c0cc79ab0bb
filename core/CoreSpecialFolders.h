// The folders the program writes to (the desktop, shared program files, shared documents, shared application
// data), the library's own file, and two small text helpers used beside them.
//
// Folder paths are UTF-8 with '/' separators. Each lookup asks the system afresh; nothing is cached.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Core {

// Folder types of getSpecialFolderPath.
enum SpecialFolder {
    kSpecialFolderDesktop = 0,          // the current user's desktop
    kSpecialFolderCommonFiles = 1,      // shared program files (the default preset folder lives below it)
    kSpecialFolderCommonDocuments = 2,  // documents shared by all users
    kSpecialFolderCommonAppData = 3,    // application data (the update notifier's cache lives below it)
};

// Size of the output buffer of getSpecialFolderPath and of the shared buffer it uses when given none.
constexpr size_t kSpecialFolderPathCapacity = 2048;
// Size of the output buffer of getModulePath and getModuleFolder.
constexpr size_t kModulePathCapacity = 1024;

// [any thread] The folder of the given type with exactly one trailing '/', followed by subPath when it is not
// null. The result goes to out (capacity bytes), or, when out is null, to a buffer of kSpecialFolderPathCapacity
// bytes of the calling thread that its next such call overwrites; the buffer written is returned. The result is
// the empty text (subPath not appended) for an unknown type, a folder that cannot be found, or a result that
// would not fit; callers treat it as a missing folder.
char* getSpecialFolderPath(char* out, int type, const char* subPath);
char* getSpecialFolderPath(char* out, size_t capacity, int type, const char* subPath);

// [any thread] The folders of the given type's search path in the order they are searched, each as
// getSpecialFolderPath gives a folder (one trailing '/'): the shared types (shared program files, shared documents)
// search every shared data folder, the first of which is the one getSpecialFolderPath gives; the other types have
// their one folder. Folders that cannot be found or would not fit kSpecialFolderPathCapacity are left out; an
// unknown type gives none.
std::vector<std::string> getSpecialFolderSearchPath(int type);

// [any thread] The full path of the library's own file ('/' separators) into out (kModulePathCapacity bytes, or
// capacity). getModuleFolder gives the same path cut before its last '/'. False with out empty when the path is
// unknown or does not fit; out must not be null.
bool getModulePath(char* out);
bool getModulePath(char* out, size_t capacity);
bool getModuleFolder(char* out);
bool getModuleFolder(char* out, size_t capacity);

// [any thread] True when the extension of path as getPathExtension gives it (with its '.', "" when none) equals
// extension, ignoring the case of A to Z. Callers pass the dot: hasExtension("a.FXP", ".fxp") is true,
// hasExtension("a.fxp", "fxp") false. False when either text is null.
bool hasExtension(const char* path, const char* extension);

// [any thread] Upper-cases the letters a to z of text in place; every other byte (UTF-8 sequences included) is
// kept. A null text is ignored.
void toUpperCaseInPlace(char* text);

}  // namespace Core
