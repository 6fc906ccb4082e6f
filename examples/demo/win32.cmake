# The demo product's program, cross-built with the stub's size flags. It lands
# in <stub build>/examples/demo, where the demo manifest's sources are looked
# up (mksetup build --search).
add_executable(tidewright WIN32 ${CMAKE_CURRENT_LIST_DIR}/tidewright.cpp)
set_target_properties(tidewright PROPERTIES
    OUTPUT_NAME Tidewright
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/examples/demo)
target_link_libraries(tidewright PRIVATE gdi32 user32)
