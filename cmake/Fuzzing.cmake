# libFuzzer fuzzers (SORVANE_BUILD_FUZZERS, with clang). They load the built VST3 bundle through JUCE's
# VST3 hosting, like the host tests, so what they drive is the plug-in as a host loads it, JUCE's
# wrapper included. The root CMakeLists.txt instruments everything for coverage; configure with
# SORVANE_SANITIZER=address,undefined so the fuzzers and the bundle they load share the sanitizers.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SORVANE_BUILD_FUZZERS needs clang and libFuzzer: configure with CMAKE_CXX_COMPILER=clang++")
endif()

# state_fuzzer: saved states through IComponent::setState, then one processed block that must be finite.
set(SORVANE_FUZZER_SOURCES "${PROJECT_SOURCE_DIR}/tests/fuzz/StateFuzzer.cpp")
add_executable(state_fuzzer ${SORVANE_FUZZER_SOURCES} "${PROJECT_SOURCE_DIR}/tests/host/HostedPlugin.cpp")
target_link_libraries(state_fuzzer PRIVATE sorvane_hosting)
target_link_options(state_fuzzer PRIVATE -fsanitize=fuzzer)
target_include_directories(state_fuzzer PRIVATE "${PROJECT_SOURCE_DIR}/tests/host" "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(state_fuzzer PRIVATE SORVANE_VST3_BINARY_DIR="$<TARGET_FILE_DIR:SorvaneReverb_VST3>")
add_dependencies(state_fuzzer SorvaneReverb_VST3)
sorvane_add_warnings(${SORVANE_FUZZER_SOURCES})
