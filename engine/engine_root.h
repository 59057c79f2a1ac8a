// What the application needs of the root container to build and tear down the engine; CContainer
// implements it (CreateDspUnit, PrepareDspGraph, ClearDspUnit, and the wire highlighting of a
// feedback path).
#pragma once

class RvException;
class ug_base;

class EngineRoot {
 public:
  // The root's DSP twin with the whole graph under it; the application owns and deletes it.
  virtual ug_base* CreateDspUnit() = 0;
  // Links and orders the graph; throws RvException on a feedback path.
  virtual void PrepareDspGraph() = 0;
  // Every document module forgets its twin, before the application deletes the graph.
  virtual void ClearDspUnit() = 0;
  // Marks the wires of the loop red (the document module of e.first, or the first module
  // downstream of it that has one, highlights its wires to the document module of e.second).
  virtual void HighlightFeedback(const RvException& e) = 0;

 protected:
  ~EngineRoot() = default;
};
