/*
 * Sums many connections into one output, with ug_adder for audio and ug_adder_midi for events;
 * make_summer picks one by datatype and prepares it. In ug_adder a state change on an input
 * selects process_refresh, which sorts the inputs into running and static ones and hands over to
 * the routine that fits. With no running input the output is filled with a constant until the
 * sleep countdown ends. ug_adder_midi merges its readers by time and sleeps after a block in which
 * no event arrived.
 */
#include "engine/adder.h"

#include <cstring>

#include "engine/sample_lanes.h"

namespace {
// The input array dies before the base class's plugs, so connections go while it still lives.
void disconnect_all(ug_base& m) {
  for (int32_t i = 0; i < m.plug_count(); ++i) {
    // The inner loop ends because removing a connector takes it out of this list.
    auto& list = m.get_plug(i)->connections;
    while (!list.empty()) connector::remove(list.back());
  }
}
}  // namespace

ug_adder::ug_adder() { set_process_routine(&ug_adder::process_constant); }

ug_adder::~ug_adder() { disconnect_all(*this); }

void ug_adder::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Out").out().audio(&out_).storage(&output_block_).value("0"));
  rows.push_back(plug_row("In").in().audio().storage(&input_array_).value("0").flags(IO_MANY_CONNECTIONS));
}

// The indices follow the order of the rows in list_interface: 0 is "Out" and 1 is "In". Changing
// that order means changing it here too.
void ug_adder::allocate_sample_blocks() {
  get_plug(0)->variable = &output_block_;
  get_plug(1)->variable = &input_array_;
}

void ug_adder::open() {
  // Sized here so that process_refresh can write by index without allocating while rendering.
  streaming_.assign(static_cast<std::size_t>(input_array_.size()), nullptr);
  ug_base::open();
}

// Render.
void ug_adder::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  const int32_t group = input_array_.SetInputState(c, state);
  if (group >= 0 && (state == ST_STOP || state == ST_ONE_OFF)) {
    const USampBlock* from = c->from->GetSampleBlock();
    // An input that stops counts from now on with the one value it has at the current position: at
    // clock 1040 in a block that began at 1000, sample 40 is taken.
    input_array_.SetStaticValue(group, from->GetValue(static_cast<int32_t>(GetClock() - GetBlockStartTime())));
  }
  settle_output(time);
}

// Render: the output's state follows the count of streaming inputs alone, so that the many
// changes of a block (every input's first, say) cost one rebuild of the sums, not one each.
void ug_adder::settle_output(uint32_t time) {
  set_process_routine(&ug_adder::process_refresh);
  // Without running inputs, ST_ONE_OFF goes out on each change, since each may alter the constant.
  // Recording ST_STOP makes the next running input send ST_RUN again, while further inputs
  // starting after that send nothing.
  if (input_array_.streaming_count() == 0) {
    reset_sleep_countdown();
    get_plug(0)->SetState(time, ST_ONE_OFF);
    last_state_sent_ = ST_STOP;
    return;
  }
  if (last_state_sent_ != ST_RUN) {
    get_plug(0)->SetState(time, ST_RUN);
    last_state_sent_ = ST_RUN;
  }
}

// Render.
void ug_adder::process_refresh(int32_t offset, int32_t count) {
  constant_ = 0.0f;
  streaming_count_ = 0;
  // Connections made after open have no room and are left out.
  const int32_t n = std::min(input_array_.size(), static_cast<int32_t>(streaming_.size()));
  // Goes from the last input to the first, which fixes the order in which floats are added. With
  // inputs 0 and 2 running and input 1 static at 0.25, streaming_ begins with the blocks of 2 and
  // 0, and constant_ is 0.25.
  for (int32_t i = n - 1; i >= 0; --i) {
    if (input_array_.state(i) == ST_RUN) streaming_[streaming_count_++] = input_array_.source_block(i)->GetBlock();
    else constant_ += input_array_.static_value(i);
  }
  // Each branch sets the routine for later calls and also runs it now, as this call's samples have
  // to be written too. The middle branch also serves static values that cancel out, such as 0.5
  // and -0.5.
  if (streaming_count_ == 0) {
    set_process_routine(&ug_adder::process_constant);
    process_constant(offset, count);
  } else if (constant_ == 0.0f) {
    set_process_routine(&ug_adder::process_sum);
    process_sum(offset, count);
  } else {
    set_process_routine(&ug_adder::process_sum_constant);
    process_sum_constant(offset, count);
  }
}

