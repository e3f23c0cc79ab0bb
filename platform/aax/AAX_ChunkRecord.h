// Reading and filling the chunk records a host hands over (AAX_SPlugInChunk and the bytes the record holds),
// never past the record.
#pragma once

#include "platform/aax/AAX_Types.h"

#include <cstddef>

// The record's data when its size field lies inside the record (*size set); null otherwise.
const char* AAX_ChunkRecordData(const AAX_SPlugInChunk* chunk, int32_t recordBytes, int32_t* size);

// Writes size, version, name (zero-padded to 32 bytes, at most 31 characters) and size bytes of data into the
// record. AAX_ERROR_INCORRECT_CHUNK_SIZE, with nothing written, when they do not fit in recordBytes.
AAX_Result AAX_WriteChunkRecord(AAX_SPlugInChunk* chunk, int32_t recordBytes, int32_t version, const char* name,
                                const void* data, size_t size);
