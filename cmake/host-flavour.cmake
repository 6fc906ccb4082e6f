# Host flavour: the portable core as a library, mksetup, tests, benchmarks.
option(PINEMARSH_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(PINEMARSH_STUB_DIR "${CMAKE_SOURCE_DIR}/build/stub" CACHE PATH
    "Build tree of the stub flavour (the setup stub, demo program and e2e driver)")

option(PINEMARSH_FUZZ "Build the fuzz targets with libFuzzer (clang; implies sanitizers)" OFF)
if(PINEMARSH_FUZZ)
    set(PINEMARSH_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(PINEMARSH_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(-Wall -Wextra)

add_library(pinemarsh_core STATIC ${PINEMARSH_CORE_SOURCES} platform/file_posix.cpp)
target_include_directories(pinemarsh_core PUBLIC ${CMAKE_SOURCE_DIR})

enable_testing()
foreach(dir lzhuf resources builder tests/unit tests/builder tests/e2e tests/fuzz bench)
    add_subdirectory(${dir})
endforeach()
