/*
 * Drives the plug-in base object from its two sides: what it stores and answers by itself, and
 * what it passes on to a host callback. The host tests attach a recording callback, make calls on
 * the plug-in and compare the recorded list by position, so the order of the calls is part of what
 * is checked. The MIDI tests build raw events with midi(), run them through a fresh plug-in with
 * decode() and look at the typed events that come out. Two helper classes from the test host are
 * shared by these groups: the recording callback and a small plug-in with known parameters.
 */
#include "framework/CProperty.h"
#include "framework/IPluginEditor.h"
#include "framework/NorixCallback.h"
#include "framework/NorixOS.h"
#include "tests/testhost/RecordingCallback.h"
#include "tests/testhost/TestPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Norix::CMidiEvent;
using Norix::NorixOS;
using TestHost::RecordingCallback;
using Kind = TestHost::RecordingCallback::Kind;

TEST(NorixOS, ConstructedDefaults)
{
    NorixOS plugin(nullptr);
    EXPECT_EQ(plugin.getSampleRate(), 44100.0f);
    EXPECT_EQ(plugin.getBlockSize(), 0);
    EXPECT_EQ(plugin.getInitialDelay(), 0);
    EXPECT_EQ(plugin.getProgram(), 0);
    EXPECT_FALSE(plugin.getBypass());
    EXPECT_EQ(plugin.getNumInputs(), 1);
    EXPECT_EQ(plugin.getNumOutputs(), 1);
    EXPECT_EQ(plugin.getEditor(), nullptr);
    EXPECT_EQ(plugin.getMaxSubBlockSize(), -1);
    // The pointer starts out non-null and the name starts out full of letters, so the null chunk
    // and the empty name below prove that the calls wrote their outputs even though they report 0.
    void* chunk = &plugin;
    EXPECT_EQ(plugin.getChunk(&chunk), 0);
    EXPECT_EQ(chunk, nullptr);
    char name[8] = "xxxxxxx";
    EXPECT_EQ(plugin.getProgramName(name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_FALSE(plugin.getProgramNameIndexed(0, name));
}

TEST(NorixOS, WithoutHostOnlyStores)
{
    // With a null callback the setters still keep their values, while the edit, automation and
    // idle calls have nobody to reach. Those calls carry no expectation: the test passes if they
    // return.
    NorixOS plugin(nullptr);
    EXPECT_EQ(plugin.getTempo(), 10.0f);
    EXPECT_STREQ(plugin.getHostInterfaceName(), "NO_CALLBACK");
    EXPECT_EQ(plugin.setInitialDelay(551), 0);
    EXPECT_EQ(plugin.getInitialDelay(), 551);
    plugin.beginEdit(0);
    plugin.endEdit(0);
    plugin.setParameterAutomated(0, 0.5f);
    plugin.masterIdle();
    plugin.setNumInputs(2);
    plugin.setNumOutputs(3);
    EXPECT_EQ(plugin.getNumInputs(), 2);
    EXPECT_EQ(plugin.getNumOutputs(), 3);
    Norix::CProperty p;
    plugin.beginParameterEdit(&p);
    plugin.automateParameter(&p);
    plugin.endParameterEdit(&p);
}

TEST(NorixOS, DefaultCallbackAnswers)
{
    Norix::NorixCallback callback;
    NorixOS plugin(&callback);
    EXPECT_EQ(plugin.getTempo(), 10.0f);
    // The base callback names itself "-", which differs from the "NO_CALLBACK" answer given
    // without a callback, so the two situations can be told apart. The tempo of 10 is the same in
    // both.
    EXPECT_STREQ(plugin.getHostInterfaceName(), "-");
    EXPECT_EQ(callback.getHostVendorVersion(), -1);
    EXPECT_EQ(plugin.setInitialDelay(10), 0);
}

TEST(NorixOS, HostInterfaceNames)
{
    RecordingCallback callback;
    NorixOS plugin(&callback);
    const char* expected[] = {"-", "VST2", "VST3", "RTAS", "AU", "AAX", "Norix"};
    for (int code = 0; code <= 6; ++code) {
        callback.hostInterface = code;
        EXPECT_STREQ(plugin.getHostInterfaceName(), expected[code]);
    }
    // Codes just past either end of the table, and one far beyond it, must give an empty string
    // and not index outside the names. Null would fail here too, because the comparison is with
    // "".
    for (int code : {7, -1, 1000}) {
        callback.hostInterface = code;
        EXPECT_STREQ(plugin.getHostInterfaceName(), "") << code;
    }
}

TEST(NorixOS, HostCallsReachTheCallback)
{
    RecordingCallback callback;
    callback.latencyAnswer = 7;
    callback.tempo = 133.0f;
    NorixOS plugin(&callback);
    // The return value is the callback's own answer, 7, and not the delay of 551 that was passed
    // in.
    EXPECT_EQ(plugin.setInitialDelay(551), 7);
    EXPECT_EQ(plugin.getTempo(), 133.0f);
    plugin.setNumInputs(2);
    plugin.setNumOutputs(40); // clamped to the 24 busses a context holds
    plugin.masterIdle();
    plugin.beginEdit(3);
    plugin.setParameterAutomated(3, 0.25f);
    plugin.endEdit(3);
    const auto calls = callback.calls();
    // Seven records are one latency call, two bus counts, one idle call and the three edit calls;
    // reading the tempo leaves no record. The size is asserted first because the lines below index
    // into the list.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].kind, Kind::SetLatency);
    EXPECT_EQ(calls[0].index, 551);
    EXPECT_EQ(calls[1].kind, Kind::SetNumInputs);
    EXPECT_EQ(calls[1].index, 2); // stereo busses
    EXPECT_EQ(calls[2].index, 24);
    EXPECT_EQ(plugin.getNumOutputs(), 24);
    EXPECT_EQ(calls[3].kind, Kind::MasterIdle);
    EXPECT_EQ(calls[5].kind, Kind::Automate);
    EXPECT_EQ(calls[5].value, 0.25f);
}

TEST(NorixOS, PropertyEditsReachTheHostOnlyWhenAutomatableWithAHostIndex)
{
    // Four properties go through the same begin, automate and end calls, or part of them: an
    // automatable one, a hidden one, null, and one without a host index. The first accounts for
    // all three expected records, so a record from one of the others would break the count.
    RecordingCallback callback;
    TestHost::TestPlugin plugin(&callback);
    Norix::CProperty* mix = plugin.getParameter(TestHost::TestPlugin::kMix);
    Norix::CProperty* hidden = plugin.getParameter(TestHost::TestPlugin::kHidden);
    mix->setValue(0.75f);
    plugin.beginParameterEdit(mix);
    plugin.automateParameter(mix);
    plugin.endParameterEdit(mix);
    plugin.beginParameterEdit(hidden);
    plugin.automateParameter(hidden);
    plugin.endParameterEdit(hidden);
    plugin.beginParameterEdit(nullptr);
    // Automatable, but none of the host's parameters (no host index): the host hears nothing of it.
    Norix::CProperty outside;
    outside.setAutomatable(true);
    ASSERT_LT(outside.getHostIndex(), 0);
    plugin.beginParameterEdit(&outside);
    plugin.automateParameter(&outside);
    plugin.endParameterEdit(&outside);
    const auto calls = callback.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, Kind::BeginEdit);
    EXPECT_EQ(calls[0].index, mix->getHostIndex());
    EXPECT_EQ(calls[1].kind, Kind::Automate);
    // automateParameter takes no value argument; the 0.75 that the host receives is the one set on
    // the property beforehand.
    EXPECT_FLOAT_EQ(calls[1].value, 0.75f);
    EXPECT_EQ(calls[2].kind, Kind::EndEdit);
}

TEST(NorixOS, ParameterIndexSearchesHostVisibleIds)
{
    TestHost::TestPlugin plugin(nullptr);
    EXPECT_EQ(plugin.getParameterIndex(nullptr), -1);
    EXPECT_EQ(plugin.getParameterIndex(plugin.getParameter(TestHost::TestPlugin::kMix)), 2);
    // The hidden parameter belongs to this plug-in and still has no index, the same answer as for
    // null and for a property with an unknown id.
    EXPECT_EQ(plugin.getParameterIndex(plugin.getParameter(TestHost::TestPlugin::kHidden)), -1);
    Norix::CProperty stranger;
    stranger.setId(77);
    EXPECT_EQ(plugin.getParameterIndex(&stranger), -1);
}

TEST(NorixOS, BypassSuspendsAndResumesOnEveryCall)
{
    // The counters show that setBypass does not compare with the current state: a second true
    // suspends again. reset() then adds one suspend and one resume, taking the counts from 2 and 1
    // to 3 and 2.
    TestHost::TestPlugin plugin(nullptr);
    plugin.setBypass(true);
    plugin.setBypass(true);
    EXPECT_EQ(plugin.suspends, 2);
    EXPECT_TRUE(plugin.getBypass());
    plugin.setBypass(false);
    EXPECT_EQ(plugin.resumes, 1);
    plugin.reset();
    EXPECT_EQ(plugin.suspends, 3);
    EXPECT_EQ(plugin.resumes, 2);
}

TEST(NorixOS, QuantizeModeIsSharedByEveryInstance)
{
    // The mode is set through one object and read through the other in each step. Of the values
    // tried, 2 and -1 are accepted and 7 leaves the earlier 2 in place, so a negative value is not
    // refused as such.
    NorixOS a(nullptr), b(nullptr);
    a.setQuantizeMode(2);
    EXPECT_EQ(b.getQuantizeMode(), 2);
    b.setQuantizeMode(7); // not a mode: ignored
    EXPECT_EQ(a.getQuantizeMode(), 2);
    b.setQuantizeMode(-1);
    EXPECT_EQ(a.getQuantizeMode(), -1);
}

TEST(NorixOS, DeletesItsEditor)
{
    // The destructor reports through a pointer because the editor is gone by the time the result
    // is read. The flag is therefore declared outside the inner scope and outlives both the
    // plug-in and its editor.
    struct Editor : Norix::IPluginEditor {
        explicit Editor(bool* deleted) : deleted(deleted) {}
        ~Editor() override { *deleted = true; }
        bool isOpen() const override { return false; }
        void idle() override {}
        bool* deleted;
    };
    struct WithEditor : NorixOS {
        explicit WithEditor(bool* deleted) : NorixOS(nullptr) { setEditor(new Editor(deleted)); }
    };
    bool deleted = false;
    {
        WithEditor plugin(&deleted);
        EXPECT_NE(plugin.getEditor(), nullptr);
    }
    EXPECT_TRUE(deleted);
}

CMidiEvent midi(int offset, int status, int data1, int data2)
{
    // Just the raw bytes and the offset are filled in. Type, note, velocity and the other decoded
    // fields keep their defaults, so correct values in them later come from the decoder.
    CMidiEvent e;
    e.sampleOffset = offset;
    e.status = static_cast<uint8_t>(status);
    e.data1 = static_cast<uint8_t>(data1);
    e.data2 = static_cast<uint8_t>(data2);
    return e;
}

std::vector<CMidiEvent> decode(std::vector<CMidiEvent> events)
{
    // The vector is a by-value copy, so processEvents can reorder or rewrite it without touching
    // the caller's list. The result is what the plug-in had received, copied out before the
    // plug-in is destroyed.
    TestHost::TestPlugin plugin(nullptr);
    plugin.processEvents(&events);
    return plugin.events();
}

TEST(NorixOSEvents, NotesAndSilentNoteOn)
{
    // The low four bits of the status give the channel: 0x93 is a note on for channel 3 and 0x85 a
    // note off for channel 5. A note on with velocity 0 has to come out as a note off.
    const auto out = decode({midi(0, 0x93, 60, 127), midi(1, 0x93, 61, 0), midi(2, 0x85, 62, 64)});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, Norix::kMidiNoteOn);
    EXPECT_EQ(out[0].note, 60);
    EXPECT_EQ(out[0].velocity, 1.0f);
    EXPECT_EQ(out[0].channel, 3);
    EXPECT_EQ(out[1].type, Norix::kMidiNoteOff);
    EXPECT_EQ(out[1].status, 0x80); // the status byte of a note off; the channel is in its own field
    EXPECT_EQ(out[1].channel, 3);
    EXPECT_EQ(out[2].type, Norix::kMidiNoteOff);
    EXPECT_EQ(out[2].channel, 5);
    EXPECT_FLOAT_EQ(out[2].velocity, 64.0f / 127.0f);
}

