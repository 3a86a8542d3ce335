# The changelog reader on an entry whose sentences hold what CMake's lists would take for their own:
# an unbalanced bracket, a ";", a line that ends in a backslash. The first entry is read whole, and
# nothing of the next one.
#   cmake -DSOURCE=<source tree> -P read-changelog.cmake
include(${SOURCE}/packaging/Changelog.cmake)
brevano_read_changelog(${SOURCE}/tests/install/changelog-odd entry)

set(_expected_notes "\
          <li>Lists [unbalanced; and a semicolon, a &lt;tag&gt; &amp; more carried on \\</li>
          <li>Second; note ends with a backslash \\</li>
          <li>Third [closed] one</li>
")
set(_failed FALSE)
foreach(_part IN ITEMS HEAD DATE NOTES_XML)
  if(_part STREQUAL "HEAD")
    set(_expected "brevano (0.2.0) unstable; urgency=medium")
  elseif(_part STREQUAL "DATE")
    set(_expected "Sat, 19 Dec 2026 12:00:00 +0000")
  else()
    set(_expected "${_expected_notes}")
  endif()
  if(NOT entry_${_part} STREQUAL _expected)
    message(SEND_ERROR "the first entry's ${_part} reads\n[${entry_${_part}}]\nnot\n[${_expected}]")
    set(_failed TRUE)
  endif()
endforeach()
if(_failed)
  message(FATAL_ERROR "the changelog reader does not read the first entry whole")
endif()
