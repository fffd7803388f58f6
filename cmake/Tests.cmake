# GoogleTest suites under CTest. Each folder under tests/ is one executable,
# so a suite can be run alone: tests/processor, tests/presets, tests/editor.
# The app's end-to-end tests (tests/app) drive the real binary.

find_package(GTest REQUIRED)
include(GoogleTest)

add_library(VexolundTestSupport INTERFACE)
target_include_directories(VexolundTestSupport INTERFACE "${CMAKE_SOURCE_DIR}/tests")

# Adds the suite of one tests/ folder, linked against the given core library.
function(vexolund_add_test_suite folder core suffix)
    file(GLOB suite_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp")
    if(NOT suite_sources)
        return()
    endif()

    set(target "VexolundTests_${folder}${suffix}")
    add_executable(${target} ${suite_sources} "${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp")
    target_compile_options(${target} PRIVATE ${VEXOLUND_WARNING_FLAGS})
    target_compile_definitions(${target} PRIVATE
        VEXOLUND_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output"
        VEXOLUND_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE ${core} VexolundTestSupport GTest::gtest GTest::gmock)
    gtest_discover_tests(${target}
        TEST_PREFIX "${folder}${suffix}."
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "unit;${folder}${suffix}" ENVIRONMENT "${ARGN}")
endfunction()

file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/test-output")

foreach(folder processor presets editor)
    vexolund_add_test_suite(${folder} VexolundCore "")
endforeach()

# End-to-end tests of the real application (shell scripts, run by CTest).
file(GLOB VEXOLUND_APP_TESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/app/*.sh")
foreach(script IN LISTS VEXOLUND_APP_TESTS)
    get_filename_component(test_name "${script}" NAME_WE)
    add_test(NAME "app.${test_name}"
             COMMAND bash "${script}" "$<TARGET_FILE:Vexolund>" "${CMAKE_BINARY_DIR}/test-output")
    set_tests_properties("app.${test_name}" PROPERTIES LABELS "app;e2e" TIMEOUT 300 RUN_SERIAL TRUE)
endforeach()
