# System libraries of the install engine and the removal: shell links
# (ole32, uuid), the registry (advapi32), the shell (shell32).
target_link_libraries(pinemarsh-stub PRIVATE ole32 uuid advapi32 shell32)
