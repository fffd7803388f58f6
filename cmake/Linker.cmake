# lld links the large instrumented test executables three to five times
# faster than the default linker; it is taken wherever the compiler can use it
# (scripts/install-deps.sh installs it).

option(VEXOLUND_USE_LLD "Link with lld when the compiler supports it" ON)

if(VEXOLUND_USE_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=lld" VEXOLUND_LINKER_LLD_WORKS)
    if(VEXOLUND_LINKER_LLD_WORKS)
        add_link_options(-fuse-ld=lld)
    endif()
endif()
