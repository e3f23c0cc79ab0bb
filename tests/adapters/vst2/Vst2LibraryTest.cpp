// The built plug-in library loaded through its VST 2.4 entry point by the command-line host's loader, as a Linux
// host loads it: identity, parameter texts, capabilities, chunks, processing at many block sizes and latency.
#include "host/effects/Vst2HostedEffect.h"
#include "host/effects/Vst2Loader.h"
#include "host/render/LatencyProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <elf.h>

namespace {

// Tests the library in two ways: some tests call its exported entry point by hand through dlopen,
// the others go through the host's loader. The fixture loads a fresh plug-in for each of its tests
// and sets rate and block size before resuming; the raw tests bring their own host callbacks and
// close the effect before unloading the library. The block and latency tests use the hosted-effect
// wrapper instead, where prepare sets rate and block size and the latency reported is compared
// with the one measured from audio. Loading reports an error without stopping, so callers check
// for null themselves.
std::unique_ptr<Host::Vst2Plugin> loadLibrary(const Host::Vst2HostOptions& options = {})
{
    std::string error;
    auto plugin = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error, options);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; the null pointer still reaches the caller.
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

class Vst2Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = loadLibrary();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests of this
        // fixture may use the plug-in without checking it again.
        ASSERT_TRUE(plugin);
        plugin->setSampleRate(44100.0f);
        plugin->setBlockSize(512);
        plugin->resume();
    }
    // A parameter text read into a host buffer: names and labels take at most 31 characters and the terminator,
    // value texts the interface's 8.
    std::string hostText(int32_t opcode, int32_t index)
    {
        // The room counts the terminator: 8 + 1 for a value text, 31 + 1 for names and labels. The
        // buffer is larger and filled with '#', so an overrun by one character is seen at
        // buffer[room] instead of corrupting the stack.
        const size_t room = opcode == effGetParamDisplay ? 9 : 32;
        char buffer[64];
        std::memset(buffer, '#', sizeof(buffer));
        plugin->dispatch(opcode, index, 0, buffer);
        EXPECT_EQ(buffer[room], '#') << "opcode " << opcode << " index " << index;
        // A text the plug-in does not write at all fails here too, since the buffer then holds no
        // terminator.
        EXPECT_NE(std::memchr(buffer, '\0', room), nullptr) << "opcode " << opcode << " index " << index;
        // The two checks above do not stop the test, so the text is cut here to keep the returned
        // string inside the buffer even when they failed.
        buffer[room] = '\0';
        return buffer;
    }

    std::unique_ptr<Host::Vst2Plugin> plugin;
};

// The names of the functions a shared library exports, read from its dynamic symbol table.
std::set<std::string> exportedFunctions(const char* path)
{
    // Stays empty when the file cannot be read or is not a complete 64-bit ELF image; the caller
    // then fails on the names it requires instead of passing with nothing to look at.
    std::set<std::string> names;
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The header is copied out only once the image is known to be long enough to hold it.
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    // Besides the format, this checks that the whole section header table lies inside the image,
    // which the copy below relies on.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shoff + static_cast<size_t>(header.e_shnum) * sizeof(Elf64_Shdr) > image.size())
        return names;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), image.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& section : sections) {
        // For a dynamic symbol table, sh_link is the index of the section with its strings; it is
        // checked here because it is used as an index next.
        if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[section.sh_link];
        // Both the symbols and their strings must lie inside the image before either is read.
        if (section.sh_offset + section.sh_size > image.size() || strings.sh_offset + strings.sh_size > image.size())
            continue;
        // Entries are copied out one by one, so their alignment in the byte buffer does not
        // matter; an incomplete entry at the end is left out.
        for (size_t at = 0; at + sizeof(Elf64_Sym) <= section.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.data() + section.sh_offset + at, sizeof symbol);
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // Keeps functions the library defines itself and makes visible: undefined symbols are
            // its imports, and local ones cannot be linked to from outside. A name offset outside
            // the string table is passed over.
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF ||
                (binding != STB_GLOBAL && binding != STB_WEAK) || symbol.st_name >= strings.sh_size)
                continue;
            const char* name = image.data() + strings.sh_offset + symbol.st_name;
            // The length is limited to what is left of the string table, so a name without a
            // terminator cannot run past it.
            names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
        }
    }
    return names;
}

