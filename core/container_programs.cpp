// The container's program memory: switching, naming and copying programs, the patch parameter
// list and the chunk through which the host saves and restores the whole memory.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "core/container.h"
#include "core/iterators.h"
#include "core/plug.h"
#include "core/program_memory.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/text.h"
#include "platform/os/message_service.h"

namespace {

constexpr int32_t kChunkMagic = 852154;       // parameters stored by id
constexpr int32_t kChunkMagicNames = 852218;  // the older form: parameters stored by name
constexpr uint32_t kWideTextMarker = 0xFFFE;  // the archive's mark of a text in 16-bit characters
// After the program memory: the mark, the byte count, then a whole patch file (an edited patch).
constexpr int32_t kChunkPatchMark = 0x74705652;  // "RVpt"

using classlib::archive_error;

bool is_program_index(int program) { return program >= 0 && program < CContainer::kProgramCount; }

program_values* as_control(generic_parameter* parameter) { return dynamic_cast<program_values*>(parameter); }

// Reads a chunk where the host keeps it: numbers and texts come straight from its bytes, texts as
// views into them, so that reading takes no memory that grows with the chunk. Texts are in the
// archive's form; a 16-bit text (the plug-in writes none) is converted into a buffer that the next
// text reuses. A read beyond the bytes throws classlib::archive_error.
class chunk_reader {
 public:
  explicit chunk_reader(std::span<const uint8_t> bytes, size_t position = 0) : bytes_(bytes), at_(position) {}

  size_t GetPosition() const { return at_; }
  std::span<const uint8_t> Bytes() const { return bytes_; }
  uint64_t GetBytesLeft() const { return bytes_.size() - at_; }

  int32_t ReadInt32() { return static_cast<int32_t>(ReadUnsigned(4)); }
  // Counts come from the bytes: each is checked against what is left (every element takes at
  // least min_bytes), so that an inflated count fails at once.
  int32_t CheckedCount(int32_t count, uint64_t min_bytes) const {
    if (count < 0 || static_cast<uint64_t>(count) * min_bytes > GetBytesLeft())
      throw archive_error(archive_error::reason::bad_length);
    return count;
  }
  void Skip(uint64_t bytes) { Take(bytes, archive_error::reason::end_of_file); }

