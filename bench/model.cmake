orv_add_bench(model_bench ${CMAKE_CURRENT_SOURCE_DIR}/ModelBench.cpp orv_model)
