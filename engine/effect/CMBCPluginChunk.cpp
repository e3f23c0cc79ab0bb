// The effect's state and preset chunks: one "OXR-MBC-Preset" container of named sub-chunks, written and read by
// mode (whole state, whole preset, one band's compressor or DPC settings).
#include "engine/effect/CMBCPlugin.h"

#include "core/CorePath.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CPropertyManager.h"
#include "framework/NorixCallback.h"
#include "framework/ResourceStore.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kIdent = "OXR-MBC-Preset";
constexpr const char* kNoPresetName = " - Select -";
constexpr const char* kInitPresetEntry = "presets/Presets/Init Preset.fxp";
constexpr int kFxpHeaderSize = 60;
// The effect's bypass switch in the hosts' whole state: one byte, 0 or 1. Hosts that restore only the chunk (and
// tests that expect a bypassed instance back bypassed) need it; presets never carry it, and readers that do not
// know it skip it like any other sub-chunk they do not know.
constexpr const char* kBypassChunk = "Bypass";
// What the main splitter remembers of the splits beyond where they stand (DSP::SplitWishes), in the hosts' state and
// in whole presets, written only when it says more than the split values do (so a state or preset of values given
// all at once is written as before). Readers that do not know it skip it and take the values as given at once.
constexpr const char* kSplitWishesChunk = "SplitWishes";
constexpr uint32_t kPatternTag = ('P' << 24) | ('A' << 16) | ('T' << 8) | '1'; // + band index

// Sub-chunk names of band n (1..4).
std::string bandName(const char* format, int n)
{
    char name[24];
    snprintf(name, sizeof(name), format, n);
    return name;
}

// The rows of each band group: compressor (k 0..11), DPC (12..16), scope (17..18).
constexpr int kCompFirst = MBCParam::kBandOn, kCompLast = MBCParam::kDryWet;
constexpr int kDpcFirst = MBCParam::kDpcOn, kDpcLast = MBCParam::kDpcFlip;
constexpr int kScopeFirst = MBCParam::kDisplayTime, kScopeLast = MBCParam::kDisplayType;

// A text sub-chunk as a name: ended at the first zero or the data's end, read as every name from outside (a name
// stored in the Windows code page becomes UTF-8), cut to 39 bytes before a character that does not fit whole, and
// cleaned (a stored name never leads a preset file out of its folder).
void copyName(char* field, const void* data, int size)
{
    const char* text = static_cast<const char*>(data);
    const size_t length = text != nullptr && size > 0 ? strnlen(text, static_cast<size_t>(size)) : 0;
    Core::copyOutsideName(field, CMBCPlugin::kNameLength, text, length);
}

} // namespace

// ---- Writing ----

std::vector<Norix::CPropertyManager::Reading> CMBCPlugin::readParameters(DSP::SplitWishes& wishes) const
{
    DSP::CBandSplitter::SplitRanges ranges;
    splitterLeft.captureWishes(wishes, &ranges);
    std::vector<Norix::CPropertyManager::Reading> readings;
    for (int id = 0; id < kMBCParamCount; ++id) {
        const Norix::CProperty* property = propertyManager->getProperty(id);
        if (property == nullptr)
            continue;
        const int split = id - MBCParam::kLowSplit;
        if (split >= 0 && split < DSP::SplitWishes::kSplits)
            readings.push_back({property, wishes.stood[split], ranges.min[split], ranges.max[split]});
        else
            readings.push_back({property, property->getValue(), property->getMin(), property->getMax()});
    }
    return readings;
}

void CMBCPlugin::addParameterChunk(Norix::CPresetChunk& chunk, const char* name, int firstId, int lastId,
                                   const std::vector<Norix::CPropertyManager::Reading>& readings)
{
    if (recordHook_ != nullptr)
        recordHook_(recordHookContext_, name);
    std::vector<Norix::CProperty*> list;
    for (int id = firstId; id <= lastId; ++id)
        list.push_back(propertyManager->getProperty(id));
    void* data = nullptr;
    const int size = propertyManager->getChunk(&data, list, readings);
    if (size > 0)
        chunk.addChunk(name, data, size);
}