// The least a host can answer: its version, and 0 to everything else. The entry point has to
// return an effect even so.
intptr_t plainHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

TEST(Vst2LibraryExports, EntryPointsAreExportedUnderTheirThreeNames)
{
    // The dynamic symbol table holds the VST 2.4 entry point under all three names, the VST 3 module's entry
    // points, and nothing else but the library's other plug-in entry points.
    const std::set<std::string> exported = exportedFunctions(NORIX_PLUGIN_PATH);
    for (const char* name : {"VSTPluginMain", "main", "MAIN", "GetPluginFactory", "InitDll", "ExitDll", "ModuleEntry",
                             "ModuleExit"})
        EXPECT_EQ(exported.count(name), 1u) << name;
    // The first loop demands the VST names, this list limits the rest. The ACF names may be
    // exported or not, but any function outside the list fails the test.
    const std::set<std::string> allowed = {"VSTPluginMain", "main", "MAIN", "GetPluginFactory", "InitDll", "ExitDll",
                                           "ModuleEntry", "ModuleExit", "ACFRegisterPlugin", "ACFRegisterComponent",
                                           "ACFGetClassFactory", "ACFCanUnloadNow", "ACFStartup", "ACFShutdown",
                                           "ACFGetSDKVersion"};
    for (const std::string& name : exported)
        EXPECT_EQ(allowed.count(name), 1u) << name << " is exported";

    // RTLD_NOW resolves all function references at once, so a library with an unresolved one fails
    // here and not at its first call.
    void* library = dlopen(NORIX_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_EQ(dlsym(library, "createPluginInstance"), nullptr);
    // Each name is taken through the whole cycle of refusal, creation and close, so that an alias
    // which merely exists but does not work is noticed.
    for (const char* name : {"VSTPluginMain", "main", "MAIN"}) {
        auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, name));
        ASSERT_NE(entry, nullptr) << name;
        // A host that answers its version query with 0 gets no effect; a plain host gets the product.
        EXPECT_EQ(entry([](AEffect*, int32_t, int32_t, intptr_t, void*, float) -> intptr_t { return 0; }), nullptr);
        AEffect* effect = entry(&plainHost);
        ASSERT_NE(effect, nullptr) << name;
        EXPECT_EQ(effect->magic, kEffectMagic);
        EXPECT_EQ(effect->uniqueID, vstFourCC('O', 'X', 'R', 'B'));
        // The effect is closed before the next name makes another one, and before dlclose removes
        // the code its dispatcher points to.
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    dlclose(library);
}

// A host that finds the instance a call is about through the effect record, as Audacity does (it keeps itself in
// the record, which it gets only when the entry point returns). Inside the entry point it answers what it answers
// for every plug-in alike: its version, vendor, product, vendor version, capabilities and language. Any other
// question needs the record (in Audacity a null instance, and a crash): here it fails the test.
struct RecordHost {
    // Counts the audioMasterIOChanged calls that arrive once the record's user field points to
    // this host.
    int ioChanged = 0;
    int latencyAnnounced = -1; // the record's latency when the plug-in last announced changed I/O
};

