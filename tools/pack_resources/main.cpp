// Packs every file under a folder into a version-2 resource archive ("RESOURCE2") and writes it as a header
// that declares the bytes as an array (or, with --binary, as the archive itself). Runs on the build machine.
//
//   pack_resources <folder> <output> [--binary]
//
// Entry names are the files' paths relative to the folder, with '/' between folders, in sorted order so that
// the archive is the same on every build.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "framework/CResourceArchive2.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4 || (argc == 4 && strcmp(argv[3], "--binary") != 0)) {
        fprintf(stderr, "usage: pack_resources <folder> <output> [--binary]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path folder = argv[1];
    std::error_code error;
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error)) {
            names.push_back(fs::relative(it->path(), folder, error).generic_string());
        }
    }
    if (error) {
        fprintf(stderr, "pack_resources: cannot list %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    std::sort(names.begin(), names.end());

    Norix::CResourceArchive2 archive(nullptr, 0);
    for (const std::string& name : names) {
        const std::string path = (folder / name).string();
        if (!archive.addFile(path.c_str(), name.c_str())) {
            fprintf(stderr, "pack_resources: cannot add %s (unreadable, or name longer than %d characters)\n",
                    path.c_str(), Norix::CResourceArchive2::kMaxNameLength);
            return 1;
        }
    }
    const bool asHeader = argc == 3;
    if (!archive.writeArchive(argv[2], asHeader)) {
        fprintf(stderr, "pack_resources: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
