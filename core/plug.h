// The document side of a module's connection points: plain plugs, plugs with a name of their own
// (auto-duplicating rows) and container-boundary plugs linked to a partner across the boundary.
// The module owns its plugs; a plug lists its wires, which the container owns.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/doc_ob.h"
#include "core/generic_parameter.h"
#include "platform/classlib/object.h"

class UPlug;

// Plug descriptor flags that the document side reads (see engine/interface_object.h).
enum : int32_t {
  kPlugNameable = 0x4,
  kPlugAutoDuplicate = 0x8,
  kPlugFileName = 0x10,
  kPlugSettableOutput = 0x20,
  kPlugNoDspRow = 0x40,
  kPlugHiddenUnconnected = 0x100,
};

// Asks the producer of a list for its choices.
constexpr int kUpstreamListRequest = 27;
// Tells the control feeding a plug that the plug's module chose a value itself.
constexpr int kUpstreamValueChosen = 47;

class CPlug2 : public CObject, public generic_parameter {
  RV_DECLARE_SERIAL(CPlug2)

 public:
  using WireList = std::vector<CLine2*>;

  CPlug2() = default;
  CPlug2(CUG* owner, uint16_t index);
  ~CPlug2() override;

  void Serialize(CArchive& ar) override;

  virtual CPlug2* GetPartnerPlug() const { return nullptr; }
  virtual int GetDirection() const;
  virtual int GetRangeMin() const;
  virtual int GetRangeMax() const;
  virtual std::array<double, 4> GetDefaultRange() const;
  virtual int GetDatatype() const;
  // Hands code, from origin, to the owner of every output that feeds this plug, through the
  // boundary pairs on the way; each plug is passed once, so loops and fans a patch crafts end.
  void SendUpstream(CPlug2* origin, int code);
  virtual CPlug2* GetEffectivePlug() { return this; }
  virtual void AddLine(CLine2* wire);
  virtual void SetName(const std::string& name) {}

  std::string get_units() const override;
  bool has_programs() const override { return false; }
  bool is_shown() const override;
  bool is_editable() const override;
  std::string get_text() const override { return value_; }
  void set_text(const std::string& text) override;
  std::string get_name() const override;
  // get_name() == name, without making the name.
  virtual bool HasName(std::string_view name) const;
  void set_name(const std::string& name) override { SetName(name); }
  int get_datatype() const override { return GetDatatype(); }
  std::string get_list_spec() const override;
  int get_min() const override { return GetRangeMin(); }
  int get_max() const override { return GetRangeMax(); }
  std::string get_comment() const override;
  std::string get_file_extension() const override;
  bool is_filename() const override { return (GetRowFlags() & kPlugFileName) != 0; }

  const std::string& GetValueText() const { return value_; }
  void SetValueText(const std::string& text);
  bool IsDisabled() const { return disabled_; }
  void SetDisabled(bool disabled) { disabled_ = disabled; }
  doc_point GetPosition() const { return position_; }
  void SetPosition(int32_t x, int32_t y);
  // The owner's type's descriptor row at the plug's index; null without one.
  const InterfaceObject* GetInterfaceObject() const;
  CContainer* GetContainer() const;
  ContainerServices* GetContainerServices() const;
  UPlug* GetDspPlug() const;
  CPlug2* GetConnectedPlug() const;
  bool IsConnectedTo(const CPlug2* other) const;
  int CountActiveLines() const;
  bool HasOwnValue() const;
  bool IsDrawnInStructure() const;
  bool IsUnusedSpare() const;
  void NotifyLines(int code, intptr_t data);
  void RemoveLine(CLine2* wire);
  void DisconnectAll();
  void ReconnectLike(CPlug2* other);
  CLine2* Connect(CPlug2* other);
  CPlug2* FollowThrough();
  // A label for the structure view; null for any other view, or without visuals.
  CVisualOb* CreateVisual(int view_type);
  static uint32_t GetDatatypeColour(int datatype, bool highlighted);

  CUG* GetOwner() const { return owner_; }
  // While a patch is read, the plug's record is complete when its module takes it: a number value
  // read from it is then brought within what the plug's row allows.
  void SetOwner(CUG* owner);
  uint16_t GetIndex() const { return index_; }
  const WireList& GetLines() const { return wires_; }
  // Appends without the side effects of AddLine (upgrades of old files).
  void AppendLineIfMissing(CLine2* wire);
  // Drops the listed wires that do not end at this plug (a malformed patch): destroying them
  // would leave this plug pointing at a freed wire.
  void DropForeignLines();
  // Cuts every link to and from this plug without touching the document, for plugs that a record
  // drops while it is still being read.
  virtual void DetachLinks();

  // While one is alive on this thread, plug records write only the wires that are selected
  // (copying a selection to the clipboard).
  class SelectionCopyScope {
   public:
    SelectionCopyScope();
    ~SelectionCopyScope();
    SelectionCopyScope(const SelectionCopyScope&) = delete;
    SelectionCopyScope& operator=(const SelectionCopyScope&) = delete;
  };

 protected:
  using UpstreamWalk = std::unordered_set<const CPlug2*>;
  // One step of SendUpstream; a plug the walk has passed already passes nothing on.
  virtual void PassUpstream(CPlug2* origin, int code, UpstreamWalk& passed);

  int32_t GetRowFlags() const;
  void ReadPlugPart(CArchive& ar);
  void WritePlugPart(CArchive& ar);

 private:
  CPlug2* OtherEnd(const CLine2* wire) const;

  uint16_t index_ = 0;
  CUG* owner_ = nullptr;
  std::string value_;
  WireList wires_;
  bool disabled_ = false;
  doc_point position_;
};

class CPlugNameable : public CPlug2 {
  RV_DECLARE_SERIAL(CPlugNameable)

 public:
  CPlugNameable() = default;
  CPlugNameable(CUG* owner, uint16_t index);

  void Serialize(CArchive& ar) override;
  void SetName(const std::string& name) override;
  std::string get_name() const override { return name_; }
  bool HasName(std::string_view name) const override { return name_ == name; }

 protected:
  void ReadNamePart(CArchive& ar) { name_ = ReadName(ar); }
  static std::string ReadName(CArchive& ar);
  void WriteNamePart(CArchive& ar);

 private:
  std::string name_;
};

class CPlugIO2 : public CPlugNameable {
  RV_DECLARE_SERIAL(CPlugIO2)

 public:
  CPlugIO2() = default;
  CPlugIO2(CUG* owner, uint16_t index);
  ~CPlugIO2() override;

  void Serialize(CArchive& ar) override;
  CPlug2* GetPartnerPlug() const override { return partner_; }
  int GetDirection() const override { return link_direction_; }
  CPlug2* GetEffectivePlug() override { return FollowThrough(); }
  void AddLine(CLine2* wire) override;
  void DetachLinks() override;
  // Forgets a partner that does not name this plug back (a malformed patch): the partner's
  // going away would not clear this side.
  void DropOneSidedPartner();

  void SetPartner(CPlugIO2* partner) { partner_ = partner; }
  void SetLinkDirection(int direction) { link_direction_ = direction; }

 protected:
  void PassUpstream(CPlug2* origin, int code, UpstreamWalk& passed) override;

 private:
  void LinkPartner(CLine2* wire);

  CPlugIO2* partner_ = nullptr;
  int link_direction_ = 2;
};
