/*
 * Builds a CMBCPlugin through the base class's factory and adds the calls that need the concrete
 * type. Gain readings and band presets go straight to the effect through effect(), while the split
 * frequencies' mark comes from the product table.
 */
#include "host/effects/CInProcessMBCEffect.h"

#include "engine/effect/CMBCPlugin.h"
#include "host/common/HostMessages.h"
#include "host/presets/BandPresets.h"
#include "host/presets/PresetFile.h"

namespace Host {

namespace {

std::unique_ptr<Norix::NorixOS> createEffect(Norix::NorixCallback* callback)
{
    return std::make_unique<CMBCPlugin>(callback);
}

InProcessTraits traits()
{
    InProcessTraits t;
    t.uniqueId = CInProcessMBCEffect::kUniqueId;
    return t;
}

} // namespace

CInProcessMBCEffect::CInProcessMBCEffect() : CInProcessEffect(createEffect, traits())
{
}

bool CInProcessMBCEffect::parameterInfo(int index, ParameterInfo& info)
{
    if (!CInProcessEffect::parameterInfo(index, info))
        return false;
    const std::vector<ParameterInfo>& rows = productParameters();
    // The mark is looked up by the same index, so table rows must stand in the effect's property
    // order; an index past the table counts as not kept apart.
    info.keptApart =
        index >= 0 && static_cast<size_t>(index) < rows.size() && rows[static_cast<size_t>(index)].keptApart;
    return true;
}

int CInProcessMBCEffect::bandCount() noexcept
{
    return CMBCPlugin::kBandCount;
}

BandGains CInProcessMBCEffect::bandGains(int band) noexcept
{
    // Bands count from 0 here, but from 1 in loadBandPreset.
    if (band < 0 || band >= CMBCPlugin::kBandCount)
        return {};
    return {effect().getBandCompressorGain(band), effect().getBandLimiterGain(band)};
}

bool CInProcessMBCEffect::loadBandPreset(const std::string& path, int band, std::string& error)
{
    std::vector<uint8_t> chunk;
    if (!readProgramChunk(path, static_cast<uint32_t>(kUniqueId), chunk, error))
        return false;
    if (band < 1 || band > kPresetBands ||
        !effect().setChunkFor(band, chunk.data(), static_cast<int>(chunk.size()))) {
        error = Messages::corruptPreset(path);
        return false;
    }
    return true;
}

CMBCPlugin& CInProcessMBCEffect::effect()
{
    // The unchecked cast holds because createEffect makes nothing but a CMBCPlugin.
    return static_cast<CMBCPlugin&>(plugin());
}

} // namespace Host
