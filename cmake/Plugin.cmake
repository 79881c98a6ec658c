# The plug-in: its identity, its formats and the shared-code library behind them.
set(SORVANE_PRODUCT_NAME "Sorvane Reverb Free Demo")
# LV2 hosts find the plug-in, and saved sessions name it, by this URI: it never changes.
set(SORVANE_LV2_URI "https://sorvane.example.org/plugins/reverb-free-demo")

juce_add_plugin(SorvaneReverb
    PRODUCT_NAME "${SORVANE_PRODUCT_NAME}"
    VERSION ${PROJECT_VERSION}
    COMPANY_NAME "Sorvane Audio"
    COMPANY_WEBSITE "https://sorvane.example.org"
    COMPANY_EMAIL "contact@sorvane.example.org"
    PLUGIN_MANUFACTURER_CODE Sorv
    PLUGIN_CODE Srvf
    FORMATS VST3 LV2 Standalone
    LV2URI "${SORVANE_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    COPY_PLUGIN_AFTER_BUILD FALSE)

# In sanitizer and fuzzing builds the sanitizer and coverage runtimes live in the executable that loads a
# bundle (the host tests and fuzzers are built the same way), so the bundles cannot resolve every symbol
# themselves.
if(SORVANE_SANITIZER OR SORVANE_BUILD_FUZZERS)
    foreach(format VST3 LV2)
        get_target_property(options SorvaneReverb_${format} LINK_OPTIONS)
        list(REMOVE_ITEM options "-Wl,--no-undefined")
        set_target_properties(SorvaneReverb_${format} PROPERTIES LINK_OPTIONS "${options}")
    endforeach()
endif()

# Every source under src/ except the freeverb3 engines and the vector layer, which are their own libraries.
file(GLOB_RECURSE SORVANE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/src/*.h")
list(FILTER SORVANE_SOURCES EXCLUDE REGEX "/src/dsp/(fv3|simd)/")

target_sources(SorvaneReverb PRIVATE ${SORVANE_SOURCES})
sorvane_add_warnings(${SORVANE_SOURCES})

target_include_directories(SorvaneReverb PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")

# Debian's JUCE falls back to the product name as the LV2 URI in the sources that do not include the
# generated LV2 definitions; the definition here gives every source the real one.
target_compile_definitions(SorvaneReverb PUBLIC
    JucePlugin_LV2URI="${SORVANE_LV2_URI}"
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=1)

# The Standalone format's wrapper needs the audio device and player classes.
target_link_libraries(SorvaneReverb
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_audio_devices
        juce::juce_dsp
    PUBLIC
        fv3
        juce::juce_recommended_config_flags)

# The Standalone application offers JACK (and PipeWire's JACK) beside ALSA. JUCE opens libjack at run
# time, so only the headers are needed to build; JACK is switched on where the audio device module is
# compiled, the one source that reads the switch.
set_property(SOURCE "${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
             TARGET_DIRECTORY SorvaneReverb APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)

# Debian's JUCE decodes FLAC and Ogg Vorbis through the system libraries.
target_link_libraries(SorvaneReverb PUBLIC FLAC vorbisenc vorbisfile vorbis ogg)

# Tests, benchmarks and tools link the very library the plug-in formats are built from. Like JUCE's
# own format wrappers they take its include paths and definitions, not the module sources again.
function(sorvane_link_plugin_code target)
    target_link_libraries(${target} PRIVATE SorvaneReverb)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:SorvaneReverb,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:SorvaneReverb,COMPILE_DEFINITIONS>)
endfunction()

# The JUCE modules a hosting tool needs, compiled once into their own library: loading plug-ins and
# reading audio files must not be mixed into the plug-in's own binary.
add_library(sorvane_hosting STATIC)
target_link_libraries(sorvane_hosting
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        FLAC vorbisenc vorbisfile vorbis ogg)
target_compile_definitions(sorvane_hosting PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1)
# JUCE's LV2 hosting compiles the LV2 SDK's C libraries (serd, sord) as C++. They call callbacks through
# pointers whose first parameter is void*, sound on every ABI JUCE supports but rejected by clang's
# UndefinedBehaviorSanitizer function check; the library holds nothing but JUCE's sources.
if(SORVANE_SANITIZER MATCHES "undefined" AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(sorvane_hosting PRIVATE -fno-sanitize=function)
endif()
target_include_directories(sorvane_hosting INTERFACE
    $<TARGET_PROPERTY:sorvane_hosting,INCLUDE_DIRECTORIES>)
target_compile_definitions(sorvane_hosting INTERFACE
    $<TARGET_PROPERTY:sorvane_hosting,COMPILE_DEFINITIONS>)
set_target_properties(sorvane_hosting PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Once JUCE's manifest helper has written the bundle, make its metadata pass lv2_validate and class the
# plug-in as a reverb (see cmake/Lv2Metadata.cmake).
add_custom_command(TARGET SorvaneReverb_LV2 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DBUNDLE_DIR=$<TARGET_FILE_DIR:SorvaneReverb_LV2>"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/Lv2Metadata.cmake"
    VERBATIM)
