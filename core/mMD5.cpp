/*
 * Computes MD5 digests of texts and files and writes them as lowercase hexadecimal. A context goes
 * through init(), any number of update() calls and finish(); update() collects input into 64-byte
 * blocks and transform() mixes each full block into the state. The free functions wrap that
 * sequence, and those returning a string allocate it with malloc for the caller to free.
 */
#include "core/mMD5.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace Core {

namespace {

constexpr uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// The additive constants: the integer part of 2^32 * |sin(i + 1)|.
constexpr uint32_t kSineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation amounts, four per round.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The padding is one 0x80 byte followed by zeros; the initializer leaves the other 63 bytes zero.
constexpr uint8_t kPadding[64] = {0x80};

constexpr size_t kFileBlock = 1024;

// n must be 1 to 31, since shifting a 32-bit value by 32 is undefined; the amounts in kShifts run
// from 4 to 23.
uint32_t rotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// out needs 33 bytes: two digits for each of the 16 bytes and the terminator.
void formatHex(const uint8_t* digest, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    out[32] = '\0';
}

char* newHex(const uint8_t* digest)
{
    char* hex = static_cast<char*>(std::malloc(33));
    if (hex != nullptr)
        formatHex(digest, hex);
    return hex;
}

// Feeds a text of any length, in pieces the 32-bit update takes.
void updateWithText(MD5& context, const char* text)
{
    if (text == nullptr)
        return;
    size_t length = std::strlen(text);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    while (length > 0) {
        // update() takes a 32-bit length, so longer texts go in pieces of at most 1 GB.
        const uint32_t piece = length > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(length);
        context.update(bytes, piece);
        bytes += piece;
        length -= piece;
    }
}

} // namespace

void MD5::init()
{
    std::memcpy(state, kInitialState, sizeof state);
    bitCount[0] = bitCount[1] = 0;
}

// Accepts input in pieces of any size; the digest depends only on the bytes, not on how they were
// split.
void MD5::update(const uint8_t* input, uint32_t length)
{
    if (input == nullptr || length == 0)
        return;
    // Bytes already waiting in the block: the bit count divided by 8, modulo 64.
    uint32_t index = (bitCount[0] >> 3) & 0x3F;
    const uint32_t addedBits = length << 3;
    bitCount[0] += addedBits;
    // A sum smaller than what was added has wrapped, so a carry goes into the high word. The shift
    // by 3 also drops the top three bits of length, which are added below: for 0x20000000 bytes
    // the low word gains 0 and the high word 1.
    if (bitCount[0] < addedBits)
        ++bitCount[1];
    bitCount[1] += length >> 29;

    const uint32_t room = 64 - index;
    uint32_t done = 0;
    // With 60 bytes waiting and 100 arriving, 4 complete the block, the next 64 are transformed
    // straight from the input, and the last 32 are kept at the start of the block.
    if (length >= room) {
        std::memcpy(&block[index], input, room);
        transform(block);
        for (done = room; done + 63 < length; done += 64)
            transform(&input[done]);
        index = 0;
    }
    std::memcpy(&block[index], &input[done], length - done);
}

void MD5::finish()
{
    uint8_t lengthBytes[8];
    // Saved first, because the padding goes through update() and changes the count.
    wordsToBytes(lengthBytes, bitCount, 8);
    const uint32_t index = (bitCount[0] >> 3) & 0x3F;
    // Pads to 56 modulo 64 so that the 8 length bytes end a block. With 3 bytes waiting it adds
    // 53; with 60 there is no room left, so it adds 60 and fills a second block.
    const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    update(kPadding, padLength);
    update(lengthBytes, 8);
    wordsToBytes(digest, state, 16);
    // Wipes everything but the digest, so the context needs init() before it is used again.
    std::memset(state, 0, sizeof state);
    std::memset(bitCount, 0, sizeof bitCount);
    std::memset(block, 0, sizeof block);
}

void MD5::transform(const uint8_t* input64)
{
    uint32_t x[16];
    bytesToWords(x, input64, 64);
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int word;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            word = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round visits all 16 words in its own order; here step 16 takes word 1 and step
            // 17 word 6.
            word = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * i) % 16;
            break;
        }
        const uint32_t rotated = rotateLeft(a + f + x[word] + kSineTable[i], kShifts[round][i % 4]);
        // The order matters: each variable takes its neighbour's old value before that is
        // overwritten, and b is updated last.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);
}

// Writes the low byte first by shifting, so the result is the same on any byte order.
void MD5::wordsToBytes(uint8_t* output, const uint32_t* input, uint32_t nLength)
{
    assert(nLength % 4 == 0);
    for (uint32_t i = 0, j = 0; j + 3 < nLength; ++i, j += 4) {
        output[j] = static_cast<uint8_t>(input[i]);
        output[j + 1] = static_cast<uint8_t>(input[i] >> 8);
        output[j + 2] = static_cast<uint8_t>(input[i] >> 16);
        output[j + 3] = static_cast<uint8_t>(input[i] >> 24);
    }
}

void MD5::bytesToWords(uint32_t* output, const uint8_t* input, uint32_t nLength)
{
    assert(nLength % 4 == 0);
    for (uint32_t i = 0, j = 0; j + 3 < nLength; ++i, j += 4) {
        output[i] = static_cast<uint32_t>(input[j]) | (static_cast<uint32_t>(input[j + 1]) << 8) |
                    (static_cast<uint32_t>(input[j + 2]) << 16) | (static_cast<uint32_t>(input[j + 3]) << 24);
    }
}

// A null text gives the same digest as an empty one.
void md5DigestOfText(const char* text, uint8_t* digest)
{
    MD5 context;
    context.init();
    updateWithText(context, text);
    context.finish();
    if (digest != nullptr)
        std::memcpy(digest, context.digest, 16);
}

char* md5HexOfText(const char* text)
{
    uint8_t digest[16];
    md5DigestOfText(text, digest);
    return newHex(digest);
}

// Reads the file in blocks, so its size is not limited by memory. Returns null when the path is
// null, the file cannot be opened or is a folder, or the string cannot be allocated.
char* md5HexOfFile(const char* path)
{
    if (path == nullptr)
        return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    // A folder opens as a stream on this system but is no file to hash.
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    MD5 context;
    context.init();
    uint8_t buffer[kFileBlock];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0)
            break;
        context.update(buffer, static_cast<uint32_t>(got));
    }
    context.finish();
    std::fclose(file);
    return newHex(context.digest);
}

char* md5HexOfDigest(const uint8_t* digest)
{
    if (digest == nullptr)
        return nullptr;
    return newHex(digest);
}

// Allocates nothing; output must have room for 33 characters.
void md5HexOfTextInto(const char* text, char* output)
{
    if (output == nullptr)
        return;
    uint8_t digest[16];
    md5DigestOfText(text, digest);
    formatHex(digest, output);
}

} // namespace Core
