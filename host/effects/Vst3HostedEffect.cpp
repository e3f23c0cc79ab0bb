/*
 * Presents the first class of a VST 3 module to the host as an effect. loadVst3Effect loads the
 * module, creates and initializes the plug-in, checks its identity and parameter ids, and hands
 * both to CVst3HostedEffect; prepare must then succeed before blocks are run. Settings travel as
 * normalized parameter changes: while the plug-in is stopped they wait in pending_ for the next
 * process block, and while it runs setParameter delivers them itself. Presets take another way, as
 * a whole state stream.
 */
#include "host/effects/Vst3HostedEffect.h"

#include "host/common/HostMessages.h"
#include "host/parameters/ParameterValues.h"
#include "host/parameters/ProductParameters.h"
#include "host/presets/BandPresets.h"
#include "host/presets/PresetFile.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Host {

namespace {

// Bounds pending_: setParameter refuses at this count, so the list does not outgrow the room
// reserved in the constructor.
constexpr size_t kPendingRoom = 1024;

} // namespace

CVst3HostedEffect::CVst3HostedEffect(std::unique_ptr<Vst3Module> module, std::unique_ptr<Vst3Plugin> plugin)
    : module_(std::move(module)), plugin_(std::move(plugin))
{
    pending_.reserve(kPendingRoom);
}

CVst3HostedEffect::~CVst3HostedEffect()
{
    plugin_.reset(); // before the module unloads
}

bool CVst3HostedEffect::prepare(double sampleRate, int maxBlockFrames, std::string& error)
{
    // The negated comparison also refuses a NaN rate, which sampleRate <= 0.0 would let through.
    if (!(sampleRate > 0.0) || maxBlockFrames < 1) {
        error = Messages::badPrepare(sampleRate, maxBlockFrames);
        return false;
    }
    // A repeated prepare stops the plug-in first, processing before activity, because VST 3 takes
    // a new set-up while the component is inactive. With running_ cleared here, a failure below
    // leaves the effect marked as stopped.
    if (running_) {
        plugin_->setProcessing(false);
        plugin_->setActive(false);
        running_ = false;
    }
    if (!plugin_->setupProcessing(sampleRate, maxBlockFrames, error))
        return false;
    // process hands over one output bus without asking again, so a component that has none is
    // turned away here.
    if (plugin_->component()->getBusCount(kAudio, kOutput) < 1) {
        error = "the VST 3 plug-in has no audio output";
        return false;
    }
    sampleRate_ = sampleRate;
    plugin_->setActive(true);
    plugin_->setProcessing(true);
    running_ = true;
    return true;
}

int CVst3HostedEffect::latencySamples()
{
    return static_cast<int>(plugin_->processor()->getLatencySamples());
}

int CVst3HostedEffect::parameterCount()
{
    return static_cast<int>(productParameters().size());
}

bool CVst3HostedEffect::parameterInfo(int index, ParameterInfo& info)
{
    if (index < 0 || index >= parameterCount())
        return false;
    info = productParameters()[static_cast<size_t>(index)];
    if (!info.settable)
        return true;
    // The range (a split frequency's: the fixed span of its host values) and the value of the moment, through the
    // controller's own conversion.
    IEditController* controller = plugin_->controller();
    const ParamID id = static_cast<ParamID>(info.hostIndex);
    // setParameter does not tell the controller of a value it queues, so a setting still in
    // pending_ takes precedence over the controller's answer.
    double normalized = controller->getParamNormalized(id);
    for (const Pending& p : pending_)
        if (p.id == id)
            normalized = p.normalized;
    // A conversion may run downwards, so both ends are converted and then sorted: if 0.0 gives 20
    // and 1.0 gives -20, min is -20 and max 20.
    const double a = controller->normalizedParamToPlain(id, 0.0);
    const double b = controller->normalizedParamToPlain(id, 1.0);
    info.min = static_cast<float>(std::min(a, b));
    info.max = static_cast<float>(std::max(a, b));
    info.value = static_cast<float>(controller->normalizedParamToPlain(id, normalized));
    return true;
}

