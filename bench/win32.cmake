# Benchmarks' helpers under Wine: bench_timer times a program from inside
# Wine (bench/compare_nsis.sh runs it); lzhuf_bench_win32 times the stub's
# decoder, over the same pinemarsh_core the stub links.
add_executable(bench_timer ${CMAKE_CURRENT_LIST_DIR}/bench_timer.cpp)
target_link_libraries(bench_timer PRIVATE ole32 uuid)
add_executable(lzhuf_bench_win32 ${CMAKE_CURRENT_LIST_DIR}/lzhuf_bench_win32.cpp)
target_link_libraries(lzhuf_bench_win32 PRIVATE pinemarsh_core)
