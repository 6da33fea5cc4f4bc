# Sanitizers are switched on for every target, JUCE's modules included, so that the tests see
# faults inside JUCE calls made by this code as well.
if(TAVROLA_SANITIZE)
    add_compile_options(-fsanitize=${TAVROLA_SANITIZE} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${TAVROLA_SANITIZE})
    if(TAVROLA_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

# Coverage instrumentation for libFuzzer, on every target for the same reason: a restore runs
# mostly through JUCE's XML parser and value trees, whose branches guide the fuzzer.
if(TAVROLA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "TAVROLA_FUZZ needs clang, whose runtime provides libFuzzer")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

add_compile_options(-Wall -Wextra)

# Use ccache for the JUCE modules when it is there; a clean machine builds without it.
find_program(TAVROLA_CCACHE ccache)
if(TAVROLA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${TAVROLA_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TAVROLA_CCACHE})
endif()

# The chorus voice's arithmetic is defined to the bit: GCC would otherwise contract a*b+c into
# fused multiply-adds wherever the target has them, which changes the results.
add_compile_options(-ffp-contract=off -fno-fast-math)

# Lets a target use the JUCE that another target compiled, with the same include paths and
# definitions, instead of compiling JUCE's modules a second time.
function(tavrola_borrow_juce target provider)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${provider},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${provider},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${provider})
endfunction()