int CMBCPlugin::buildChunk(Norix::CPresetChunk& chunk, int mode, int band, void** data)
{
    if (data != nullptr)
        *data = nullptr;
    if (propertyManager == nullptr)
        return 0;
    chunk.clear();
    if (mode == kChunkWholeState)
        band = -1;
    if (band != -1 && (band < 1 || band > kBandCount))
        return 0;

    // Every record is written from one reading of the values: a value that two records hold (the master section's
    // and the band rows in "SystemData" and their own records) is of one moment in both, and so are the splits
    // and their wishes (a host may move values while it saves).
    DSP::SplitWishes wishes;
    const std::vector<Norix::CPropertyManager::Reading> readings = readParameters(wishes);

    auto addComp = [&](int n) {
        addParameterChunk(chunk, bandName("Comp%i", n).c_str(), MBCParam::bandId(n - 1, kCompFirst),
                          MBCParam::bandId(n - 1, kCompLast), readings);
    };
    auto addPattern = [&](int n) {
        CMBCBand& b = bands[n - 1];
        b.dpc.setTag(kPatternTag + static_cast<uint32_t>(n - 1));
        void* pattern = nullptr;
        const int size = b.dpc.saveChunk(&pattern);
        if (size > 0)
            chunk.addChunk(bandName("DPC%iPatt", n).c_str(), pattern, size);
    };
    auto addDpc = [&](int n) {
        addParameterChunk(chunk, bandName("DPC%i", n).c_str(), MBCParam::bandId(n - 1, kDpcFirst),
                          MBCParam::bandId(n - 1, kDpcLast), readings);
    };

    if (mode == kChunkWholeState || mode == kChunkWholePreset) {
        chunk.setName(presetName);
        for (int n = 1; n <= kBandCount; ++n)
            chunk.addChunk(bandName("COMP%iNAME", n).c_str(), bands[n - 1].compPresetName,
                           static_cast<int>(strlen(bands[n - 1].compPresetName)) + 1);
        for (int n = 1; n <= kBandCount; ++n)
            chunk.addChunk(bandName("DPC%iNAME", n).c_str(), bands[n - 1].dpcPresetName,
                           static_cast<int>(strlen(bands[n - 1].dpcPresetName)) + 1);
        addParameterChunk(chunk, "Multiband", 0, MBCParam::kOutputPan, readings);
        if (mode == kChunkWholeState) {
            addParameterChunk(chunk, "SystemData", MBCParam::kSplitterType, MBCParam::kShowReadouts, readings);
            for (int n = 1; n <= kBandCount; ++n)
                addParameterChunk(chunk, bandName("AddComp%i", n).c_str(), MBCParam::bandId(n - 1, kScopeFirst),
                                  MBCParam::bandId(n - 1, kScopeLast), readings);
        }
        const int32_t index = splitterLeft.getPresetIndex();
        const uint8_t bytes[4] = {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
                                  static_cast<uint8_t>(index >> 16), static_cast<uint8_t>(index >> 24)};
        chunk.addChunk("MultibandPreset", bytes, 4);
        addSplitWishes(chunk, wishes);
        if (band == -1) {
            for (int n = 1; n <= kBandCount; ++n)
                addComp(n);
            for (int n = 1; n <= kBandCount; ++n)
                addPattern(n);
            for (int n = 1; n <= kBandCount; ++n)
                addDpc(n);
        } else {
            addComp(band);
            addPattern(band);
            addDpc(band);
        }
        if (mode == kChunkWholeState) {
            const Norix::CProperty* bypass = propertyManager->getProperty(MBCParam::kBypass);
            const uint8_t on = bypass != nullptr && bypass->getBoolValue() ? 1 : 0;
            chunk.addChunk(kBypassChunk, &on, 1);
        }
    } else if (mode == kChunkBandComp) {
        if (band == -1) {
            for (int n = 1; n <= kBandCount; ++n)
                addComp(n);
        } else {
            chunk.setName(bands[band - 1].compPresetName);
            addComp(band);
        }
    } else if (mode == kChunkBandDpc) {
        if (band == -1) {
            for (int n = 1; n <= kBandCount; ++n)
                addPattern(n);
            for (int n = 1; n <= kBandCount; ++n)
                addDpc(n);
        } else {
            chunk.setName(bands[band - 1].dpcPresetName);
            addPattern(band);
            addDpc(band);
        }
    }
    chunk.setIdent(kIdent);
    chunk.setCompression(true);
    return chunk.build(data);
}

