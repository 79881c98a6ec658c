# Command-line tools, linking the plug-in's shared code like the tests do.

# sorvane-artwork <folder>: draws the two page pictures (MainPage.png, AdvancedPage.png) with the
# embedded label font. The pictures in resources/ are its output, committed so a build needs no
# extra step; run it again after changing the artwork code.
file(GLOB SORVANE_ARTWORK_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/artwork/*.cpp")
add_executable(sorvane-artwork ${SORVANE_ARTWORK_SOURCES})
sorvane_link_plugin_code(sorvane-artwork)
target_link_libraries(sorvane-artwork PRIVATE SorvaneBinaryData)
target_include_directories(sorvane-artwork PRIVATE "${PROJECT_SOURCE_DIR}/tools/artwork")
sorvane_add_warnings(${SORVANE_ARTWORK_SOURCES})

# sorvane-render [options] INPUT OUTPUT.wav: runs audio files through the built VST3 bundle, loaded
# through JUCE's VST3 hosting like a DAW does, and draws and measures the impulse response. It links
# the hosting library, not the plug-in's code; it shares only the plug-in's parameter table and hall
# names (the headers parameters/ParameterSpecs.h and presets/HallPresetNames.h) and the label font. Its decay analysis is a
# library of its own, which the tool's tests link too.
add_library(sorvane_impulse_analysis STATIC "${PROJECT_SOURCE_DIR}/tools/render/ImpulseAnalysis.cpp")
target_link_libraries(sorvane_impulse_analysis PUBLIC sorvane_hosting)
target_include_directories(sorvane_impulse_analysis PUBLIC "${PROJECT_SOURCE_DIR}/tools/render")
sorvane_add_warnings("${PROJECT_SOURCE_DIR}/tools/render/ImpulseAnalysis.cpp")

file(GLOB SORVANE_RENDER_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/render/*.cpp")
list(REMOVE_ITEM SORVANE_RENDER_SOURCES "${PROJECT_SOURCE_DIR}/tools/render/ImpulseAnalysis.cpp")
add_executable(sorvane-render ${SORVANE_RENDER_SOURCES})
target_link_libraries(sorvane-render PRIVATE sorvane_impulse_analysis sorvane_hosting SorvaneBinaryData)
target_include_directories(sorvane-render PRIVATE "${PROJECT_SOURCE_DIR}/tools/render" "${PROJECT_SOURCE_DIR}/src")
# Without --plugin the tool first looks for the bundle of its own build tree, beside its executable.
set_target_properties(sorvane-render PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_compile_definitions(sorvane-render PRIVATE
    SORVANE_BUILT_VST3_RELATIVE_PATH="SorvaneReverb_artefacts/$<CONFIG>/VST3/${SORVANE_PRODUCT_NAME}.vst3")
add_dependencies(sorvane-render SorvaneReverb_VST3)
sorvane_add_warnings(${SORVANE_RENDER_SOURCES})

# sorvane-demo-phrase OUTPUT.wav: the dry demo phrase the main job renders through the reverb.
add_executable(sorvane-demo-phrase "${PROJECT_SOURCE_DIR}/tools/demo-phrase/DemoPhraseMain.cpp")
target_link_libraries(sorvane-demo-phrase PRIVATE sorvane_hosting)
set_target_properties(sorvane-demo-phrase PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
sorvane_add_warnings("${PROJECT_SOURCE_DIR}/tools/demo-phrase/DemoPhraseMain.cpp")

# sorvane-lv2-presets BUNDLE URI: adds the 24 halls to the LV2 bundle as presets; the LV2 target runs
# it after every build (cmake/Plugin.cmake).
add_executable(sorvane-lv2-presets "${PROJECT_SOURCE_DIR}/tools/lv2-presets/Lv2PresetsMain.cpp")
sorvane_link_plugin_code(sorvane-lv2-presets)
target_link_libraries(sorvane-lv2-presets PRIVATE SorvaneBinaryData)
sorvane_add_warnings("${PROJECT_SOURCE_DIR}/tools/lv2-presets/Lv2PresetsMain.cpp")
add_dependencies(SorvaneReverb_LV2 sorvane-lv2-presets)
add_custom_command(TARGET SorvaneReverb_LV2 POST_BUILD
    # In sanitizer builds the tool runs under AddressSanitizer; JUCE's singletons outlive main().
    COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0
            "$<TARGET_FILE:sorvane-lv2-presets>" "$<TARGET_FILE_DIR:SorvaneReverb_LV2>" "${SORVANE_LV2_URI}"
    VERBATIM)
