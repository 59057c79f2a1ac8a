// A walk over the document tree. A container accepts a visitor for itself and then for each of
// its direct children, in child order; a visitor acts on the objects it cares about (the
// document's check for plug-in libraries that changed on disk is one).
#pragma once

class CDocOb;

class NodeVisitor {
 public:
  virtual ~NodeVisitor() = default;
  virtual void Visit(CDocOb& object) {}
};
