/*
 * Checks how an argument list becomes a HostOptions: which spellings are taken, which defaults
 * hold when nothing is given, and which arguments are refused with which message. The parsing
 * tests go through one helper that supplies the program name, so their tables hold just what a
 * user would type. Options and error text belong to the caller, and the tables use a new pair for
 * each row. The output path rule is tested on its own, without parsing.
 */
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Host::EffectFormat;
using Host::HostOptions;

// The vector is taken by value, so inserting the program name leaves the caller's table alone. The
// count passed on includes that name: an empty list still gives 1.
bool parse(std::vector<const char*> args, HostOptions& options, std::string& error)
{
    args.insert(args.begin(), "oxr-render");
    return Host::parseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CommandLine, ReadsEveryOptionInBothForms)
{
    HostOptions options;
    std::string error;
    ASSERT_TRUE(parse({"in.flac", "-o", "out.wav", "--preset=p.fxp", "--set", "B1 Ratio = 4", "-s",
                       "INPUT GAIN=1.5", "--tempo", "98.5", "--block=256", "--format", "inproc"},
                      options, error))
        << error;
    EXPECT_EQ(options.input, "in.flac");
    EXPECT_EQ(options.output, "out.wav");
    EXPECT_EQ(options.preset, "p.fxp");
    ASSERT_EQ(options.settings.size(), 2u);
    // Spaces around the equals sign are dropped on both sides, while the one inside the key stays:
    // "B1 Ratio = 4" gives "B1 Ratio" and "4".
    EXPECT_EQ(options.settings[0].key, "B1 Ratio");
    EXPECT_EQ(options.settings[0].value, "4");
    EXPECT_EQ(options.settings[1].key, "INPUT GAIN");
    EXPECT_EQ(options.settings[1].value, "1.5");
    EXPECT_DOUBLE_EQ(options.tempo, 98.5);
    EXPECT_EQ(options.blockFrames, 256);
    EXPECT_EQ(options.format, EffectFormat::InProcess);
    EXPECT_FALSE(options.help);
}

TEST(CommandLine, DefaultsRenderTheDemo)
{
    HostOptions options;
    std::string error;
    ASSERT_TRUE(parse({}, options, error));
    EXPECT_TRUE(options.input.empty());
    EXPECT_DOUBLE_EQ(options.tempo, 120.0);
    EXPECT_EQ(options.blockFrames, 512);
    EXPECT_TRUE(parse({"--format", "vst3"}, options, error));
    EXPECT_EQ(options.format, EffectFormat::Vst3);
    // After "--" an argument is the input file even when it begins with a dash.
    EXPECT_TRUE(parse({"--", "-odd-name.wav"}, options, error));
    EXPECT_EQ(options.input, "-odd-name.wav");
    EXPECT_TRUE(parse({"-h"}, options, error));
    EXPECT_TRUE(options.help);
}

TEST(CommandLine, RefusesMalformedArguments)
{
    struct Case {
        std::vector<const char*> args;
        const char* inMessage;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option"},
        {{"-x"}, "unknown option"},
        {{"--out"}, "needs a value"},
        {{"--out="}, "needs a value"},
        {{"--set"}, "needs a value"},
        {{"--set", "B1 Ratio"}, "KEY=VALUE"},
        {{"--set", "=4"}, "KEY=VALUE"},
        {{"--set", "B1 Ratio="}, "KEY=VALUE"},
        {{"--tempo", "fast"}, "tempo"},
        {{"--tempo", "5"}, "tempo"},
        {{"--tempo", "1e9"}, "tempo"},
        {{"--tempo", "nan"}, "tempo"},
        {{"--block", "0"}, "whole number"},
        {{"--block", "100.5"}, "whole number"},
        {{"--block", "20000"}, "whole number"},
        {{"--format", "au"}, "unknown effect format"},
        {{"a.wav", "b.wav"}, "one too many"},
        // An option where a value belongs is not taken for the value.
        {{"-o", "--format", "inproc"}, "option \"-o\" needs a value, but \"--format\" follows it, which is an option; "
                                       "a value that begins with \"-\" is given as --out=VALUE"},
        {{"in.wav", "--preset", "-s", "B1 Ratio=4"}, "option \"--preset\" needs a value, but \"-s\" follows it"},
        {{"--out", "--", "in.wav"}, "option \"--out\" needs a value, but \"--\" follows it"},
        {{"-s", "--tempo=90"}, "--set=VALUE"},
        {{"--tempo", "-5"}, "is not a tempo"},
    };
    // inMessage is just a part of the expected text. The error string starts empty for each row,
    // so a message from an earlier row cannot satisfy the search.
    for (const Case& c : cases) {
        HostOptions options;
        std::string error;
        EXPECT_FALSE(parse(c.args, options, error)) << c.args[0];
        EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
    }
}

// Values that begin with "-" and are no option are taken: standard output, a file named so, anything given with "=".
TEST(CommandLine, TakesValuesThatBeginWithADash)
{
    const struct {
        std::vector<const char*> args;
        std::string output;
    } cases[] = {
        {{"-o", "-"}, "-"},
        {{"-o", "-x.wav"}, "-x.wav"},
        {{"--out=--format"}, "--format"},
    };
    for (const auto& c : cases) {
        HostOptions options;
        std::string error;
        EXPECT_TRUE(parse(c.args, options, error)) << error;
        EXPECT_EQ(options.output, c.output);
    }
}

TEST(CommandLine, DefaultOutputSitsNextToTheInput)
{
    EXPECT_EQ(Host::defaultOutputPath(""), "oxr-demo-out.wav");
    EXPECT_EQ(Host::defaultOutputPath("mix.flac"), "mix-oxr.wav");
    // The dot belongs to the folder, not to the file name, so nothing is cut off before the suffix
    // is added.
    EXPECT_EQ(Host::defaultOutputPath("a.b/track"), "a.b/track-oxr.wav");
    // A dot that starts the file name begins no extension: the whole name is kept.
    EXPECT_EQ(Host::defaultOutputPath("dir/.hidden"), "dir/.hidden-oxr.wav");
}

} // namespace
