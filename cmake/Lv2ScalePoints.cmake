# Puts the scale points of the LV2 bundle's enumerated parameters (the hall selector) in the
# parameters' own units. JUCE 7.0.5's LV2 wrapper writes each lv2:scalePoint rdf:value as a normalised
# 0..1 value, while lv2:minimum, lv2:maximum, lv2:default and every value it exchanges with the host are
# plain: hosts then offer 24 halls that all land on the first two. Point k of n becomes
# minimum + k * (maximum - minimum) / (n - 1), which for the hall selector is the hall's index.
#
# Run after JUCE's manifest helper has written the bundle's TTL files:
#   cmake -DTTL_FILE=<bundle>/dsp.ttl -P Lv2ScalePoints.cmake
# Running it again changes nothing. The TTL text is full of ';', so it is handled as one string,
# never as a CMake list.

cmake_minimum_required(VERSION 3.22)

if(NOT EXISTS "${TTL_FILE}")
    message(FATAL_ERROR "Lv2ScalePoints: no file ${TTL_FILE}")
endif()
file(READ "${TTL_FILE}" rest)
set(result "")

while(TRUE)
    string(FIND "${rest}" "lv2:enumeration" at)
    if(at EQUAL -1)
        break()
    endif()

    # The parameter's block: from the blank line before it to its closing " .".
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(FIND "${before}" "\n\n" blockStart REVERSE)
    math(EXPR blockStart "${blockStart} + 2")
    string(SUBSTRING "${rest}" ${blockStart} -1 fromBlock)
    string(FIND "${fromBlock}" " .\n" blockLength)
    string(SUBSTRING "${fromBlock}" 0 ${blockLength} block)

    string(REGEX MATCH "lv2:minimum (-?[0-9]+)[ \t\n]" matched "${block}")
    set(minimum "${CMAKE_MATCH_1}")
    string(REGEX MATCH "lv2:maximum (-?[0-9]+)[ \t\n]" matched "${block}")
    set(maximum "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "rdf:value " points "${block}")
    list(LENGTH points count)

    set(fixed "${block}")
    if(minimum STREQUAL "" OR maximum STREQUAL "" OR count LESS 2)
        message(WARNING "Lv2ScalePoints: left a parameter without whole-number range as it was")
    else()
        math(EXPR span "${maximum} - ${minimum}")
        math(EXPR steps "${count} - 1")
        math(EXPR remainder "${span} % ${steps}")
        if(NOT remainder EQUAL 0)
            message(WARNING "Lv2ScalePoints: ${count} points do not divide ${minimum}..${maximum}; left as they were")
        else()
            math(EXPR stepSize "${span} / ${steps}")
            set(fixed "")
            set(tail "${block}")
            set(k 0)
            while(k LESS count)
                string(FIND "${tail}" "rdf:value " valueAt)
                math(EXPR numberAt "${valueAt} + 10")
                string(SUBSTRING "${tail}" 0 ${numberAt} head)
                string(SUBSTRING "${tail}" ${numberAt} -1 tail)
                string(FIND "${tail}" " ;" numberLength)
                string(SUBSTRING "${tail}" ${numberLength} -1 tail)
                math(EXPR value "${minimum} + ${k} * ${stepSize}")
                string(APPEND fixed "${head}${value}")
                math(EXPR k "${k} + 1")
            endwhile()
            string(APPEND fixed "${tail}")
        endif()
    endif()

    string(SUBSTRING "${rest}" 0 ${blockStart} head)
    string(APPEND result "${head}${fixed}")
    math(EXPR cut "${blockStart} + ${blockLength}")
    string(SUBSTRING "${rest}" ${cut} -1 rest)
endwhile()

file(WRITE "${TTL_FILE}" "${result}${rest}")
