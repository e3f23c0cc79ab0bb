// Renders the effect benchmark's 60 s output (see EffectSetup.h) to a file of raw 32-bit floats, left and right
// interleaved, and compares two such renders: the peak of their difference in dBFS, the first frame that differs
// and the count of samples that differ. A change to the processing that must not change the sound is checked
// against a render made before it.
//
//   effect_render render OUT.f32 [block] [defaults]
//   effect_render compare A.f32 B.f32 [limit dBFS]     exits 1 when the peak difference is above the limit
#include "bench/EffectSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int render(const char* path, int block, Bench::Setup setup)
{
    const Host::AudioBuffer& material = Bench::material();
    const long frames = static_cast<long>(material.frames());
    Host::CInProcessMBCEffect effect;
    std::string error;
    if (!Bench::prepareEffect(effect, setup, block, error)) {
        std::fprintf(stderr, "effect_render: %s\n", error.c_str());
        return 2;
    }
    Bench::BlockRunner runner(block);
    std::vector<float> interleaved(static_cast<size_t>(frames) * 2);
    for (long position = 0; position < frames; position += block) {
        const int n = static_cast<int>(std::min<long>(block, frames - position));
        runner.process(effect, position, n);
        for (int i = 0; i < n; ++i) {
            interleaved[2 * (position + i)] = runner.output(0)[i];
            interleaved[2 * (position + i) + 1] = runner.output(1)[i];
        }
    }
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), file) !=
                               interleaved.size()) {
        std::fprintf(stderr, "effect_render: cannot write %s\n", path);
        if (file != nullptr)
            std::fclose(file);
        return 2;
    }
    std::fclose(file);
    return 0;
}

bool readAll(const char* path, std::vector<float>& samples)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    float chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, sizeof(float), 4096, file)) > 0)
        samples.insert(samples.end(), chunk, chunk + got);
    std::fclose(file);
    return true;
}

int compare(const char* pathA, const char* pathB, double limitDb)
{
    std::vector<float> a, b;
    if (!readAll(pathA, a) || !readAll(pathB, b)) {
        std::fprintf(stderr, "effect_render: cannot read the renders\n");
        return 2;
    }
    if (a.size() != b.size()) {
        std::fprintf(stderr, "effect_render: the renders differ in length (%zu, %zu samples)\n", a.size(),
                     b.size());
        return 1;
    }
    double peak = 0.0;
    long differing = 0;
    long first = -1;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i] && !std::isnan(a[i]))
            continue;
        const double d = std::isnan(a[i]) || std::isnan(b[i]) ? INFINITY : std::fabs(double(a[i]) - double(b[i]));
        peak = std::max(peak, d);
        if (first < 0)
            first = static_cast<long>(i / 2);
        ++differing;
    }
    if (differing == 0) {
        std::printf("bit-identical (%zu frames)\n", a.size() / 2);
        return 0;
    }
    const double peakDb = 20.0 * std::log10(peak);
    std::printf("peak difference %.1f dBFS, %ld of %zu samples differ, first at frame %ld\n", peakDb, differing,
                a.size(), first);
    return peakDb <= limitDb ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "render") == 0) {
        const int block = argc >= 4 ? std::atoi(argv[3]) : 512;
        const bool defaults = argc >= 5 && std::strcmp(argv[4], "defaults") == 0;
        if (block < 1) {
            std::fprintf(stderr, "effect_render: the block must be at least 1 frame\n");
            return 2;
        }
        return render(argv[2], block, defaults ? Bench::Setup::Defaults : Bench::Setup::Benchmark);
    }
    if (argc >= 4 && std::strcmp(argv[1], "compare") == 0)
        return compare(argv[2], argv[3], argc >= 5 ? std::atof(argv[4]) : -120.0);
    std::fprintf(stderr, "usage: effect_render render OUT.f32 [block] [defaults]\n"
                         "       effect_render compare A.f32 B.f32 [limit dBFS]\n");
    return 2;
}
