# Makes the LV2 bundle's metadata, as JUCE 7.0.5's LV2 wrapper writes it, pass lv2_validate and tells
# hosts what kind of plug-in this is:
# - dsp.ttl: the plug-in is a reverb (lv2:ReverbPlugin, listed first: lilv reports the first plug-in
#   class among the types). It carries doap:maintainer and doap:release, whose domain is doap:Project,
#   so it is declared a doap:Project as well; the maintainer's e-mail address becomes a mailto: URI
#   (written bare, hosts read it as a file path relative to the bundle).
# - ui.ttl: ui:noUserResize is a feature, not extension data; opts:interface is extension data, not a
#   feature. Each is kept only where it belongs.
# - manifest.ttl: the wrapper offers the plug-in's single program as an unlabelled preset whose state is
#   an undeclared property; the plug-in has no programs to choose, so the preset is dropped. (The hall
#   presets are added afterwards, by sorvane-lv2-presets.)
#
# Run after JUCE's manifest helper has written the bundle:
#   cmake -DBUNDLE_DIR=<bundle> -P Lv2Metadata.cmake
# Running it again changes nothing; lv2_validate in the tests checks that the result is clean.

cmake_minimum_required(VERSION 3.22)

# The TTL text is full of ';', so each file is handled as one string, never as a CMake list.
foreach(name dsp.ttl ui.ttl manifest.ttl)
    if(NOT EXISTS "${BUNDLE_DIR}/${name}")
        message(FATAL_ERROR "Lv2Metadata: no file ${BUNDLE_DIR}/${name}")
    endif()
endforeach()

file(READ "${BUNDLE_DIR}/dsp.ttl" text)
string(REPLACE "\n\ta lv2:Plugin ;\n" "\n\ta lv2:ReverbPlugin , lv2:Plugin , doap:Project ;\n" text "${text}")
string(REGEX REPLACE "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>" text "${text}")
file(WRITE "${BUNDLE_DIR}/dsp.ttl" "${text}")

file(READ "${BUNDLE_DIR}/ui.ttl" text)
string(REGEX REPLACE "(lv2:extensionData[^;]*)\t\tui:noUserResize ,\n" "\\1" text "${text}")
string(REGEX REPLACE "(lv2:optionalFeature[^;]*)\t\topts:interface ,\n" "\\1" text "${text}")
file(WRITE "${BUNDLE_DIR}/ui.ttl" "${text}")

# A preset block: its subject, four lines ending in " .", and the blank line after it.
file(READ "${BUNDLE_DIR}/manifest.ttl" text)
string(REGEX REPLACE "<[^>\n]+>\n\ta pset:Preset ;\n[^\n]*\n[^\n]*\n[^\n]* \\.\n\n?" "" text "${text}")
file(WRITE "${BUNDLE_DIR}/manifest.ttl" "${text}")
