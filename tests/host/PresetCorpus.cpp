/*
 * Takes a valid program file apart, damages one thing at a time and puts it back together, so that
 * a loader can be run against each result. The container is unpacked into named sub-chunks, a copy
 * of these is changed, and the body is laid out, compressed and wrapped in the file's original
 * 60-byte header with its size fields recomputed. Damage to the file or container header is
 * written straight into a copy of the bytes instead. Changes start from fresh copies of the input,
 * so damages do not add up from one entry to the next.
 */
#include "tests/host/PresetCorpus.h"

#include "framework/CPresetChunk.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace PresetCorpus {

namespace {

// The program file: "CcnK", size, "FPCh", version, id, plug-in version, program count, name, chunk size (numbers
// big-endian), then the chunk.
constexpr size_t kFileHeader = 60;
// The chunk size is the last field of the file header: its four bytes end at 60, where the chunk
// begins.
constexpr size_t kChunkSizeAt = 56;
// The container (numbers little-endian): ident, reserved, header size, version, compressed, stored size, unpacked
// size, then the payload.
constexpr size_t kContainerHeader = 44;
// A parameter group ("ppCh"): header size, version, compressed, stored size, unpacked size, record size, count
// at 20 to 44, the table from 48; a record is a 52-byte key, then the value, minimum and maximum.
constexpr size_t kGroupHeader = 48;
// 52 bytes of key and three 4-byte floats: 52 + 12 = 64.
constexpr size_t kRecord = 64;
constexpr size_t kValueAt = 52;
constexpr const char* kIdent = "OXR-MBC-Preset";

// Writes the highest byte first: 12 becomes 00 00 00 0C. The four bytes from at must already
// exist, since nothing here checks or grows the vector; the same holds for putLittle and
// getLittle.
void putBig(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void putLittle(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getLittle(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    // Starts at the highest byte, so that each shift makes room for the next lower one: 2C 01 00
    // 00 gives 0x12C, which is 300.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

// One sub-chunk of a body, by name.
struct SubChunk {
    std::string name;
    std::vector<uint8_t> data;
};

// The sub-chunks of the file's container; empty when it does not unpack.
std::vector<SubChunk> subChunksOf(const std::vector<uint8_t>& file)
{
    std::vector<SubChunk> list;
    // A file of exactly 60 bytes has no chunk either; past this check the length given to load is
    // at least 1.
    if (file.size() <= kFileHeader)
        return list;
    Norix::CPresetChunk container;
    container.setIdent(kIdent);
    if (container.load(file.data() + kFileHeader, static_cast<int>(file.size() - kFileHeader)) !=
        Norix::CPresetChunk::kLoadOk)
        return list;
    for (int i = 0; i < container.getEntryCount(); ++i) {
        const Norix::CPresetChunk::Entry* e = container.getEntry(i);
        // The bytes are copied out of the entry, so the list stays valid after the container goes
        // out of scope.
        list.push_back({e->name, std::vector<uint8_t>(e->data, e->data + e->size)});
    }
    return list;
}

// A body of sub-chunks as the container lays them out.
std::vector<uint8_t> bodyOf(const std::vector<SubChunk>& list)
{
    std::vector<uint8_t> body;
    for (const SubChunk& s : list) {
        std::vector<uint8_t> header(Norix::CPresetChunk::kSubChunkHeaderSize, 0);
        // Five bytes take the tag with its terminating zero, which is why the name starts at 5. It
        // is cut to 20 bytes and ends by 25 at the latest, so the zeroed bytes up to 28 terminate
        // even a name that long.
        std::memcpy(header.data(), "KCnk", 5);
        std::memcpy(header.data() + 5, s.name.c_str(), std::min<size_t>(s.name.size(), 20));
        putLittle(header, 28, Norix::CPresetChunk::kSubChunkHeaderSize);
        putLittle(header, 32, Norix::CPresetChunk::kVersion);
        putLittle(header, 36, static_cast<uint32_t>(s.data.size()));
        body.insert(body.end(), header.begin(), header.end());
        body.insert(body.end(), s.data.begin(), s.data.end());
    }
    return body;
}

// The file with its chunk replaced by body, packed (compressed) into a container.
std::vector<uint8_t> withBody(const std::vector<uint8_t>& file, const std::vector<uint8_t>& body)
{
    Norix::CPresetChunk container;
    container.setIdent(kIdent);
    container.setCompression(true);
    void* packed = nullptr;
    const int size = container.pack(&packed, body.data(), static_cast<int>(body.size()));
    std::vector<uint8_t> out(file.begin(), file.begin() + kFileHeader);
    out.insert(out.end(), static_cast<uint8_t*>(packed), static_cast<uint8_t*>(packed) + size);
    // Both sizes follow the new chunk: the field at 4 leaves out the tag and itself. A packed
    // container of 500 bytes gives a file of 560, with 552 at 4 and 500 at 56.
    putBig(out, 4, static_cast<uint32_t>(out.size() - 8));
    putBig(out, kChunkSizeAt, static_cast<uint32_t>(size));
    return out;
}

// A parameter group's table, unpacked; empty when it does not unpack.
std::vector<uint8_t> tableOf(const std::vector<uint8_t>& group)
{
    if (group.size() < kGroupHeader)
        return {};
    std::vector<uint8_t> table(getLittle(group, 36));
    // For uncompress, length is the room available going in and the number of bytes produced
    // coming out. Comparing it with the table's size afterwards refuses a table that unpacks to
    // less than its header announces.
    uLongf length = static_cast<uLongf>(table.size());
    if (getLittle(group, 28) == 0)
        return std::vector<uint8_t>(group.begin() + kGroupHeader, group.end());
    if (uncompress(table.data(), &length, group.data() + kGroupHeader,
                   static_cast<uLong>(group.size() - kGroupHeader)) != Z_OK ||
        length != table.size())
        return {};
    return table;
}

// The group's header with table compressed again after it (sizes and count as they were unless changed later).
std::vector<uint8_t> groupWith(const std::vector<uint8_t>& group, const std::vector<uint8_t>& table)
{
    // compressBound gives the largest size the result can take, so compress2 has room even for a
    // table that does not shrink; length then tells how much of it is used.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(table.size())));
    uLongf length = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &length, table.data(), static_cast<uLong>(table.size()), 9);
    std::vector<uint8_t> out(group.begin(), group.begin() + kGroupHeader);
    // The flag is set because the table is compressed here even if the group held it plain. The
    // record size at 40 and the count at 44 stay as group had them.
    putLittle(out, 28, 1);
    putLittle(out, 32, static_cast<uint32_t>(length));
    putLittle(out, 36, static_cast<uint32_t>(table.size()));
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<long>(length));
    return out;
}

void putFloat(std::vector<uint8_t>& b, size_t at, float v)
{
    uint32_t bits = 0;
    // Copies the float's bit pattern, so a NaN or infinity reaches the table as it is, without a
    // numeric conversion.
    std::memcpy(&bits, &v, 4);
    putLittle(b, at, bits);
}

} // namespace

std::vector<uint8_t> repacked(const std::vector<uint8_t>& file)
{
    // An empty list means the container did not unpack or held nothing, and gives an empty result
    // rather than a file with an empty body.
    const std::vector<SubChunk> list = subChunksOf(file);
    return list.empty() ? std::vector<uint8_t>() : withBody(file, bodyOf(list));
}

std::vector<Damaged> damagedCopies(const std::vector<uint8_t>& file)
{
    std::vector<Damaged> corpus;
    const std::vector<SubChunk> subChunks = subChunksOf(file);
    if (subChunks.empty())
        return corpus;
    const size_t size = file.size();
    auto add = [&](const std::string& name, std::vector<uint8_t> bytes) { corpus.push_back({name, std::move(bytes)}); };
    // Changes a fresh copy of the file in place and recomputes no size or compression, so the rest
    // of the file stays consistent with the undamaged one.
    auto changed = [&](const std::string& name, const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = file;
        change(bytes);
        add(name, std::move(bytes));
    };

    // ---- The file ----
    for (size_t cut : {size_t(0), size_t(8), kFileHeader - 1, kFileHeader, kFileHeader + 1,
                       kFileHeader + kContainerHeader - 1, kFileHeader + kContainerHeader,
                       kFileHeader + kContainerHeader + 20, size / 2, size - 1})
        add("cut to " + std::to_string(cut) + " bytes", std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(cut)));
    changed("another file type", [](auto& b) { b[0] = 'X'; });
    changed("a parameter list, not a chunk", [](auto& b) { std::memcpy(b.data() + 8, "FxCk", 4); });
    // The id takes bytes 16 to 19, highest first, so this changes it by one in its lowest bit.
    changed("another plug-in's id", [](auto& b) { b[19] ^= 1; });
    changed("a wrong file size field", [](auto& b) { putBig(b, 4, 12); });
    changed("trailing bytes", [](auto& b) { b.insert(b.end(), 100, 0xEE); });
    // One byte less and one more than the file really holds, then the largest signed 32-bit number
    // and one that reads as -1 when signed.
    for (uint32_t chunk : {0u, 1u, static_cast<uint32_t>(size - kFileHeader - 1),
                           static_cast<uint32_t>(size - kFileHeader + 1), 0x7FFFFFFFu, 0xFFFFFFFFu})
        changed("chunk size " + std::to_string(chunk), [&](auto& b) { putBig(b, kChunkSizeAt, chunk); });

