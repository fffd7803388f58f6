# The three pictures the editor draws, embedded with JUCE's own generator.
# Each picture becomes one generated source (BinaryData1 to BinaryData3) plus
# the shared header BinaryData.h; regenerate the PNGs with
# scripts/make-pictures.sh.

set(VEXOLUND_PICTURES
    "${PROJECT_SOURCE_DIR}/resources/vexolund-chassis-texture-v1.png"
    "${PROJECT_SOURCE_DIR}/resources/vexolund-knob-face-v2.png"
    "${PROJECT_SOURCE_DIR}/resources/vexolund-gnarly-bass-overlay-v1.png")

juce_add_binary_data(VexolundBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${VEXOLUND_PICTURES})

set_target_properties(VexolundBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)

# JUCE's rule regenerates only when the list of files changes, and its
# original-file-name lookup passes a null name straight to strcmp. Append to
# the generator's own command: depend on the pictures themselves, and make
# that lookup null-safe.
set(_vexolund_binary_data_dir "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_VexolundBinaryData/JuceLibraryCode")
add_custom_command(OUTPUT "${_vexolund_binary_data_dir}/BinaryData1.cpp" APPEND
    COMMAND "${CMAKE_COMMAND}" -DFILE=${_vexolund_binary_data_dir}/BinaryData1.cpp
            -P "${PROJECT_SOURCE_DIR}/cmake/PatchBinaryData.cmake"
    DEPENDS ${VEXOLUND_PICTURES} "${PROJECT_SOURCE_DIR}/cmake/PatchBinaryData.cmake")
