# Writes the desktop entry at install time, when the prefix is known, and installs it.
# In: TEMPLATE (the entry with @BREVANO_EXEC@), BREVANO_APP_ID, BINDIR, DATADIR, WORK (a scratch folder).
set(_program "${CMAKE_INSTALL_PREFIX}/${BINDIR}/Brevano")
# CMake itself takes a backslash in a path for a separator: such a prefix cannot be installed into.
if(_program MATCHES "\\\\")
  message(FATAL_ERROR "The install prefix ${CMAKE_INSTALL_PREFIX} holds a backslash, which CMake reads as a "
    "folder separator: choose a prefix without one.")
endif()
# The desktop entry's own quoting: an argument with a reserved character goes in double quotes, with
# the quote, backquote, dollar and backslash escaped; "%" is always doubled.
string(REPLACE "%" "%%" BREVANO_EXEC "${_program}")
if(BREVANO_EXEC MATCHES "[ \t\n\r\"'\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" BREVANO_EXEC "${BREVANO_EXEC}")
  set(BREVANO_EXEC "\"${BREVANO_EXEC}\"")
endif()
# Exec is a string value, and a string's own escapes are undone before the quoting is read: every
# backslash is written twice (so a quoted "$" reads "\\$" in the file), and a line break or tab as
# its escape. Without this, readers that follow the escapes strictly (GLib) refuse the line.
string(REPLACE "\\" "\\\\" BREVANO_EXEC "${BREVANO_EXEC}")
string(REPLACE "\n" "\\n" BREVANO_EXEC "${BREVANO_EXEC}")
string(REPLACE "\t" "\\t" BREVANO_EXEC "${BREVANO_EXEC}")
string(REPLACE "\r" "\\r" BREVANO_EXEC "${BREVANO_EXEC}")
configure_file("${TEMPLATE}" "${WORK}/${BREVANO_APP_ID}.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${DATADIR}/applications" TYPE FILE
  FILES "${WORK}/${BREVANO_APP_ID}.desktop")
