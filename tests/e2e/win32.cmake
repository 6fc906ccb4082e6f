# The end-to-end driver: a console program run under Wine beside the setup
# program it drives (tests/e2e/CMakeLists.txt runs it).
add_executable(e2e_driver
    ${CMAKE_CURRENT_LIST_DIR}/driver/driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/driver/probes.cpp)
target_link_libraries(e2e_driver PRIVATE ole32 uuid)
