# The standalone application: our own thin application class on JUCE's
# StandalonePluginHolder / StandaloneFilterWindow, plus JUCE's standalone
# entry point (main), which calls juce_CreateApplication().

add_executable(Vexolund
    "${PROJECT_SOURCE_DIR}/app/VexolundStandaloneApp.cpp"
    "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_Standalone.cpp")
target_compile_options(Vexolund PRIVATE ${VEXOLUND_WARNING_FLAGS})
target_link_libraries(Vexolund PRIVATE VexolundCore)
set_target_properties(Vexolund PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