bool CVst3HostedEffect::setParameter(int index, float plainValue)
{
    if (index < 0 || index >= parameterCount() || pending_.size() >= kPendingRoom)
        return false;
    const ParameterInfo& info = productParameters()[static_cast<size_t>(index)];
    if (!info.settable)
        return false;
    IEditController* controller = plugin_->controller();
    const ParamID id = static_cast<ParamID>(info.hostIndex);
    const PlainOf plainOf = [controller, id](double n) { return controller->normalizedParamToPlain(id, n); };
    const double a = plainOf(0.0);
    const double b = plainOf(1.0);
    // The controller's inverse conversion is not sent as it comes: hostNormalized gets it with the
    // forward conversion, the wanted value and the sorted range, and its result is what goes out.
    const double normalized =
        hostNormalized(plainOf, controller->plainParamToNormalized(id, plainValue), plainValue,
                       static_cast<float>(std::min(a, b)), static_cast<float>(std::max(a, b)));
    if (running_) {
        // Between blocks on the host's thread: delivered at once, in a block of no samples.
        changes_.clear();
        changes_.add(id, 0, normalized);
        // VST 3 allows a call with no buses and no samples for handing over parameter changes.
        plugin_->process(nullptr, 0, nullptr, 0, 0, &changes_, nullptr, nullptr);
        changes_.clear();
        return true;
    }
    // One entry per id: a later setting replaces the queued one, so process does not add two
    // points for a parameter at offset 0.
    for (Pending& p : pending_)
        if (p.id == id) {
            p.normalized = normalized;
            return true;
        }
    pending_.push_back({id, normalized});
    return true;
}

bool CVst3HostedEffect::loadPreset(const std::string& path, std::string& error)
{
    // The plug-in id of a program file is the last four bytes of the class id.
    PClassInfo2 info{};
    module_->classInfo(0, info);
    // A class id has 16 bytes, so offset 12 reaches the last four, the first of them most
    // significant: 01 02 03 04 reads as 0x01020304.
    const uint32_t id = readBigEndian32(reinterpret_cast<const uint8_t*>(info.cid) + 12);
    std::vector<uint8_t> chunk;
    if (!readProgramChunk(path, id, chunk, error))
        return false;
    // The host state stream: chunk size, program 0, then the chunk (integers in the machine's order).
    std::vector<uint8_t> state(8 + chunk.size());
    // For a chunk of 100 bytes the state has 108: the integers 100 and 0 in the first eight, the
    // chunk from offset 8 on.
    const int32_t header[2] = {static_cast<int32_t>(chunk.size()), 0};
    std::memcpy(state.data(), header, 8);
    std::memcpy(state.data() + 8, chunk.data(), chunk.size());
    if (plugin_->setState(state) != kResultOk) {
        error = Messages::corruptPreset(path);
        return false;
    }
    return true;
}

bool CVst3HostedEffect::loadBandPreset(const std::string& path, int band, std::string& error)
{
    PClassInfo2 info{};
    module_->classInfo(0, info);
    const uint32_t id = readBigEndian32(reinterpret_cast<const uint8_t*>(info.cid) + 12);
    std::vector<uint8_t> chunk;
    if (!readProgramChunk(path, id, chunk, error))
        return false;
    // The host state stream: chunk size, program, then the chunk (integers in the machine's order).
    std::vector<uint8_t> stream;
    std::vector<uint8_t> merged;
    int32_t header[2] = {0, 0};
    // The plug-in's current state is the base of the merge. Too short a stream, a size field that
    // disagrees with the bytes after it, or a failed merge leaves the plug-in as it was and ends
    // in the error below.
    if (plugin_->getState(stream) && stream.size() > sizeof header) {
        std::memcpy(header, stream.data(), sizeof header);
        const std::vector<uint8_t> state(stream.begin() + sizeof header, stream.end());
        if (header[0] == static_cast<int32_t>(state.size()) && stateWithBandPreset(state, chunk, band, merged)) {
            // The merged state may differ in length, so the size is rewritten; header[1] keeps the
            // program read from the plug-in.
            header[0] = static_cast<int32_t>(merged.size());
            stream.assign(reinterpret_cast<const uint8_t*>(header), reinterpret_cast<const uint8_t*>(header) + sizeof header);
            stream.insert(stream.end(), merged.begin(), merged.end());
            if (plugin_->setState(stream) == kResultOk)
                return true;
        }
    }
    error = Messages::corruptPreset(path);
    return false;
}