  std::string_view ReadText() {
    bool wide = false;
    const std::span<const uint8_t> text = TakeText(wide);
    if (!wide) return {reinterpret_cast<const char*>(text.data()), text.size()};
    std::u16string units(text.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(text[2 * i] | text[2 * i + 1] << 8);
    wide_text_ = classlib::utf16_to_win1252(units);
    return wide_text_;
  }
  void SkipTexts(uint64_t count) {
    bool wide = false;
    for (uint64_t i = 0; i < count; ++i) TakeText(wide);
  }

 private:
  const uint8_t* Take(uint64_t n, archive_error::reason why) {
    if (n > GetBytesLeft()) throw archive_error(why);
    const uint8_t* taken = bytes_.data() + at_;
    at_ += static_cast<size_t>(n);
    return taken;
  }
  uint32_t ReadUnsigned(int size) {
    const uint8_t* b = Take(static_cast<uint64_t>(size), archive_error::reason::end_of_file);
    uint32_t value = 0;
    for (int i = size; i-- > 0;) value = value << 8 | b[i];
    return value;
  }
  // The length as the archive writes it: BYTE; 0xFF -> WORD; WORD 0xFFFE marks 16-bit characters
  // and the length starts again with a BYTE; WORD 0xFFFF -> uint32.
  std::span<const uint8_t> TakeText(bool& wide) {
    wide = false;
    uint64_t length = ReadUnsigned(1);
    if (length == 0xFF) {
      uint32_t word = ReadUnsigned(2);
      if (word == kWideTextMarker) {
        wide = true;
        length = ReadUnsigned(1);
        if (length == 0xFF) word = ReadUnsigned(2);
      }
      if (length == 0xFF) length = word == 0xFFFF ? ReadUnsigned(4) : word;
    }
    const uint64_t bytes = wide ? length * 2 : length;
    return {Take(bytes, archive_error::reason::bad_length), static_cast<size_t>(bytes)};
  }

  std::span<const uint8_t> bytes_;
  size_t at_;
  std::string wide_text_;
};

// Where the parts of a chunk lie, found by reading it through once before any of it is applied.
struct chunk_layout {
  bool by_name = false;
  int32_t parameter_count = 0;
  int32_t program_count = 0;  // the programs of the range that each name and value list holds
  size_t parameters_at = 0;   // the ids (four bytes each) or the names
  size_t program_names_at = 0;
  size_t values_at = 0;            // parameter-major: program_count per stored parameter
  std::span<const uint8_t> patch;  // the patch file behind the values, if any
};

chunk_layout read_chunk_layout(chunk_reader& in, bool by_name, bool is_program) {
  chunk_layout layout;
  layout.by_name = by_name;
  layout.parameter_count = in.CheckedCount(in.ReadInt32(), by_name ? 1 : 4);
  layout.parameters_at = in.GetPosition();
  if (by_name) in.SkipTexts(static_cast<uint64_t>(layout.parameter_count));
  else in.Skip(4 * static_cast<uint64_t>(layout.parameter_count));
  // One program always lands in the current program, whatever count the chunk gives.
  const int32_t stored_programs = in.ReadInt32();
  const uint64_t bytes_per_program = 1 + static_cast<uint64_t>(layout.parameter_count);  // a name, then values
  layout.program_count = in.CheckedCount(is_program ? 1 : stored_programs, bytes_per_program);
  layout.program_names_at = in.GetPosition();
  in.SkipTexts(static_cast<uint64_t>(layout.program_count));
  layout.values_at = in.GetPosition();
  in.SkipTexts(static_cast<uint64_t>(layout.parameter_count) * static_cast<uint64_t>(layout.program_count));
  // Bytes after the values that do not begin with the mark are left, as they always were; a mark
  // with fewer bytes behind it than it counts is damage.
  if (in.GetBytesLeft() >= 4 && in.ReadInt32() == kChunkPatchMark) {
    const auto size = static_cast<uint32_t>(in.ReadInt32());
    const size_t at = in.GetPosition();
    in.Skip(size);
    layout.patch = in.Bytes().subspan(at, size);
  }
  return layout;
}

// The patch parameters a chunk names, each id and name asked once; the first in list order holding
// an id or a name is the one found by it.
class patch_parameters {
 public:
  explicit patch_parameters(const CContainer& container) {
    container.CollectPatchParameters(list_);
    names_.reserve(list_.size());
    for (size_t i = 0; i < list_.size(); ++i) {
      ids_.push_back(list_[i]->get_order_index());
      names_.push_back(list_[i]->get_name());
      first_by_id_.try_emplace(ids_.back(), i);
    }
    for (size_t i = 0; i < names_.size(); ++i) first_by_name_.try_emplace(names_[i], i);
  }

  patch_parameters(const patch_parameters&) = delete;
  patch_parameters& operator=(const patch_parameters&) = delete;

  bool empty() const { return list_.empty(); }
  size_t size() const { return list_.size(); }
  generic_parameter* at(size_t index) const { return list_[index]; }
  bool matches(size_t index, bool by_name, int32_t id, std::string_view name) const {
    return by_name ? names_[index] == name : ids_[index] == id;
  }
  std::optional<size_t> find(bool by_name, int32_t id, std::string_view name) const {
    if (by_name) {
      const auto found = first_by_name_.find(name);
      return found == first_by_name_.end() ? std::nullopt : std::optional<size_t>(found->second);
    }
    const auto found = first_by_id_.find(id);
    return found == first_by_id_.end() ? std::nullopt : std::optional<size_t>(found->second);
  }

