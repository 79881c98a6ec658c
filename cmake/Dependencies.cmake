# Everything comes from Debian's packages (scripts/install-deps.sh installs them).
# Debian's JUCE rejects a version number in find_package, so none is given.
find_package(JUCE CONFIG REQUIRED)

if(SORVANE_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()

if(SORVANE_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
