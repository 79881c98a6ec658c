# Unit tests link the plug-in's shared code; host-level tests load the built VST3 and LV2 bundles
# through JUCE's VST3 and LV2 hosting, as a DAW does, so they live in their own executable. Each area of the plug-in
# has its own test file; every file in tests/ (and tests/host/) joins its executable.
# The allocation counter replaces the global allocation functions of whatever links it.
add_library(sorvane_allocation_counter STATIC tests/AllocationCounter.cpp)
target_include_directories(sorvane_allocation_counter PUBLIC tests)
sorvane_add_warnings(tests/AllocationCounter.cpp)

# The unit tests sit in folders that mirror src/ (the processor's and the editor's at the top).
file(GLOB SORVANE_UNIT_TEST_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/dsp/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/dsp/simd/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/gui/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/parameters/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/presets/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/state/*.cpp")
list(REMOVE_ITEM SORVANE_UNIT_TEST_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/tests/AllocationCounter.cpp")
add_executable(sorvane_tests ${SORVANE_UNIT_TEST_SOURCES})
sorvane_link_plugin_code(sorvane_tests)
target_link_libraries(sorvane_tests PRIVATE sorvane_allocation_counter GTest::gtest GTest::gmock X11::X11)
target_include_directories(sorvane_tests PRIVATE tests)
target_compile_definitions(sorvane_tests PRIVATE
    SORVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    SORVANE_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
sorvane_add_warnings(${SORVANE_UNIT_TEST_SOURCES})
gtest_discover_tests(sorvane_tests DISCOVERY_TIMEOUT 120)

file(GLOB SORVANE_HOST_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/host/*.cpp")
add_executable(host_tests tests/TestMain.cpp ${SORVANE_HOST_TEST_SOURCES})
target_link_libraries(host_tests PRIVATE sorvane_hosting GTest::gtest X11::X11)
# src/ only for the parameter table (a header): the host tests load the built bundles, not the code.
target_include_directories(host_tests PRIVATE tests/host tests src)
target_compile_definitions(host_tests PRIVATE
    SORVANE_VST3_BINARY_DIR="$<TARGET_FILE_DIR:SorvaneReverb_VST3>"
    SORVANE_LV2_BUNDLE_DIR="$<TARGET_FILE_DIR:SorvaneReverb_LV2>"
    SORVANE_LV2_URI="${SORVANE_LV2_URI}"
    SORVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
add_dependencies(host_tests SorvaneReverb_VST3 SorvaneReverb_LV2)
sorvane_add_warnings(${SORVANE_HOST_TEST_SOURCES})
gtest_discover_tests(host_tests DISCOVERY_TIMEOUT 120)

# The LV2 bundle's metadata against LV2's published schema.
add_test(NAME lv2_validate
    COMMAND "${CMAKE_COMMAND}" "-DBUNDLE_DIR=$<TARGET_FILE_DIR:SorvaneReverb_LV2>"
            "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/lv2-validate" -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/Lv2Validate.cmake")

# The LV2 bundle in a host built on lilv (Debian's liblilv-dev), the library Ardour and jalv are built on.
# No JUCE on this side: JUCE's LV2 hosting carries its own copy of lilv. It compares the sound with the
# VST3 through sorvane-render.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
file(GLOB SORVANE_LILV_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/lilv/*.cpp")
add_executable(lilv_host_tests ${SORVANE_LILV_TEST_SOURCES})
target_link_libraries(lilv_host_tests PRIVATE PkgConfig::LILV GTest::gtest_main)
# src/ only for the parameter table (a header).
target_include_directories(lilv_host_tests PRIVATE tests/lilv src)
target_compile_definitions(lilv_host_tests PRIVATE
    SORVANE_LV2_BUNDLE_DIR="$<TARGET_FILE_DIR:SorvaneReverb_LV2>"
    SORVANE_LV2_URI="${SORVANE_LV2_URI}"
    SORVANE_RENDER_TOOL="$<TARGET_FILE:sorvane-render>")
add_dependencies(lilv_host_tests SorvaneReverb_LV2 sorvane-render)
sorvane_add_warnings(${SORVANE_LILV_TEST_SOURCES})
gtest_discover_tests(lilv_host_tests DISCOVERY_TIMEOUT 120)

# jalv's console on a JACK server with the dummy driver: a real LV2 host sets, lists and takes presets.
add_test(NAME jalv_console
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/lilv/jalv-console.sh" "$<TARGET_FILE_DIR:SorvaneReverb_LV2>"
            "${SORVANE_LV2_URI}")

# The Standalone application on a real JACK server: the test starts jackd on its dummy driver and the
# built application, then plays through it with a JACK client of its own. It needs no JUCE itself.
add_executable(standalone_jack_tests tests/jack/StandaloneJackTests.cpp)
target_link_libraries(standalone_jack_tests PRIVATE GTest::gtest GTest::gtest_main PkgConfig::JACK)
target_compile_definitions(standalone_jack_tests PRIVATE
    SORVANE_PRODUCT_NAME="${SORVANE_PRODUCT_NAME}"
    SORVANE_STANDALONE_APP="$<TARGET_FILE:SorvaneReverb_Standalone>")
add_dependencies(standalone_jack_tests SorvaneReverb_Standalone)
sorvane_add_warnings(tests/jack/StandaloneJackTests.cpp)
gtest_discover_tests(standalone_jack_tests DISCOVERY_TIMEOUT 120)

# The freeverb3 engines have their own test program: it needs no JUCE.
add_subdirectory(tests/dsp/fv3)

# sorvane-render end to end: the built tool runs as a subprocess on files the tests generate with
# JUCE's writers, and loads the built VST3 bundle. Its decay analysis is also tested on its own.
file(GLOB SORVANE_TOOL_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/*.cpp")
add_executable(render_tool_tests tests/TestMain.cpp ${SORVANE_TOOL_TEST_SOURCES})
target_link_libraries(render_tool_tests PRIVATE sorvane_impulse_analysis sorvane_hosting GTest::gtest X11::X11)
target_include_directories(render_tool_tests PRIVATE tests/tools)
target_compile_definitions(render_tool_tests PRIVATE SORVANE_RENDER_TOOL="$<TARGET_FILE:sorvane-render>")
add_dependencies(render_tool_tests sorvane-render)
sorvane_add_warnings(${SORVANE_TOOL_TEST_SOURCES})
gtest_discover_tests(render_tool_tests DISCOVERY_TIMEOUT 120)

# sorvane-soak [--seconds N] [--seed N]: random automation, block sizes, sample rates and state
# restores from another thread against one processor, checking every block. CTest runs it for 30 s.
add_executable(sorvane-soak tests/soak/SoakMain.cpp)
sorvane_link_plugin_code(sorvane-soak)
target_link_libraries(sorvane-soak PRIVATE sorvane_allocation_counter)
set_target_properties(sorvane-soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
sorvane_add_warnings(tests/soak/SoakMain.cpp)
if(NOT SORVANE_SANITIZER)
    add_test(NAME soak_30s COMMAND sorvane-soak --seconds 30)
endif()