intptr_t recordHostCallback(AEffect* effect, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        // The plug-in may ask with a null pointer; the question is then answered but nothing is
        // written.
        if (ptr != nullptr)
            std::strcpy(static_cast<char*>(ptr), opcode == audioMasterGetVendorString ? "Record Host" : "recordhost");
        return 1;
    case audioMasterGetVendorVersion:
        return 1;
    case audioMasterCanDo:
    case audioMasterGetLanguage:
        return 0;
    default:
        break;
    }
    // The user field is what ties a call to its host. It is null until the test sets it after the
    // entry point has returned, so a null effect and an unset field both mean the question came
    // too early.
    auto* host = effect != nullptr ? static_cast<RecordHost*>(effect->user) : nullptr;
    if (host == nullptr) {
        // Records the failure and goes on with 0, so one run lists each opcode that was asked too
        // early.
        ADD_FAILURE() << "host opcode " << opcode << " asked before the host holds the effect record";
        return 0;
    }
    if (opcode == audioMasterIOChanged) {
        ++host->ioChanged;
        // Read during the call itself: the plug-in must have put the new latency in the record
        // before it announces the change, as a host may read it right here.
        host->latencyAnnounced = effect->initialDelay;
        return 1;
    }
    return 0;
}

TEST(Vst2LibraryEntry, AsksNothingThatNeedsTheEffectRecordBeforeTheHostHoldsIt)
{
    void* library = dlopen(NORIX_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    // The effect record will point to this object, so it has to outlive effClose.
    RecordHost host;
    AEffect* effect = entry(&recordHostCallback);
    ASSERT_NE(effect, nullptr);
    // What the host reads from the record it gets: the product, its channels and its latency.
    EXPECT_EQ(effect->uniqueID, vstFourCC('O', 'X', 'R', 'B'));
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numParams, 84);
    EXPECT_EQ(effect->initialDelay, 551);
    EXPECT_EQ(host.ioChanged, 0);

    // Once the host holds the record, everything may be asked: a new rate's latency is announced as before.
    effect->user = &host;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    // At least one, as the test does not fix how often a change may be announced.
    EXPECT_GE(host.ioChanged, 1);
    // The latency is a eightieth of the sample rate: 48000 / 80 = 600, and 44100 / 80 = 551.25
    // gives the 551 above.
    EXPECT_EQ(host.latencyAnnounced, 600);
    effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
    // Processing is switched on after rate and block size are set, and switched off again before
    // the close.
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> inL(256), inR(256), outL(256), outR(256);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    double peak = 0.0;
    // 188 blocks of 256 frames, a little over one second. The first 600 frames of latency are over
    // within the third block, so the rest is long enough for the tone to come through.
    for (int n = 0; n < 48000; n += 256) {
        for (int i = 0; i < 256; ++i)
            inL[i] = inR[i] = 0.25f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 440.0 * (n + i) / 48000.0));
        effect->processReplacing(effect, inputs, outputs, 256);
        for (int i = 0; i < 256; ++i)
            peak = std::max(peak, static_cast<double>(std::fabs(outL[i])));
    }
    // The input peaks at 0.25, so this asks for a clearly audible output without fixing the gain
    // of the default settings.
    EXPECT_GT(peak, 0.1);
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    dlclose(library);
}

TEST_F(Vst2Library, ReportsTheProductsIdentity)
{
    const AEffect* e = plugin->effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->uniqueID, vstFourCC('O', 'X', 'R', 'B'));
    EXPECT_EQ(e->numParams, 84);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_TRUE(e->flags & effFlagsProgramChunks);
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    // One test for both flags: it fails if either of them is set.
    EXPECT_FALSE(e->flags & (effFlagsIsSynth | effFlagsCanDoubleReplacing));
    EXPECT_EQ(e->initialDelay, 551);
    EXPECT_EQ(plugin->text(effGetEffectName), "OXR Multiband Compressor");
    EXPECT_EQ(plugin->text(effGetVendorString), "Brackmoor");
    EXPECT_EQ(plugin->text(effGetProductString), "Brackmoor Mastering Suite");
    EXPECT_EQ(plugin->dispatch(effGetVendorVersion), 66054);
    EXPECT_EQ(plugin->dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(plugin->dispatch(effGetPlugCategory), 0);
    EXPECT_EQ(plugin->dispatch(effGetNumMidiInputChannels), 0);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 0);
    // The editor's rectangle, before any window is open.
    ERect* rect = nullptr;
    // The plug-in writes the address of its own rectangle into the pointer, so the host passes a
    // pointer to a pointer and frees nothing.
    ASSERT_EQ(plugin->dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->right, 838);
    EXPECT_EQ(rect->bottom, 727);
    // The wheel through vendorSpecific reaches the editor ('stCA' and 'stCa'), nothing else does.
    EXPECT_EQ(plugin->dispatch(effVendorSpecific, static_cast<int32_t>(vstFourCC('s', 't', 'C', 'a')),
                               static_cast<intptr_t>(vstFourCC('W', 'h', 'e', 'e')), nullptr, 1.0f),
              1);
    // Differs from the call above in the last letter of the index alone, so the refusal must come
    // from that code and not from the value or the amount.
    EXPECT_EQ(plugin->dispatch(effVendorSpecific, static_cast<int32_t>(vstFourCC('s', 't', 'C', 'B')),
                               static_cast<intptr_t>(vstFourCC('W', 'h', 'e', 'e')), nullptr, 1.0f),
              0);
}

