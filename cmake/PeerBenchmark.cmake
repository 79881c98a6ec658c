# sorvane-peer-bench: the built VST3 bundle against Dragonfly Hall Reverb's installed LV2 (Debian's
# dragonfly-reverb-lv2), both loaded through JUCE's hosting as a DAW loads them, printing realtime
# factors. It links the hosting library, never the plug-in's code. Not a CTest test: it measures time.
file(GLOB SORVANE_PEER_BENCH_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/bench/peer/*.cpp")
add_executable(sorvane-peer-bench ${SORVANE_PEER_BENCH_SOURCES})
target_link_libraries(sorvane-peer-bench PRIVATE sorvane_hosting)
set_target_properties(sorvane-peer-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_compile_definitions(sorvane-peer-bench PRIVATE
    SORVANE_VST3_BINARY_DIR="$<TARGET_FILE_DIR:SorvaneReverb_VST3>")
add_dependencies(sorvane-peer-bench SorvaneReverb_VST3)
sorvane_add_warnings(${SORVANE_PEER_BENCH_SOURCES})