 private:
  std::vector<generic_parameter*> list_;
  std::vector<int32_t> ids_;
  std::vector<std::string> names_;  // the keys below view these: filled before them, never grown after
  std::unordered_map<int32_t, size_t> first_by_id_;
  std::unordered_map<std::string_view, size_t> first_by_name_;
};

// Chunks of the same patch match at the cursor; the search serves chunks of a patch whose
// controls have been added, removed or renamed since. False when a stored parameter matched none.
bool apply_chunk(CContainer& container, std::span<const uint8_t> bytes, const chunk_layout& layout,
                 bool is_program) {
  const int first = is_program ? container.GetCurrentProgram() : 0;
  chunk_reader names(bytes, layout.program_names_at);
  for (int i = 0; i < layout.program_count; ++i) {
    const std::string_view name = names.ReadText();
    if (is_program_index(first + i)) container.SetProgramNameAt(first + i, std::string(name));
  }

  const patch_parameters parameters(container);
  chunk_reader keys(bytes, layout.parameters_at);
  chunk_reader values(bytes, layout.values_at);
  bool all_matched = true;
  size_t cursor = 0;
  for (int32_t stored = 0; stored < layout.parameter_count; ++stored) {
    const int32_t id = layout.by_name ? 0 : keys.ReadInt32();
    const std::string_view name = layout.by_name ? keys.ReadText() : std::string_view();
    generic_parameter* taken = nullptr;
    if (!parameters.empty()) {
      if (cursor >= parameters.size()) cursor = 0;
      size_t index = cursor++;
      if (!parameters.matches(index, layout.by_name, id, name)) {
        const std::optional<size_t> found = parameters.find(layout.by_name, id, name);
        index = found.value_or(parameters.size());
        if (found) cursor = *found + 1;
      }
      if (index < parameters.size()) taken = parameters.at(index);
    }
    if (!taken) {
      all_matched = false;
      values.SkipTexts(static_cast<uint64_t>(layout.program_count));
      continue;
    }
    program_values* control = as_control(taken);
    for (int i = 0; i < layout.program_count; ++i) {
      const std::string_view text = values.ReadText();
      if (!is_program_index(first + i)) continue;  // programs past the memory are dropped
      if (control) control->LoadValueText(first + i, text);
      else taken->set_text(std::string(text));
    }
  }
  return all_matched;
}

}  // namespace

void CContainer::SetCurrentProgram(int program) {
  if (program == current_program_ || !is_program_index(program)) return;
  current_program_ = program;
  NotifyProgramWatchers();
  BroadcastProgramChange(program);
  NotifyProgramsChanged();
}

void CContainer::NotifyProgramWatchers() {
  program_parameter_->notify_value_changed();
  program_name_parameter_->notify_value_changed();
}

std::string CContainer::GetProgramNameAt(int program) const {
  return is_program_index(program) ? program_names_[program] : std::string();
}

void CContainer::SetProgramNameAt(int program, const std::string& name) {
  if (!is_program_index(program)) return;
  program_names_[program] = name;
  if (program == current_program_) NotifyProgramWatchers();
}

void CContainer::CopyPrograms(int first, int last) {
  const std::string name = program_names_[current_program_];
  first = std::max(first, 0);
  last = std::min(last, kProgramCount - 1);
  if (first > last) return;
  for (int program = first; program <= last; ++program) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "(Copy %d) ", program - first + 1);
    program_names_[program] = prefix + name;
  }
  std::vector<generic_parameter*> parameters;
  CollectPatchParameters(parameters);
  for (generic_parameter* parameter : parameters)
    if (program_values* control = as_control(parameter))
      control->CopyValueToPrograms(current_program_, first, last);
  NotifyProgramsChanged();
}

int CContainer::AssignParameterId(int wanted_id) const {
  int largest = 0;
  bool wanted_held = false;
  for (const std::unique_ptr<CDocOb>& child : children_) {
    const auto* parameter = dynamic_cast<const generic_parameter*>(child.get());
    if (!parameter) continue;
    const int id = parameter->get_order_index();
    largest = std::max(largest, id);
    wanted_held = wanted_held || id == wanted_id;
  }
  if (wanted_id >= 0 && !wanted_held) return wanted_id;
  if (largest < std::numeric_limits<int>::max()) return largest + 1;
  // A stored id may be the largest an int holds, which nothing follows: the smallest free id from
  // 1 on then (there is one among the first count + 1).
  std::vector<int> held;
  for (const std::unique_ptr<CDocOb>& child : children_)
    if (const auto* parameter = dynamic_cast<const generic_parameter*>(child.get()))
      held.push_back(parameter->get_order_index());
  std::sort(held.begin(), held.end());
  int free_id = 1;
  for (const int id : held)
    if (id == free_id) ++free_id;
  return free_id;
}

