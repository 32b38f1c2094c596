orv_add_bench(edit_bench ${CMAKE_CURRENT_SOURCE_DIR}/EditBench.cpp orv_model_edit)
