// Writes the effect's init preset: a freshly constructed effect (built without any resource archive, so with the
// values of its parameter table and its default crossover) saved as a whole preset in an FXP program file.
// Runs on the build machine; the file is packed into the resource archive "RESOURCE2".
//
//   make_init_preset <output.fxp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/CMBCPlugin.h"
#include "framework/CPresetFormatFXP.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_init_preset <output.fxp>\n");
        return 2;
    }
    const std::filesystem::path path = argv[1];
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        fprintf(stderr, "make_init_preset: cannot create the folder of %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }

    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    effect->setPresetName("Init Preset");
    void* chunk = nullptr;
    const int size = effect->getChunkFor(CMBCPlugin::kChunkWholePreset, -1, &chunk);
    if (size <= 0 || chunk == nullptr) {
        fprintf(stderr, "make_init_preset: the effect gave no preset chunk\n");
        return 1;
    }
    Norix::CPresetFormatFXP format(('O' << 24) | ('X' << 16) | ('R' << 8) | 'B');
    if (format.writeFile(argv[1], chunk, size) != 1) {
        fprintf(stderr, "make_init_preset: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
