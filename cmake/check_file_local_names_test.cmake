# Runs the file-local name check on small libraries made for it: distinct names pass, and each
# planted clash fails with both files and the name given.
# Run as: cmake -DRV_WORK_DIR=<scratch folder> -P check_file_local_names_test.cmake
set(check ${CMAKE_CURRENT_LIST_DIR}/check_file_local_names.cmake)
set(failed_cases "")

# expect_check(name expected_text files...): files are "path|line one|line two", with "@" for
# the semicolons that a CMake list cannot hold; an empty expected_text expects the check to pass.
function(expect_check name expected_text)
  set(tree ${RV_WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  set(sources "")
  foreach(spec IN LISTS ARGN)
    string(REPLACE "|" ";" parts "${spec}")
    list(POP_FRONT parts path)
    string(REPLACE ";" "\n" text "${parts}")
    string(REPLACE "@" ";" text "${text}")
    file(WRITE ${tree}/${path} "${text}\n")
    list(APPEND sources ${tree}/${path})
  endforeach()
  string(REPLACE ";" "\\;" sources "${sources}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DRV_LIBRARY=rv_sound -DRV_SOURCE_DIR=${tree} "-DRV_SOURCES=${sources}"
                          -P ${check}
                  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output)
  # The message is wrapped at spaces; compare its words.
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  # A case passes when it passes and expects no text, or fails and names what it expects.
  string(FIND "${output}" "${expected_text}" at)
  if(expected_text STREQUAL "" AND result EQUAL 0)
    message("ok ${name}")
  elseif(NOT expected_text STREQUAL "" AND NOT result EQUAL 0 AND at GREATER_EQUAL 0)
    message("ok ${name}")
  else()
    message("FAIL ${name}: result ${result}, expected \"${expected_text}\"\n${output}")
    set(failed_cases ${failed_cases} ${name} PARENT_SCOPE)
  endif()
endfunction()

set(both "osc_b.cpp and osc_a.cpp both define the file-local name")

expect_check(distinct_names_pass ""
  "osc_a.cpp|namespace {|constexpr float kPulseLimit = 0.99f@|int seed_of(int x) { return x@ }|}  // namespace"
  "osc_b.cpp|namespace {|constexpr float kOlderPulseLimit = 0.98f@|int older_seed_of(int x) {|  return x@|}|}  // namespace")
expect_check(unnamed_namespace_functions_clash "${both} \"noise_seed\""
  "osc_a.cpp|#include <atomic>|namespace {|std::atomic<uint32_t> noise_seed{0}@|}  // namespace"
  "osc_b.cpp|namespace {|// the older one|std::atomic<uint32_t> noise_seed{0}@|}  // namespace")
expect_check(namespace_scope_constants_clash "${both} \"kPulseLimit\""
  "osc_a.cpp|namespace rv {|constexpr float kPulseLimit = 0.99f@|}  // namespace rv"
  "osc_b.cpp|const float kPulseLimit = 0.98f@")
expect_check(static_functions_clash "${both} \"messages_of\""
  "osc_a.cpp|static EngineOwner* messages_of(CContainer* container) {|  return nullptr@|}"
  "osc_b.cpp|static EngineOwner* messages_of(CVisualOb& node) { return nullptr@ }")
expect_check(types_clash "${both} \"lane_state\""
  "osc_a.cpp|namespace {|struct lane_state {|  int phase@|}@|}  // namespace"
  "osc_b.cpp|namespace {|template <class F, class I = int>|class lane_state final : public base<F, I> {}@|}  // namespace")
expect_check(nested_unnamed_namespaces_clash "${both} \"kGridColour\""
  "osc_a.cpp|namespace ui {|namespace {|constexpr colour kGridColour = rgb(0, 80, 0)@|}  // namespace|}  // namespace ui"
  "osc_b.cpp|namespace {|constexpr colour kGridColour = rgb(0, 100, 0)@|}  // namespace")
# Members, forward declarations, names after the unnamed namespace has closed and template heads
# that go on are no file-local names of a file.
expect_check(shared_names_that_are_not_file_local_pass ""
  "osc_a.cpp|namespace {|struct voice@|template <class Lanes, bool Close = false,|          class F = float>|void render(F f) {}|}  // namespace|const char* voice::name() const { return \"\"@ }|void start_voices() {}"
  "osc_b.cpp|namespace {|struct voice@|class older {| public:|  int count() const@|}@|}  // namespace|const char* voice::name() const { return \"\"@ }|void start_voices()@|int older_count() { return 0@ }")

if(failed_cases)
  message(FATAL_ERROR "file-local name check cases failed: ${failed_cases}")
endif()
