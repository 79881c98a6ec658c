# Fixes to JUCE's plug-in client module (the format wrappers), applied at configure time. The installed
# module is copied into the build tree, every patches/juce/*.patch is applied to the copy in name order,
# and the module's targets that find_package(JUCE) created are pointed at the copy. Adding a fix means
# dropping its patch (a unified diff with paths a/juce_audio_plugin_client/...) into patches/juce/.
# A patch that no longer applies exactly (another JUCE release) stops the configure: it must be looked
# at again, not applied by guesswork.

# The copy holds only the patched module; every other JUCE module still comes from JUCE_MODULES_DIR.
set(SORVANE_PATCHED_JUCE_MODULES_DIR "${CMAKE_BINARY_DIR}/juce-patched/modules")

function(_sorvane_patch_juce_module module)
    find_program(SORVANE_PATCH_EXECUTABLE patch)
    if(NOT SORVANE_PATCH_EXECUTABLE)
        message(FATAL_ERROR "JUCE patches: the 'patch' program is needed (scripts/install-deps.sh installs it)")
    endif()

    set(installed "${JUCE_MODULES_DIR}/${module}")
    set(copy "${SORVANE_PATCHED_JUCE_MODULES_DIR}/${module}")
    set(staging "${CMAKE_BINARY_DIR}/juce-patched/staging")
    set(stamp "${CMAKE_BINARY_DIR}/juce-patched/${module}.fingerprint")

    file(GLOB patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/patches/juce/*.patch")
    list(SORT patches)
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    # The copy is made again only when the installed module or a patch has changed.
    file(GLOB_RECURSE installedFiles LIST_DIRECTORIES FALSE RELATIVE "${installed}" "${installed}/*")
    list(SORT installedFiles)
    set(fingerprint "")
    foreach(entry IN LISTS installedFiles patches)
        if(IS_ABSOLUTE "${entry}")
            file(SHA256 "${entry}" hash)
        else()
            file(SHA256 "${installed}/${entry}" hash)
        endif()
        string(APPEND fingerprint "${entry} ${hash}\n")
    endforeach()

    set(oldFingerprint "")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" oldFingerprint)
    endif()

    if(NOT fingerprint STREQUAL oldFingerprint OR NOT EXISTS "${copy}/${module}.h")
        file(REMOVE "${stamp}")
        file(REMOVE_RECURSE "${staging}")
        file(COPY "${installed}" DESTINATION "${staging}")

        foreach(patch IN LISTS patches)
            get_filename_component(name "${patch}" NAME)
            message(STATUS "JUCE patches: applying ${name} to ${module}")
            execute_process(
                COMMAND "${SORVANE_PATCH_EXECUTABLE}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                        --reject-file=- -d "${staging}" -i "${patch}"
                RESULT_VARIABLE result
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
            if(NOT result EQUAL 0)
                file(REMOVE_RECURSE "${staging}")
                message(FATAL_ERROR
                    "JUCE patches: patches/juce/${name} no longer applies to ${installed}.\n"
                    "The installed JUCE is not the one the patch was made for: check whether it still needs "
                    "the fix, then update or remove the patch.\n${output}")
            endif()
        endforeach()

        # Only files whose contents changed get a new time stamp, so the wrappers rebuild exactly when
        # their sources changed, also when a patch is taken away.
        file(GLOB_RECURSE staged LIST_DIRECTORIES FALSE RELATIVE "${staging}/${module}" "${staging}/${module}/*")
        if(EXISTS "${copy}")
            file(GLOB_RECURSE current LIST_DIRECTORIES FALSE RELATIVE "${copy}" "${copy}/*")
            foreach(entry IN LISTS current)
                if(NOT entry IN_LIST staged)
                    file(REMOVE "${copy}/${entry}")
                endif()
            endforeach()
        endif()
        foreach(entry IN LISTS staged)
            get_filename_component(folder "${copy}/${entry}" DIRECTORY)
            file(MAKE_DIRECTORY "${folder}")
            file(COPY_FILE "${staging}/${module}/${entry}" "${copy}/${entry}" ONLY_IF_DIFFERENT)
        endforeach()
        file(REMOVE_RECURSE "${staging}")
        file(WRITE "${stamp}" "${fingerprint}")
    endif()

    # The module's targets (juce_audio_plugin_client_VST3 and the other wrappers) list the installed
    # sources; point them at the copy. The wrappers' relative includes then come from the copy too, and
    # so does the LV2 manifest helper, which juce_add_plugin builds from the module path.
    get_property(targets DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    list(FILTER targets INCLUDE REGEX "^${module}(_.+)?$")
    foreach(target IN LISTS targets)
        foreach(property INTERFACE_SOURCES INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS)
            get_target_property(value ${target} ${property})
            if(value)
                string(REPLACE "${installed}/" "${copy}/" value "${value}")
                set_target_properties(${target} PROPERTIES ${property} "${value}")
            endif()
        endforeach()
    endforeach()
    set_target_properties(${module} PROPERTIES INTERFACE_JUCE_MODULE_PATH "${SORVANE_PATCHED_JUCE_MODULES_DIR}")
endfunction()

_sorvane_patch_juce_module(juce_audio_plugin_client)

# Sources that include the module's headers as <juce_audio_plugin_client/...> find the copy first.
include_directories(BEFORE "${SORVANE_PATCHED_JUCE_MODULES_DIR}")
