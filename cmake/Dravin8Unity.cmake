# Batches of sources compiled as one translation unit each: JUCE's, GoogleTest's and the standard
# library's headers, most of a file's compile time, are then read once per batch, not once per
# file. A batch holds up to eight files of one folder in name order, so a file added to a folder
# regroups that folder's batches alone. Files marked SKIP_UNITY_BUILD_INCLUSION (the audio code
# where it is optimised, see dravin8_core_code) and those listed below compile alone.
#
# The batch sources name their files relative to the source tree (found through its include
# folder), so they read the same in every clone and ccache serves one clone's objects to another.
# They lie in the top build folder, where the compiler runs: a project that adds this tree as a
# subdirectory compiles them under the same relative name as the main build does, and ccache
# serves it the main build's objects (scripts/check-library.sh).
option(DRAVIN8_UNITY_BUILD "Compile the user interface, the storage code and the tests in batches" ON)

# Files that define, in their unnamed namespace or as static, a name another file of their folder
# defines too (a constant, a helper, a fixture): a batch holding both would see it twice. One of
# each such pair compiles alone, whichever batches the folder falls into, so a file added to a
# folder never brings two of them together. A new file with such a name belongs here too: the
# compiler says "redefinition of ..." when it shares a batch with its twin, and
# scripts/check-batches.sh names the pairs of each folder before they meet. When the name is shared
# through a header or renamed, the file can leave this list. (A CMakeLists may also keep a file of
# its own out of the batches with set_source_files_properties(... SKIP_UNITY_BUILD_INCLUSION ON).)
set(DRAVIN8_COMPILED_ALONE
    app/SafeAlertWindow.cpp
    # Not a twin: it must include the framework's user interface header first, with X in it.
    app/XEventQueueWatch.cpp
    engine/ProcessorBlockSources.cpp
    engine/ProcessorMixdown.cpp
    instruments/PolySynthEngine.cpp
    instruments/TannerinEngine.cpp
    storage/ReelArchiveWriter.cpp
    ui/console/ChannelStripPaint.cpp
    ui/console/StudioConsoleComponent.cpp
    ui/deck/EditorShortcuts.cpp
    ui/deck/EditorTimer.cpp
    ui/instruments/BuiltInRhythmEditor.cpp
    ui/instruments/EmbeddedInstrumentKeyboard.cpp
    tests/block/SourcesStageTest.cpp
    tests/effects/MultiModulatorEngineTest.cpp
    tests/effects/RealTimeSafetyTest.cpp
    tests/effects/ReverbEngineTest.cpp
    tests/effects/TapeEchoEngineTest.cpp
    tests/engine/DevicePreparationTest.cpp
    tests/engine/LoopTest.cpp
    tests/engine/TapeHeadModelTest.cpp
    tests/engine/TapeTrackTest.cpp
    tests/flows/PanelsTest.cpp
    tests/flows/ReelFlowsTest.cpp
    tests/hosting/HostedPluginSlotsTest.cpp
    tests/instruments/MonoSynthEngineTest.cpp
    tests/instruments/PolySynthEngineTest.cpp
    tests/instruments/RhythmEngineTest.cpp
    tests/instruments/StageKeyboardEngineTest.cpp
    tests/instruments/TannerinEngineTest.cpp
    tests/instrumentui/MusicalTypingWindowTest.cpp
    tests/instrumentui/TannerinEditorTest.cpp
    tests/mixdown/MixdownRenderTest.cpp
    tests/shell/XEventQueueWatchTest.cpp)

function(dravin8_compile_in_batches target)
    if(NOT DRAVIN8_UNITY_BUILD)
        return()
    endif()

    get_target_property(sources ${target} SOURCES)
    list(SORT sources)
    set(batches "")
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE)
        get_source_file_property(alone "${source}" SKIP_UNITY_BUILD_INCLUSION)
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
        if(alone OR NOT path MATCHES "\\.cpp$" OR relative MATCHES "^\\.\\./" OR relative IN_LIST DRAVIN8_COMPILED_ALONE)
            continue()
        endif()

        get_filename_component(folder "${relative}" DIRECTORY)
        string(MAKE_C_IDENTIFIER "${folder}" key)
        if(NOT DEFINED files_in_${key})
            set(files_in_${key} 0)
        endif()
        math(EXPR number "${files_in_${key}} / 8")
        math(EXPR files_in_${key} "${files_in_${key}} + 1")

        set(batch "${key}_${number}")
        if(NOT batch IN_LIST batches)
            list(APPEND batches "${batch}")
            set(content_${batch} "// Generated: one batch of ${target}'s sources.\n")
        endif()
        string(APPEND content_${batch} "#include \"${relative}\"\n")
        set_source_files_properties("${source}" PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()

    foreach(batch IN LISTS batches)
        # Rewritten only when the list changes, so a new configure compiles nothing again.
        set(file "${CMAKE_BINARY_DIR}/dravin8_batches/${target}/${batch}.cpp")
        file(CONFIGURE OUTPUT "${file}" CONTENT "${content_${batch}}")
        target_sources(${target} PRIVATE "${file}")
    endforeach()

    # A test fixture in one file's unnamed namespace is a base of that file's tests; in a batch the
    # file is included, and GCC warns about it though nothing outside the batch's unit sees it.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