TEST_F(Vst2Library, AnswersCapabilities)
{
    const std::pair<const char*, intptr_t> answers[] = {
        {"receiveVstTimeInfo", 1}, {"bypass", 1},          {"receiveVstMidiEvent", 0}, {"sendVstMidiEvent", 0},
        {"receiveVstEvents", 0},   {"sendVstEvents", 0},   {"offline", 0},             {"midiProgramNames", 0},
    };
    for (const auto& [capability, expected] : answers)
        EXPECT_EQ(plugin->canDo(capability), expected) << capability;
}

TEST_F(Vst2Library, ParameterTextsAreBoundedAndTerminated)
{
    for (int32_t i = 0; i < 84; ++i) {
        EXPECT_FALSE(hostText(effGetParamName, i).empty()) << i;
        // The result is ignored because a label may be empty; the call still checks its bounds and
        // its terminator.
        hostText(effGetParamLabel, i);
        EXPECT_FALSE(hostText(effGetParamDisplay, i).empty()) << i;
        EXPECT_EQ(plugin->dispatch(effCanBeAutomated, i), 1) << i;
        VstParameterProperties properties{};
        ASSERT_EQ(plugin->dispatch(effGetParameterProperties, i, 0, &properties), 1) << i;
        EXPECT_NE(std::memchr(properties.label, '\0', sizeof(properties.label)), nullptr);
        EXPECT_NE(std::memchr(properties.shortLabel, '\0', sizeof(properties.shortLabel)), nullptr);
    }
    // The first index past the end, the one after it and a negative one. The plug-in must write an
    // empty string: leaving the buffer untouched would fail hostText's terminator check.
    for (int32_t i : {84, 85, -1})
        EXPECT_EQ(hostText(effGetParamName, i), "") << i;

    // Host index 0 is the low split frequency, 10 the input gain, 11 the input pan, 83 the effect bypass.
    EXPECT_EQ(hostText(effGetParamName, 0), "Split Freq. Low");
    EXPECT_EQ(hostText(effGetParamLabel, 0), "Hz");
    EXPECT_EQ(hostText(effGetParamName, 10), "Input Gain");
    EXPECT_EQ(hostText(effGetParamLabel, 10), "dB");
    EXPECT_EQ(hostText(effGetParamName, 83), "FX Bypass");
    plugin->setParameter(11, 0.5f);
    EXPECT_EQ(hostText(effGetParamDisplay, 11), "Center");
    plugin->setParameter(11, 0.0f);
    // Exactly 8 characters, the longest value text allowed: the terminator lands at index 8 and
    // the '#' at index 9 must survive.
    EXPECT_EQ(hostText(effGetParamDisplay, 11), "Left 100");
    plugin->setParameter(83, 1.0f);
    EXPECT_EQ(hostText(effGetParamDisplay, 83), "On");
    VstParameterProperties properties{};
    plugin->dispatch(effGetParameterProperties, 10, 0, &properties);
    EXPECT_STREQ(properties.label, "Input Gain");
    // The short label holds 8 characters with its terminator, so "Input Gain" is cut to its first
    // 7.
    EXPECT_STREQ(properties.shortLabel, "Input G");
}

