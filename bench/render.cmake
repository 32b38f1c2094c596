# The compositor on the measurement timeline's heaviest frame, decode excluded and included.
orv_add_bench(render_bench ${CMAKE_CURRENT_SOURCE_DIR}/RenderBench.cpp orv_engine orv_engine_delivery orv_platform_media Qt6::Gui TBB::tbb)
