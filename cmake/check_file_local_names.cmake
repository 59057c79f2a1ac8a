# The unity build compiles all sources of a library as one file, so a name that two of its files
# each keep to themselves (in an unnamed namespace, `static`, or a namespace-scope constant) would
# clash there, or worse, let one file's overload be picked up by another. This check names both
# files at configure time, before any batch fails in files that a change never touched.
#
# It reads the layout the code is written in (clang-format's): declarations of a namespace start
# in the first column, and an unnamed namespace ends at "}  // namespace".
#
# Included, it gives rv_check_file_local_names(<library> <root> <source>...); run as a script,
#   cmake -DRV_LIBRARY=<name> -DRV_SOURCE_DIR=<root> "-DRV_SOURCES=<a.cpp;b.cpp>" -P check_file_local_names.cmake
# it checks the sources given.

# The name a declaration line in the first column declares, or "" for a line that declares none
# of its own (a member defined outside its class, a template head, a closing brace).
function(rv_declared_name line out_name)
  set(name "")
  if(line MATCHES "^(struct|class|union|enum|enum class|enum struct) +([A-Za-z_][A-Za-z0-9_]*)")
    set(name "${CMAKE_MATCH_2}")
    # A forward declaration defines nothing.
    if(line MATCHES "^[a-z ]+ +${name} *;")
      set(name "")
    endif()
  elseif(line MATCHES "^using +([A-Za-z_][A-Za-z0-9_]*) *=")
    set(name "${CMAKE_MATCH_1}")
  elseif(NOT line MATCHES "^(}|enum|namespace|using|extern|friend|typedef|return|case|default|public|private|protected)")
    # Template arguments may hold parentheses; drop them, innermost first.
    set(head "${line}")
    while(head MATCHES "<[^<>]*>")
      string(REGEX REPLACE "<[^<>]*>" " " head "${head}")
    endwhile()
    # A template head that goes on to the next line declares its name there.
    if(head MATCHES "^template *<")
      set(head "")
    endif()
    string(REGEX REPLACE "[(={[;].*$" "" head "${head}")
    string(STRIP "${head}" head)
    if(head MATCHES "(^|[^:A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*)$")
      set(name "${CMAKE_MATCH_2}")
      if(name MATCHES "^(template|operator|const|constexpr|static|inline|void|int|bool|float|double|char|auto)$")
        set(name "")
      endif()
    endif()
  endif()
  set(${out_name} "${name}" PARENT_SCOPE)
endfunction()

# The file-local names of one file, each once.
function(rv_file_local_names file out_names)
  file(STRINGS "${file}" lines REGEX "^[A-Za-z_}]")
  set(names "")
  set(unnamed_depth 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace +{")
      math(EXPR unnamed_depth "${unnamed_depth} + 1")
      continue()
    endif()
    if(unnamed_depth GREATER 0 AND line MATCHES "^}  // namespace$")
      math(EXPR unnamed_depth "${unnamed_depth} - 1")
      continue()
    endif()
    set(local FALSE)
    if(unnamed_depth GREATER 0)
      set(local TRUE)
    elseif(line MATCHES "^(static|constexpr|const) ")
      # A namespace-scope constant has internal linkage, as a `static` does.
      set(local TRUE)
    endif()
    if(local)
      rv_declared_name("${line}" name)
      if(name)
        list(APPEND names "${name}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out_names} "${names}" PARENT_SCOPE)
endfunction()

# Fails configuring, naming both files, when two sources of <library> share a file-local name.
function(rv_check_file_local_names library root)
  set(clashes "")
  foreach(file IN LISTS ARGN)
    file(RELATIVE_PATH shown "${root}" "${file}")
    rv_file_local_names("${file}" names)
    foreach(name IN LISTS names)
      if(DEFINED rv_local_${name})
        string(APPEND clashes
          "\n  ${shown} and ${rv_local_${name}} both define the file-local name \"${name}\"")
      else()
        set(rv_local_${name} "${shown}")
      endif()
    endforeach()
  endforeach()
  if(clashes)
    message(SEND_ERROR "${library}: its sources compile as one unity batch, so each file-local name "
                        "must be unique to its file; rename one of each pair:${clashes}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  rv_check_file_local_names("${RV_LIBRARY}" "${RV_SOURCE_DIR}" ${RV_SOURCES})
endif()
