# Sound underruns of the player across cuts between files: decoding in the
# sound device's pull against reading ahead into a ring, on a paced device.
orv_add_bench(player_sound_bench ${CMAKE_CURRENT_SOURCE_DIR}/PlayerSoundBench.cpp orv_platform_media Qt6::Core)