TEST(NorixOSEvents, PitchBendEndsAndDeadZone)
{
    struct Case {
        int data1, data2;
        float value;
    };
    // The bend is data2 * 128 + data1, centred on 8192. One step to either side, 8193 or 8191,
    // still gives 0. The bytes 0x00 0x60 make 12288, which is 4096 above the centre and gives
    // 4096/8191. The lowest value is 8192 below the centre and must still be exactly -1, not
    // slightly less.
    for (Case c : {Case{0x00, 0x40, 0.0f}, Case{0x01, 0x40, 0.0f}, Case{0x7F, 0x3F, 0.0f}, Case{0x7F, 0x7F, 1.0f},
                   Case{0x00, 0x00, -1.0f}, Case{0x00, 0x60, 4096.0f / 8191.0f}}) {
        const auto out = decode({midi(0, 0xE0, c.data1, c.data2)});
        EXPECT_EQ(out[0].type, Norix::kMidiPitchBend);
        EXPECT_EQ(out[0].value, c.value) << c.data1 << " " << c.data2; // full bend up is exactly 1.0
    }
}

TEST(NorixOSEvents, AllNotesOffMovesAheadOfItsOffset)
{
    // Controller 123 arrives last at offset 5 and must come out before both notes of that offset,
    // but after the note at offset 0. Notes 2 and 3 keep their order relative to each other.
    const auto out = decode({midi(0, 0x90, 1, 1), midi(5, 0x90, 2, 1), midi(5, 0x90, 3, 1), midi(5, 0xB0, 123, 0)});
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].note, 1);
    EXPECT_EQ(out[1].type, Norix::kMidiAllNotesOff);
    EXPECT_EQ(out[2].note, 2);
    EXPECT_EQ(out[3].note, 3);

    const auto sound = decode({midi(0, 0x90, 1, 1), midi(5, 0x90, 2, 1), midi(5, 0xB0, 120, 0)});
    EXPECT_EQ(sound[2].type, Norix::kMidiAllSoundOff); // not moved

    const auto cc = decode({midi(0, 0xB2, 7, 127)});
    EXPECT_EQ(cc[0].type, Norix::kMidiControlChange);
    EXPECT_EQ(cc[0].controller, 7);
    EXPECT_EQ(cc[0].value, 1.0f);
}

