// The self-test harness: opens the self-test report and builds the two standard test patches, a
// source "Tester" feeding a receiving one through a "Switch (Many->1)", in the document's root
// container. Nothing in the plug-in makes one; the caller owns it.
#pragma once

#include <cstdint>
#include <string>

class CRavelcordDocBase;
class CUG;

class Tester {
 public:
  // GUI. The report goes to report_path, or where it was last set (by default the system's
  // temporary folder) when that is empty.
  explicit Tester(CRavelcordDocBase& document, const std::string& report_path = {});
  // Closes the report.
  ~Tester();
  Tester(const Tester&) = delete;
  Tester& operator=(const Tester&) = delete;

  // Opens the report and starts the document anew: an empty root container.
  void StartRun();
  // "Signal pass though": the testers' sine passes the switch unchanged.
  bool BuildSignalTest() { return Build(0); }
  // "Status pass though": the source's timed states pass the switch unchanged.
  bool BuildStatusTest() { return Build(1); }

  static constexpr int32_t kFirstX = 10;
  static constexpr int32_t kRowY = 5;
  static constexpr int32_t kGap = 26;

 private:
  // False when a module type is missing or a wire is refused.
  bool Build(int32_t test_id);
  CUG* Insert(const char* type_name);

  CRavelcordDocBase& document_;
  int32_t layout_x_ = kFirstX;
};
