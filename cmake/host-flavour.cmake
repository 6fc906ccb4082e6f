# Host flavour: the portable core as a library, mksetup, tests, benchmarks.
option(PINEMARSH_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PINEMARSH_BUILD_STUB "Build the stub flavour too, as part of this tree (in <this tree>/stub)" OFF)
option(BUILD_TESTING "Build the tests, fuzz targets and benchmarks" ON)
if(PINEMARSH_BUILD_STUB)
    set(PINEMARSH_STUB_DIR_DEFAULT "${CMAKE_BINARY_DIR}/stub")
else()
    set(PINEMARSH_STUB_DIR_DEFAULT "${CMAKE_SOURCE_DIR}/build/stub")
endif()
set(PINEMARSH_STUB_DIR "${PINEMARSH_STUB_DIR_DEFAULT}" CACHE PATH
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

foreach(dir lzhuf resources builder)
    add_subdirectory(${dir})
endforeach()
if(BUILD_TESTING)
    enable_testing()
    foreach(dir tests/unit tests/builder tests/e2e tests/fuzz tests/packaging bench)
        add_subdirectory(${dir})
    endforeach()
endif()

# The stub flavour is cross-built in a tree of its own, after the artwork it
# takes from this one; its build copies the stub beside mksetup.
if(PINEMARSH_BUILD_STUB)
    include(ExternalProject)
    ExternalProject_Add(stub_flavour
        SOURCE_DIR ${CMAKE_SOURCE_DIR}
        BINARY_DIR ${PINEMARSH_STUB_DIR}
        CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-i686.cmake
            -DCMAKE_BUILD_TYPE=MinSizeRel -DPINEMARSH_HOST_DIR=${CMAKE_BINARY_DIR}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        DEPENDS resource_art mksetup)
endif()

include(${CMAKE_SOURCE_DIR}/cmake/packaging.cmake)
