# Embedded resources: the label font and the two page pictures, compiled into the BinaryData
# namespace and linked into the plug-in's shared code. tools/artwork draws the pictures.
set(SORVANE_RESOURCES
    "${PROJECT_SOURCE_DIR}/resources/DMSans-Regular.ttf"
    "${PROJECT_SOURCE_DIR}/resources/MainPage.png"
    "${PROJECT_SOURCE_DIR}/resources/AdvancedPage.png")

juce_add_binary_data(SorvaneBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${SORVANE_RESOURCES})

# JUCE 7.0.5 regenerates the data only when its file list is rewritten, which happens at configure
# time; re-configure whenever a resource changes so a new picture is never silently left out.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SORVANE_RESOURCES})

# The plug-in is a shared object, so everything linked into it must be position independent.
set_target_properties(SorvaneBinaryData PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

target_link_libraries(SorvaneReverb PRIVATE SorvaneBinaryData)