TEST_F(Vst2Library, ProgramAndBankChunksAreIdenticalAndRoundTrip)
{
    const std::vector<uint8_t> program = plugin->getChunk(true);
    ASSERT_FALSE(program.empty());
    // With one program in the effect, the bank holds the same state as the program, and the bytes
    // must match.
    EXPECT_EQ(plugin->getChunk(false), program);

    std::vector<float> before(84);
    for (int32_t i = 0; i < 84; ++i)
        before[i] = plugin->getParameter(i);
    plugin->setParameter(10, 0.9f);
    plugin->setParameter(17, 0.3f);
    const std::vector<uint8_t> changed = plugin->getChunk(true);
    // Makes sure the two changes show in the chunk; without a difference, the restore below would
    // prove nothing.
    EXPECT_NE(changed, program);

    // A chunk that was taken is answered with its size in bytes, a refused one with 0.
    EXPECT_EQ(plugin->setChunk(program, true), static_cast<intptr_t>(program.size()));
    EXPECT_EQ(plugin->getChunk(true), program);
    for (int32_t i = 0; i < 84; ++i)
        EXPECT_FLOAT_EQ(plugin->getParameter(i), before[i]) << i;

    // A chunk saved as a program is loaded as a bank here, so the two kinds must be
    // interchangeable.
    EXPECT_EQ(plugin->setChunk(changed, false), static_cast<intptr_t>(changed.size()));
    EXPECT_EQ(plugin->getChunk(false), changed);
    EXPECT_EQ(plugin->getChunk(true), changed);
}

TEST_F(Vst2Library, CorruptChunksAreRefusedAndLoseNothing)
{
    plugin->setParameter(10, 0.8f);
    const std::vector<uint8_t> good = plugin->getChunk(true);
    // The cases below depend on this size: 20 bytes can be cut from the front, and the damage
    // starting at byte 44 hits at least bytes 44, 51 and 58.
    ASSERT_GT(good.size(), 64u);

    std::vector<std::vector<uint8_t>> corrupt;
    corrupt.emplace_back(good.begin(), good.begin() + static_cast<long>(good.size() / 2)); // cut short
    corrupt.emplace_back(good.begin(), good.begin() + 20);                                 // header only
    std::vector<uint8_t> flipped = good;
    // Length and the first 44 bytes stay as they were, so the damage can be noticed from the
    // payload alone. XOR with a nonzero value changes each byte it touches.
    for (size_t i = 44; i < flipped.size(); i += 7)
        flipped[i] ^= 0x5A; // payload damaged
    corrupt.push_back(flipped);
    std::vector<uint8_t> foreign = good;
    foreign[0] ^= 0xFF; // another container
    corrupt.push_back(foreign);
    corrupt.emplace_back(256, uint8_t(0xAB));

    // Both checks are needed: the answer 0 says the chunk was refused, and the unchanged chunk
    // says that nothing of it was applied on the way.
    for (size_t k = 0; k < corrupt.size(); ++k) {
        EXPECT_EQ(plugin->setChunk(corrupt[k], true), 0) << "case " << k;
        EXPECT_EQ(plugin->getChunk(true), good) << "case " << k;
    }
    EXPECT_EQ(plugin->dispatch(effSetChunk, 1, 0, nullptr), 0);
}

// ---- Audio through the library ----

struct BlockCase {
    int announced; // block size the host announces
    int blocks;    // size of the blocks it sends
};

