/*
 * Supplies the bank layout and the object's current plug-in id to the shared VST chunk file
 * functions, which do the reading and writing.
 */
#include "framework/CPresetFormatFXB.h"

#include "framework/VstChunkFile.h"

namespace Norix {

namespace {

const VstChunkFileLayout kBankLayout = {"FBCh", 160, false};

}  // namespace

int CPresetFormatFXB::readFile(const char* path, void** data, int* size)
{
    return readVstChunkFile(kBankLayout, getPluginId(), path, data, size);
}

int CPresetFormatFXB::writeFile(const char* path, const void* data, int size)
{
    return writeVstChunkFile(kBankLayout, getPluginId(), path, data, size);
}

const char* CPresetFormatFXB::getExtension()
{
    return ".fxb";
}

CPresetFormatFXB* getPresetFormatFXB()
{
    // Created on the first call; every caller shares its plug-in id.
    static CPresetFormatFXB format(0);
    return &format;
}

}  // namespace Norix
