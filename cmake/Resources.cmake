# The three pictures the editor draws, embedded with JUCE's own generator.
# Each picture becomes one generated source (BinaryData1 to BinaryData3) plus
# the shared header BinaryData.h; regenerate the PNGs with
# scripts/make-pictures.sh.

set(VEXOLUND_PICTURES
    "${CMAKE_SOURCE_DIR}/resources/vexolund-chassis-texture-v1.png"
    "${CMAKE_SOURCE_DIR}/resources/vexolund-knob-face-v2.png"
    "${CMAKE_SOURCE_DIR}/resources/vexolund-gnarly-bass-overlay-v1.png")

juce_add_binary_data(VexolundBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${VEXOLUND_PICTURES})

set_target_properties(VexolundBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)
