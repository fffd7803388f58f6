# Google Benchmark: every bench/*.cpp goes into one executable, built by
# default and run by hand (./build/VexolundBench), never by CTest.

find_package(benchmark REQUIRED)

file(GLOB VEXOLUND_BENCH_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/bench/*.cpp")
if(VEXOLUND_BENCH_SOURCES)
    # The heap wrapper goes into the executable itself (see HeapHooks.cpp).
    add_executable(VexolundBench ${VEXOLUND_BENCH_SOURCES} "${PROJECT_SOURCE_DIR}/tests/support/HeapHooks.cpp")
    target_include_directories(VexolundBench PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(VexolundBench PRIVATE VexolundCore benchmark::benchmark)
    set_target_properties(VexolundBench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
endif()
