# Writes the man page of nes-orvane-cli from its own help texts.
# cmake -DCLI=<nes-orvane-cli> -DVERSION=<x.y.z> -DOUT=<file.1> -P ManPage.cmake
function(help_of var)
  execute_process(COMMAND ${CLI} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CLI} ${ARGN} --help failed: ${rc}")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The program's own help, then each command's, named in its "Subcommands:" list.
help_of(help)
string(REGEX REPLACE ".*\nSubcommands:\n" "" list "${help}")
string(REGEX MATCHALL "(^|\n)  [a-z]+ " names "${list}")
foreach(name ${names})
  string(STRIP "${name}" name)
  help_of(text ${name})
  string(APPEND help "\n${name}\n${text}")
endforeach()
# roff: backslashes escaped, and a line that starts with a dot or quote is no request.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE ${OUT} ".TH NES-ORVANE-CLI 1 \"\" \"nes-orvane-cli ${VERSION}\" \"User Commands\"
.SH NAME
nes-orvane-cli \\- disassemble NES games, extract and insert CHR graphics, clean iNES headers
.SH SYNOPSIS
.B nes-orvane-cli
.I COMMAND GAME
[\\fIOPTIONS\\fR]
.SH DESCRIPTION
The command-line twin of the desktop program
.BR nes-orvane .
Standard output carries the status lines the program's status panel shows;
standard error carries errors (with the path they are about) and the files written.
The help of every command follows.
.PP
.nf
${help}.fi
.SH SEE ALSO
.BR nes-orvane (1)
")