void CMBCPlugin::addSplitWishes(Norix::CPresetChunk& chunk, const DSP::SplitWishes& wishes)
{
    if (wishes.plain())
        return;
    uint8_t record[DSP::SplitWishes::kRecordSize];
    wishes.write(record);
    chunk.addChunk(kSplitWishesChunk, record, DSP::SplitWishes::kRecordSize);
}

int CMBCPlugin::getChunk(void** data)
{
    NORIX_EXPECT_OFF_AUDIO_THREAD();
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    return buildChunk(presetChunk, kChunkWholeState, -1, data);
}

int CMBCPlugin::getChunkFor(int mode, int band, void** data)
{
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    return buildChunk(editorChunk_, mode, band, data);
}

// ---- Reading ----

namespace {

// Checks every sub-chunk the effect would read, before anything is applied: parameter groups must unpack,
// patterns must load, the crossover preset must hold its byte. Nothing of the effect is touched.
bool subChunksCheckOut(Norix::CPresetChunk& chunk)
{
    Norix::CPropertyManager scratch; // no properties: loading only checks the chunk
    DSP::CDpcPattern pattern;
    pattern.setTag(kPatternTag); // a band tag, so that a pattern of any band checks out
    for (int i = 0; i < chunk.getEntryCount(); ++i) {
        const Norix::CPresetChunk::Entry* entry = chunk.getEntry(i);
        const std::string name(entry->name);
        const bool isParameters = name == "Multiband" || name == "SystemData" ||
                                  ((name.rfind("Comp", 0) == 0 || name.rfind("AddComp", 0) == 0 ||
                                    name.rfind("DPC", 0) == 0) &&
                                   name.find("NAME") == std::string::npos && name.find("Patt") == std::string::npos);
        if (isParameters && !scratch.loadChunk(entry->data, entry->size, -1))
            return false;
        if (name.rfind("DPC", 0) == 0 && name.find("Patt") != std::string::npos &&
            !pattern.loadChunk(entry->data, entry->size, 1))
            return false;
        if (name == "MultibandPreset" && entry->size < 1)
            return false;
        if (name == kBypassChunk && (entry->size != 1 || entry->data[0] > 1))
            return false;
        DSP::SplitWishes wishes;
        if (name == kSplitWishesChunk &&
            wishes.read(entry->data, entry->size) == DSP::SplitWishes::ReadResult::kRefused)
            return false;
    }
    return true;
}

} // namespace

void CMBCPlugin::loadParameterChunk(Norix::CPresetChunk& chunk, const char* name, int band)
{
    void* data = nullptr;
    const int size = chunk.findChunk(name, &data);
    if (data != nullptr && size > 0)
        propertyManager->loadChunk(data, size, band);
}

void CMBCPlugin::loadPattern(Norix::CPresetChunk& chunk, int bandIndex, const char* subChunk, int bandNumber)
{
    void* data = nullptr;
    const int size = chunk.findChunk(subChunk, &data);
    if (data == nullptr)
        return;
    CMBCBand& band = bands[bandIndex];
    band.dpc.setTag(kPatternTag + static_cast<uint32_t>(bandIndex));
    if (band.dpc.loadChunk(data, size, bandNumber))
        band.dpcSpeedProperty.setValueFrom(this, static_cast<float>(band.dpc.getNoteLength()));
}

