# The setup stub: one executable that installs and, renamed, uninstalls.
add_executable(pinemarsh-stub WIN32
    ${CMAKE_SOURCE_DIR}/setup/entry.cpp
    ${CMAKE_SOURCE_DIR}/setup/modes_placeholder.cpp
)
target_link_libraries(pinemarsh-stub PRIVATE pinemarsh_core)

# mksetup finds the stub beside itself.
if(EXISTS ${PINEMARSH_HOST_DIR}/builder)
    add_custom_command(TARGET pinemarsh-stub POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:pinemarsh-stub> ${PINEMARSH_HOST_DIR}/builder/pinemarsh-stub.exe)
endif()
