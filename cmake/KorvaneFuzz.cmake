# SPDX-FileCopyrightText: 2026 Korvane developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# korvane_fuzz_target(name SOURCES src... [INCLUDES dir...] [LIBS flag...] [RUNS n] [SECONDS s]
#                     [LEAKS_OF_LIBRARIES file])
#
# Builds a libFuzzer target from its sources. With a clang build (the fuzz
# preset) it is an ordinary target compiled with -fsanitize=fuzzer. With any
# other compiler it is compiled by clang++ beside the build when clang++ is
# installed. Either way CTest runs it for a short bounded time, so that the
# suite catches an input that crashes it. LIBS are linker flags (-lname).
# The suite's run starts from a fixed seed, so that it goes the same way on
# every run of the same code. LEAKS_OF_LIBRARIES names a leak sanitizer
# suppression file for leaks inside the system's libraries on damaged input,
# which are not ours to mend.
find_program(KORVANE_CLANGXX NAMES clang++ clang++-14)

function(korvane_fuzz_target name)
    cmake_parse_arguments(KF "" "RUNS;SECONDS;LEAKS_OF_LIBRARIES" "SOURCES;INCLUDES;LIBS" ${ARGN})
    if(NOT KF_RUNS)
        set(KF_RUNS 20000)
    endif()
    if(NOT KF_SECONDS)
        set(KF_SECONDS 20)
    endif()
    set(exe ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_executable(${name} ${KF_SOURCES})
        target_include_directories(${name} PRIVATE ${KF_INCLUDES})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(${name} PRIVATE ${KF_LIBS})
    elseif(KORVANE_CLANGXX)
        set(srcs "")
        foreach(s IN LISTS KF_SOURCES)
            if(IS_ABSOLUTE ${s})
                list(APPEND srcs ${s})
            else()
                list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${s})
            endif()
        endforeach()
        set(incs "")
        foreach(i IN LISTS KF_INCLUDES)
            list(APPEND incs -I${i})
        endforeach()
        add_custom_command(OUTPUT ${exe}
            COMMAND ${KORVANE_CLANGXX} -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined
                ${incs} ${srcs} ${KF_LIBS} -o ${exe}
            DEPENDS ${srcs}
            COMMENT "Building fuzz target ${name} with clang"
            VERBATIM)
        add_custom_target(${name} ALL DEPENDS ${exe})
    else()
        message(STATUS "clang++ not found: fuzz target ${name} is not built")
        return()
    endif()
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME ${name}
        COMMAND ${exe} -seed=1 -runs=${KF_RUNS} -max_total_time=${KF_SECONDS} -rss_limit_mb=1024
            ${corpus})
    if(KF_LEAKS_OF_LIBRARIES)
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "LSAN_OPTIONS=suppressions=${KF_LEAKS_OF_LIBRARIES}")
    endif()
endfunction()