// Render.
void ug_adder::process_sum(int32_t offset, int32_t count) {
  if (streaming_count_ == 1) {
    // out = first + 0 would turn a -0 into +0: the first input is copied.
    std::memcpy(out_ + offset, streaming_[0] + offset, sizeof(float) * static_cast<size_t>(count > 0 ? count : 0));
    return;
  }
  // The first two inputs overwrite the output, so it needs no clearing; further ones are added on
  // top. With five inputs, the second call gets the three from index 2 on.
  sum_samples(out_, streaming_[0], streaming_[1], offset, count);
  if (streaming_count_ > 2) accumulate_samples(out_, streaming_.data() + 2, streaming_count_ - 2, offset, count);
}

// Render.
void ug_adder::process_sum_constant(int32_t offset, int32_t count) {
  if (streaming_count_ == 1) {
    add_to_samples(out_, streaming_[0], constant_, offset, count);
    return;
  }
  // The constant goes in with the first two inputs, so it is counted once however many inputs
  // follow.
  sum_samples(out_, streaming_[0], constant_, streaming_[1], offset, count);
  if (streaming_count_ > 2) accumulate_samples(out_, streaming_.data() + 2, streaming_count_ - 2, offset, count);
}

// Render.
void ug_adder::process_constant(int32_t offset, int32_t count) {
  output_block_.FillRange(offset, count, constant_);
  // Counts down after filling: from 96 with blocks of 64 it goes to 32 and then -32, so the second
  // block is still written before sleep is selected.
  samples_before_sleep -= count;
  if (samples_before_sleep <= 0) set_process_routine(&ug_adder::process_sleep);
}

ug_adder_midi::ug_adder_midi() { set_process_routine(&ug_adder_midi::process_nothing); }

ug_adder_midi::~ug_adder_midi() { disconnect_all(*this); }

void ug_adder_midi::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row("Out").out().midi(&output_));
  rows.push_back(plug_row("In").in().midi(&input_array_).flags(IO_MANY_CONNECTIONS));
}

void ug_adder_midi::allocate_sample_blocks() {
  get_plug(0)->variable = &output_;
  get_plug(1)->variable = &input_array_;
}

// Render.
void ug_adder_midi::process_block(int32_t count) {
  bool moved = false;
  // Each pass moves the earliest waiting event to the output until the readers are empty. With
  // events at 5 and 9 in reader 0 and at 5 in reader 1, the order is reader 1's 5, then reader 0's
  // 5 and 9. This relies on each reader holding its events in time order.
  for (;;) {
    int32_t best = -1;
    uint32_t best_time = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(input_array_.readers.size()); ++i) {
      const midi_input& r = *input_array_.readers[i];
      if (r.AtEnd()) continue;
      const uint32_t t = r.Peek().time;
      // Ties go to the reader with the highest index.
      if (best < 0 || !sample_time_before(best_time, t)) {
        best = i;
        best_time = t;
      }
    }
    if (best < 0) break;
    output_.Push(input_array_.readers[best]->Pop());
    moved = true;
  }
  // Modules downstream are woken only when there is something for them to read.
  if (moved) {
    get_plug(0)->WakeConnectedModules();
  } else {
    set_process_routine(&ug_adder_midi::process_sleep);
  }
  ug_base::process_block(count);
}

// Returns null for a datatype other than the two handled. The plugs have to exist before
// allocate_sample_blocks, which reaches them by index; opening the summer is left to the caller.
std::unique_ptr<ug_base> make_summer(int32_t datatype, AudioMasterInterface* master) {
  std::unique_ptr<ug_base> summer;
  if (datatype == DT_FSAMPLE) summer = std::make_unique<ug_adder>();
  else if (datatype == DT_MIDI) summer = std::make_unique<ug_adder_midi>();
  else return nullptr;
  summer->SetMaster(master);
  summer->make_plugs_from_interface();
  summer->allocate_sample_blocks();
  return summer;
}
