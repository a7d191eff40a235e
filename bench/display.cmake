# The communications screen under load: received data through the real
# poll, renderer and screen (offscreen, repainted as on screen).
add_executable(bench_display ${CMAKE_CURRENT_LIST_DIR}/bench_display.cpp)
target_link_libraries(bench_display PRIVATE lorvex_ui velmora_test_support benchmark::benchmark)
