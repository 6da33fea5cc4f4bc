set(TAVROLA_EDITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TavrolaAudioProcessorEditor.cpp)
