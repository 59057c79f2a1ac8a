# Runs the include check on small trees made for it: a tree that keeps to the layers passes, and
# each planted crossing fails the check with its file and line named.
# Run as: cmake -DRV_WORK_DIR=<scratch folder> -P check_layers_test.cmake
cmake_policy(SET CMP0007 NEW)
set(check ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake)
set(failures 0)

# expect_check(name expected_result expected_text files...): files are "path|line one|line two",
# with <semi>, <lb>, <rb> and <bs> for a semicolon, brackets and a backslash.
# The check is given the tree's full path, or "." from inside the tree when check_from_inside is
# set, as ARCHITECTURE.md tells a developer to run it.
function(expect_check name expected_result expected_text)
  set(tree ${RV_WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  foreach(spec IN LISTS ARGN)
    string(REPLACE "|" ";" parts "${spec}")
    list(POP_FRONT parts path)
    string(REPLACE ";" "\n" text "${parts}")
    # Characters that a list would take for its own are spelled out in the cases.
    string(REPLACE "<semi>" ";" text "${text}")
    string(REPLACE "<lb>" "[" text "${text}")
    string(REPLACE "<rb>" "]" text "${text}")
    string(REPLACE "<bs>" "\\" text "${text}")
    file(WRITE ${tree}/${path} "${text}\n")
  endforeach()
  set(tree_argument ${tree})
  if(check_from_inside)
    set(tree_argument .)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DRV_SOURCE_DIR=${tree_argument} -P ${check}
                  WORKING_DIRECTORY ${tree}
                  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output)
  set(ok TRUE)
  if(expected_result EQUAL 0 AND NOT result EQUAL 0)
    set(ok FALSE)
  elseif(NOT expected_result EQUAL 0 AND result EQUAL 0)
    set(ok FALSE)
  endif()
  if(expected_text)
    string(FIND "${output}" "${expected_text}" at)
    if(at LESS 0)
      set(ok FALSE)
    endif()
  endif()
  if(NOT ok)
    message("FAIL ${name}: result ${result}, expected ${expected_result} and \"${expected_text}\"\n${output}")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  else()
    message("ok ${name}")
  endif()
endfunction()

set(lower "engine/ug_base.h|#pragma once" "platform/os/clock.h|#pragma once")

expect_check(downward_includes_pass 0 ""
  ${lower}
  "core/cug.h|#pragma once|#include \"engine/ug_base.h\"|#include <vector>"
  "engine/adder.cpp|#include \"engine/ug_base.h\"|#include \"platform/os/clock.h\""
  "tests/engine/rig.h|#include \"tests/support/writer.h\"|#include \"core/cug.h\""
  "tests/support/writer.h|#include \"core/cug.h\"")
expect_check(engine_including_core_fails 1 "engine/adder.cpp:3: includes \"core/cug.h\""
  ${lower}
  "core/cug.h|#pragma once"
  "engine/adder.cpp|#include \"engine/ug_base.h\"|// the document side|  #  include \"core/cug.h\"")
expect_check(sound_below_registry_fails 1 "modules/sound/vca.cpp:1: includes \"registry/startup.h\""
  "registry/startup.h|#pragma once"
  "modules/sound/vca.cpp|#include \"registry/startup.h\"")
expect_check(platform_siblings_fail 1 "platform/classlib/file.cpp:2: includes \"platform/os/clock.h\": platform/os/ shares layer 0"
  ${lower}
  "platform/classlib/file.cpp|#include <cstdio>|#include \"platform/os/clock.h\"")
expect_check(support_below_suites_fails 1 "tests/support/writer.h:1: includes \"tests/engine/rig.h\""
  "tests/engine/rig.h|#pragma once"
  "tests/support/writer.h|#include \"tests/engine/rig.h\"")

expect_check(angle_brackets_fail 1 "engine/adder.cpp:1: includes \"core/cug.h\""
  ${lower}
  "core/cug.h|#pragma once"
  "engine/adder.cpp|#include <core/cug.h>")
expect_check(dot_dot_paths_fail 1 "engine/adder.cpp:2: includes \"core/cug.h\""
  ${lower}
  "core/cug.h|#pragma once"
  "engine/adder.cpp|#include \"engine/ug_base.h\"|#include \"engine/../core/cug.h\"")
expect_check(paths_beside_the_file_fail 1 "modules/sound/vca.cpp:1: includes \"core/cug.h\""
  ${lower}
  "core/cug.h|#pragma once"
  "modules/sound/vca.cpp|#include \"../../core/cug.h\"")
expect_check(names_beside_the_file_pass 0 ""
  ${lower}
  "engine/adder.cpp|#include \"ug_base.h\"|#include <sys/stat.h>|#include <vector>")

# Brackets, semicolons and line continuations in code before an include keep it in view (a list
# of lines would have joined them into one item) and its line number right.
expect_check(includes_after_brackets_fail 1 "engine/adder.cpp:5: includes \"core/cug.h\""
  ${lower}
  "core/cug.h|#pragma once"
  "engine/adder.cpp|int table<lb>3<rb> = {1, 2, 3}<semi>|// copies into <lb>first, last)|#define JOIN(a) <bs>||#include \"core/cug.h\"")
# Run as documented, from inside the tree with a relative path, the check reads the tree.
set(check_from_inside TRUE)
expect_check(relative_tree_is_read 1 "engine/adder.cpp:1: includes \"core/cug.h\""
  ${lower}
  "core/cug.h|#pragma once"
  "engine/adder.cpp|#include \"core/cug.h\"")
unset(check_from_inside)
# A tree with none of the layers' folders is no clean tree.
expect_check(empty_tree_fails 1 "No source file found" "notes/readme.txt|nothing to check")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include check case(s) failed")
endif()
