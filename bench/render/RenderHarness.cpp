// Measures oxr-render as a user runs it, as a process of its own: its peak resident memory and its speed in times
// real time (audio seconds over wall-clock seconds, start-up included).
//
//   render_harness long [--hours H] [--rate HZ] [--input pipe|file] [--output pipe|file] [--folder DIR]
//                       [--program PATH] [-- OXR-RENDER OPTIONS]
//       renders H hours (default 3) of the demo signal, looped, at HZ (default 96000), 16-bit stereo: through a
//       pipe into "-" or from a WAV file written first; to standard output ("-o -", counted) or to a file, whose
//       length is then read back. Files go to DIR (default the current folder) and are removed afterwards.
//   render_harness speed OLD NEW INPUT [runs] [-- OXR-RENDER OPTIONS]
//       renders INPUT with two oxr-render programs, alternately, runs times each (default 5), and gives the best
//       of each in times real time.
//
// The program measured is the oxr-render built beside this harness unless --program names another.
#include "host/audio/DemoSignal.h"
#include "platform/plat_file.h"
#include "support/process/RenderProcess.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using HostTests::ProcessOptions;
using HostTests::ProcessResult;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void put(std::vector<unsigned char>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

// The header of a 16-bit stereo WAV file of frames frames (its data must fit a WAV file's 32-bit sizes).
std::vector<unsigned char> wavHeader(uint32_t rate, uint64_t frames)
{
    const uint32_t data = static_cast<uint32_t>(frames * 4);
    std::vector<unsigned char> header = {'R', 'I', 'F', 'F'};
    put(header, 36 + data, 4);
    for (char c : std::string("WAVEfmt "))
        header.push_back(static_cast<unsigned char>(c));
    put(header, 16, 4);
    put(header, 1, 2);
    put(header, 2, 2);
    put(header, rate, 4);
    put(header, rate * 4, 4);
    put(header, 4, 2);
    put(header, 16, 2);
    for (char c : std::string("data"))
        header.push_back(static_cast<unsigned char>(c));
    put(header, data, 4);
    return header;
}

// Writes the WAV file of the demo signal looped to frames frames to fd; false when the reader went away.
bool writeDemo(int fd, uint32_t rate, uint64_t frames)
{
    const Host::AudioBuffer demo = Host::makeDemoSignal(rate);
    std::vector<int16_t> samples(demo.frames() * 2);
    for (size_t i = 0; i < demo.frames(); ++i)
        for (int c = 0; c < 2; ++c)
            samples[2 * i + c] = static_cast<int16_t>(std::lround(std::clamp(demo.channels[c][i], -1.0f, 1.0f) * 32767.0f));
    const std::vector<unsigned char> header = wavHeader(rate, frames);
    if (!plat_fd_write_all(fd, header.data(), header.size()))
        return false;
    for (uint64_t done = 0; done < frames;) {
        const uint64_t n = std::min<uint64_t>(demo.frames(), frames - done);
        if (!plat_fd_write_all(fd, samples.data(), n * 4))
            return false;
        done += n;
    }
    return true;
}

std::string option(std::vector<std::string>& args, const std::string& name, const std::string& fallback)
{
    const auto at = std::find(args.begin(), args.end(), name);
    if (at == args.end() || at + 1 == args.end())
        return fallback;
    const std::string value = *(at + 1);
    args.erase(at, at + 2);
    return value;
}

// The options after "--", taken out of args.
std::vector<std::string> passedOn(std::vector<std::string>& args)
{
    const auto at = std::find(args.begin(), args.end(), "--");
    if (at == args.end())
        return {};
    std::vector<std::string> rest(at + 1, args.end());
    args.erase(at, args.end());
    return rest;
}

int longRender(std::vector<std::string> args)
{
    std::vector<std::string> extra = passedOn(args);
    const double hours = std::atof(option(args, "--hours", "3").c_str());
    const uint32_t rate = static_cast<uint32_t>(std::atoi(option(args, "--rate", "96000").c_str()));
    const std::string inputMode = option(args, "--input", "pipe");
    const std::string outputMode = option(args, "--output", "pipe");
    const std::string folder = option(args, "--folder", ".");
    const std::string program = option(args, "--program", HostTests::renderProgram());
    const uint64_t frames = static_cast<uint64_t>(std::llround(hours * 3600.0 * rate));
    if (frames * 4 > 0xFFFFFFFFull - 64) {
        std::fprintf(stderr, "render_harness: %.2f hours at %u Hz pass the 4 GiB of a 16-bit WAV input\n", hours, rate);
        return 2;
    }
    const std::string inputFile = folder + "/render-harness-in.wav";
    const std::string outputFile = folder + "/render-harness-out.wav";
    std::printf("%.2f hours at %u Hz, stereo: %llu frames; input %s, output %s\n", hours, rate,
                static_cast<unsigned long long>(frames), inputMode.c_str(), outputMode.c_str());

    ProcessOptions options;
    std::vector<std::string> renderArgs;
    if (inputMode == "file") {
        const double start = now();
        FILE* file = std::fopen(inputFile.c_str(), "wb");
        const bool written = file != nullptr && writeDemo(fileno(file), rate, frames);
        if (file == nullptr || std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "render_harness: cannot write %s\n", inputFile.c_str());
            return 1;
        }
        std::printf("input file written in %.1f s\n", now() - start);
        renderArgs.push_back(inputFile);
    } else {
        options.feed = [rate, frames](int fd) { writeDemo(fd, rate, frames); };
        renderArgs.push_back("-");
    }
    renderArgs.push_back("-o");
    renderArgs.push_back(outputMode == "file" ? outputFile : "-");
    renderArgs.insert(renderArgs.end(), extra.begin(), extra.end());
    std::string header;
    if (outputMode != "file")
        options.consume = [&header](const char* data, size_t size) {
            if (header.size() < 128)
                header.append(data, std::min<size_t>(size, 128 - header.size()));
        };

    const double start = now();
    const ProcessResult result = HostTests::runProgram(program, renderArgs, options);
    const double seconds = now() - start;
    std::printf("%s", outputMode == "file" ? result.out.c_str() : result.err.c_str());
    if (result.status != 0) {
        std::fprintf(stderr, "render_harness: oxr-render exited %d\n%s", result.status, result.err.c_str());
        return 1;
    }
    uint64_t outputFrames = 0;
    if (outputMode == "file") {
        SF_INFO info{};
        SNDFILE* file = sf_open(outputFile.c_str(), SFM_READ, &info);
        if (file != nullptr) {
            outputFrames = static_cast<uint64_t>(info.frames);
            std::printf("output file: %llu frames, format 0x%06x\n", static_cast<unsigned long long>(info.frames),
                        info.format);
            sf_close(file);
        }
    } else {
        std::printf("output stream: %llu bytes, starting \"%.4s\"\n", static_cast<unsigned long long>(result.outBytes),
                    header.c_str());
    }
    std::printf("peak resident memory of oxr-render: %.1f MB\n", result.peakResidentKb / 1024.0);
    std::printf("wall time: %.1f s, %.1fx real time\n", seconds, static_cast<double>(frames) / rate / seconds);
    std::remove(inputFile.c_str());
    std::remove(outputFile.c_str());
    if (outputMode == "file" && outputFrames != frames) {
        std::fprintf(stderr, "render_harness: the output holds %llu frames, not %llu\n",
                     static_cast<unsigned long long>(outputFrames), static_cast<unsigned long long>(frames));
        return 1;
    }
    return 0;
}