    // ---- The container's header and payload ----
    const size_t c = kFileHeader;
    // Turns the ident's first letter from O into o, so a comparison that ignores case would still
    // accept it.
    changed("another container", [&](auto& b) { b[c] ^= 0x20; });
    const struct {
        const char* field;
        size_t at;
        std::vector<uint32_t> values;
    } fields[] = {
        {"header size", 24, {0u, 43u, 45u, 0x40000000u}},
        {"version", 28, {0u, 4097u}},
        {"compression", 32, {0u, 7u}},
        {"stored size", 36, {0u, getLittle(file, c + 36) - 1, getLittle(file, c + 36) + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}},
        {"unpacked size", 40, {0u, getLittle(file, c + 40) - 1, getLittle(file, c + 40) + 1, 0x7FFFFFFFu, 0x80000000u}},
    };
    for (const auto& f : fields)
        for (uint32_t v : f.values)
            changed(std::string("container ") + f.field + " " + std::to_string(v), [&](auto& b) { putLittle(b, c + f.at, v); });
    // The first two bytes of the payload, one halfway and the last. An XOR with a value other than
    // zero is sure to change the byte.
    for (size_t at : {c + kContainerHeader, c + kContainerHeader + 1, (c + kContainerHeader + size) / 2, size - 1})
        changed("payload byte " + std::to_string(at) + " flipped", [&](auto& b) { b[at] ^= 0x5A; });

