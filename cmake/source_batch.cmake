# Writes one batch of library sources as a single translation unit (cmake -P).
# -DOUT=<file> -DFILES=<a.cpp;b.cpp>
#
# The files of a batch open no namespace in common (yeln_batch_sources sees
# to it), so their file-local helpers cannot meet. Macros a file defines are
# undefined after it.
set(_text "// Generated from the library sources; edit those, not this.\n")
foreach(_file IN LISTS FILES)
  string(APPEND _text "#include \"${_file}\"\n")
  file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*define[ \t]")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      string(APPEND _text "#undef ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
endforeach()
if(EXISTS ${OUT})
  file(READ ${OUT} _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${_text}")
