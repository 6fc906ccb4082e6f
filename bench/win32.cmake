# Benchmarks' helper under Wine: times a program from inside Wine
# (bench/compare_nsis.sh runs it).
add_executable(bench_timer ${CMAKE_CURRENT_LIST_DIR}/bench_timer.cpp)
target_link_libraries(bench_timer PRIVATE ole32 uuid)