void CVst3HostedEffect::reset()
{
    if (!running_)
        return;
    // Switching the component off and on lets it start afresh, in the same order as in prepare.
    // Settings in pending_ stay queued.
    plugin_->setProcessing(false);
    plugin_->setActive(false);
    plugin_->setActive(true);
    plugin_->setProcessing(true);
}

void CVst3HostedEffect::process(float* const* inputs, float* const* outputs, int frames,
                                const HostTransport& transport) noexcept
{
    // Leaves before pending_ is touched, so queued settings survive an empty call.
    if (frames <= 0)
        return;
    changes_.clear();
    for (const Pending& p : pending_)
        changes_.add(p.id, 0, p.normalized);
    // clear keeps the capacity, so the audio call neither frees nor allocates for this list.
    pending_.clear();

    ProcessContext context{};
    context.state = ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid |
                    (transport.playing ? static_cast<uint32_t>(ProcessContext::kPlaying) : 0u);
    context.sampleRate = sampleRate_;
    context.projectTimeSamples = static_cast<TSamples>(transport.samplePos);
    context.projectTimeMusic = transport.ppqPos;
    // The start of the bar in quarter notes, for the 4/4 time set below: position 9.5 gives 2.375
    // bars, cut to 2, hence 8.0.
    context.barPositionMusic = static_cast<double>(static_cast<int64_t>(transport.ppqPos / 4.0)) * 4.0;
    context.tempo = transport.tempo;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    // Copied because Vst3Plugin::process takes float**, while the caller's arrays hold constant
    // pointers.
    float* ins[2] = {inputs[0], inputs[1]};
    float* outs[2] = {outputs[0], outputs[1]};
    const int numIns = plugin_->component()->getBusCount(kAudio, kInput) > 0 ? 1 : 0;
    plugin_->process(ins, numIns, outs, 1, frames, &changes_, nullptr, &context);
}

std::unique_ptr<IHostedEffect> loadVst3Effect(const std::string& path, std::string& error)
{
    std::unique_ptr<Vst3Module> module = Vst3Module::load(path, error);
    if (module == nullptr)
        return nullptr;
    if (module->classCount() < 1) {
        error = "the VST 3 module " + path + " offers no class";
        return nullptr;
    }
    std::unique_ptr<Vst3Plugin> plugin = module->createPlugin(0, error);
    if (plugin == nullptr || !plugin->initialize(error))
        return nullptr;
    // parameterInfo and setParameter use the controller without a null check, so a plug-in lacking
    // one must not get through.
    if (plugin->controller() == nullptr) {
        error = "the VST 3 plug-in has no edit controller";
        return nullptr;
    }
    // The product, with its host-visible parameters as ids 0, 1, 2, ... (the program parameter aside).
    PClassInfo2 info{};
    module->classInfo(0, info);
    const int32_t uniqueId = static_cast<int32_t>(readBigEndian32(reinterpret_cast<const uint8_t*>(info.cid) + 12));
    // Each parameter's id must equal the count so far. Once one does not, the && below stops
    // evaluating published++, so for ids 0, 2, 1 the count stays at 2.
    int published = 0;
    bool inOrder = true;
    for (int i = 0; i < plugin->parameterCount(); ++i) {
        Vst::ParameterInfo parameter{};
        if (plugin->parameterInfo(i, parameter) && (parameter.flags & Vst::ParameterInfo::kIsProgramChange) == 0)
            inOrder = inOrder && parameter.id == static_cast<ParamID>(published++);
    }
    // The effect uses a table row's hostIndex as the parameter id, which holds for a plug-in with
    // exactly this numbering.
    if (uniqueId != kProductUniqueId || !inOrder || published != productHostParameterCount()) {
        error = Messages::notTheProduct(path, uniqueId, published, productHostParameterCount());
        return nullptr;
    }
    return std::make_unique<CVst3HostedEffect>(std::move(module), std::move(plugin));
}

} // namespace Host
