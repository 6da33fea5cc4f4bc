set(TAVROLA_EDITOR_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/EditorTestSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorLifetimeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelPaintingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MouseInteractionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnimationTest.cpp)
