orv_add_bench(title_renderer_bench ${CMAKE_CURRENT_SOURCE_DIR}/TitleRendererBench.cpp orv_engine Qt6::Gui)
