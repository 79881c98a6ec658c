# Unit tests link the plug-in's shared code; host-level tests load the built VST3 bundle through
# JUCE's VST3 hosting, as a DAW does, so they live in their own executable.
add_executable(sorvane_tests
    tests/TestMain.cpp
    tests/ParameterTests.cpp
    tests/ProcessorShellTests.cpp)
sorvane_link_plugin_code(sorvane_tests)
target_link_libraries(sorvane_tests PRIVATE GTest::gtest)
sorvane_add_warnings(tests/ParameterTests.cpp tests/ProcessorShellTests.cpp)
gtest_discover_tests(sorvane_tests DISCOVERY_TIMEOUT 120)

add_executable(host_tests
    tests/TestMain.cpp
    tests/host/HostedPlugin.cpp
    tests/host/HostShellTests.cpp)
target_link_libraries(host_tests PRIVATE sorvane_hosting GTest::gtest)
target_include_directories(host_tests PRIVATE tests/host)
target_compile_definitions(host_tests PRIVATE
    SORVANE_VST3_BINARY_DIR="$<TARGET_FILE_DIR:SorvaneReverb_VST3>")
add_dependencies(host_tests SorvaneReverb_VST3)
sorvane_add_warnings(tests/host/HostedPlugin.cpp tests/host/HostShellTests.cpp)
gtest_discover_tests(host_tests DISCOVERY_TIMEOUT 120)
