# SPDX-FileCopyrightText: 2026 Korvane developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# korvane_warnings(target): the warning set for our own code.
function(korvane_warnings target)
    target_compile_options(${target} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -pedantic -Wnon-virtual-dtor
            -Woverloaded-virtual -Wcast-align -Wundef -Werror=return-type
            -Wzero-as-null-pointer-constant -Wdouble-promotion -Wsign-compare>
        $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -pedantic -Wundef>)
    if(KORVANE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# korvane_test(name source... LIBS lib... [RETRY_ONCE]): one GoogleTest executable, one CTest
# entry. RETRY_ONCE runs it a second time when the first run fails, for a test whose outside
# helper (a sound server) now and then misses its start; it fails when both runs fail.
function(korvane_test name)
    cmake_parse_arguments(KT "RETRY_ONCE" "" "LIBS;ENV" ${ARGN})
    add_executable(${name} ${KT_UNPARSED_ARGUMENTS})
    korvane_warnings(${name})
    target_link_libraries(${name} PRIVATE ${KT_LIBS} GTest::gtest GTest::gtest_main)
    if(KT_RETRY_ONCE)
        add_test(NAME ${name} COMMAND sh -c "\"$0\" || \"$0\"" $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(KT_ENV)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KT_ENV}")
    endif()
endfunction()
