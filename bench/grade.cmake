orv_add_bench(grade_bench ${CMAKE_CURRENT_SOURCE_DIR}/GradeBench.cpp orv_engine)
