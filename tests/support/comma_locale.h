// A locale with a decimal comma, as some hosts run with, for the tests that show number texts do
// not follow the process locale: an installed one, else de_DE compiled from the system's locale
// sources into a private folder, else a minimal one that defines only the number format. A
// compiled one is found through LOCPATH, which child processes inherit; the folder goes with the
// object.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fixture {

class comma_locale {
 public:
  comma_locale() {
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
      if (try_name(candidate)) return;
    folder_ = std::filesystem::temp_directory_path() / ("rv_comma_locale_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    ::setenv("LOCPATH", folder_.c_str(), 1);
    compile("-i de_DE", "de_DE.UTF-8");
    if (try_name("de_DE.UTF-8")) return;
    std::ofstream(folder_ / "comma.src")
        << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
    compile("-c -i '" + (folder_ / "comma.src").string() + "'", "xx_COMMA.UTF-8");
    try_name("xx_COMMA.UTF-8");
  }
  ~comma_locale() {
    std::setlocale(LC_ALL, "C");
    if (folder_.empty()) return;
    ::unsetenv("LOCPATH");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  comma_locale(const comma_locale&) = delete;
  comma_locale& operator=(const comma_locale&) = delete;

  // Empty when no locale with a decimal comma could be had.
  const std::string& name() const { return name_; }
  // LC_NUMERIC (and what else the locale defines) of this process; false when there is none.
  bool select() const {
    if (name_.empty()) return false;
    if (!std::setlocale(LC_ALL, name_.c_str())) std::setlocale(LC_NUMERIC, name_.c_str());
    return std::localeconv()->decimal_point[0] == ',';
  }

 private:
  bool try_name(const char* candidate) {
    const bool comma = std::setlocale(LC_NUMERIC, candidate) && std::localeconv()->decimal_point[0] == ',';
    std::setlocale(LC_NUMERIC, "C");
    if (comma) name_ = candidate;
    return comma;
  }
  void compile(const std::string& source, const char* locale) const {
    const std::string command =
        "localedef " + source + " -f UTF-8 '" + (folder_ / locale).string() + "' >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }

  std::filesystem::path folder_;
  std::string name_;
};

}  // namespace fixture
