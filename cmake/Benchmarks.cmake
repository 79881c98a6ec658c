# Benchmarks print a realtime factor: seconds of audio processed per CPU second.
file(GLOB SORVANE_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp")
add_executable(sorvane_bench ${SORVANE_BENCH_SOURCES})
sorvane_link_plugin_code(sorvane_bench)
target_link_libraries(sorvane_bench PRIVATE benchmark::benchmark)
sorvane_add_warnings(${SORVANE_BENCH_SOURCES})

include(cmake/PeerBenchmark.cmake)
