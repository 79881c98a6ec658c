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
