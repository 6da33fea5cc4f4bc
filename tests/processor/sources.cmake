set(TAVROLA_PROCESSOR_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParameterStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SavedStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetSlotsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateMutationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StoredNumbersTest.cpp)
