# The device link against the simulated Keyloom AT.
add_executable(bench_wedge ${CMAKE_CURRENT_LIST_DIR}/bench_wedge.cpp)
target_link_libraries(bench_wedge PRIVATE keyloom_core keyloom_sim_lib velmora_test_support benchmark::benchmark)