void CMBCPlugin::applyWholeChunk(Norix::CPresetChunk& chunk, const char* loadedName)
{
    // Band and compressor switches that the chunk does not set are on.
    for (int row : {MBCParam::kBandOn, MBCParam::kCompOn})
        for (int b = 0; b < kBandCount; ++b)
            if (Norix::CProperty* property = propertyManager->getProperty(MBCParam::bandId(b, row)))
                property->resetToDefault();
    loadParameterChunk(chunk, "Multiband", -1);

    void* data = nullptr;
    const int size = chunk.findChunk("MultibandPreset", &data);
    if (data == nullptr)
        splitterLeft.setPresetIndex(0);
    else if (size >= 1)
        splitterLeft.setPresetIndex(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(
            *static_cast<const uint8_t*>(data)))));

    copyName(presetName, loadedName, kNameLength);
    if (presetNameProperty.getNotify())
        presetNameProperty.notifyListeners(nullptr);

    for (int n = 1; n <= kBandCount; ++n)
        loadParameterChunk(chunk, bandName("Comp%i", n).c_str(), n);
    for (int n = 1; n <= kBandCount; ++n)
        loadParameterChunk(chunk, bandName("AddComp%i", n).c_str(), n);
    for (int n = 1; n <= kBandCount; ++n)
        loadPattern(chunk, n - 1, bandName("DPC%iPatt", n).c_str(), -1);
    for (int n = 1; n <= kBandCount; ++n)
        loadParameterChunk(chunk, bandName("DPC%i", n).c_str(), n);
    for (int n = 1; n <= kBandCount; ++n) {
        CMBCBand& band = bands[n - 1];
        const int length = chunk.findChunk(bandName("COMP%iNAME", n).c_str(), &data);
        if (data != nullptr) {
            copyName(band.compPresetName, data, length);
            if (band.compPresetNameProperty.getNotify())
                band.compPresetNameProperty.notifyListeners(nullptr);
        }
    }
    for (int n = 1; n <= kBandCount; ++n) {
        CMBCBand& band = bands[n - 1];
        const int length = chunk.findChunk(bandName("DPC%iNAME", n).c_str(), &data);
        if (data != nullptr) {
            copyName(band.dpcPresetName, data, length);
            if (band.dpcPresetNameProperty.getNotify())
                band.dpcPresetNameProperty.notifyListeners(nullptr);
        }
    }
    loadParameterChunk(chunk, "SystemData", -1);

    // The splits as they stood with their wishes, which the load's end takes for the wishes from then on (without
    // them, the values as they stand are).
    DSP::SplitWishes wishes;
    const int wishesSize = chunk.findChunk(kSplitWishesChunk, &data);
    if (data != nullptr && wishes.read(data, wishesSize) == DSP::SplitWishes::ReadResult::kRead) {
        for (int i = 0; i < DSP::SplitWishes::kSplits; ++i)
            if (Norix::CProperty* split = propertyManager->getProperty(MBCParam::kLowSplit + i))
                split->setValue(wishes.stood[i]);
        splitterLeft.restoreWishes(wishes);
    }

    // The bypass switch of a hosts' state; a state without it leaves the switch as it is.
    if (chunk.findChunk(kBypassChunk, &data) == 1 && data != nullptr)
        if (Norix::CProperty* bypass = propertyManager->getProperty(MBCParam::kBypass))
            bypass->setValue(*static_cast<const uint8_t*>(data) != 0 ? 1.0f : 0.0f);
}

void CMBCPlugin::applyBandChunk(Norix::CPresetChunk& chunk, int n, const char* loadedName)
{
    CMBCBand& band = bands[n - 1];
    void* data = nullptr;
    // The first group present, whatever band it was saved from, goes into band n.
    for (int from = 1; from <= kBandCount; ++from) {
        const int size = chunk.findChunk(bandName("Comp%i", from).c_str(), &data);
        if (data != nullptr) {
            copyName(band.compPresetName, loadedName, kNameLength);
            if (band.compPresetNameProperty.getNotify())
                band.compPresetNameProperty.notifyListeners(nullptr);
            propertyManager->loadChunk(data, size, n);
            break;
        }
    }
    for (int from = 1; from <= kBandCount; ++from) {
        const int size = chunk.findChunk(bandName("AddComp%i", from).c_str(), &data);
        if (data != nullptr) {
            propertyManager->loadChunk(data, size, n);
            break;
        }
    }
    for (int from = 1; from <= kBandCount; ++from) {
        const int size = chunk.findChunk(bandName("DPC%i", from).c_str(), &data);
        if (data != nullptr) {
            copyName(band.dpcPresetName, loadedName, kNameLength);
            if (band.dpcPresetNameProperty.getNotify())
                band.dpcPresetNameProperty.notifyListeners(nullptr);
            propertyManager->loadChunk(data, size, n);
            break;
        }
    }
    for (int from = 1; from <= kBandCount; ++from) {
        const std::string name = bandName("DPC%iPatt", from);
        if (chunk.findChunk(name.c_str(), &data) > 0 || data != nullptr) {
            loadPattern(chunk, n - 1, name.c_str(), n);
            break;
        }
    }
}

