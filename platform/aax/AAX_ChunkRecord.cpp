/*
 * Keeps access to a chunk record within the byte count passed alongside it, checking the size
 * first both when handing out its data and when filling it.
 */
#include "platform/aax/AAX_ChunkRecord.h"

#include <cstring>

const char* AAX_ChunkRecordData(const AAX_SPlugInChunk* chunk, int32_t recordBytes, int32_t* size)
{
    if (chunk == nullptr || size == nullptr || recordBytes < AAX_kChunkHeaderSize)
        return nullptr;
    const int32_t claimed = chunk->fSize;
    // With recordBytes 60, an fSize of 4 passes and 5 gives null, leaving *size unset.
    if (claimed < 0 || claimed > recordBytes - AAX_kChunkHeaderSize)
        return nullptr;
    *size = claimed;
    return chunk->fData;
}

AAX_Result AAX_WriteChunkRecord(AAX_SPlugInChunk* chunk, int32_t recordBytes, int32_t version, const char* name,
                                const void* data, size_t size)
{
    if (chunk == nullptr || (data == nullptr && size > 0))
        return AAX_ERROR_NULL_OBJECT;
    // Testing recordBytes first matters: a negative difference would wrap to a huge size_t limit.
    if (recordBytes < AAX_kChunkHeaderSize ||
        size > static_cast<size_t>(recordBytes) - static_cast<size_t>(AAX_kChunkHeaderSize))
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    chunk->fSize = static_cast<int32_t>(size);
    chunk->fVersion = version;
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    if (name != nullptr)
        std::strncpy(chunk->fName, name, sizeof chunk->fName - 1);
    if (size > 0)
        std::memcpy(chunk->fData, data, size);
    return AAX_SUCCESS;
}
