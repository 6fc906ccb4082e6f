# The setup stub: one executable that installs and, renamed, uninstalls.
# Every front-end source is part of it; the *_rules.cpp files are already in
# pinemarsh_core.
enable_language(RC)
file(GLOB PINEMARSH_STUB_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/setup/*.cpp
    ${CMAKE_SOURCE_DIR}/ui/*.cpp
    ${CMAKE_SOURCE_DIR}/install/*.cpp
    ${CMAKE_SOURCE_DIR}/uninstall/*.cpp
)
list(FILTER PINEMARSH_STUB_SOURCES EXCLUDE REGEX "_rules\\.cpp$")
file(GLOB PINEMARSH_STUB_RESOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.rc)

add_executable(pinemarsh-stub WIN32 ${PINEMARSH_STUB_SOURCES} ${PINEMARSH_STUB_RESOURCES})
target_link_libraries(pinemarsh-stub PRIVATE pinemarsh_core shell32 ole32 uuid advapi32 gdi32 user32)
# Our own entry (setup/entry.cpp) in place of the C runtime's start-up code,
# and no relocations: the exe always loads at its preferred base.
target_link_options(pinemarsh-stub PRIVATE -nostartfiles -Wl,-e,_WinMainCRTStartup -Wl,--disable-reloc-section)
# Fewer sections, so less padding in the file.
set(PINEMARSH_STUB_LAYOUT ${CMAKE_SOURCE_DIR}/cmake/stub-layout.ld)
target_link_options(pinemarsh-stub PRIVATE -Wl,-T,${PINEMARSH_STUB_LAYOUT})
set_target_properties(pinemarsh-stub PROPERTIES LINK_DEPENDS ${PINEMARSH_STUB_LAYOUT})

# The artwork is drawn by the host build (resources/make_resource_art).
set(PINEMARSH_ART_DIR ${PINEMARSH_HOST_DIR}/resources)
target_compile_options(pinemarsh-stub PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:-I${PINEMARSH_ART_DIR}> $<$<COMPILE_LANGUAGE:RC>:-I${CMAKE_SOURCE_DIR}/resources>)
set_source_files_properties(${PINEMARSH_STUB_RESOURCES} PROPERTIES OBJECT_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/setup.manifest;${PINEMARSH_ART_DIR}/pinemarsh_panel.bmp;${PINEMARSH_ART_DIR}/pinemarsh_panel_palette.bmp;${PINEMARSH_ART_DIR}/pinemarsh_setup.ico;${PINEMARSH_ART_DIR}/pinemarsh_uninstall.ico")
if(NOT EXISTS ${PINEMARSH_ART_DIR}/pinemarsh_panel.bmp)
    message(WARNING "No artwork in ${PINEMARSH_ART_DIR}: build the host flavour first")
endif()

# mksetup finds the stub beside itself.
if(EXISTS ${PINEMARSH_HOST_DIR}/builder)
    add_custom_command(TARGET pinemarsh-stub POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:pinemarsh-stub> ${PINEMARSH_HOST_DIR}/builder/pinemarsh-stub.exe)
endif()
