# The editor controller's edit wrapper, undo and redo, and history memory at editing scale.
orv_add_bench(editor_bench ${CMAKE_CURRENT_SOURCE_DIR}/EditorBench.cpp orv_editor)
