// The plug-in flavour of the application object, embedded in the effect: it owns the document
// read from the plug-in library and links back to the effect.
#pragma once

#include <memory>
#include <string>

#include "core/application.h"
#include "core/document.h"

class RvVst;

class CRavelcordAppVST : public CRavelcordAppBase {
 public:
  CRavelcordAppVST() = default;
  ~CRavelcordAppVST() override;

  // Loads the patch of the plug-in library; false when none could be read.
  bool InitInstance() override;
  CRavelcordDocBase* GetDocument() override { return document_.get(); }
  void ApplyParameterChanges() override;

  bool LoadDocument(const std::string& module_file_name);
  void DeleteDocument();

  void SetEffect(RvVst* effect) { effect_ = effect; }
  RvVst* GetEffect() const { return effect_; }

 private:
  RvVst* effect_ = nullptr;
  std::unique_ptr<CRavelcordDocVST> document_;
};