class Vst2LibraryBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Vst2LibraryBlocks, ProcessesAndKeepsTheReportedLatency)
{
    const BlockCase c = GetParam();
    std::string error;
    auto effect = Host::loadVst2Effect(NORIX_PLUGIN_PATH, error);
    ASSERT_TRUE(effect) << error;
    // The cast is not checked at run time; it relies on the loader handing out this type, and
    // gives access to the plug-in behind the general interface.
    auto& vst = static_cast<Host::CVst2HostedEffect&>(*effect);
    ASSERT_TRUE(effect->prepare(44100.0, c.announced, error)) << error;
    if (c.blocks != c.announced)
        vst.plugin().setBlockSize(c.announced);
    const int latency = effect->latencySamples();
    EXPECT_EQ(latency, 551);
    // The latency found by sending audio in blocks of the tested size must equal the reported one,
    // so splitting or joining blocks inside the plug-in may not add delay.
    EXPECT_EQ(Host::measureLatency(*effect, 44100.0, c.blocks, latency), latency);

    // Half a second of two tones: finite and audible after the latency.
    const int total = 22050;
    std::vector<float> in[2], out[2];
    for (int ch = 0; ch < 2; ++ch) {
        in[ch].resize(static_cast<size_t>(c.blocks));
        out[ch].resize(static_cast<size_t>(c.blocks));
    }
    float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    Host::HostTransport transport;
    transport.playing = true;
    double energy = 0.0;
    for (int position = 0; position < total; position += c.blocks) {
        // The last block is shorter when the size does not divide the total: with 4096 frames,
        // five full blocks make 20480 and the sixth has 1570.
        const int n = std::min(c.blocks, total - position);
        for (int i = 0; i < n; ++i) {
            // Time runs on from the absolute position, so the tones have no jump at a block
            // boundary.
            const double t = (position + i) / 44100.0;
            in[0][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 5000 * t));
            in[1][i] = in[0][i];
        }
        effect->process(ins, outs, n, transport);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i) {
                // Stops at the first bad sample instead of reporting thousands.
                ASSERT_TRUE(std::isfinite(out[ch][i])) << "frame " << position + i;
                if (position + i > latency)
                    energy += out[ch][i] * out[ch][i];
            }
        // The transport moves on by the frames actually sent. At 120 beats a minute the 22050
        // frames come to exactly one quarter note.
        transport.samplePos += n;
        transport.ppqPos += n * 120.0 / (60.0 * 44100.0);
    }
    // A floor against silence, not a level check: the input itself has a mean square of 0.065,
    // which over 21498 frames and two channels would sum to about 2800.
    EXPECT_GT(energy, 1.0);
}

// Sizes of one frame, powers of two and odd ones, then two cases where the host sends more than it
// announced: 4096 frames after 512, and 1000 after 64, which is not a whole multiple.
INSTANTIATE_TEST_SUITE_P(BlockSizes, Vst2LibraryBlocks,
                         ::testing::Values(BlockCase{1, 1}, BlockCase{64, 64}, BlockCase{512, 512},
                                           BlockCase{4096, 4096}, BlockCase{333, 333}, BlockCase{1000, 1000},
                                           BlockCase{7, 7}, BlockCase{512, 4096}, BlockCase{64, 1000}),
                         [](const auto& info) {
                             // GoogleTest allows letters, digits and underscores in these names
                             // and needs them to be unique, as in "announced512_blocks4096".
                             return "announced" + std::to_string(info.param.announced) + "_blocks" +
                                    std::to_string(info.param.blocks);
                         });

TEST(Vst2LibraryLatency, InitialDelayFollowsTheSampleRate)
{
    std::string error;
    auto effect = Host::loadVst2Effect(NORIX_PLUGIN_PATH, error);
    ASSERT_TRUE(effect) << error;
    // Fractions are dropped: 88200 / 80 = 1102.5 is reported as 1102.
    for (const auto& [rate, expected] : {std::pair{44100.0, 551}, {48000.0, 600}, {88200.0, 1102}, {96000.0, 1200}}) {
        // The same instance is prepared again for each rate, so the latency must follow a change
        // of rate and not just the rate set first.
        ASSERT_TRUE(effect->prepare(rate, 512, error)) << error;
        EXPECT_EQ(effect->latencySamples(), expected) << rate;
        EXPECT_EQ(Host::measureLatency(*effect, rate, 512, expected), expected) << rate;
    }
}

} // namespace
