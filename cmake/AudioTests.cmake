# The end-to-end audio tests (tests/audio/*.sh) run the real app on ALSA
# file devices and need one helper next to it: VexolundAudioTool generates
# the test signal, paces ALSA's clockless null device to real time, writes
# host states and renders the input offline to compare with the recording.
# Its source lives in tests/audio/tool/, out of reach of the suite glob.

add_executable(VexolundAudioTool "${PROJECT_SOURCE_DIR}/tests/audio/tool/VexolundAudioTool.cpp")
target_compile_options(VexolundAudioTool PRIVATE ${VEXOLUND_WARNING_FLAGS})
target_link_libraries(VexolundAudioTool PRIVATE VexolundCore VexolundTestSupport)
# The scripts find it next to the app, whose path is all CTest hands them.
set_target_properties(VexolundAudioTool PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
