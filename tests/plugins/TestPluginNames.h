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
    monoSynth,         // instrument: no input, mono out: monoSynthLevel x velocity while a note is held

    // A compressor's habits that hosts meet: a stereo effect with the state plug-in's "Level",
    // a setting hosts may not automate (settingParameterName), and a gain reduction meter
    // (gainReductionParameterName: an output parameter, read-only and not automatable) that it
    // moves on every block it processes; its controller re-sends every parameter to the host
    // when the test hook asks (resendParameters).
    meter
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

/** The plug-ins only hosting tests load, in a folder of their own (a scan of the folder above
    meets only those): the layouts, and the meter plug-in. */
inline constexpr Identity layoutIdentities[] = {
    {Kind::monoUnity, "DravinTestMonoUnity", "Dravin Test Mono Unity", false},
    {Kind::monoToStereoUnity, "DravinTestMonoToStereoUnity", "Dravin Test Mono To Stereo Unity", false},
    {Kind::generator, "DravinTestGenerator", "Dravin Test Generator", false},
    {Kind::midiOnly, "DravinTestMidiOnly", "Dravin Test MIDI Only", false},
    {Kind::monoSynth, "DravinTestMonoSynth", "Dravin Test Mono Synth", true},
    {Kind::meter, "DravinTestMeter", "Dravin Test Meter", false},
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

// The meter plug-in's setting and output parameter.
inline constexpr const char* settingParameterName = "Oversampling";
inline constexpr const char* gainReductionParameterName = "Gain Reduction";

// What a host's test calls in a test plug-in's binary (dlsym) to make the plug-in change itself,
// as an edit in its own window does, on the plug-in's own message thread:
//   int changeItself (int what, float value)
// what = changeParameter sets the state plug-in's "Level" to value (a gesture, as a knob turned
// in its window); what = changeOtherState changes the state beyond the parameters (an edit
// counter its saved state keeps, as a preset picked in its browser) and tells the host so;
// what = changeSetting sets the meter plug-in's "Oversampling" to value, a gesture in its window
// on a parameter hosts may not automate; what = resendParameters has a prepared plug-in's
// controller re-send every parameter with the value it holds (restartComponent with
// kParamValuesChanged), as a plug-in does when it refreshes the host's view of it. The host
// takes a re-send in a message of its own: a test waits for it before the plug-in goes (JUCE's
// host would hand it to an instance no longer there).
// Returns the number of instances that changed, -1 when the plug-in's message thread did not
// answer.
inline constexpr const char* changeItselfSymbol = "dravinTestPluginChangeItself";
inline constexpr int changeParameter = 0;
inline constexpr int changeOtherState = 1;
inline constexpr int resendParameters = 2;
inline constexpr int changeSetting = 3;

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
