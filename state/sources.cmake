set(TAVROLA_STATE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StateIdentifiers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateRestore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateDocumentCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StateTreeCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StoredNumbers.cpp)
