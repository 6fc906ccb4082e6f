# The end-to-end driver: a console program run under Wine beside the setup
# program it drives (tests/e2e/CMakeLists.txt runs it).
add_executable(e2e_driver
    ${CMAKE_CURRENT_LIST_DIR}/driver/driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/driver/probes.cpp)
target_link_libraries(e2e_driver PRIVATE ole32 uuid)
target_include_directories(e2e_driver PRIVATE ${CMAKE_SOURCE_DIR})

# Loaded into the setup program by the driver's message hooks: logs every
# dialog its user-interface thread shows, with its controls and every
# position its progress bar is given.
add_library(e2e_hook SHARED ${CMAKE_CURRENT_LIST_DIR}/driver/window_hook.cpp)
set_target_properties(e2e_hook PROPERTIES PREFIX "" OUTPUT_NAME e2e_hook)
target_link_libraries(e2e_hook PRIVATE user32)

# A program with unsaved work that asks before it closes (the running-copy
# scenarios start it in place of the product).
add_executable(e2e_unsaved WIN32 ${CMAKE_CURRENT_LIST_DIR}/apps/unsaved.cpp)
