// The self-test report: one text file per process that the testers write their results into. Its
// path is the user's to set; by default it is self_test.txt in the system's temporary folder. No
// editor is opened on it. Guarded, since testers of several plug-in instances may write at once.
#pragma once

#include <string>
#include <string_view>

// Engine start or GUI, as are the others: the file the next open creates.
void set_self_test_report_path(const std::string& path);
std::string self_test_report_path();
// When the report is not open: creates it anew and writes "Log file opened.\n"; a report that
// cannot be created is said in a message and the run goes on without one.
void open_self_test_report();
// The text (at most 255 characters of it) goes to the open report; nothing when none is open.
void write_self_test_report(std::string_view text);
// When the report is open: writes "Log file closed.\n" and closes it.
void close_self_test_report();