void CContainer::CollectPatchParameters(std::vector<generic_parameter*>& list) const {
  list.clear();
  std::vector<std::string> names;  // each name asked once
  for (const std::unique_ptr<CDocOb>& child : children_) {
    auto* parameter = dynamic_cast<generic_parameter*>(child.get());
    if (!parameter) continue;
    std::string name = parameter->get_name();
    const auto at = std::upper_bound(names.begin(), names.end(), name);
    list.insert(list.begin() + (at - names.begin()), parameter);
    names.insert(at, std::move(name));
  }
}

void CContainer::WriteChunk(CArchive& ar, bool is_program) {
  std::vector<generic_parameter*> parameters;
  CollectPatchParameters(parameters);
  ar.WriteInt32(kChunkMagic);
  ar.WriteInt32(static_cast<int32_t>(parameters.size()));
  for (const generic_parameter* parameter : parameters) ar.WriteInt32(parameter->get_order_index());
  const int first = is_program ? current_program_ : 0;
  const int last = is_program ? current_program_ : kProgramCount - 1;
  ar.WriteInt32(last - first + 1);
  for (int program = first; program <= last; ++program) ar.WriteString(program_names_[program]);
  for (generic_parameter* parameter : parameters) {
    program_values* control = as_control(parameter);
    for (int program = first; program <= last; ++program)
      ar.WriteString(control ? control->GetValueText(program) : parameter->get_text());
  }
}

int32_t CContainer::GetChunk(const void** data, bool is_program) {
  return GetChunkWithPatch(data, is_program, {});
}

int32_t CContainer::GetChunkWithPatch(const void** data, bool is_program, std::span<const uint8_t> patch) {
  chunk_buffer_.clear();
  *data = nullptr;
  CMemFile file;
  if (!classlib::try_archive([&] {
        CArchive ar(file, CArchive::store);
        WriteChunk(ar, is_program);
        if (patch.empty()) return;
        ar.WriteInt32(kChunkPatchMark);
        ar.WriteUInt32(static_cast<uint32_t>(patch.size()));
        ar.Write(patch.data(), patch.size());
      }))
    return 0;
  chunk_buffer_ = file.TakeData();
  *data = chunk_buffer_.data();
  return static_cast<int32_t>(chunk_buffer_.size());
}

void CContainer::ReadChunk(std::span<const uint8_t> bytes, bool is_program) {
  chunk_reader in(bytes);
  const int32_t magic = in.ReadInt32();
  if (magic != kChunkMagic && magic != kChunkMagicNames) return;
  // Read to the end before anything changes: a short or damaged chunk throws from here.
  const chunk_layout layout = read_chunk_layout(in, magic == kChunkMagicNames, is_program);
  if (!apply_chunk(*this, bytes, layout, is_program)) os::show_message("Some parameters could not be loaded");
}

std::optional<std::span<const uint8_t>> CContainer::FindChunkPatch(std::span<const uint8_t> chunk,
                                                                   bool is_program) {
  std::optional<std::span<const uint8_t>> found;
  classlib::try_archive([&] {
    chunk_reader in(chunk);
    const int32_t magic = in.ReadInt32();
    if (magic != kChunkMagic && magic != kChunkMagicNames) return;
    found = read_chunk_layout(in, magic == kChunkMagicNames, is_program).patch;
  });
  return found;
}

int32_t CContainer::SetChunk(const void* data, int32_t size, bool is_program) {
  if (!data || size <= 0) return 0;
  const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<size_t>(size));
  if (!classlib::try_archive([&] { ReadChunk(bytes, is_program); }))
    os::show_message("The program memory could not be loaded: the data is incomplete or damaged.",
                     os::message_icon::exclamation);
  return 0;
}
