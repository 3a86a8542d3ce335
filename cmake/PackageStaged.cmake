# Run by CPack on the staged files of the Debian package, before it packs them:
# 1. every program and library is split as Debian's debug packages have it: its debug information
#    into usr/lib/debug/.build-id/<xx>/<rest>.debug of the debug package's tree (beside the staged
#    files, packed by scripts/package), the file itself stripped and linked to it by a debuglink;
# 2. the library dependencies of the stripped files come from dpkg-shlibdeps (the package's own
#    private library is found in the staged tree and named by none);
# 3. no file time is later than the release's (SOURCE_DATE_EPOCH from the environment, else the
#    changelog's date), so two builds of one release pack the same times.
# CPack's own strip and dependency steps are left off: they announce a library in a subfolder of
# /usr/lib to ldconfig, and its debug package lists the build folder's paths in its md5sums.
cmake_minimum_required(VERSION 3.25)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(_epoch "${CPACK_BREVANO_RELEASE_EPOCH}")
endif()
if(NOT _epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no release time to give the packaged files (SOURCE_DATE_EPOCH: '${_epoch}')")
endif()

set(_stage "${CPACK_TEMPORARY_DIRECTORY}")
set(_debug_root "${CPACK_BREVANO_DEBUG_ROOT}")
file(REMOVE_RECURSE "${_debug_root}")

function(_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _status EQUAL 0)
    string(REPLACE ";" " " _command "${ARGN}")
    message(FATAL_ERROR "${_command}: ${_err}")
  endif()
  set(_run_output "${_out}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files LIST_DIRECTORIES false "${_stage}/*")
set(_elves)
set(_build_ids)
foreach(_file IN LISTS _files)
  if(IS_SYMLINK "${_file}")
    continue()
  endif()
  file(READ "${_file}" _magic LIMIT 4 HEX)
  if(NOT _magic STREQUAL "7f454c46")
    continue()
  endif()
  _run(readelf -n "${_file}")
  if(NOT _run_output MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${_file} has no build id")
  endif()
  set(_debug "${_debug_root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  list(APPEND _build_ids "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  get_filename_component(_debug_dir "${_debug}" DIRECTORY)
  file(MAKE_DIRECTORY "${_debug_dir}")
  _run(objcopy --only-keep-debug --compress-debug-sections "${_file}" "${_debug}")
  file(CHMOD "${_debug}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  _run(objcopy --strip-unneeded --remove-section=.comment --remove-section=.note "${_file}")
  _run(objcopy "--add-gnu-debuglink=${_debug}" "${_file}")
  list(APPEND _elves "${_file}")
endforeach()
if(NOT _elves)
  message(FATAL_ERROR "no program or library among the staged files")
endif()
list(JOIN _build_ids " " _build_ids)
file(WRITE "${_debug_root}/build-ids" "${_build_ids}\n")

# dpkg-shlibdeps wants a debian/control beside it, and takes a library under a tree with a DEBIAN
# folder for the package's own (so VandrelAnalytics, found through the program's run path, is named
# by no dependency); both are made and removed here.
file(MAKE_DIRECTORY "${_stage}/debian" "${_stage}/DEBIAN")
file(WRITE "${_stage}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O ${_elves}
  WORKING_DIRECTORY "${_stage}" RESULT_VARIABLE _status OUTPUT_VARIABLE _shlibs ERROR_VARIABLE _err)
file(REMOVE_RECURSE "${_stage}/debian" "${_stage}/DEBIAN")
if(NOT _status EQUAL 0 OR NOT _shlibs MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps: ${_err}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${CMAKE_MATCH_1}")

foreach(_tree IN ITEMS "${_stage}" "${_debug_root}")
  execute_process(COMMAND find "${_tree}" -newermt "@${_epoch}" -exec touch --no-dereference --date=@${_epoch} {} +
    RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "could not set the file times of ${_tree}")
  endif()
endforeach()
