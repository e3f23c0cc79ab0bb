/*
 * Reads, writes or builds in memory a VST program file, by handing the program layout and the
 * current plug-in id to the shared chunk file functions.
 */
#include "framework/CPresetFormatFXP.h"

#include "framework/VstChunkFile.h"

namespace Norix {

namespace {

const VstChunkFileLayout kProgramLayout = {"FPCh", 60, true};

}  // namespace

int CPresetFormatFXP::readFile(const char* path, void** data, int* size)
{
    return readVstChunkFile(kProgramLayout, getPluginId(), path, data, size);
}

int CPresetFormatFXP::writeFile(const char* path, const void* data, int size)
{
    return writeVstChunkFile(kProgramLayout, getPluginId(), path, data, size);
}

bool CPresetFormatFXP::buildFile(const char* path, const void* data, int size, std::vector<uint8_t>& file)
{
    // The id is read at each call, so setPluginId affects only later files.
    return buildVstChunkFile(kProgramLayout, getPluginId(), path, data, size, file);
}

const char* CPresetFormatFXP::getExtension()
{
    return ".fxp";
}

CPresetFormatFXP* getPresetFormatFXP()
{
    // One shared object, so an id set through it applies to all callers.
    static CPresetFormatFXP format(0);
    return &format;
}

}  // namespace Norix
