# JUCE's modules, compiled once into one internal static library.
#
# JUCE ships its modules as INTERFACE libraries that add their sources to
# whatever links them. Linking them PRIVATE here compiles JUCE exactly once;
# the include paths and definitions are re-exported so that VexolundCore, its
# sanitizer variants, the app, the tests and the benchmarks can include JUCE
# headers without compiling JUCE again.

set(VEXOLUND_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_basics
    juce_audio_devices
    juce_audio_formats
    juce_audio_processors
    juce_audio_utils
    juce_dsp)

# Settings every translation unit that includes a JUCE header must agree on.
set(VEXOLUND_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_ALSA=1
    JUCE_JACK=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    JucePlugin_Build_Standalone=1
    JucePlugin_Build_VST=0
    JucePlugin_Build_VST3=0
    JucePlugin_Build_AU=0
    JucePlugin_Build_AUv3=0
    JucePlugin_Build_AAX=0
    JucePlugin_Build_LV2=0
    JucePlugin_Build_Unity=0
    JUCE_STANDALONE_APPLICATION=JucePlugin_Build_Standalone
    JucePlugin_Name="${VEXOLUND_PRODUCT_NAME}"
    JucePlugin_Desc="${VEXOLUND_PRODUCT_NAME}"
    JucePlugin_Manufacturer="${VEXOLUND_PRODUCT_NAME}"
    JucePlugin_ManufacturerWebsite=""
    JucePlugin_ManufacturerEmail=""
    JucePlugin_ManufacturerCode=0x56786c64
    JucePlugin_PluginCode=0x56786c64
    JucePlugin_Version=${VEXOLUND_VERSION}
    JucePlugin_VersionString="${VEXOLUND_VERSION}"
    JucePlugin_VersionCode=0x900
    JucePlugin_IsSynth=0
    JucePlugin_WantsMidiInput=0
    JucePlugin_ProducesMidiOutput=0
    JucePlugin_IsMidiEffect=0
    JucePlugin_EditorRequiresKeyboardFocus=0
    JucePlugin_Enable_ARA=0
    VEXOLUND_PRODUCT_NAME="${VEXOLUND_PRODUCT_NAME}"
    VEXOLUND_VERSION_STRING="${VEXOLUND_VERSION}")

foreach(module IN LISTS VEXOLUND_JUCE_MODULES)
    list(APPEND VEXOLUND_JUCE_DEFINITIONS JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
list(APPEND VEXOLUND_JUCE_DEFINITIONS JUCE_MODULE_AVAILABLE_juce_audio_plugin_client=1)

set(_vexolund_juce_module_targets)
foreach(module IN LISTS VEXOLUND_JUCE_MODULES)
    list(APPEND _vexolund_juce_module_targets juce::${module})
endforeach()

find_package(PkgConfig REQUIRED)
pkg_check_modules(VEXOLUND_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(VEXOLUND_FREETYPE REQUIRED IMPORTED_TARGET freetype2 fontconfig)
find_package(Threads REQUIRED)

# Builds one flavour of the JUCE library. The sanitizers need JUCE itself
# instrumented (its lock-free fifo, its XML parser and its containers live in
# JUCE's sources), so the TSan variant and the nested clang build get their
# own copies; every other target shares VexolundJuce.
#
# MODULE_OPTIONS are added, for this library alone, to every module, after
# JUCE's own optimisation flags. OUTLYING_MODULE_OPTIONS then follow them for
# the modules that neither read outside data nor are shared between the
# audio thread and the message thread (drawing, windows, devices, file
# formats, DSP). The sanitizer variants compile those cheaply: instrumented
# JUCE at full optimisation costs several times a plain JUCE build, and these
# modules are most of JUCE.
set(VEXOLUND_JUCE_OUTLYING_MODULES
    juce_graphics juce_gui_basics juce_gui_extra juce_audio_devices juce_audio_formats juce_audio_utils juce_dsp)

function(vexolund_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "COMPILE_OPTIONS;LINK_OPTIONS;MODULE_OPTIONS;OUTLYING_MODULE_OPTIONS" ${ARGN})
    add_library(${name} STATIC)
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)

    # Source properties are shared by every target of this folder, so the
    # options name the library they are meant for.
    foreach(module IN LISTS VEXOLUND_JUCE_MODULES)
        set(options ${ARG_MODULE_OPTIONS})
        if(module IN_LIST VEXOLUND_JUCE_OUTLYING_MODULES)
            list(APPEND options ${ARG_OUTLYING_MODULE_OPTIONS})
        endif()
        foreach(option IN LISTS options)
            set_property(SOURCE "${JUCE_MODULES_DIR}/${module}/${module}.cpp" APPEND PROPERTY COMPILE_OPTIONS
                "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,${name}>:${option}>")
        endforeach()
    endforeach()

    target_link_libraries(${name}
        PRIVATE
            ${_vexolund_juce_module_targets}
            juce::juce_audio_plugin_client_utils
            juce::juce_recommended_config_flags
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

    target_compile_definitions(${name} PUBLIC ${VEXOLUND_JUCE_DEFINITIONS})
    target_include_directories(${name} SYSTEM PUBLIC "${JUCE_MODULES_DIR}")
    target_compile_options(${name} PUBLIC ${ARG_COMPILE_OPTIONS})
    target_link_options(${name} PUBLIC ${ARG_LINK_OPTIONS})

    # What JUCE's modules need at link time.
    target_link_libraries(${name}
        PUBLIC
            PkgConfig::VEXOLUND_ALSA
            PkgConfig::VEXOLUND_FREETYPE
            Threads::Threads
            ${CMAKE_DL_LIBS})
endfunction()

if(NOT VEXOLUND_CLANG_SANITIZER_BUILD)
    vexolund_add_juce_library(VexolundJuce)
endif()
