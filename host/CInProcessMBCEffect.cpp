/*
 * Binds the in-process adapter to CMBCPlugin by supplying its factory and preset id. It also
 * completes the parameter details from the product's table and reads the band gains directly from
 * the effect.
 */
#include "host/CInProcessMBCEffect.h"

#include "engine/effect/CMBCPlugin.h"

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
    // Rows are matched by position, so the table must keep the effect's parameter order; an index
    // past its end gives false.
    info.rangeMoves = index >= 0 && static_cast<size_t>(index) < rows.size() && rows[static_cast<size_t>(index)].rangeMoves;
    return true;
}

int CInProcessMBCEffect::bandCount() noexcept
{
    return CMBCPlugin::kBandCount;
}

BandGains CInProcessMBCEffect::bandGains(int band) noexcept
{
    if (band < 0 || band >= CMBCPlugin::kBandCount)
        return {};
    return {effect().getBandCompressorGain(band), effect().getBandLimiterGain(band)};
}

CMBCPlugin& CInProcessMBCEffect::effect()
{
    // The unchecked cast holds because createEffect builds nothing but a CMBCPlugin.
    return static_cast<CMBCPlugin&>(plugin());
}

} // namespace Host
