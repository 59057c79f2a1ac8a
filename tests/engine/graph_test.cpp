/*
 * Builds small module graphs by hand and checks how wires are joined, how modules are put in
 * running order and how voice copies and containers are rewired. Wiring comes first, because it
 * can add summing modules that need a place in the order too; sort_modules then sets each
 * sort_order, and a processed block shows whether the right samples arrive. A loop makes the sort
 * throw an exception naming two modules. The last test runs the builder and a plain sort, written
 * out here as a reference, on the same random graphs and compares orders and feedback pairs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <random>
#include <vector>

#include "engine/graph_builder.h"
#include "engine/rv_exception.h"
#include "tests/engine/test_modules.h"

namespace graph_test {

namespace {

// Plug indexes, which must follow the order in which the test modules declare their plugs.
enum { kSourceOut = 0, kSourceValue = 1, kSourceChoice = 2, kSourceText = 3, kSourceMidi = 4 };
enum { kPassIn = 0, kPassOut = 1 };
enum { kRecSignal = 0, kRecValue = 1, kRecChoice = 2, kRecText = 3, kRecMidi = 4 };

// The order as the graph builder has always given it, step by step and without shortcuts: the
// first unplaced module in the list leads down to a sink, which is placed, and the modules above
// it are placed as soon as all their consumers are.
namespace reference {

// Placed modules have an order of zero or more, so both marks are negative and a test for >= 0
// means placed. The second mark stands for a module visited or queued in the current step.
constexpr int32_t kUnsorted = -1;
constexpr int32_t kMarked = -2;

// A higher order runs earlier, so the bonus moves a module towards the front of the run.
int32_t bonus(const ug_base* m) { return m->HasFlag(UGF_SORTS_EARLIER) ? 200 : 0; }

// Plugs are taken from last to first and wires in list order. That order decides which sink is
// reached and which pair a loop is reported with, so changing it would break the comparison with
// the builder. A module with two wires appears twice.
std::vector<ug_base*> downstream(ug_base* m) {
  std::vector<ug_base*> list;
  for (int32_t i = m->plug_count() - 1; i >= 0; --i)
    if (m->get_plug(i)->IsOutput())
      for (connector* c : m->get_plug(i)->connections) list.push_back(c->to->module);
  return list;
}

// The same walk against the direction of the wires, again from the last plug to the first.
std::vector<ug_base*> upstream(ug_base* m) {
  std::vector<ug_base*> list;
  for (int32_t i = m->plug_count() - 1; i >= 0; --i)
    if (!m->get_plug(i)->IsOutput())
      for (connector* c : m->get_plug(i)->connections) list.push_back(c->from->module);
  return list;
}

// How far below the module the deepest path of unplaced modules ends.
int32_t depth(ug_base* m, std::vector<ug_base*>& marked) {
  // A placed module answers with its order and one already visited with its mark, which is what
  // ends the recursion on a loop.
  if (m->sort_order != kUnsorted) return m->sort_order;
  m->sort_order = kMarked;
  marked.push_back(m);
  std::vector<ug_base*> feeds = downstream(m);
  int32_t deepest = INT32_MIN;
  for (ug_base* d : feeds) deepest = std::max(deepest, depth(d, marked));
  // Without consumers the depth is 0; otherwise it is one more than the deepest consumer, so a
  // module whose only consumer is placed at 4 gets 5.
  return feeds.empty() ? 0 : 1 + deepest;
}

// Each round places at least one module, the sink it walks down to, or throws, so the rounds come
// to an end.
void sort(const std::vector<ug_base*>& modules) {
  for (;;) {
    auto it = std::find_if(modules.begin(), modules.end(), [](ug_base* m) { return m->sort_order == kUnsorted; });
    if (it == modules.end()) return;
    ug_base* sink = *it;
    std::vector<ug_base*> marked;
    // Follows the first unplaced consumer until there is none. Marking each step keeps a loop from
    // being walked round for ever; on a loop the walk stops at the module that leads back into the
    // path.
    for (;;) {
      sink->sort_order = kMarked;
      marked.push_back(sink);
      ug_base* next = nullptr;
      for (ug_base* d : downstream(sink))
        if (!next && d->sort_order == kUnsorted) next = d;
      if (!next) break;
      sink = next;
    }
    // The marks of the walk must go before the depth is measured, since depth would take them for
    // modules it has visited itself.
    for (ug_base* m : marked) m->sort_order = kUnsorted;
    marked.clear();
    const int32_t below = depth(sink, marked);
    for (ug_base* m : marked)
      if (m->sort_order == kMarked) m->sort_order = kUnsorted;
    sink->sort_order = below + bonus(sink);
    std::deque<ug_base*> work;
    for (ug_base* u : upstream(sink)) {
      // A self wire needs its own test: the sink is never lower than itself, so the comparison
      // further down would let it pass.
      if (u == sink) throw RvException(RV_EXCEPTION_FEEDBACK, sink, sink);
      if (u->sort_order == kUnsorted) {
        u->sort_order = kMarked;
        work.push_back(u);
      } else if (u->sort_order >= 0 && u->sort_order < sink->sort_order) {
        throw RvException(RV_EXCEPTION_FEEDBACK, sink, u);
      }
    }
    while (!work.empty()) {
      ug_base* q = work.front();
      work.pop_front();
      if (q->sort_order >= 0) continue;
      std::vector<ug_base*> feeds = downstream(q);
      // A module with an unplaced consumer is given back. It is queued again when such a consumer
      // is placed, or met in a later round, so its order is set once all its consumers have
      // theirs.
      if (std::any_of(feeds.begin(), feeds.end(), [](ug_base* f) { return f->sort_order < 0; })) {
        q->sort_order = kUnsorted;
        continue;
      }
      int32_t highest = 0;
      for (ug_base* f : feeds) highest = std::max(highest, f->sort_order);
      // Finds the placed source with the lowest order, the one most likely to lie below the order
      // this module is about to get.
      int32_t lowest = INT32_MAX;
      ug_base* culprit = nullptr;
      std::vector<ug_base*> later;
      for (ug_base* u : upstream(q)) {
        if (u == q) culprit = q;
        else if (u->sort_order == kUnsorted) later.push_back(u);
        else if (u->sort_order >= 0 && u->sort_order < lowest) lowest = u->sort_order, culprit = u;
      }
      // The list can hold a module twice when it has two wires, so the state is tested again
      // before queueing.
      for (ug_base* u : later)
        if (u->sort_order == kUnsorted) u->sort_order = kMarked, work.push_back(u);
      // The step is 4 above the highest consumer: a chain of three gets 0, 4 and 8 from its end
      // upwards.
      q->sort_order = highest + 4 + bonus(q);
      if (lowest < q->sort_order) throw RvException(RV_EXCEPTION_FEEDBACK, q, culprit);
    }
  }
}

}  // namespace reference

class GraphFixture : public ::testing::Test {
 protected:
  // Declared before the graph, which is built on it and so is destroyed first.
  TestMaster master{256};
  TestGraph graph{master};
};

TEST_F(GraphFixture, TwoOutputsIntoOneInputGetOneFloatAdderAndTheirExactSum) {
  auto* a = graph.add<TestSource>();
  auto* b = graph.add<TestSource>();
  auto* c = graph.add<TestSource>();
  auto* rec = graph.add<TestRecorder>();
  a->level = 0.25f;
  b->level = 0.5f;
  c->level = 0.125f;
  a->connect(a->get_plug(kSourceOut), rec->get_plug(kRecSignal));
  b->connect(b->get_plug(kSourceOut), rec->get_plug(kRecSignal));

  // The first wire went straight into the input; the second made the adder, which took over both.
  ASSERT_EQ(graph.summers.size(), 1u);
  auto* adder = dynamic_cast<ug_adder*>(graph.summers[0]);
  ASSERT_NE(adder, nullptr);
  EXPECT_EQ(ug_adder::type_name, "Float Adder");
  UPlug* in = rec->get_plug(kRecSignal);
  ASSERT_EQ(in->connections.size(), 1u);
  // The input keeps a single wire, now from the adder's output. Its proxy names the adder's input
  // plug, where later wires are sent.
  EXPECT_EQ(in->connections[0]->from, adder->get_plug(0));
  EXPECT_EQ(in->proxy, adder->get_plug(1));
  EXPECT_EQ(adder->inputs().size(), 2);

  // A third wire lands on the adder through the proxy.
  c->connect(c->get_plug(kSourceOut), rec->get_plug(kRecSignal));
  EXPECT_EQ(graph.summers.size(), 1u);
  EXPECT_EQ(adder->get_plug(1)->connections.size(), 3u);
  EXPECT_EQ(in->connections.size(), 1u);

  // Sorted only after all wiring, as the adder needs its own place between the sources and the
  // recorder.
  sort_modules(graph.all());
  graph.open_all();
  master.Process(96);
  // 0.25 + 0.5 + 0.125 = 0.875 has an exact binary form, so the floats can be compared for
  // equality.
  for (int i = 0; i < 96; ++i) ASSERT_EQ(rec->signal_buffer()[i], 0.875f) << i;

  // Streaming inputs are summed sample by sample, the static one joins as the constant.
  a->get_plug(kSourceOut)->SetState(96, ST_RUN);
  b->get_plug(kSourceOut)->SetState(96, ST_RUN);
  // The states above are set for time 96, where the second block begins. The sum is now 0.5 + 0.5
  // + 0.125 = 1.125, with the third source still static.
  a->level = 0.5f;
  master.Process(96);
  EXPECT_EQ(adder->get_process_routine(), static_cast<ug_base::process_routine>(&ug_adder::process_sum_constant));
  for (int i = 0; i < 96; ++i) ASSERT_EQ(rec->signal_buffer()[i], 1.125f) << i;
}

TEST_F(GraphFixture, WiresIntoAManyConnectionInputNeverMakeASummer) {
  auto* a = graph.add<TestSource>();
  auto* b = graph.add<TestSource>();
  auto* adder = graph.add<ug_adder>();
  // The adder's input plug takes any number of wires itself, so a summer in front of it would be
  // needless.
  a->connect(a->get_plug(kSourceOut), adder->get_plug(1));
  b->connect(b->get_plug(kSourceOut), adder->get_plug(1));
  EXPECT_TRUE(graph.summers.empty());
  EXPECT_EQ(adder->inputs().size(), 2);
}

// A damaged patch can wire a MIDI output, then an audio one, into one audio input: the summer is of
// the input's kind, the MIDI wire is left out of it with a message, and the audio plays.
TEST_F(GraphFixture, AWireOfAnotherKindIsLeftOutOfTheSummerItsInputGets) {
  auto* notes = graph.add<TestSource>();
  auto* a = graph.add<TestSource>();
  auto* rec = graph.add<TestRecorder>();
  a->level = 0.25f;
  // The MIDI wire goes in first, so it is already in place when the second wire calls for a summer
  // and has to be judged by kind on the way into it.
  notes->connect(notes->get_plug(kSourceMidi), rec->get_plug(kRecSignal));
  a->connect(a->get_plug(kSourceOut), rec->get_plug(kRecSignal));
  ASSERT_EQ(graph.summers.size(), 1u);
  auto* adder = dynamic_cast<ug_adder*>(graph.summers[0]);
  ASSERT_NE(adder, nullptr);
  // The wire left out is gone at its source too, and the adder runs with the audio input alone.
  EXPECT_EQ(adder->inputs().size(), 1);
  EXPECT_FALSE(notes->get_plug(kSourceMidi)->IsConnected());
  ASSERT_EQ(master.messages.size(), 1u);
  EXPECT_NE(master.messages[0].find("a wire between plugs of different kinds is left out"), std::string::npos);

  sort_modules(graph.all());
  graph.open_all();
  master.Process(96);
  for (int i = 0; i < 96; ++i) ASSERT_EQ(rec->signal_buffer()[i], 0.25f) << i;
}

TEST_F(GraphFixture, SecondSourceOfAPlainValueIsRefusedAndLeavesTheGraphAlone) {
  auto* a = graph.add<TestSource>();
  auto* b = graph.add<TestSource>();
  auto* rec = graph.add<TestRecorder>();
  connector* first = a->connect(a->get_plug(kSourceValue), rec->get_plug(kRecValue));
  // Values are not summed like audio, so the second wire gets a null connector and the first one
  // stays, the very same object.
  EXPECT_EQ(b->connect(b->get_plug(kSourceValue), rec->get_plug(kRecValue)), nullptr);
  EXPECT_TRUE(graph.summers.empty());
  ASSERT_EQ(rec->get_plug(kRecValue)->connections.size(), 1u);
  EXPECT_EQ(rec->get_plug(kRecValue)->connections[0], first);
}

TEST_F(GraphFixture, ConnectCopiesTheSourceValueAndRaisesItsStateExceptForMidi) {
  auto* src = graph.add<TestSource>();
  auto* rec = graph.add<TestRecorder>();
  src->value = 1.5f;
  src->choice = 1;
  src->text = "abc";
  // Nothing is processed in this test: the values checked below arrive through the connecting
  // itself.
  src->connect(src->get_plug(kSourceValue), rec->get_plug(kRecValue));
  src->connect(src->get_plug(kSourceChoice), rec->get_plug(kRecChoice));
  src->connect(src->get_plug(kSourceText), rec->get_plug(kRecText));
  src->connect(src->get_plug(kSourceMidi), rec->get_plug(kRecMidi));
  src->connect(src->get_plug(kSourceOut), rec->get_plug(kRecSignal));
  EXPECT_EQ(rec->value, 1.5f);
  EXPECT_EQ(rec->choice, 1);
  EXPECT_EQ(rec->text, "abc");
  // MIDI and audio are not copied: the input points at the source's own queue and at its output
  // block.
  EXPECT_EQ(rec->midi.GetQueue(), &src->midi);
  EXPECT_EQ(rec->get_plug(kRecSignal)->GetSampleBlock(), src->get_output_block(0));
  for (int p : {kSourceValue, kSourceChoice, kSourceText, kSourceOut})
    EXPECT_EQ(src->get_plug(p)->state, ST_ONE_OFF) << p;
  EXPECT_EQ(src->get_plug(kSourceMidi)->state, ST_STOP);
}

TEST_F(GraphFixture, RemovingAConnectionRemovesExactlyThatSourcesEntry) {
  auto* a = graph.add<TestSource>();
  auto* b = graph.add<TestSource>();
  auto* c = graph.add<TestSource>();
  auto* adder = graph.add<ug_adder>();
  a->connect(a->get_plug(kSourceOut), adder->get_plug(1));
  connector* middle = b->connect(b->get_plug(kSourceOut), adder->get_plug(1));
  c->connect(c->get_plug(kSourceOut), adder->get_plug(1));
  // The middle entry is removed on purpose: the first must keep its place and the last must move
  // down from index 2 to 1.
  connector::remove(middle);
  ASSERT_EQ(adder->inputs().size(), 2);
  EXPECT_EQ(adder->inputs().source(0), a->get_output_block(0));
  EXPECT_EQ(adder->inputs().source(1), c->get_output_block(0));
  EXPECT_TRUE(b->get_plug(kSourceOut)->connections.empty());
}

// --- execution order ---

TEST_F(GraphFixture, ChainSortsSourcesAboveTheirConsumersAndRunsInThatOrder) {
  auto* x = graph.add<TestSource>();
  auto* y = graph.add<TestPassThrough>();
  auto* z = graph.add<TestRecorder>();
  auto* lone_a = graph.add<TestRecorder>();
  auto* lone_b = graph.add<TestSource>();
  // Listed consumer first, so the order does not come from the list.
  std::vector<ug_base*> list{z, lone_a, y, x, lone_b};
  y->connect(y->get_plug(kPassOut), z->get_plug(kRecSignal));
  x->connect(x->get_plug(kSourceOut), y->get_plug(kPassIn));
  sort_modules(list);
  // The recorder has no consumer and gets 0, the module before it 0 + 4 and the source 4 + 4.
  // Unwired modules are sinks of their own and get 0.
  EXPECT_EQ(x->sort_order, 8);
  EXPECT_EQ(y->sort_order, 4);
  EXPECT_EQ(z->sort_order, 0);
  EXPECT_EQ(lone_a->sort_order, 0);
  EXPECT_EQ(lone_b->sort_order, 0);

  x->level = 0.5f;
  graph.open_all();
  std::vector<ug_base*> run;
  for (ug_base* m = master.head; m; m = m->run_next) run.push_back(m);
  // The run list may hold more than the chain; where the two unwired modules stand is not checked.
  ASSERT_GE(run.size(), 3u);
  EXPECT_EQ(run[0], x);
  EXPECT_EQ(run[1], y);
  master.Process(96);
  EXPECT_EQ(z->signal_buffer()[0], 0.5f);  // same block: every source ran first
}

TEST_F(GraphFixture, NoteSourceSortsTwoHundredAboveItsPlace) {
  auto* note = graph.add<TestSource>();
  auto* mid = graph.add<TestPassThrough>();
  auto* end = graph.add<TestRecorder>();
  auto* lone_note = graph.add<TestRecorder>();
  note->SetFlags(UGF_SORTS_EARLIER, true);
  lone_note->SetFlags(UGF_SORTS_EARLIER, true);
  note->connect(note->get_plug(kSourceOut), mid->get_plug(kPassIn));
  mid->connect(mid->get_plug(kPassOut), end->get_plug(kRecSignal));
  sort_modules(graph.all());
  EXPECT_EQ(mid->sort_order, 4);
  // 4 for its consumer, 4 for the step and 200 for the flag. The unwired one below has no step and
  // gets just the 200.
  EXPECT_EQ(note->sort_order, 208);
  EXPECT_EQ(lone_note->sort_order, 200);
}

TEST_F(GraphFixture, LoopRaisesFeedbackNamingBothModules) {
  auto* x = graph.add<TestPassThrough>();
  auto* y = graph.add<TestPassThrough>();
  auto* feed = graph.add<TestSource>();
  feed->connect(feed->get_plug(kSourceOut), x->get_plug(kPassIn));
  x->connect(x->get_plug(kPassOut), y->get_plug(kPassIn));
  y->connect(y->get_plug(kPassOut), x->get_plug(kPassIn));  // joins feed through a "Float Adder"
  try {
    // The adder made by the wiring is listed by hand, since the loop runs through it and the sort
    // covers the modules it is given.
    sort_modules({x, y, feed, graph.summers.at(0)});
    FAIL() << "no feedback reported";
  } catch (const RvException& e) {
    EXPECT_EQ(e.code, RV_EXCEPTION_FEEDBACK);
    EXPECT_NE(e.first, e.second);
    // Both named modules lie on the loop x -> y -> adder -> x.
    for (ug_base* m : {e.first, e.second}) EXPECT_TRUE(m == x || m == y || m == graph.summers[0]) << m;
  }
}

TEST_F(GraphFixture, DirectLoopOfTwoModulesNamesExactlyThoseTwo) {
  auto* x = graph.add<TestPassThrough>();
  auto* y = graph.add<TestPassThrough>();
  x->connect(x->get_plug(kPassOut), y->get_plug(kPassIn));
  y->connect(y->get_plug(kPassOut), x->get_plug(kPassIn));
  // By the plain sort the walk from x stops at y, which is placed at 0. Then x would get 4, but
  // its own source y lies below that, so the two are reported.
  try {
    sort_modules({x, y});
    FAIL() << "no feedback reported";
  } catch (const RvException& e) {
    EXPECT_EQ(e.code, RV_EXCEPTION_FEEDBACK);
    // Compared as an unordered pair. The explicit template argument turns both pointers into base
    // pointers, so that the two pairs can be compared.
    EXPECT_EQ(std::minmax(e.first, e.second), std::minmax<ug_base*>(x, y));
  }
}

TEST_F(GraphFixture, ModuleWiredToItselfIsAFeedbackPathNamingItTwice) {
  auto* m = graph.add<TestPassThrough>();
  // The module is its own sink and its own source, so both names in the exception are the same.
  m->connect(m->get_plug(kPassOut), m->get_plug(kPassIn));
  try {
    sort_modules({m});
    FAIL() << "no feedback reported";
  } catch (const RvException& e) {
    EXPECT_EQ(e.code, RV_EXCEPTION_FEEDBACK);
    EXPECT_EQ(e.first, m);
    EXPECT_EQ(e.second, m);
  }
}

// --- voices and containers ---

TEST_F(GraphFixture, CloneCopiesPlugsIncludingGrownOnesAndJoinsTheCloneChain) {
  auto* prim = graph.add<TestRecorder>();
  prim->sort_order = 12;
  // Adds a plug beyond the five the module starts with; it gets index 5, which the copy is asked
  // for below.
  prim->add_plug(std::make_unique<UPlug>(prim, DR_IN, DT_FLOAT));
  std::unique_ptr<ug_base> copy = prim->clone();
  EXPECT_EQ(prim->next_clone, copy.get());
  EXPECT_TRUE(copy->HasFlag(UGF_CLONE));
  EXPECT_EQ(copy->sort_order, 12);
  EXPECT_EQ(copy->GetMaster(), &master);
  ASSERT_EQ(copy->plug_count(), prim->plug_count());  // the template row makes no plug
  EXPECT_EQ(copy->get_plug(5)->direction, DR_IN);
  EXPECT_EQ(copy->get_plug(5)->datatype, DT_FLOAT);
  // Each plug of the copy points at the copy's own member; a shared one would let voices overwrite
  // each other's input.
  EXPECT_NE(copy->get_plug(kRecSignal)->variable, prim->get_plug(kRecSignal)->variable);
  std::unique_ptr<ug_base> second = prim->clone();
  // A new copy is put right behind the original, so the chain runs from the original to the second
  // copy and then to the first.
  EXPECT_EQ(prim->next_clone, second.get());
  EXPECT_EQ(second->next_clone, copy.get());
}

TEST_F(GraphFixture, VoiceCopiesJoinTheSummerOfTheirMonophonicConsumer) {
  auto* shared = graph.add<TestSource>();
  auto* voice = graph.add<TestPassThrough>();
  auto* mono = graph.add<TestRecorder>();
  voice->set_polyphonic(true);
  shared->level = 0.25f;
  shared->connect(shared->get_plug(kSourceOut), voice->get_plug(kPassIn));
  voice->connect(voice->get_plug(kPassOut), mono->get_plug(kRecSignal));
  // Done before any copy exists: the summer already stands where polyphonic meets monophonic, with
  // one wire, ready for those of the copies.
  voice->insert_voice_summers();
  ASSERT_EQ(graph.summers.size(), 1u);
  ug_base* summer = graph.summers[0];
  // The summer joins the voices and so must not be copied with them.
  EXPECT_TRUE(summer->HasFlag(UGF_NO_POLYPHONY));
  EXPECT_EQ(mono->get_plug(kRecSignal)->proxy, summer->get_plug(1));

  auto* copy = graph.adopt(voice->clone());
  // Maps an original to its copy. The shared source and the monophonic consumer are not in it, so
  // the copy is wired to those modules themselves.
  CUGLookupList lookup;
  lookup.add(voice, copy);
  copy->clone_connections(voice, lookup);
  EXPECT_EQ(graph.summers.size(), 1u);
  EXPECT_EQ(summer->get_plug(1)->connections.size(), 2u);
  ASSERT_EQ(copy->get_plug(kPassIn)->connections.size(), 1u);
  EXPECT_EQ(copy->get_plug(kPassIn)->connections[0]->from, shared->get_plug(kSourceOut));
  ASSERT_EQ(mono->get_plug(kRecSignal)->connections.size(), 1u);
  EXPECT_EQ(mono->get_plug(kRecSignal)->connections[0]->from, summer->get_plug(0));

  sort_modules(graph.all());
  graph.open_all();
  master.Process(96);
  master.Process(96);
  // Two voices each pass 0.25, and the summer makes 0.5 of them.
  EXPECT_EQ(mono->signal_buffer()[0], 0.5f);  // both voices pass the shared source
}

TEST_F(GraphFixture, ContainerBoundaryLeavesOneWireFromInnerSourceToOuterConsumer) {
  auto* container = graph.add<TestPassThrough>();  // its Out plug is the container's output
  auto* io = graph.add<TestPassThrough>();         // the container's I/O module
  auto* osc = graph.add<TestSource>();
  auto* filter = graph.add<TestPassThrough>();
  UPlug* out = container->get_plug(kPassOut);
  // The partner ties the container's outer plug to the plug of the I/O module inside, so the two
  // half wires can be joined into one.
  out->partner = io->get_plug(kPassIn);
  osc->connect(osc->get_plug(kSourceOut), io->get_plug(kPassIn));
  container->connect(out, filter->get_plug(kPassIn));
  link_container_plugs(*container);
  EXPECT_FALSE(out->IsConnected());
  EXPECT_FALSE(io->get_plug(kPassIn)->IsConnected());
  ASSERT_EQ(filter->get_plug(kPassIn)->connections.size(), 1u);
  EXPECT_EQ(filter->get_plug(kPassIn)->connections[0]->from, osc->get_plug(kSourceOut));
  // The consumer reads the inner source's block directly; no module at the boundary copies
  // samples.
  EXPECT_EQ(filter->get_plug(kPassIn)->GetSampleBlock(), osc->get_output_block(0));
}

TEST_F(GraphFixture, ContainerInputFeedsEveryInnerConsumerStraightFromTheOuterSource) {
  auto* container = graph.add<TestPassThrough>();  // its In plug is the container's input
  auto* io = graph.add<TestPassThrough>();
  auto* outer = graph.add<TestSource>();
  auto* inner_a = graph.add<TestPassThrough>();
  auto* inner_b = graph.add<TestPassThrough>();
  UPlug* in = container->get_plug(kPassIn);
  // For an input the partner is an output inside, the mirror image of the container output case.
  in->partner = io->get_plug(kPassOut);
  outer->connect(outer->get_plug(kSourceOut), in);
  io->connect(io->get_plug(kPassOut), inner_a->get_plug(kPassIn));
  io->connect(io->get_plug(kPassOut), inner_b->get_plug(kPassIn));
  link_container_plugs(*container);
  EXPECT_FALSE(in->IsConnected());
  EXPECT_FALSE(io->get_plug(kPassOut)->IsConnected());
  for (auto* m : {inner_a, inner_b}) {
    ASSERT_EQ(m->get_plug(kPassIn)->connections.size(), 1u);
    EXPECT_EQ(m->get_plug(kPassIn)->connections[0]->from, outer->get_plug(kSourceOut));
  }
  // One wire from outside becomes two, one for each inner consumer.
  EXPECT_EQ(outer->get_plug(kSourceOut)->connections.size(), 2u);
}

// A crafted patch can wire a container's output boundary into its own partner inside, so that the
// plug becomes its own proxy: its wires are taken down, where joining them again never ended.
TEST_F(GraphFixture, ABoundaryWiredRoundToItselfIsDissolvedAndEnds) {
  auto* container = graph.add<TestPassThrough>();
  auto* io = graph.add<TestPassThrough>();
  auto* filter = graph.add<TestPassThrough>();
  UPlug* out = container->get_plug(kPassOut);
  out->partner = io->get_plug(kPassIn);
  // Connecting accepts this wire, so it is the linking below that has to cope with the round trip.
  ASSERT_NE(container->connect(out, io->get_plug(kPassIn)), nullptr);
  ASSERT_NE(container->connect(out, filter->get_plug(kPassIn)), nullptr);
  link_container_plugs(*container);
  EXPECT_FALSE(out->IsConnected());
  EXPECT_FALSE(io->get_plug(kPassIn)->IsConnected());
  // The consumer outside loses its wire too, as there is no real source behind the boundary to
  // join it to.
  EXPECT_FALSE(filter->get_plug(kPassIn)->IsConnected());
}

// A damaged patch can name a wire into an output or out of an input, straight or through a
// container boundary whose inner plug faces the wrong way. Such a wire is left out with a message,
// and the output it named keeps its own block.
TEST_F(GraphFixture, AWireIntoAnOutputOrOutOfAnInputIsLeftOutWithAMessage) {
  auto* source = graph.add<TestSource>();
  auto* other = graph.add<TestSource>();
  auto* filter = graph.add<TestPassThrough>();
  auto* container = graph.add<TestPassThrough>();
  auto* io = graph.add<TestPassThrough>();
  EXPECT_EQ(source->connect(source->get_plug(kSourceOut), other->get_plug(kSourceOut)), nullptr);
  EXPECT_EQ(filter->connect(filter->get_plug(kPassIn), filter->get_plug(kPassIn)), nullptr);
  EXPECT_FALSE(other->get_plug(kSourceOut)->IsConnected());
  EXPECT_FALSE(filter->get_plug(kPassIn)->IsConnected());

  // The container's plug is wired from outside, yet faces outwards like its partner inside.
  UPlug* boundary = container->get_plug(kPassIn);
  boundary->partner = io->get_plug(kPassOut);
  // Wired while the plug still faces inwards, and turned round only afterwards; the other way
  // about, connecting would already refuse it, as above, and the linking would not be tested.
  source->connect(source->get_plug(kSourceOut), boundary);
  io->connect(io->get_plug(kPassOut), filter->get_plug(kPassIn));
  boundary->direction = DR_OUT;
  link_container_plugs(*container);
  EXPECT_FALSE(io->get_plug(kPassOut)->IsConnected());
  EXPECT_EQ(io->get_plug(kPassOut)->GetSampleBlock(), io->get_output_block(0));

  // Two messages come from the refused connects and one from the linking.
  ASSERT_EQ(master.messages.size(), 3u);
  for (const std::string& m : master.messages)
    EXPECT_NE(m.find("a wire that does not run from an output to an input is left out"), std::string::npos) << m;
}

}  // namespace

// Random graphs of many modules, some fed by one module with a wide fan-out, listed in no useful
// order, some with loops: the builder gives every module the order (or names the feedback pair)
// that the plain step-by-step sort gives.
TEST(GraphSort, RandomGraphsGetTheOrdersOfThePlainSort) {
  TestMaster master{256};
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    // The seed is fixed and the numbers are cut with a plain remainder, not a library
    // distribution, so a failing seed gives the same graph again.
    std::mt19937 random(seed);
    const int count = 2 + static_cast<int>(random() % 120);
    std::vector<std::unique_ptr<TestPassThrough>> owned;
    std::vector<ug_base*> modules;
    for (int i = 0; i < count; ++i) {
      owned.push_back(make_module<TestPassThrough>(master, -1));
      if (random() % 8 == 0) owned.back()->SetFlags(UGF_SORTS_EARLIER, true);
      modules.push_back(owned.back().get());
    }
    // A rank for each module: wires go from a lower rank to a higher one, and a few the other
    // way (loops) in a third of the graphs.
    std::vector<int> rank(count);
    // Ranks may be equal. Ordinary wires need a strictly higher rank at their end, which rules out
    // loops when no backward wires are added.
    for (int i = 0; i < count; ++i) rank[i] = static_cast<int>(random() % count);
    const bool loops = seed % 3 == 0;
    const int hub = static_cast<int>(random() % count);
    for (int i = 0; i < count; ++i) {
      const int wires = static_cast<int>(random() % 3);
      for (int w = 0; w < wires; ++w) {
        const int j = static_cast<int>(random() % count);
        // Self wires are left to the graphs that may have loops; there they pass by the one-in-ten
        // chance below, as a module never ranks below itself.
        if (i == j && !loops) continue;
        if (rank[i] < rank[j] || (loops && random() % 10 == 0))
          connector::make(modules[i]->get_plug(kPassOut), modules[j]->get_plug(kPassIn));
      }
      // The hub feeds about half of the modules ranked above it, which gives the wide fan-out.
      if (i != hub && rank[hub] < rank[i] && random() % 2 == 0)
        connector::make(modules[hub]->get_plug(kPassOut), modules[i]->get_plug(kPassIn));
    }

    std::vector<int32_t> built, expected;
    ug_base* built_pair[2] = {nullptr, nullptr};
    ug_base* expected_pair[2] = {nullptr, nullptr};
    try {
      sort_modules(modules);
    } catch (const RvException& e) {
      built_pair[0] = e.first;
      built_pair[1] = e.second;
    }
    // The orders are saved and then reset, as the plain sort would otherwise find each module
    // placed and return at once.
    for (ug_base* m : modules) built.push_back(m->sort_order), m->sort_order = -1;
    try {
      reference::sort(modules);
    } catch (const RvException& e) {
      expected_pair[0] = e.first;
      expected_pair[1] = e.second;
    }
    for (ug_base* m : modules) expected.push_back(m->sort_order);
    // Both pairs stay null when nothing is thrown, so this also checks that the two sorts agree on
    // whether there is a loop.
    EXPECT_EQ(built_pair[0], expected_pair[0]);
    EXPECT_EQ(built_pair[1], expected_pair[1]);
    // After a feedback error the orders are unfinished, so they are compared just for graphs that
    // were sorted to the end.
    if (!expected_pair[0]) {
      EXPECT_EQ(built, expected);
    }
    // Wires are taken down before the modules are destroyed at the end of the round. Removing one
    // takes it out of the plugs at both ends, so the front entry changes until the list is empty.
    for (ug_base* m : modules)
      for (int32_t i = 0; i < m->plug_count(); ++i)
        while (!m->get_plug(i)->connections.empty()) connector::remove(m->get_plug(i)->connections.front());
  }
}

}  // namespace graph_test