    // ---- The body's sub-chunks (repacked) ----
    auto body = [&](const std::string& name, const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = bodyOf(subChunks);
        change(bytes);
        add(name, withBody(file, bytes));
    };
    // Where the last sub-chunk's header starts, 40 being the header's length: with data of 10 and
    // 30 bytes the body has 120, and 120 - 30 - 40 = 50, just after the first sub-chunk.
    const size_t lastHeader = bodyOf(subChunks).size() - subChunks.back().data.size() - 40;
    body("no sub-chunk at all", [](auto& b) { b.assign(8, 0); });
    body("the first sub-chunk's tag", [](auto& b) { b[3] = 'X'; });
    body("the first sub-chunk's header size 39", [](auto& b) { putLittle(b, 28, 39); });
    body("the first sub-chunk's version newer", [](auto& b) { putLittle(b, 32, 4097); });
    body("the first sub-chunk's size huge", [](auto& b) { putLittle(b, 36, 0x7FFFFFFF); });
    // Reads as -16 when taken as a signed 32-bit number.
    body("the first sub-chunk's size negative", [](auto& b) { putLittle(b, 36, 0xFFFFFFF0u); });
    // One more than the data present, the smallest overrun of the body's end.
    body("the last sub-chunk beyond the body", [&](auto& b) { putLittle(b, lastHeader + 36, getLittle(b, lastHeader + 36) + 1); });
    body("the body cut inside the last header", [&](auto& b) { b.resize(lastHeader + 20); });

