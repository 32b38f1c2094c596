# Wall time of a whole "orvanel --selftest" run on the processors the benchmark
# is started with and on the first 2 of them.
orv_add_bench(selftest_bench ${CMAKE_CURRENT_SOURCE_DIR}/SelfTestBench.cpp)
add_dependencies(selftest_bench orvanel)
target_compile_definitions(selftest_bench PRIVATE ORV_EXECUTABLE="$<TARGET_FILE:orvanel>")
