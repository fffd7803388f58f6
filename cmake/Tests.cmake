# GoogleTest suites under CTest. Each folder under tests/ is one executable,
# so a suite can be run alone: tests/processor, tests/presets, tests/editor.
# The app's end-to-end tests (tests/app) drive the real binary.

find_package(GTest REQUIRED)
include(GoogleTest)

add_library(VexolundTestSupport INTERFACE)
target_include_directories(VexolundTestSupport INTERFACE "${PROJECT_SOURCE_DIR}/tests")

# Adds the suite of one tests/ folder, linked against the given core library.
# (Discovered tests keep a single label on this CMake, so the label is the
# suite's name.) NO_PRECOMPILED_HEADER is for a variant with a single small
# suite, where building the header costs more than it saves.
function(vexolund_add_test_suite folder core suffix)
    cmake_parse_arguments(ARG "NO_PRECOMPILED_HEADER" "" "" ${ARGN})
    file(GLOB suite_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
    if(NOT suite_sources)
        return()
    endif()

    set(target "VexolundTests_${folder}${suffix}")
    add_executable(${target} ${suite_sources} "${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp")
    target_compile_options(${target} PRIVATE ${VEXOLUND_WARNING_FLAGS})
    target_compile_definitions(${target} PRIVATE
        VEXOLUND_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output"
        VEXOLUND_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE ${core} VexolundTestSupport GTest::gtest GTest::gmock)
    # The processor suite counts the audio thread's allocations through the
    # heap wrapper that the benchmarks use too. It is compiled into the
    # executable with the variant's own flags: under a sanitizer it hooks the
    # sanitizer's allocator instead of defining a malloc of its own.
    if(folder STREQUAL "processor")
        set(heap_hooks "${PROJECT_SOURCE_DIR}/tests/support/HeapHooks.cpp")
        target_sources(${target} PRIVATE "${heap_hooks}")
        set_source_files_properties("${heap_hooks}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    # Every test source parses the same JUCE and GoogleTest headers, most of
    # its compile time. One precompiled header per variant (the suites of one
    # variant share their flags) parses them once for all of its suites.
    get_property(pch_owner GLOBAL PROPERTY "VEXOLUND_TEST_PCH${suffix}")
    if(ARG_NO_PRECOMPILED_HEADER)
        # nothing to share
    elseif(pch_owner)
        target_precompile_headers(${target} REUSE_FROM ${pch_owner})
    else()
        target_precompile_headers(${target} PRIVATE
            <gtest/gtest.h>
            <juce_audio_processors/juce_audio_processors.h>
            <juce_dsp/juce_dsp.h>
            <juce_gui_basics/juce_gui_basics.h>)
        set_property(GLOBAL PROPERTY "VEXOLUND_TEST_PCH${suffix}" ${target})
    endif()
    gtest_discover_tests(${target}
        TEST_PREFIX "${folder}${suffix}."
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${folder}${suffix}")
endfunction()

# A sanitizer variant of one suite. The runtimes' options (halt on the first
# report, leak checks, ...) are compiled into each sanitizer executable
# rather than set through CTest, so that running one by hand behaves the same.
function(vexolund_add_sanitizer_suite folder core suffix)
    vexolund_add_test_suite(${folder} ${core} ${suffix} ${ARGN})
    set(target "VexolundTests_${folder}${suffix}")
    if(TARGET ${target})
        set(options_source "${PROJECT_SOURCE_DIR}/tests/threads/sanitizer/SanitizerOptions.cpp")
        target_sources(${target} PRIVATE "${options_source}")
        # It includes nothing; the suite's header would only slow it down.
        set_source_files_properties("${options_source}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        target_compile_definitions(${target} PRIVATE
            VEXOLUND_TSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/threads/tsan.supp")
    endif()
endfunction()

file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/test-output")

# The nested clang build adds its own variants (cmake/ClangSanitizers.cmake).
if(VEXOLUND_CLANG_SANITIZER_BUILD)
    return()
endif()

# Every folder under tests/ (but support/, and fuzz/, which is
# cmake/Fuzzing.cmake's) is one suite: its *.cpp files form one GoogleTest
# executable, and each *.sh file is one end-to-end test that gets the app's
# path and an output folder.
file(GLOB VEXOLUND_TEST_FOLDERS LIST_DIRECTORIES true CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/*")
foreach(path IN LISTS VEXOLUND_TEST_FOLDERS)
    if(NOT IS_DIRECTORY "${path}")
        continue()
    endif()
    get_filename_component(folder "${path}" NAME)
    if(folder STREQUAL "support" OR folder STREQUAL "fuzz")
        continue()
    endif()

    vexolund_add_test_suite(${folder} VexolundCore "")

    file(GLOB scripts CONFIGURE_DEPENDS "${path}/*.sh")
    foreach(script IN LISTS scripts)
        get_filename_component(test_name "${script}" NAME_WE)
        add_test(NAME "${folder}.${test_name}"
                 COMMAND bash "${script}" "$<TARGET_FILE:Vexolund>" "${PROJECT_BINARY_DIR}/test-output")
        # They take seconds to minutes of real time each. Started first (CTest
        # runs the costliest first), they never form the run's tail on few cores.
        # A script that cannot run here exits with 77 (tests/support/skip.bash):
        # shown as skipped, never as passed.
        set_tests_properties("${folder}.${test_name}" PROPERTIES LABELS "e2e;${folder}" TIMEOUT 300 COST 60
                                                                 SKIP_RETURN_CODE 77)
    endforeach()
endforeach()

# The editor suite builds whole windows' worth of components: run with a live
# X server at hand, it must still never reach it.
if(TARGET VexolundTests_editor)
    add_test(NAME editor.unit_suite_stays_off_x
             COMMAND bash "${PROJECT_SOURCE_DIR}/tests/support/unit_suite_stays_off_x.sh"
                     "$<TARGET_FILE:VexolundTests_editor>" "${PROJECT_BINARY_DIR}/test-output")
    set_tests_properties(editor.unit_suite_stays_off_x PROPERTIES LABELS "e2e;editor" TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()

# The tests that watch file times (the preset list, SAVE, the preset bar)
# run again with their temporary folders on a ramfs, whose times move in
# kernel ticks on every kernel, as most file systems' do on kernels before
# 6.13: a test that counts on finer times fails there, on any machine.
function(vexolund_add_coarse_file_time_run suite filter)
    if(TARGET VexolundTests_${suite})
        add_test(NAME ${suite}.coarse_file_times
                 COMMAND bash "${PROJECT_SOURCE_DIR}/tests/support/coarse_file_times.sh"
                         "$<TARGET_FILE:VexolundTests_${suite}>" "${PROJECT_BINARY_DIR}/test-output" "${filter}")
        set_tests_properties(${suite}.coarse_file_times PROPERTIES LABELS "e2e;${suite}" TIMEOUT 300
                                                                   SKIP_RETURN_CODE 77)
    endif()
endfunction()
vexolund_add_coarse_file_time_run(presets "*")
vexolund_add_coarse_file_time_run(editor "PresetBarTest.*:SaveNoticeTest.*")

# Only the engine's wide path is built for AVX2 (cmake/Core.cmake). No other
# function of the app may hold an AVX instruction, whichever copy of a shared
# inline function the linker keeps; the script reads the wide object's symbols
# to tell its functions apart. The nested sanitizer builds have no app to check.
add_test(NAME build.avx_only_in_wide_path
         COMMAND python3 "${PROJECT_SOURCE_DIR}/tests/build/avx_only_in_wide_path.py" "$<TARGET_FILE:Vexolund>"
                 "$<FILTER:$<TARGET_OBJECTS:VexolundCore>,INCLUDE,/VexolundBassEngineWide\\.cpp\\.o$>")
set_tests_properties(build.avx_only_in_wide_path PROPERTIES LABELS build TIMEOUT 120)
