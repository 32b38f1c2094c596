# Captions: SRT parse/validate of 10,000 captions; transcription of 60 s of
# flite speech on 1 and all decoders (x real time, word error rate), model
# loading, and a 10-minute file.
pkg_check_modules(SPHINX_BENCH REQUIRED pocketsphinx sphinxbase)
orv_add_bench(captions_bench ${CMAKE_CURRENT_SOURCE_DIR}/CaptionsBench.cpp orv_engine_delivery orv_platform_media TBB::tbb ${SPHINX_BENCH_LIBRARIES})
target_include_directories(captions_bench PRIVATE ${SPHINX_BENCH_INCLUDE_DIRS})
