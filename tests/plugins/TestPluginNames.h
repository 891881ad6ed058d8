#pragma once

// The test plug-ins: one binary copied into one bundle per name below. The binary finds its own
// file name at load time and takes the identity listed here, so the build compiles JUCE into a
// plug-in only once. Plain C++ only: the plug-ins include this with their own copy of JUCE.
namespace TestPluginNames
{
enum class Kind
{
    gain,         // stereo (or mono) in and out, multiplies by gainFactor
    monoToStereo, // mono in, stereo out: left = input, right = input x monoRightFactor
    quadSynth,    // instrument: no input, quadraphonic output, a sine per held note
    state,        // stereo effect whose "Level" parameter is the gain and is kept in its state
    crash,        // aborts when the host creates it (while being scanned)
    hang,         // never returns when the host creates it

    // The channel layouts hosts meet in other makers' plug-ins (only these layouts accepted):
    monoUnity,         // mono in, mono out, output = input
    monoToStereoUnity, // mono in, stereo out, both sides = input
    generator,         // no input, mono out: a constant generatorLevel
    midiOnly,          // no audio bus at all: takes MIDI and makes no sound
    monoSynth          // instrument: no input, mono out: monoSynthLevel x velocity while a note is held
};

struct Identity
{
    Kind kind;
    const char* binaryName;  // bundle name without ".vst3", and the name of the .so inside
    const char* displayName; // the plug-in's name as hosts list it
    bool isInstrument;
};

inline constexpr Identity identities[] = {
    {Kind::gain, "DravinTestGain", "Dravin Test Gain", false},
    {Kind::monoToStereo, "DravinTestMonoToStereo", "Dravin Test Mono To Stereo", false},
    {Kind::quadSynth, "DravinTestQuadSynth", "Dravin Test Quad Synth", true},
    {Kind::state, "DravinTestState", "Dravin Test State", false},
    {Kind::crash, "DravinTestCrash", "Dravin Test Crash", false},
    {Kind::hang, "DravinTestHang", "Dravin Test Hang", false},
};

/** The layout plug-ins, in a folder of their own (a scan of the folder above meets only those). */
inline constexpr Identity layoutIdentities[] = {
    {Kind::monoUnity, "DravinTestMonoUnity", "Dravin Test Mono Unity", false},
    {Kind::monoToStereoUnity, "DravinTestMonoToStereoUnity", "Dravin Test Mono To Stereo Unity", false},
    {Kind::generator, "DravinTestGenerator", "Dravin Test Generator", false},
    {Kind::midiOnly, "DravinTestMidiOnly", "Dravin Test MIDI Only", false},
    {Kind::monoSynth, "DravinTestMonoSynth", "Dravin Test Mono Synth", true},
};

inline constexpr const char* manufacturer = "Dravin Test";

inline constexpr float gainFactor = 0.5f;
inline constexpr float monoRightFactor = 0.5f;

inline constexpr float generatorLevel = 0.25f;
inline constexpr float monoSynthLevel = 0.3f;

// Amplitude of one note at full velocity on each of the four outputs of the synth.
inline constexpr float quadSynthChannelGains[4] = {0.125f, 0.25f, 0.375f, 0.5f};

// The state plug-in's parameter and the marker its saved state carries.
inline constexpr const char* levelParameterName = "Level";
inline constexpr const char* stateMarker = "dravin-test-state";

// What a host's test calls in a test plug-in's binary (dlsym) to make the plug-in change itself,
// as an edit in its own window does, on the plug-in's own message thread:
//   int changeItself (int what, float value)
// what = changeParameter sets the state plug-in's "Level" to value (a gesture, as a knob turned
// in its window); what = changeOtherState changes the state beyond the parameters (an edit
// counter its saved state keeps, as a preset picked in its browser) and tells the host so.
// Returns the number of instances that changed, -1 when the plug-in's message thread did not
// answer.
inline constexpr const char* changeItselfSymbol = "dravinTestPluginChangeItself";
inline constexpr int changeParameter = 0;
inline constexpr int changeOtherState = 1;

inline const Identity& identityOf (Kind kind)
{
    for (auto& identity : identities)
        if (identity.kind == kind)
            return identity;

    for (auto& identity : layoutIdentities)
        if (identity.kind == kind)
            return identity;

    return identities[0];
}
} // namespace TestPluginNames