    // ---- What the sub-chunks hold (repacked) ----
    auto content = [&](const std::string& name, const std::string& subChunk,
                       const std::function<void(std::vector<uint8_t>&)>& change) {
        // Changes the data before the body is laid out, so the sub-chunk's header gives the new
        // length. When the preset has no sub-chunk of that name nothing is added, so the number of
        // copies depends on the file.
        std::vector<SubChunk> list = subChunks;
        for (SubChunk& s : list)
            if (s.name == subChunk) {
                change(s.data);
                add(subChunk + ": " + name, withBody(file, bodyOf(list)));
                return;
            }
    };
    const std::string group = "Multiband";
    std::vector<uint8_t> groupData;
    for (const SubChunk& s : subChunks)
        if (s.name == group)
            groupData = s.data;
    const std::vector<uint8_t> table = tableOf(groupData);
    if (!table.empty()) {
        // Unpacks, changes and compresses the table again, so decompression succeeds and the
        // reader meets the bad value itself. The cases below reach into the third record, so the
        // table needs at least three.
        auto inTable = [&](const std::string& name, const std::function<void(std::vector<uint8_t>&)>& change) {
            content(name, group, [&](auto& data) {
                std::vector<uint8_t> t = table;
                change(t);
                data = groupWith(data, t);
            });
        };
        // A control for the cases that follow: only the compression is done anew.
        inTable("repacked unchanged", [](auto&) {});
        inTable("a value NaN", [](auto& t) { putFloat(t, kValueAt, std::numeric_limits<float>::quiet_NaN()); });
        inTable("a value infinite", [](auto& t) { putFloat(t, kRecord + kValueAt, std::numeric_limits<float>::infinity()); });
        inTable("a value far out of range", [](auto& t) { putFloat(t, 2 * kRecord + kValueAt, 1e30f); });
        inTable("a key no parameter has", [](auto& t) { t[0] = '#'; });
        // Fills the 52 bytes of the first key, leaving no zero before the value that follows it.
        inTable("a key without its terminator", [](auto& t) { std::memset(t.data(), 'A', kValueAt); });
        inTable("bytes flipped in the middle", [](auto& t) {
            for (size_t i = t.size() / 3; i < t.size() / 3 + 40; ++i)
                t[i] ^= 0xA5;
        });
        // From here the group's header or compressed bytes are changed directly and the table is
        // not compressed again, so the header disagrees with what follows it.
        content("a huge record count", group, [](auto& d) { putLittle(d, 44, 0x7FFFFFFF); });
        content("one record more than the table holds", group, [](auto& d) { putLittle(d, 44, getLittle(d, 44) + 1); });
        content("record size 0", group, [](auto& d) { putLittle(d, 40, 0); });
        // The compressed data then unpacks to 64 bytes less than announced.
        content("unpacked size a record longer", group, [](auto& d) { putLittle(d, 36, getLittle(d, 36) + kRecord); });
        content("compressed table damaged", group, [](auto& d) { d[kGroupHeader + 4] ^= 0xFF; });
        content("cut inside its header", group, [](auto& d) { d.resize(30); });
    }
    content("cut in half", "DPC1Patt", [](auto& d) { d.resize(d.size() / 2); });
    content("bytes flipped", "DPC2Patt", [](auto& d) {
        for (size_t i = 0; i < d.size(); i += 5)
            d[i] ^= 0x33;
    });
    content("empty", "MultibandPreset", [](auto& d) { d.clear(); });
    content("a name without its terminator", "COMP1NAME", [](auto& d) { d.assign(300, 'n'); });
    std::vector<SubChunk> withBypass = subChunks;
    // The switch goes in front as a sub-chunk of one byte, with a value that is neither 0 nor 1.
    withBypass.insert(withBypass.begin(), SubChunk{"Bypass", {2}});
    add("a bypass switch of 2", withBody(file, bodyOf(withBypass)));
    return corpus;
}

} // namespace PresetCorpus
