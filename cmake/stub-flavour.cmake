# Stub flavour: everything that runs on Windows, statically linked so that it
# needs nothing but the system DLLs at run time.
set(PINEMARSH_HOST_DIR "${CMAKE_SOURCE_DIR}/build/host" CACHE PATH
    "Build tree of the host flavour (its tools generate the stub's artwork)")

# No -fdata-sections: with it MinGW's GCC gives every zero-initialised
# variable its own .data$ section, full of zeros in the file (the decoder's
# buffers and the copy buffer alone are 45 KB); without it they go to .bss.
set(PINEMARSH_WIN_FLAGS -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
    -ffunction-sections -Wall -Wextra)
add_compile_options(${PINEMARSH_WIN_FLAGS})
# No link timestamp: the same sources give the same stub, so mksetup output is reproducible.
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s -Wl,--no-insert-timestamp)

add_library(pinemarsh_core STATIC ${PINEMARSH_CORE_SOURCES} platform/file_win32.cpp)
target_include_directories(pinemarsh_core PUBLIC ${CMAKE_SOURCE_DIR})

foreach(dir setup examples/demo tests/e2e bench)
    include(${CMAKE_SOURCE_DIR}/${dir}/win32.cmake)
endforeach()
