// The test host end to end: its WAV files, its command line, and real third-party plug-ins loaded
// as a host loads them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/e2e/host_runner.h"
// The writer and reader are tested below the host as well; their one definition lives here.
#include "tools/vsthost/wav_file.cpp"

namespace host_test {

namespace {

using host_runner::float_wav;
using host_runner::run_host;
using host_runner::temp_folder;
using testing::HasSubstr;

// The folders are searched in order and the first match wins. An empty string means the plug-in is
// in none of them, and REQUIRE_PLUGIN turns that into a skip.
std::string installed_plugin(const std::string& file) {
  for (const char* folder : {"/usr/lib/vst", "/usr/lib/lxvst", "/usr/local/lib/vst"}) {
    const std::string path = std::string(folder) + "/" + file;
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so in a helper it
// would leave only the helper and the test would run on. It also declares var in the test's own
// scope, so it is used as a statement of its own at the top of the body.
#define REQUIRE_PLUGIN(var, file)                 \
  const std::string var = installed_plugin(file); \
  if (var.empty()) GTEST_SKIP() << file << " is not installed (Debian's dpf-plugins-vst)"

// EXPECT is used because gtest's ASSERT macros need a function returning void. A failed read
// therefore still returns a wav, so callers assert the channel count before they index a channel.
float_wav read_back(const std::string& path) {
  float_wav wav;
  std::string why;
  EXPECT_TRUE(host_runner::read_float_wav(path, wav, why)) << path << ": " << why;
  return wav;
}

// Samples are compared as bit patterns because float equality is wrong both ways here: a NaN never
// equals itself, and -0.0f equals 0.0f.
std::vector<uint32_t> bits_of(const std::vector<float>& samples) {
  std::vector<uint32_t> bits;
  for (float s : samples) bits.push_back(std::bit_cast<uint32_t>(s));
  return bits;
}

// Little-endian builder for hand-made WAV files.
struct byte_writer {
  // The methods append here and return the writer itself, so a chunk reads as one chain in file
  // order. Sizes are written by hand, which lets a test state a wrong one.
  std::string bytes;
  // Copies exactly four characters, so t must hold at least four; the format chunk's tag needs its
  // trailing space.
  byte_writer& tag(const char* t) {
    bytes.append(t, 4);
    return *this;
  }
  byte_writer& u16(uint16_t v) {
    bytes += char(v & 0xff);
    bytes += char(v >> 8);
    return *this;
  }
  // The low half goes first, and u16 puts the low byte first within each half: 22050 (0x5622)
  // becomes 22 56 00 00.
  byte_writer& u32(uint32_t v) {
    u16(v & 0xffff);
    return u16(v >> 16);
  }
  // Goes by the string's length, so zero bytes inside it are kept. No pad byte is added after an
  // odd length.
  byte_writer& raw(const std::string& b) {
    bytes += b;
    return *this;
  }
};

// Builds a 24-byte chunk: tag, size, and 16 bytes of plain PCM format (tag 1). The byte rate and
// frame size follow from the arguments: 2 channels at 22050 Hz and 16 bits give 88200 bytes a
// second and 4 bytes a frame. Other values of bits, or zero channels, make headers for the refusal
// cases.
std::string pcm16_fmt(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
  byte_writer w;
  w.tag("fmt ")
      .u32(16)
      .u16(1)
      .u16(channels)
      .u32(rate)
      .u32(rate * channels * bits / 8)
      .u16(channels * bits / 8)
      .u16(bits);
  return w.bytes;
}

// The RIFF size counts the WAVE tag and the chunks but not the eight bytes before them: a 24-byte
// format chunk and a 12-byte data chunk give 24 + 12 + 4 = 40.
std::string riff(const std::string& chunks) {
  byte_writer w;
  w.tag("RIFF").u32(static_cast<uint32_t>(chunks.size() + 4)).tag("WAVE").raw(chunks);
  return w.bytes;
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the next line opens it. An existing file is replaced, and binary mode keeps each byte as
// given.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Returns the size when the samples are all zero, so a silent render fails a comparison with the
// sample where a note should start. -0.0f counts as zero.
size_t first_nonzero(const std::vector<float>& samples) {
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0.0f) return i;
  return samples.size();
}

// ---- WAV files ----------------------------------------------------------------------------

TEST(WavFile, RoundTripsFloatSamplesBitForBit) {
  temp_folder folder;
  const float kNan = std::bit_cast<float>(0x7fc12345u);  // a payload a converter would lose
  vsthost::wav_audio written;
  written.sample_rate = 48000;
  // These are values that clamping, flushing denormals or going through integers would change:
  // signed zero, the smallest denormal, infinities and samples far beyond full scale.
  written.channels = {
      {0.0f, -0.0f, 1.0f, -1.0f, kNan},
      {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
       std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.1f},
      {1e-30f, -2.5f, 3.0e7f, 0.333333f, -std::numeric_limits<float>::min()},
  };
  const std::string path = folder.file("round.wav");
  std::string error;
  ASSERT_TRUE(vsthost::write_float_wav(path, written, error)) << error;

  vsthost::wav_audio read;
  ASSERT_TRUE(vsthost::read_wav(path, read, error)) << error;
  EXPECT_EQ(read.sample_rate, 48000);
  ASSERT_EQ(read.channels.size(), 3u);
  for (size_t c = 0; c < 3; ++c)
    EXPECT_EQ(bits_of(read.channels[c]), bits_of(written.channels[c])) << "channel " << c;

  // An independent reader sees the layout players expect of a float file.
  const float_wav wav = read_back(path);
  // Format 3 is IEEE float. The fact chunk counts frames, not samples, so three channels of five
  // samples give 5 and not 15.
  EXPECT_EQ(wav.format, 3);
  EXPECT_EQ(wav.bits, 32);
  EXPECT_EQ(wav.sample_rate, 48000u);
  EXPECT_TRUE(wav.has_fact);
  EXPECT_EQ(wav.fact_frames, 5u);
  ASSERT_EQ(wav.channels.size(), 3u);
  for (size_t c = 0; c < 3; ++c) EXPECT_EQ(bits_of(wav.channels[c]), bits_of(written.channels[c]));
}

// The file is written as the blocks come: any split, and frames that straddle the writer's
// buffer, give the samples whole and in order.
TEST(WavFile, BlocksOfAnySizeMakeOneFile) {
  temp_folder folder;
  constexpr size_t kFrames = 20000;  // three channels: several buffers, none a whole number of frames
  // Each sample gets a value of its own, index plus a quarter per channel, small enough for a
  // float to hold exactly. A dropped, repeated or swapped sample therefore shows up in the
  // comparison.
  std::vector<std::vector<float>> channels(3);
  for (size_t i = 0; i < kFrames; ++i)
    for (size_t c = 0; c < 3; ++c) channels[c].push_back(static_cast<float>(i) + 0.25f * static_cast<float>(c));
  const std::string path = folder.file("blocks.wav");
  vsthost::float_wav_writer file;
  // The frame count is promised at open, before any audio is given. Neither open nor write is
  // checked here; finish reports for both.
  file.open(path, 3, 22050, kFrames);
  const size_t kBlocks[] = {1, 37, 5000, 4096};
  for (size_t done = 0, b = 0; done < kFrames; ++b) {
    // The last block is cut to what remains. Two rounds of the four sizes make 18268 frames, then
    // 1 and 37 make 18306, so the next block is 1694 frames instead of 5000.
    const size_t n = std::min(kBlocks[b % 4], kFrames - done);
    const float* block[] = {channels[0].data() + done, channels[1].data() + done, channels[2].data() + done};
    file.write(block, n);
    done += n;
  }
  std::string error;
  ASSERT_TRUE(file.finish(error)) << error;
  const float_wav wav = read_back(path);
  EXPECT_EQ(wav.fact_frames, kFrames);
  ASSERT_EQ(wav.channels.size(), 3u);
  for (size_t c = 0; c < 3; ++c) EXPECT_EQ(bits_of(wav.channels[c]), bits_of(channels[c])) << "channel " << c;
}

TEST(WavFile, WriterReportsWhatWentWrong) {
  temp_folder folder;
  // Ten samples cover the largest count given below, so write has real data behind each frame it
  // is told to take.
  const std::vector<float> samples(10, 0.5f);
  const float* block[] = {samples.data()};
  const struct {
    const char* name;
    std::string path;
    size_t channels;
    // The count passed to open, against the count then passed to write. In the "too long" row
    // 0x40000000 mono frames of 4 bytes are exactly 2^32 bytes, one more than a 32-bit size can
    // hold; giving no frames means the test needs no such buffer.
    size_t promised;
    size_t given;
    const char* error;
  } kCases[] = {
      {"no folder", folder.file("none/out.wav"), 1, 10, 10, "cannot write"},
      {"no channels", folder.file("out.wav"), 0, 10, 10, "does not fit"},
      {"too long", folder.file("out.wav"), 1, 0x40000000, 0, "does not fit"},
      {"short", folder.file("out.wav"), 1, 10, 9, "less audio"},
      {"long", folder.file("out.wav"), 1, 9, 10, "more audio"},
  };
  for (const auto& c : kCases) {
    vsthost::float_wav_writer file;
    // write is called whatever open met, so the first failure must survive until finish and still
    // be the one it names.
    file.open(c.path, c.channels, 44100, c.promised);
    file.write(block, c.given);
    std::string error;
    EXPECT_FALSE(file.finish(error)) << c.name;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.name;
  }
}

TEST(WavFile, ReadsSixteenBitPcmPastOddSizedChunks) {
  temp_folder folder;
  byte_writer data;
  // Eight bytes are two stereo frames, interleaved left, right, left, right. Divided by 32768, the
  // left channel is -32768 and 16384, giving -1 and 0.5, and the right is 0 and 32767.
  data.tag("data").u32(8).u16(0x8000).u16(0).u16(16384).u16(32767);
  byte_writer list;
  // The size field says 3 although four bytes follow. A reader that skipped only three would take
  // the pad byte for the start of the next tag and miss the data chunk.
  list.tag("LIST").u32(3).raw("abc").raw(std::string(1, '\0'));  // odd size, then the pad byte
  const std::string path = folder.file("pcm.wav");
  write_file(path, riff(pcm16_fmt(2, 22050) + list.bytes + data.bytes));

  vsthost::wav_audio audio;
  std::string error;
  ASSERT_TRUE(vsthost::read_wav(path, audio, error)) << error;
  EXPECT_EQ(audio.sample_rate, 22050);
  ASSERT_EQ(audio.channels.size(), 2u);
  // Exact comparison is sound because a 16-bit integer over 32768 always fits a float without
  // rounding.
  EXPECT_THAT(audio.channels[0], testing::ElementsAre(-1.0f, 0.5f));
  EXPECT_THAT(audio.channels[1], testing::ElementsAre(0.0f, 32767.0f / 32768.0f));
}

TEST(WavFile, RefusesMalformedFiles) {
  byte_writer short_data;
  // Claims 400 bytes of samples with only four behind it, so the chunk runs past the end of the
  // file.
  short_data.tag("data").u32(400).u16(1).u16(2);
  byte_writer good_data;
  good_data.tag("data").u32(4).u16(1).u16(2);
  byte_writer short_fmt;
  // Eight bytes of format are too few for the 16 that the PCM fields take.
  short_fmt.tag("fmt ").u32(8).u32(0).u32(0);
  const struct {
    const char* name;
    // The whole file as bytes. The RIFX row drops the first four bytes of a good file with
    // substr(4) and puts another tag in their place, so nothing else about it is wrong.
    std::string bytes;
  } kCases[] = {
      {"empty", ""},
      {"not RIFF", "RIFX" + riff(pcm16_fmt(1, 44100) + good_data.bytes).substr(4)},
      {"data past the end", riff(pcm16_fmt(1, 44100) + short_data.bytes)},
      {"no format", riff(good_data.bytes)},
      {"format too short", riff(short_fmt.bytes + good_data.bytes)},
      {"no data", riff(pcm16_fmt(1, 44100))},
      {"24-bit PCM", riff(pcm16_fmt(1, 44100, 24) + good_data.bytes)},
      {"no channels", riff(pcm16_fmt(0, 44100) + good_data.bytes)},
  };
  temp_folder folder;
  for (const auto& c : kCases) {
    const std::string path = folder.file("bad.wav");
    write_file(path, c.bytes);
    vsthost::wav_audio audio;
    std::string error;
    EXPECT_FALSE(vsthost::read_wav(path, audio, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

// ---- Command line and loading ---------------------------------------------------------------

TEST(VstHost, RejectsMalformedCommandLines) {
  // MIDI events here are a position and exactly three bytes in hex, so one digit, four bytes, a
  // negative position and non-hex digits are all refused. A raw delta takes a further number
  // between position and bytes. Lists may have no empty entry, and a second input is refused
  // rather than replacing the first.
  const std::vector<std::vector<std::string>> kCases = {
      {},
      {"--plugin"},
      {"--plugin", "x.so", "--midi", "0:9"},
      {"--plugin", "x.so", "--midi", "0:90405060"},
      {"--plugin", "x.so", "--midi", "-1:903C64"},
      {"--plugin", "x.so", "--midi", "0:90ZZ64"},
      {"--plugin", "x.so", "--raw-delta", "0:903C64"},
      {"--plugin", "x.so", "--midi-size", "16"},
      {"--plugin", "x.so", "--block", "0"},
      {"--plugin", "x.so", "--blocks", "1,,2"},
      {"--plugin", "x.so", "--blocks", "16,"},
      {"--plugin", "x.so", "--length", "-1"},
      {"--plugin", "x.so", "--rate", "0"},
      {"--plugin", "x.so", "--rate", "44.1k"},
      {"--plugin", "x.so", "--input", "sine:"},
      {"--plugin", "x.so", "--input", "noise"},
      {"--plugin", "x.so", "--input", "ramp", "--input", "const:1"},
      {"--plugin", "x.so", "--prefill", "wobble"},
      {"--plugin", "x.so", "--print=yes"},
      {"--plugin", "x.so", "--bogus", "1"},
  };
  temp_folder folder;
  for (const auto& args : kCases) {
    const auto result = run_host(args, folder);
    std::string line;
    for (const auto& a : args) line += a + " ";
    // A library that cannot be hosted also exits with 1, so the usage text is what shows that the
    // arguments were refused. x.so is only a name: the command line must be rejected before
    // loading it could fail.
    EXPECT_EQ(result.status, 1) << line;
    EXPECT_THAT(result.err, HasSubstr("usage:")) << line;
    EXPECT_EQ(result.out, "") << line;
  }
}

TEST(VstHost, ReportsLibrariesItCannotHost) {
  temp_folder folder;
  write_file(folder.file("not_a_library.so"), "plain text");
  // libm is given by bare name, so the system loader finds it in its own search path. It loads
  // properly but has no plug-in entry point, which separates that message from the two load
  // failures.
  const struct {
    std::string plugin;
    const char* message;
  } kCases[] = {
      {folder.file("missing.so"), "cannot load"},
      {folder.file("not_a_library.so"), "cannot load"},
      {"libm.so.6", "neither VSTPluginMain nor main"},
  };
  for (const auto& c : kCases) {
    const auto result = run_host({"--plugin", c.plugin}, folder);
    EXPECT_EQ(result.status, 1) << c.plugin;
    EXPECT_THAT(result.err, HasSubstr(c.message)) << c.plugin;
  }
}

TEST(VstHost, HostVersionZeroGivesNoEffect) {
  REQUIRE_PLUGIN(kars, "Kars-vst.so");
  temp_folder folder;
  const std::string callbacks = folder.file("callbacks.txt");
  const auto result = run_host({"--plugin", kars, "--host-version", "0", "--callbacks", callbacks}, folder);
  // Status 2 means the library loaded but its entry gave no effect; 1 is kept for bad arguments
  // and for libraries that cannot be hosted.
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_THAT(result.out, HasSubstr("no effect"));
  // The plug-in's one question is still reported, on the console and in the file.
  EXPECT_THAT(result.out, HasSubstr("1 audioMasterVersion index=0 value=0 opt=0 -> 0"));
  EXPECT_THAT(host_runner::read_file(callbacks), HasSubstr("1 audioMasterVersion index=0 value=0 opt=0 -> 0"));
}

TEST(VstHost, RavelcordWithoutPatchGivesNoEffect) {
  temp_folder folder;
  // No patch is written for the plug-in before it is loaded, and that must end as a reported lack
  // of an effect, not as a crash or a load error.
  const auto result = run_host({"--plugin", RV_PLUGIN_PATH}, folder);
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("no effect"));
}

// ---- A real synthesizer ---------------------------------------------------------------------

TEST(VstHost, KarsPrintsASaneEffectRecord) {
  REQUIRE_PLUGIN(kars, "Kars-vst.so");
  temp_folder folder;
  // A length of zero still prints the record and the callbacks. The rate and block sizes differ
  // from each other so that each answer can be traced to its option; the block size reported is
  // 96, the larger of the two.
  const auto result =
      run_host({"--plugin", kars, "--print", "--length", "0", "--rate", "48000", "--blocks", "32,96"}, folder);
  ASSERT_EQ(result.status, 0) << result.err;
  // Each text is looked for on its own, so their order in the output is not tested. The ID is its
  // four characters in ASCII, first character highest: D, K, r, s are 44, 4b, 72, 73.
  for (const char* line : {
           "magic          0x56737450 (VstP, ok)",
           "(CanReplacing IsSynth)",
           "numInputs      0",
           "numOutputs     1",
           "uniqueID       'DKrs' (0x444b7273)",
           "effect name    \"Kars\"",
           "VST version    2400",
           "category       2 (synth)",
           "parameters (3)",
           "\"Sustain\"",
           "programs (1)",
           // DPF asks these from inside its entry, before effOpen: the answers follow the options.
           "16 audioMasterGetSampleRate index=0 value=0 opt=0 -> 48000",
           "17 audioMasterGetBlockSize index=0 value=0 opt=0 -> 96",
       })
    EXPECT_THAT(result.out, HasSubstr(line));
}

TEST(VstHost, KarsNoteRendersAudio) {
  REQUIRE_PLUGIN(kars, "Kars-vst.so");
  temp_folder folder;
  const std::string wav_path = folder.file("kars.wav");
  const std::string midi_path = folder.file("kars.txt");
  // The events are note 60 on at velocity 100 (90 3C 64) at sample 0, and the same note off (80 3C
  // 00) at 30000, inside the one second rendered.
  const auto result = run_host({"--plugin", kars, "--print", "--length", "44100", "--midi", "0:903C64", "--midi",
                                "30000:803C00", "--wav", wav_path, "--midi-out", midi_path},
                               folder);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("channel 0: peak 0."));
  const float_wav wav = read_back(wav_path);
  EXPECT_EQ(wav.sample_rate, 44100u);
  ASSERT_EQ(wav.channels.size(), 1u);
  ASSERT_EQ(wav.frames(), 44100u);
  float peak = 0;
  for (float s : wav.channels[0]) peak = std::max(peak, std::fabs(s));
  // The lower bound tells a sounding note from near silence, and the upper one keeps it within
  // full scale. Neither ties the test to the exact waveform.
  EXPECT_GT(peak, 0.05f);
  EXPECT_LE(peak, 1.0f);
  // Only the file's existence is checked; nothing is assumed about what Kars sends.
  EXPECT_TRUE(std::filesystem::exists(midi_path));
}

// Every block split must deliver each note at its own sample, so the audio cannot depend on it.
// Kars itself renders differently when one block holds two events, so every split here keeps
// the notes in blocks of their own.
TEST(VstHost, NotesLandOnTheirSampleWhateverTheBlockSizes) {
  REQUIRE_PLUGIN(kars, "Kars-vst.so");
  temp_folder folder;
  // Each render writes the same notes.wav, so it is read into memory before the next run replaces
  // it. The block options are passed in because they are the only thing that varies.
  auto render = [&](std::vector<std::string> blocks) {
    std::vector<std::string> args = {
        "--plugin", kars,          "--length", "6000",       "--wav", folder.file("notes.wav"),
        "--midi",   "1000:903C64", "--midi",   "4000:904864"};
    args.insert(args.end(), blocks.begin(), blocks.end());
    const auto result = run_host(args, folder);
    EXPECT_EQ(result.status, 0) << result.err;
    return read_back(folder.file("notes.wav"));
  };
  const float_wav reference = render({"--block", "512"});
  ASSERT_EQ(reference.channels.size(), 1u);
  // The reference itself is checked first: otherwise every split could agree on the same wrong
  // position. Sample 1000 is frame 488 of the second 512-frame block, so a note moved to a block
  // start would show.
  EXPECT_EQ(first_nonzero(reference.channels[0]), 1000u);

  // The sizes put the notes at block edges and inside blocks. With 999 the first note is frame 1
  // of the second block, with 1000 it is frame 0, and 2100 then 1900 makes the second note, at
  // 4000, open the third block.
  const std::vector<std::vector<std::string>> kSplits = {
      {"--block", "1"},    {"--block", "999"},      {"--block", "1000"},
      {"--block", "3000"}, {"--blocks", "1,37,96"}, {"--blocks", "2100,1900"},
  };
  for (const auto& split : kSplits) {
    const float_wav wav = render(split);
    ASSERT_EQ(wav.channels.size(), 1u);
    EXPECT_EQ(bits_of(wav.channels[0]), bits_of(reference.channels[0])) << split[1];
  }
}

TEST(VstHost, RawDeltaIsSentUnscheduled) {
  REQUIRE_PLUGIN(kars, "Kars-vst.so");
  temp_folder folder;
  const std::string wav_path = folder.file("raw.wav");
  // Given with the block that starts at 1024, five frames into it, whatever sample it names.
  const auto result = run_host(
      {"--plugin", kars, "--length", "2048", "--block", "512", "--raw-delta", "1100:5:903C64", "--wav", wav_path},
      folder);
  ASSERT_EQ(result.status, 0) << result.err;
  const float_wav wav = read_back(wav_path);
  ASSERT_EQ(wav.channels.size(), 1u);
  // 1024 + 5. Sample 1100 is frame 76 of that block, so a host that worked out the delta from the
  // position would start the note at 1100 instead.
  EXPECT_EQ(first_nonzero(wav.channels[0]), 1029u);
}

// ---- Inputs, through a plug-in that passes its input through untouched ----------------------

TEST(VstHost, InputSignalsReachThePluginBitForBit) {
  REQUIRE_PLUGIN(pass, "glBars-vst.so");
  temp_folder folder;
  constexpr int kLength = 3000;

  std::vector<float> ramp, constant, noise;
  uint32_t state = 12345;
  vsthost::wav_audio noise_wav;
  noise_wav.channels.resize(1);
  for (int i = 0; i < kLength; ++i) {
    // Dividing by a power of two is exact for these small integers, so the expected ramp has no
    // rounding of its own to differ by. -0.375 is exact in binary as well, which lets the decimal
    // text on the command line give the same bits.
    ramp.push_back(static_cast<float>(i) / 65536.0f);
    constant.push_back(-0.375f);
    // Unsigned arithmetic wraps by definition and the seed is fixed, so each run gets the same
    // noise. Read as signed and divided by 2^31, the state spans -1 to 1 and fills many more
    // mantissa bits than the ramp does.
    state = state * 1664525u + 1013904223u;
    noise.push_back(static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f);
  }
  noise_wav.channels[0] = noise;
  std::string error;
  ASSERT_TRUE(vsthost::write_float_wav(folder.file("noise.wav"), noise_wav, error));

  // A 16-bit file shorter than the span: its samples, then silence.
  byte_writer pcm_data;
  // Six bytes are three mono samples: -32768, 16384 and 1, which become -1, 0.5 and 1/32768.
  pcm_data.tag("data").u32(6).u16(0x8000).u16(16384).u16(1);
  write_file(folder.file("pcm.wav"), riff(pcm16_fmt(1, 44100) + pcm_data.bytes));
  std::vector<float> pcm(kLength, 0.0f);
  pcm[0] = -1.0f, pcm[1] = 0.5f, pcm[2] = 1.0f / 32768.0f;

  const struct {
    std::vector<std::string> input;
    // A reference, so the vectors above must outlive the table and stay unchanged while the cases
    // run.
    const std::vector<float>& expected;
  } kCases[] = {
      {{"--input", "ramp"}, ramp},
      {{"--input", "const:-0.375"}, constant},
      {{"--input-wav", folder.file("noise.wav")}, noise},
      {{"--input-wav", folder.file("pcm.wav")}, pcm},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"--plugin", pass,      "--length", std::to_string(kLength),
                                     "--blocks", "1,37,96", "--wav",    folder.file("out.wav")};
    args.insert(args.end(), c.input.begin(), c.input.end());
    const auto result = run_host(args, folder);
    // An assertion, since out.wav is shared by the cases: after a failed run the file could still
    // hold the previous case's audio.
    ASSERT_EQ(result.status, 0) << c.input[1] << ": " << result.err;
    const float_wav wav = read_back(folder.file("out.wav"));
    ASSERT_EQ(wav.channels.size(), 1u);
    EXPECT_EQ(bits_of(wav.channels[0]), bits_of(c.expected)) << c.input[1];
  }
}

// The level summary is gathered block by block: a crossing that straddles two blocks counts and
// is placed as in one block, and the text is the same for every split.
TEST(VstHost, SummaryIsTheSameWhateverTheBlockSizes) {
  REQUIRE_PLUGIN(pass, "glBars-vst.so");
  temp_folder folder;
  vsthost::wav_audio input;
  // Ten samples of magnitude 1 and a final 0 give an rms of sqrt(10/11) = 0.953463. The last step
  // falls, so it adds no rising crossing, and a period of four samples at 44100 Hz is 11025 Hz.
  input.channels = {{-1.0f, 1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.0f}};
  std::string error;
  ASSERT_TRUE(vsthost::write_float_wav(folder.file("in.wav"), input, error)) << error;
  // Rising crossings at 0.5, 4.5 and 8.5: a period of four samples.
  const std::string expected =
      "rendered 11 samples at 44100 Hz\n  channel 0: peak 1.000000 rms 0.953463 pitch 11025.00 Hz\n";
  // 11 is the single-block case. 1,10 splits the first crossing, between samples 0 and 1; 5,6 and
  // 2,3 split the second, between samples 4 and 5; blocks of 1 split all three.
  for (const char* blocks : {"11", "1,10", "5,6", "1", "2,3"}) {
    const auto result = run_host(
        {"--plugin", pass, "--length", "11", "--blocks", blocks, "--input-wav", folder.file("in.wav")}, folder);
    ASSERT_EQ(result.status, 0) << blocks << ": " << result.err;
    EXPECT_THAT(result.out, HasSubstr(expected)) << blocks;
  }
}

}  // namespace

}  // namespace host_test
