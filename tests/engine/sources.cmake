set(TAVROLA_ENGINE_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/EnginePreparationTest.cpp)
