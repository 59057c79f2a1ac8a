#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace plugin_exports_test {

namespace {

std::set<std::string> defined_dynamic_symbols(const std::string& library) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (pipe == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto cut = text.rfind(' ');
    names.insert(cut == std::string::npos ? text : text.substr(cut + 1));
  }
  // nm that cannot read the library says so and fails: its empty list is then no answer.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return names;
}

}  // namespace

TEST(PluginExports, OnlyTheTwoEntryNamesAreVisible) {
  // Hosts load many plug-ins into one process: anything else exported could bind to another's code.
  const auto names = defined_dynamic_symbols(RV_PLUGIN_PATH);
  EXPECT_EQ(names, (std::set<std::string>{"VSTPluginMain", "main"}));
}

}  // namespace plugin_exports_test
