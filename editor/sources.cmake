set(TAVROLA_EDITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TavrolaAudioProcessorEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParameterRegistration.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelPainting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MouseInteraction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Animation.cpp)
