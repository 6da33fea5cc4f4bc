set(TAVROLA_STATE_TESTS
    ${CMAKE_CURRENT_LIST_DIR}/SavedStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateMutationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StoredNumbersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateTreeCheckTest.cpp)
