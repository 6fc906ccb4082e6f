# Stub flavour: everything that runs on Windows, statically linked so that it
# needs nothing but the system DLLs at run time.
set(PINEMARSH_HOST_DIR "${CMAKE_SOURCE_DIR}/build/host" CACHE PATH
    "Build tree of the host flavour (its tools generate the stub's artwork)")

# No -fdata-sections: with it MinGW's GCC gives every zero-initialised
# variable its own .data$ section, full of zeros in the file (the decoder's
# buffers and the copy buffer alone are 45 KB); without it they go to .bss.
set(PINEMARSH_WIN_FLAGS -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -ffunction-sections
    -Wall -Wextra)
# Size flags, each measured on the stub: -Oz (GCC's -Os that also trades
# speed for bytes, 416 bytes of code less), link-time optimisation (3.2 KB),
# no frame pointer (MinGW's GCC keeps one by default, 1 KB), no inlining of
# functions called once (it grows the stub here), the 4-byte stack alignment
# that is all 32-bit Windows promises, and static data aligned as the ABI
# asks, not to 32 bytes (230 bytes of padding); then inlining only of the
# smallest functions not declared inline and no loops turned into calls of
# memset or memcpy (384 bytes of code together). The decoder was no slower
# for the last four. Given again at the link, where the code is generated.
set(PINEMARSH_WIN_SIZE_FLAGS -Oz -flto -fomit-frame-pointer -fno-inline-functions-called-once
    -mpreferred-stack-boundary=2 -malign-data=abi --param=max-inline-insns-auto=4
    -fno-tree-loop-distribute-patterns)
add_compile_options(${PINEMARSH_WIN_FLAGS} ${PINEMARSH_WIN_SIZE_FLAGS})
# Static libraries of LTO objects need the compiler's archiver, whose index
# holds their symbols.
set(CMAKE_AR ${CMAKE_CXX_COMPILER_AR})
set(CMAKE_RANLIB ${CMAKE_CXX_COMPILER_RANLIB})
# No link timestamp: the same sources give the same stub, so mksetup output is reproducible.
add_link_options(${PINEMARSH_WIN_SIZE_FLAGS} -static -static-libgcc -static-libstdc++ -Wl,--gc-sections -s
    -Wl,--no-insert-timestamp)

add_library(pinemarsh_core STATIC ${PINEMARSH_CORE_SOURCES} platform/file_win32.cpp)
# The decoder is where an install spends its time: it is built for speed,
# which costs the stub 1 KB of code. Its functions, loops and jump targets
# are not padded to 16 bytes: 384 bytes less, and the decoder under Wine was
# no slower (88.1 / 87.7 / 87.1 MB/s against 88.5 / 88.8 / 86.6, interleaved).
set_source_files_properties(lzhuf/decode.cpp PROPERTIES COMPILE_OPTIONS
    "-O2;-falign-functions=1;-falign-jumps=1;-falign-loops=1;-falign-labels=1")
target_include_directories(pinemarsh_core PUBLIC ${CMAKE_SOURCE_DIR})

foreach(dir setup examples/demo tests/e2e bench)
    include(${CMAKE_SOURCE_DIR}/${dir}/win32.cmake)
endforeach()
