# cmake --install: mksetup with its stub, the manifest reference and the
# CMake package (find_package(PinemarshSetup)); cpack -G DEB packs the same.
#
#   <prefix>/bin/mksetup, pinemarsh-try-setup links into the private folder below
#   <prefix>/lib/pinemarsh-setup/             mksetup, pinemarsh-stub.exe, try-setup.sh
#                                             with the driver and lib.sh it uses
#   <prefix>/share/pinemarsh-setup/           the MinGW-w64 i686 toolchain file
#   <prefix>/share/cmake/PinemarshSetup/      the package configuration
#   <prefix>/share/doc/pinemarsh-setup/       README.md, docs/*.md
#
# mksetup takes the stub beside its own file (the link resolved), hence the
# private folder. The stub comes from the stub flavour's tree
# (PINEMARSH_STUB_DIR): build it first, or configure with
# -DPINEMARSH_BUILD_STUB=ON so that this tree builds it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PINEMARSH_INSTALL_LIBDIR lib/pinemarsh-setup)
set(PINEMARSH_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/pinemarsh-setup)
set(PINEMARSH_INSTALL_CMAKEDIR ${CMAKE_INSTALL_DATADIR}/cmake/PinemarshSetup)
set(PINEMARSH_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/pinemarsh-setup)
set(PINEMARSH_STUB_FILE ${PINEMARSH_STUB_DIR}/pinemarsh-stub.exe)

# try-setup.sh runs installed setups under Wine with the end-to-end driver,
# which the stub flavour builds too.
set(PINEMARSH_STUB_FILES ${PINEMARSH_STUB_FILE} ${PINEMARSH_STUB_DIR}/e2e_driver.exe ${PINEMARSH_STUB_DIR}/e2e_hook.dll)
install(CODE "
foreach(file ${PINEMARSH_STUB_FILES})
    if(NOT EXISTS \"\${file}\")
        message(FATAL_ERROR \"No \${file}: build the stub flavour first \"
            \"(scripts/build.sh --tools), or configure this tree with -DPINEMARSH_BUILD_STUB=ON\")
    endif()
endforeach()")
install(TARGETS mksetup RUNTIME DESTINATION ${PINEMARSH_INSTALL_LIBDIR})
install(FILES ${PINEMARSH_STUB_FILES} ${CMAKE_SOURCE_DIR}/tests/e2e/lib.sh DESTINATION ${PINEMARSH_INSTALL_LIBDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/try-setup.sh DESTINATION ${PINEMARSH_INSTALL_LIBDIR})
foreach(link mksetup:mksetup pinemarsh-try-setup:try-setup.sh)
    string(REPLACE ":" ";" link ${link})
    list(GET link 0 name)
    list(GET link 1 target)
    file(RELATIVE_PATH target /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${PINEMARSH_INSTALL_LIBDIR}/${target})
    install(CODE "
set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
message(STATUS \"Installing: \${link} -> ${target}\")
file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")")
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/cmake/mingw-i686.cmake DESTINATION ${PINEMARSH_INSTALL_DATADIR})
file(GLOB PINEMARSH_DOCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${PINEMARSH_DOCS} DESTINATION ${PINEMARSH_INSTALL_DOCDIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/PinemarshSetupConfig.cmake.in
    ${CMAKE_BINARY_DIR}/PinemarshSetupConfig.cmake
    INSTALL_DESTINATION ${PINEMARSH_INSTALL_CMAKEDIR}
    PATH_VARS PINEMARSH_INSTALL_LIBDIR PINEMARSH_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/PinemarshSetupConfigVersion.cmake
    COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/PinemarshSetupConfig.cmake
    ${CMAKE_BINARY_DIR}/PinemarshSetupConfigVersion.cmake
    ${CMAKE_SOURCE_DIR}/cmake/PinemarshSetupFunctions.cmake
    DESTINATION ${PINEMARSH_INSTALL_CMAKEDIR})

# cpack -G DEB (in this build tree): pinemarsh-setup_<version>_<arch>.deb,
# installing under /usr.
set(CPACK_PACKAGE_NAME pinemarsh-setup)
set(CPACK_PACKAGE_VENDOR "Pinemarsh Digital Media")
set(CPACK_PACKAGE_CONTACT "Pinemarsh Setup maintainers <setup@pinemarsh.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "builds classic 32-bit Windows setup programs on Linux")
set(CPACK_PACKAGE_DESCRIPTION "mksetup turns a TOML manifest and a product's files into one
self-contained setup.exe (the Pinemarsh setup stub, which installs through a
full-screen wizard and is its own uninstaller), and inspects existing ones.
A CMake package (find_package(PinemarshSetup)) makes a setup a build target.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# wine32:i386 too, for pinemarsh-try-setup; a dependency cannot name another architecture.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, xvfb")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "g++-mingw-w64-i686, cmake")
include(CPack)