bool CMBCPlugin::applyChunk(Norix::CPresetChunk& owner, int band, const void* data, int size, LoadBy by)
{
    if (propertyManager == nullptr || data == nullptr || size <= 0 ||
        (band != -1 && (band < 1 || band > kBandCount)))
        return false;
    // Loaded into a container of its own, so that a block getChunk or getChunkFor handed out earlier stays valid
    // until its owner asks again.
    Norix::CPresetChunk chunk;
    chunk.setIdent(kIdent);
    if (chunk.load(data, size) != Norix::CPresetChunk::kLoadOk || !subChunksCheckOut(chunk))
        return false;
    // A chunk without a name of its own gets the neutral name, never the name of an earlier load.
    void* nameData = nullptr;
    chunk.findChunk("PresetName", &nameData);
    char loadedName[kNameLength];
    const char* name = nameData != nullptr ? chunk.getName() : kNoPresetName;
    copyName(loadedName, name, static_cast<int>(strlen(name)) + 1);
    if (nameData != nullptr && chunk.getName()[0] != '\0')
        owner.setName(chunk.getName()); // the name a later partial save without a name of its own keeps

    Norix::NorixCallback* const host = by == LoadBy::Editor ? getHost() : nullptr;
    if (host != nullptr)
        host->beginEditorLoad();
    if (band == -1) {
        beginLoad();
        applyWholeChunk(chunk, loadedName);
        endLoad();
    } else {
        // A band's preset sets that band alone: the splits, and what they remember, stay as they are.
        beginBandLoad(band - 1);
        applyBandChunk(chunk, band, loadedName);
        endBandLoad(band - 1);
    }
    suspend();
    resume();
    if (host != nullptr)
        host->endEditorLoad();
    // A whole state or preset: the talk with the host starts afresh from its values (a band's preset leaves the
    // rest of the exchange as it was).
    if (band == -1)
        announceValuesLoaded();
    return true;
}

void CMBCPlugin::setChunk(const void* data, int size)
{
    NORIX_EXPECT_OFF_AUDIO_THREAD();
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    applyChunk(presetChunk, -1, data, size, LoadBy::Host);
}

bool CMBCPlugin::setChunkFor(int band, const void* data, int size)
{
    NORIX_EXPECT_OFF_AUDIO_THREAD();
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    return applyChunk(editorChunk_, band, data, size, LoadBy::Editor);
}

// ---- Init preset ----

bool CMBCPlugin::loadInitPreset()
{
    return applyInitPreset(LoadBy::Editor);
}

bool CMBCPlugin::applyInitPreset(LoadBy by)
{
    Norix::openEmbeddedResourceArchive();
    unsigned size = 0;
    void* data = Norix::getResource(kInitPresetEntry, &size);
    bool applied = false;
    if (data != nullptr && size > static_cast<unsigned>(kFxpHeaderSize)) {
        std::lock_guard<std::recursive_mutex> lock(stateLock_);
        applied = applyChunk(presetChunk, -1, static_cast<const uint8_t*>(data) + kFxpHeaderSize,
                             static_cast<int>(size) - kFxpHeaderSize, by);
    }
    Norix::releaseResource(data);
    Norix::closeResourceArchive();
    return applied;
}

bool CMBCPlugin::loadState(const void* data, int size, bool)
{
    NORIX_EXPECT_OFF_AUDIO_THREAD();
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    return applyChunk(editorChunk_, -1, data, size, LoadBy::Host);
}
