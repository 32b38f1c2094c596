# Time to the first waveform peaks of a long sound file asked for at once from several places.
orv_add_bench(first_peaks_bench ${CMAKE_CURRENT_SOURCE_DIR}/FirstPeaksBench.cpp orv_engine_delivery orv_engine orv_model)
