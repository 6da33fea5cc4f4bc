set(TAVROLA_PROCESSOR_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParameterStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetSlotsTest.cpp)
