# Everything comes from Debian's packages (scripts/install-deps.sh installs them).
# Debian's JUCE rejects a version number in find_package, so none is given.
find_package(JUCE CONFIG REQUIRED)

if(SORVANE_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
    # The test runners prepare the virtual display for the tests that open windows.
    find_package(X11 REQUIRED)
    # A test plays through the Standalone application with a JACK client of its own.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
endif()

if(SORVANE_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
