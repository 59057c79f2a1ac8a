// Base of every document object of a patch. Only what the application's idle work needs is here
// so far; the document model fills in the rest.
#pragma once

class CDocOb {
 public:
  virtual ~CDocOb() = default;
  // Called from the application's idle work on the GUI thread; true asks to be called again.
  virtual bool OnIdle() { return false; }
};
