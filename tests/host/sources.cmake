set(TAVROLA_HOST_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/ModuleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RenderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrivateDataTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateRoundTripTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XvfbServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorWindowTest.cpp)