int speed(std::vector<std::string> args)
{
    std::vector<std::string> extra = passedOn(args);
    if (args.size() < 3) {
        std::fprintf(stderr, "render_harness speed OLD NEW INPUT [runs] [-- OPTIONS]\n");
        return 2;
    }
    const int runs = args.size() > 3 ? std::max(1, std::atoi(args[3].c_str())) : 5;
    SF_INFO info{};
    SNDFILE* file = sf_open(args[2].c_str(), SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "render_harness: cannot read %s\n", args[2].c_str());
        return 1;
    }
    sf_close(file);
    const double audio = static_cast<double>(info.frames) / info.samplerate;
    const std::string output = "render-harness-speed-" + std::to_string(::getpid()) + ".wav";
    double best[2] = {1e300, 1e300};
    long memory[2] = {0, 0};
    for (int run = 0; run < runs; ++run)
        for (int p = 0; p < 2; ++p) {
            std::vector<std::string> renderArgs = {args[2], "-o", output};
            renderArgs.insert(renderArgs.end(), extra.begin(), extra.end());
            const double start = now();
            const ProcessResult result = HostTests::runProgram(args[static_cast<size_t>(p)], renderArgs);
            const double seconds = now() - start;
            if (result.status != 0) {
                std::fprintf(stderr, "render_harness: %s exited %d\n%s", args[static_cast<size_t>(p)].c_str(),
                             result.status, result.err.c_str());
                return 1;
            }
            best[p] = std::min(best[p], seconds);
            memory[p] = std::max(memory[p], result.peakResidentKb);
        }
    std::remove(output.c_str());
    std::printf("%s: %.2f s of audio (%lld frames at %d Hz), best of %d runs\n", args[2].c_str(), audio,
                static_cast<long long>(info.frames), info.samplerate, runs);
    for (int p = 0; p < 2; ++p)
        std::printf("  %-4s %.3f s, %.1fx real time, peak resident memory %.1f MB\n", p == 0 ? "old" : "new", best[p],
                    audio / best[p], memory[p] / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "long")
        return longRender(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "speed")
        return speed(std::vector<std::string>(args.begin() + 1, args.end()));
    std::fprintf(stderr, "usage: render_harness long [--hours H] [--rate HZ] [--input pipe|file] "
                         "[--output pipe|file] [--folder DIR] [--program PATH] [-- OPTIONS]\n"
                         "       render_harness speed OLD NEW INPUT [runs] [-- OPTIONS]\n");
    return 2;
}
