# Writes a manual page from a program's own --help, so the page cannot drift from
# the program. Run with cmake -P and:
#   PROGRAM   the built program
#   NAME      its installed name
#   SUMMARY   one line for the NAME section
#   EXTRA     a roff file with the sections --help does not hold
#   OUTPUT    the page to write
#   VERSION, DATE for the title line
#   COMMANDS  ON for a program whose help lists commands, each with a --help of its own

function(help_of out)
    execute_process(COMMAND ${PROGRAM} ${ARGN} --help
        OUTPUT_VARIABLE text RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${result}): ${errors}")
    endif()
    # The usage line names the program as it was started: here, its build path.
    string(REPLACE "${PROGRAM}" "${NAME}" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Help text as roff that shows it unchanged: no filling, backslashes and minus
# signs escaped, a leading dot or quote kept from being read as a request. The
# help is written for 80 columns, so it stands one column in rather than at the
# page's usual indent, and fits a terminal of 80 columns.
function(verbatim out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" text "\n${text}")
    string(REGEX REPLACE "^\n" "" text "${text}")
    string(REGEX REPLACE "\n+$" "" text "${text}")
    set(${out} ".in 1n\n.nf\n${text}\n.fi\n.in\n" PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" name "${NAME}")
set(page ".TH ${title} 1 \"${DATE}\" \"progkv717 ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${name} \\- ${SUMMARY}\n")

help_of(help)
verbatim(body "${help}")
string(APPEND page ".SH DESCRIPTION\n${body}")

if(COMMANDS)
    string(FIND "${help}" "\nCommands:\n" start)
    if(start LESS 0)
        message(FATAL_ERROR "${PROGRAM} --help lists no commands")
    endif()
    string(SUBSTRING "${help}" ${start} -1 listed)
    string(REGEX MATCHALL "\n  [a-z]+ " words "${listed}")
    string(APPEND page ".SH COMMANDS\n")
    foreach(word IN LISTS words)
        string(STRIP "${word}" command)
        help_of(text ${command})
        verbatim(body "${text}")
        string(APPEND page ".SS ${command}\n${body}")
    endforeach()
endif()

file(READ "${EXTRA}" extra)
string(APPEND page "${extra}")
file(WRITE "${OUTPUT}" "${page}")
