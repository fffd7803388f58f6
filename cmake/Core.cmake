# VexolundCore: every source of the program's own (processor, documents,
# presets, editor). The app, the tests and the benchmarks link it.

file(GLOB VEXOLUND_CORE_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/processor/*.cpp"
    "${PROJECT_SOURCE_DIR}/documents/*.cpp"
    "${PROJECT_SOURCE_DIR}/presets/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp")

file(GLOB VEXOLUND_CORE_HEADERS CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/processor/*.h"
    "${PROJECT_SOURCE_DIR}/documents/*.h"
    "${PROJECT_SOURCE_DIR}/presets/*.h"
    "${PROJECT_SOURCE_DIR}/editor/*.h")

# Warnings for our own code only; JUCE's headers are included as system headers.
set(VEXOLUND_WARNING_FLAGS -Wall -Wextra -Wshadow -Wno-missing-field-initializers)

# The bass engine's sources give bit-for-bit the output of a plain scalar
# transcription of the chain, so the compiler must not fuse multiplies and adds.
# Only the engine's wide path is built for AVX2: the processor checks at run
# time that it may use it, and everything else runs on any x86-64. The test
# build.avx_only_in_wide_path checks the linked app for AVX code elsewhere.
set_source_files_properties("${PROJECT_SOURCE_DIR}/processor/VexolundBassEngine.cpp"
    PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
set_source_files_properties("${PROJECT_SOURCE_DIR}/processor/VexolundBassEngineWide.cpp"
    PROPERTIES COMPILE_OPTIONS "-mavx2;-ffp-contract=off")

# Builds one flavour of the core library, over the JUCE library of its
# variant (VexolundJuce unless told otherwise).
function(vexolund_add_core_library name)
    cmake_parse_arguments(ARG "" "JUCE" "COMPILE_OPTIONS;LINK_OPTIONS" ${ARGN})
    if(NOT ARG_JUCE)
        set(ARG_JUCE VexolundJuce)
    endif()
    add_library(${name} STATIC ${VEXOLUND_CORE_SOURCES} ${VEXOLUND_CORE_HEADERS})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_options(${name} PRIVATE ${VEXOLUND_WARNING_FLAGS})
    target_compile_options(${name} PUBLIC ${ARG_COMPILE_OPTIONS})
    target_link_options(${name} PUBLIC ${ARG_LINK_OPTIONS})
    target_link_libraries(${name} PUBLIC ${ARG_JUCE} VexolundBinaryData)
endfunction()

if(NOT VEXOLUND_CLANG_SANITIZER_BUILD)
    vexolund_add_core_library(VexolundCore)
endif()
