set(TAVROLA_ENGINE_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/EnginePreparationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/VoiceMathTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HalfBandOversamplerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChorusVoiceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BlockProcessingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AudioCallbackTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RealTimeSafetyTest.cpp)
