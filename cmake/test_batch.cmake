# Writes one batch of test files as a single translation unit (cmake -P).
# -DOUT=<file> -DFILES=<a.cpp;b.cpp>
#
# Test files repeat each other's helper names (anonymous-namespace `item`,
# `chunk`, fixtures), so each one goes into a namespace of its own. Its
# includes are pulled up first, at file scope, so the headers land in their
# real namespaces and the copies inside the wrapped file are skipped by
# their guards. Macros a file defines are undefined after it.
set(_text "// Generated from the test sources; edit those, not this.\n")
set(_body "")
set(_index 0)
foreach(_file IN LISTS FILES)
  file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*(include|define)[ \t]")
  get_filename_component(_dir ${_file} DIRECTORY)
  set(_defines "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\"")
      set(_inc ${CMAKE_MATCH_1})
      if(EXISTS ${_dir}/${_inc})
        get_filename_component(_abs ${_dir}/${_inc} ABSOLUTE)
        string(APPEND _text "#include \"${_abs}\"\n")
      else()
        string(APPEND _text "#include \"${_inc}\"\n")
      endif()
    elseif(_line MATCHES "^[ \t]*#[ \t]*include[ \t]+(<[^>]+>)")
      string(APPEND _text "#include ${CMAKE_MATCH_1}\n")
    elseif(_line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND _defines ${CMAKE_MATCH_1})
    endif()
  endforeach()
  string(APPEND _body "namespace yeln_test_batch_${_index} {\n#include \"${_file}\"\n}  // namespace yeln_test_batch_${_index}\n")
  foreach(_macro IN LISTS _defines)
    string(APPEND _body "#undef ${_macro}\n")
  endforeach()
  math(EXPR _index "${_index} + 1")
endforeach()
string(APPEND _text "\n${_body}")
if(EXISTS ${OUT})
  file(READ ${OUT} _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${_text}")