TEST(NorixOSEvents, OtherStatusKeepsTheStoredType)
{
    // 0xF0 and 0xA0 are not among the statuses that select a type here, so the type already in the
    // event counts. The later rules still apply to it: a stored note on with velocity 0 becomes a
    // note off, and a stored control change with data byte 123 becomes all notes off and moves
    // ahead. Type 42 passes through.
    CMidiEvent storedNoteOn = midi(0, 0xF0, 0, 0);
    storedNoteOn.type = Norix::kMidiNoteOn;
    storedNoteOn.velocity = 0.0f;
    CMidiEvent storedCc = midi(0, 0xF0, 123, 0);
    storedCc.type = Norix::kMidiControlChange;
    CMidiEvent other = midi(0, 0xA0, 1, 2);
    other.type = 42;
    const auto out = decode({storedNoteOn, storedCc, other});
    EXPECT_EQ(out[0].type, Norix::kMidiAllNotesOff); // moved to the front
    EXPECT_EQ(out[1].type, Norix::kMidiNoteOff);
    EXPECT_EQ(out[1].status, 0x80);
    EXPECT_EQ(out[2].type, 42);

    TestHost::TestPlugin plugin(nullptr);
    plugin.processEvents(nullptr);
    std::vector<CMidiEvent> none;
    plugin.processEvents(&none);
    EXPECT_TRUE(plugin.events().empty());
}

} // namespace
