# Install rules and the Debian package (and a .tar.gz of the same tree), built with CPack:
#   cmake --build build --target package      (scripts/build-package.sh does it all)
# The package installs where Linux hosts and desktops look: the VST3 bundle to /usr/lib/vst3, the LV2
# bundle to /usr/lib/lv2, sorvane-render and the Standalone application to /usr/bin, the Standalone's
# menu entry and icon to /usr/share, and the copyright file and the font licence to /usr/share/doc.
include(GNUInstallDirs)

set(SORVANE_PACKAGE_NAME sorvane-reverb-free-demo)

# What a user gets, and all the main job and the package build: the three formats, sorvane-render and
# the demo phrase. Installing builds only this (not the tests and benchmarks).
add_custom_target(sorvane-product DEPENDS SorvaneReverb_VST3 SorvaneReverb_LV2 SorvaneReverb_Standalone
                                          sorvane-render sorvane-demo-phrase sorvane-changelog)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(SORVANE_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${SORVANE_PACKAGE_NAME}")

# Plug-in formats live in lib/ whatever the architecture: /usr/lib/vst3 and /usr/lib/lv2 are where
# hosts look on every Debian system.
get_target_property(vst3Bundle SorvaneReverb_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
install(DIRECTORY "${vst3Bundle}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS COMPONENT plugins)
install(DIRECTORY "$<TARGET_FILE_DIR:SorvaneReverb_LV2>" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS
        COMPONENT plugins)

install(TARGETS sorvane-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT plugins)
# The Standalone gets a command name without spaces; its menu entry shows the product name.
install(PROGRAMS "$<TARGET_FILE:SorvaneReverb_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}"
        RENAME ${SORVANE_PACKAGE_NAME} COMPONENT plugins)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/${SORVANE_PACKAGE_NAME}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications" COMPONENT plugins)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/${SORVANE_PACKAGE_NAME}.svg"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps" COMPONENT plugins)

# Debian wants the changelog compressed the reproducible way (gzip -9n).
set(compressedChangelog "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT "${compressedChangelog}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packaging"
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" "${PROJECT_SOURCE_DIR}/packaging/changelog" "${compressedChangelog}"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog"
    VERBATIM)
add_custom_target(sorvane-changelog DEPENDS "${compressedChangelog}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${PROJECT_SOURCE_DIR}/resources/DMSans-LICENSE.txt"
              "${compressedChangelog}"
        DESTINATION "${SORVANE_DOC_DIR}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        COMPONENT plugins)

# Bundles are installed as folders, which CMake does not strip: strip their modules like the
# executables, keeping only what dynamic linking needs.
install(CODE "
    file(GLOB_RECURSE modules
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/vst3/${SORVANE_PRODUCT_NAME}.vst3/*.so\"
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/lv2/${SORVANE_PRODUCT_NAME}.lv2/*.so\")
    foreach(module IN LISTS modules)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                --remove-section=.note \"\${module}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    foreach(program sorvane-render ${SORVANE_PACKAGE_NAME})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()" COMPONENT plugins)

set(CPACK_PACKAGE_NAME ${SORVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Sorvane Audio")
set(CPACK_PACKAGE_CONTACT "Sorvane Audio <contact@sorvane.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://sorvane.example.org")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo hall reverb plug-in (VST3, LV2, Standalone)")
# Lines of at most 80 characters, as Debian's tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Sorvane Reverb Free Demo is a stereo hall reverb: early reflections and a late\n"
    "hall tail, band-limited and coloured, crossfaded with the dry signal.\n"
    "Twenty-four hall presets set its engine at once.\n"
    "\n"
    "The package holds the VST3 and LV2 plug-ins, the Standalone application (ALSA\n"
    "or JACK) and sorvane-render, which runs audio files through the plug-in and\n"
    "draws impulse responses.")
set(CPACK_PACKAGE_FILE_NAME "${SORVANE_PACKAGE_NAME}_${PROJECT_VERSION}")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps works out the libraries the binaries link; JACK is opened at run time when chosen.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libjack-jackd2-0 | pipewire-jack")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY TRUE)

include(CPack)
