// MD5 message digests (RFC 1321) of texts, of byte streams fed to a context, and of whole files, as 16 raw bytes
// or as 32 lower-case hexadecimal characters.
//
// The helpers keep their context on the stack and share nothing: any thread may call them at any time. Hex
// forms they return are 33-byte blocks (32 digits and a terminator) allocated with malloc; the caller frees them.
#pragma once

#include <cstdint>

namespace Core {

// The digest context: a plain structure, one user at a time.
struct MD5 {
    uint32_t state[4];      // the chaining words A, B, C, D
    uint32_t bitCount[2];   // message bits so far: low word, then high word
    uint8_t block[64];      // input not yet transformed
    uint8_t digest[16];     // the finished digest, written by finish

    // Starts a new message: the standard's initial words, no bits counted.
    void init();
    // Adds length bytes of input; null input adds nothing.
    void update(const uint8_t* input, uint32_t length);
    // Pads the message, writes the digest into the digest field, then zeroes state, bitCount and block.
    void finish();
    // The block transform on state.
    void transform(const uint8_t* input64);

    // Each word as four bytes, least significant first. nLength is a byte count, a multiple of 4 (a remainder
    // is left untouched).
    static void wordsToBytes(uint8_t* output, const uint32_t* input, uint32_t nLength);
    // Each group of four bytes as one word, least significant first. nLength as above.
    static void bytesToWords(uint32_t* output, const uint8_t* input, uint32_t nLength);
};

// [any thread] The digest of the text's bytes (terminator excluded) into digest. A null text counts as empty.
void md5DigestOfText(const char* text, uint8_t* digest);
// [any thread] The hex form of the text's digest (malloc'd; null only when the allocation fails).
char* md5HexOfText(const char* text);
// [any thread] The hex form of the digest of the file's bytes (malloc'd), or null when the file cannot be opened.
// The path is used unchanged. A read error part-way gives the digest of the bytes read so far.
char* md5HexOfFile(const char* path);
// [any thread] The hex form of a 16-byte digest (malloc'd; null only when the allocation fails).
char* md5HexOfDigest(const uint8_t* digest);
// [any thread] Writes the 32 hex digits of the text's digest and a terminator: exactly 33 bytes into output.
void md5HexOfTextInto(const char* text, char* output);

} // namespace Core
