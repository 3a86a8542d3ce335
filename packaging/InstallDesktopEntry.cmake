# Writes the desktop entry at install time, when the prefix is known, and installs it.
# In: TEMPLATE (the entry with @BREVANO_EXEC@), BREVANO_APP_ID, BINDIR, DATADIR, WORK (a scratch folder).
set(_program "${CMAKE_INSTALL_PREFIX}/${BINDIR}/Brevano")
# The desktop entry's own quoting: an argument with a reserved character goes in double quotes, with
# the quote, backquote, dollar and backslash escaped; "%" is always doubled.
string(REPLACE "%" "%%" BREVANO_EXEC "${_program}")
if(BREVANO_EXEC MATCHES "[ \t\n\"'\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" BREVANO_EXEC "${BREVANO_EXEC}")
  set(BREVANO_EXEC "\"${BREVANO_EXEC}\"")
endif()
configure_file("${TEMPLATE}" "${WORK}/${BREVANO_APP_ID}.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${DATADIR}/applications" TYPE FILE
  FILES "${WORK}/${BREVANO_APP_ID}.desktop")
