// The machine's DMA controllers and Sound Blaster cards at the port level.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/program_interface.h"
#include "support/sound_capture.h"
#include "support/test_machine.h"

namespace pc {
namespace {

using testing_support::RunFor;
using testing_support::SpeakerCapture;

// The base port is fixed at 220h, and the tests' literal 22xh ports rely on that.
MachineOptions WithCard(SoundBlasterModel model, int irq = 5, int dma8 = 1, int dma16 = 5) {
  MachineOptions options;
  options.soundBlaster = SoundBlasterConfig{model, 0x220, irq, dma8, dma16};
  return options;
}

// The DMA controller takes its 16-bit registers through an 8-bit port, low byte first, and a
// flip-flop remembers which half comes next. Accesses must therefore stay paired: a single stray
// byte would swap the halves of everything after it.
void Write16(std::uint16_t port, std::uint16_t value) {
  Out(port, static_cast<std::uint8_t>(value));
  Out(port, static_cast<std::uint8_t>(value >> 8));
}
std::uint16_t Read16(std::uint16_t port) {
  // The low byte is read in a statement of its own because the operands of | have no fixed order
  // of evaluation, and the two reads must happen low first.
  const std::uint8_t low = In(port);
  return static_cast<std::uint16_t>(low | In(port) << 8);
}

// A source that flips between two levels every 37 µs by itself, as the speaker's cone does;
// parked, it stays at one level from the start.
class Blinker : public OutputMix::EdgeSource {
 public:
  // The blinker registers itself with the mix by reference and unregisters in its destructor, so
  // the mix has to outlive it. Parked, it never has an edge due and sits at 7,000 from time 0;
  // otherwise its first edge comes at 5 µs.
  Blinker(OutputMix& speakers, bool parked)
      : outputMix_(speakers),
        id_(speakers.AddSource(OutputMix::Pan::kCentre, OutputMix::Coupling::kAc)),
        next_(parked ? kNever : 5'000) {
    outputMix_.AddEdgeSource(*this);
    if (parked) outputMix_.SetLevel(id_, 0, 7'000);
  }
  ~Blinker() override { outputMix_.RemoveEdgeSource(*this); }
  TimeNs NextEdge() override { return next_; }
  void TakeEdge(TimeNs at) override {
    on_ = !on_;
    outputMix_.SetLevel(id_, at, on_ ? 9'000 : -3'000);
    // The next edge is counted from this edge's own time, not from when the mix asked for it, so
    // both mixes see the same edges (5 µs, 42 µs, 79 µs) however they step through time.
    next_ = at + 37'000;
  }

 private:
  OutputMix& outputMix_;
  OutputMix::SourceId id_;
  TimeNs next_;
  bool on_ = false;
};

// Runs of changes take shortcuts (a DAC slower than the stream while everything else holds
// still); each must sound exactly as the changes one by one.
TEST(OutputMix, ARunOfChangesSoundsExactlyAsTheChangesOneByOne) {
  // With kMonoOneSource one centred source serves both sides; with kMonoTwoSources a left and a
  // right source always get equal levels.
  enum class Layout { kStereo, kMonoOneSource, kMonoTwoSources };
  enum class Others { kNone, kBlinking, kParked, kParkedUnfiltered, kLoudDirect };
  for (const bool dacPaceOnly : {false, true}) {
    for (const Layout layout : {Layout::kStereo, Layout::kMonoOneSource, Layout::kMonoTwoSources}) {
      for (const Others others : {Others::kNone, Others::kBlinking, Others::kParked,
                                  Others::kParkedUnfiltered, Others::kLoudDirect}) {
        SCOPED_TRACE(testing::Message() << dacPaceOnly << " " << static_cast<int>(layout) << " "
                                        << static_cast<int>(others));
        OutputMix one;
        OutputMix run;
        SpeakerCapture heardOne(one);
        SpeakerCapture heardRun(run);
        // Declared after the mixes so that they are destroyed first, while the mix they unregister
        // from still exists.
        std::optional<Blinker> blinkOne;
        std::optional<Blinker> blinkRun;
        if (others == Others::kBlinking || others == Others::kParked ||
            others == Others::kParkedUnfiltered) {
          blinkOne.emplace(one, others != Others::kBlinking);
          blinkRun.emplace(run, others != Others::kBlinking);
        }
        one.SetAcCoupling(others != Others::kParkedUnfiltered);
        run.SetAcCoupling(others != Others::kParkedUnfiltered);
        if (others == Others::kLoudDirect) {
          // Sums beyond 16 bits, clipped.
          one.SetLevel(one.AddSource(OutputMix::Pan::kLeft, OutputMix::Coupling::kDirect), 0,
                       20'000);
          run.SetLevel(run.AddSource(OutputMix::Pan::kLeft, OutputMix::Coupling::kDirect), 0,
                       20'000);
        }
        const bool stereo = layout == Layout::kStereo;
        const auto pan = [stereo](bool right) {
          return stereo ? (right ? OutputMix::Pan::kRight : OutputMix::Pan::kLeft)
                        : OutputMix::Pan::kCentre;
        };
        const auto add = [&](OutputMix& speakers, bool right) {
          if (layout == Layout::kMonoTwoSources) {
            return speakers.AddSource(right ? OutputMix::Pan::kRight : OutputMix::Pan::kLeft,
                                      OutputMix::Coupling::kDirect);
          }
          return speakers.AddSource(pan(right), OutputMix::Coupling::kDirect);
        };
        const OutputMix::SourceId l1 = add(one, false);
        // Sharing the id is how the one-source layout is expressed, both here and to SetLevels
        // below.
        const OutputMix::SourceId r1 = layout == Layout::kMonoOneSource ? l1 : add(one, true);
        const OutputMix::SourceId l2 = add(run, false);
        const OutputMix::SourceId r2 = layout == Layout::kMonoOneSource ? l2 : add(run, true);

        std::vector<TimeNs> times;
        std::vector<std::int32_t> lefts;
        std::vector<std::int32_t> rights;
        // The generator starts from the same seed for every combination, so a failure repeats
        // exactly. Its unsigned arithmetic wraps at 32 bits by design of the language.
        std::uint32_t state = 7;
        TimeNs t = 1'000;
        for (int i = 0; i < 30'000; ++i) {
          state = state * 1664525u + 1013904223u;
          // The top four bits choose the step: 0 to 3 are the special cases and the other twelve
          // values give the ordinary pace of 22,675 to 22,724 ns. In the DAC pace, 0 and 1 also
          // fall through to the ordinary step.
          const std::uint32_t pick = state >> 28;
          // Mostly a DAC's pace (22,675 ns is 44,100 Hz, 20,834 ns the closest to the stream's
          // period that keeps one change a sample), sometimes a long pause, and in the mixed
          // pace sometimes two changes at once or closer than a period.
          if (pick == 0 && !dacPaceOnly) {
            t += 0;
          } else if (pick == 1 && !dacPaceOnly) {
            t += 9'000;
          } else if (pick == 2) {
            t += 300'000;
          } else if (pick == 3) {
            t += 20'834;
          } else {
            t += 22'675 + (state >> 20) % 50;
          }
          times.push_back(t);
          // The low 16 bits are shifted to the signed range, −32768 to 32767.
          const std::int32_t left = static_cast<std::int32_t>(state % 65536) - 32768;
          lefts.push_back(left);
          rights.push_back(layout == Layout::kMonoTwoSources
                               ? left
                               : static_cast<std::int32_t>((state >> 8) % 65536) - 32768);
        }
        for (std::size_t i = 0; i < times.size(); ++i) {
          one.SetLevel(l1, times[i], lefts[i]);
          // In the one-source layout the right values differ from the left but are not played
          // here, since they would overwrite the left level at the same instant. SetLevels
          // receives both lists, so it has to disregard the right one to match.
          if (r1 != l1) one.SetLevel(r1, times[i], rights[i]);
        }
        // The 20,834 equals the shortest step the DAC pace can generate, and the mixed pace passes
        // 0 because neighbouring changes may share a time. A shorter step added to the generator
        // has to be reflected here.
        const OutputMix::RunFacts facts{dacPaceOnly ? 20'834 : 0, true};
        // The 30,000 changes go over in 300 runs of 100. The total must stay a multiple of 100,
        // because subspan with a count past the end is undefined.
        for (std::size_t i = 0; i < times.size(); i += 100) {
          run.SetLevels(l2, r2, std::span(times).subspan(i, 100), std::span(lefts).subspan(i, 100),
                        std::span(rights).subspan(i, 100), facts);
        }
        // One millisecond past the last change brings its aftermath into the comparison too.
        const TimeNs end = t + kNsPerMillisecond;
        ASSERT_EQ(heardOne.RenderUpTo(end), heardRun.RenderUpTo(end));
        for (std::size_t f = 0; f < heardOne.frames(); ++f) {
          // Equality is exact, with no tolerance, and the assertion stops at the first differing
          // frame and prints its index.
          ASSERT_EQ(heardOne.Left(f), heardRun.Left(f)) << f;
          ASSERT_EQ(heardOne.Right(f), heardRun.Right(f)) << f;
        }
      }
    }
  }
}

TEST(Dma, RegistersReadBackAndTransfersEndAtTerminalCount) {
  Machine machine;
  MachineBinding binding(machine);
  Dma& dma = machine.dma();
  // The bytes 4 to 7 land at 40000h and up, just beyond page 3. A transfer that carried into the
  // page would fetch the 4 from there instead of the byte at 30000h.
  for (int i = 0; i < 8; ++i) machine.memory().Write8(0x3FFFC + i, static_cast<std::uint8_t>(i));

  // Channel 3, byte mode: address FFFCh of page 3 wraps inside its 64 KiB page.
  Out(0x0C, 0);
  Out(0x0B, 0x4B);  // single, increment, no auto-initialise, read, channel 3
  Write16(0x06, 0xFFFC);
  Write16(0x07, 5);  // six bytes
  Out(0x82, 0x03);
  EXPECT_EQ(In(0x0F) & 0x0F, 0x0F) << "all masked after power-on but the cascade's controller";
  Out(0x0A, 3);
  EXPECT_EQ(In(0x0F) & 0x08, 0);
  std::uint8_t bytes[8] = {};
  EXPECT_EQ(dma.Read(3, bytes, 4), 4u);
  // Four transfers move the address from FFFCh to 0000h and the count from 5 to 1. The count
  // register holds one less than the transfers left, so two remain.
  EXPECT_EQ(Read16(0x06), 0x0000);
  EXPECT_EQ(Read16(0x07), 1);
  EXPECT_EQ(dma.Read(3, bytes + 4, 4), 2u) << "terminal count after six";
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[3], 3);
  EXPECT_EQ(bytes[4], machine.memory().Read8(0x30000));
  // Without auto-initialise the channel masks itself at terminal count.
  EXPECT_TRUE(dma.channel(3).masked);
  EXPECT_EQ(In(0x08) & 0x0F, 0x08);
  EXPECT_EQ(In(0x08) & 0x0F, 0x00) << "reading the status clears the terminal counts";

  // Channel 6, word mode with auto-initialise: the address counts words, the page bit 0 is
  // not an address bit, and the count reloads at terminal count.
  for (int i = 0; i < 4; ++i)
    machine.memory().Write16(0x60000 + 2 * i, static_cast<std::uint16_t>(0x1111 * (i + 1)));
  // The second controller's ports lie two apart: D8h clears its flip-flop, D6h sets the mode and
  // D4h the mask. Its channel 2 is the machine's channel 6.
  Out(0xD8, 0);
  Out(0xD6, 0x5A);
  Write16(0xC8, 0x0000);
  Write16(0xCA, 1);
  Out(0x89, 0x07);  // page 6 (bit 0 ignored): 60000h
  Out(0xD4, 2);
  std::uint8_t words[10] = {};
  // For a 16-bit channel the count passed and returned is in words, so five of them fill the ten
  // bytes.
  EXPECT_EQ(dma.Read(6, words, 5), 5u);
  EXPECT_EQ(words[0] | words[1] << 8, 0x1111);
  EXPECT_EQ(words[2] | words[3] << 8, 0x2222);
  EXPECT_EQ(words[4] | words[5] << 8, 0x1111) << "reloaded";
  EXPECT_FALSE(dma.channel(6).masked);
  // Five words over a block of two end one word into the third pass: the count has gone from 1 to
  // 0 and the address stands at 1, counted in words.
  EXPECT_EQ(Read16(0xCA), 0);
  EXPECT_EQ(Read16(0xC8), 0x0001);

  // Master clear masks the four channels of its controller.
  Out(0xDA, 0);
  EXPECT_TRUE(dma.channel(6).masked);
  EXPECT_FALSE(dma.Ready(6));
}

TEST(SoundBlasterDsp, AnswersItsResetAfterTheFirmwareStarts) {
  Machine machine(WithCard(SoundBlasterModel::kSb16));
  MachineBinding binding(machine);
  Out(0x226, 1);
  Out(0x226, 0);  // held for 1 µs: too short to notice
  EXPECT_EQ(In(0x22E), 0x7F);
  EXPECT_EQ(In(0x22C), 0x7F);

  Out(0x226, 1);
  EXPECT_EQ(In(0x22C) & 0x80, 0x80) << "busy while held";
  // These reads only pass time: each port access moves the virtual clock, which holds the reset
  // long enough to be noticed.
  In(0x226);
  In(0x226);
  const TimeNs released = machine.clock().Now();
  Out(0x226, 0);
  int polls = 0;
  while ((In(0x22E) & 0x80) == 0) ++polls;
  // The poll that found the answer has added its own access time to the clock, so one access is
  // taken off again.
  EXPECT_EQ(machine.clock().Now() - pc::Machine::kPortAccessNs - released, SbDsp::kResetAnswerNs);
  // Counts the failed polls only; the read that ends the loop is not included.
  EXPECT_EQ(polls, 39);
  EXPECT_EQ(In(0x22A), 0xAA);
  EXPECT_EQ(In(0x22C), 0x7F);
  // E1h asks for the DSP's version, which comes back as two bytes, major number first.
  Out(0x22C, 0xE1);
  EXPECT_EQ(In(0x22A), 4);
  EXPECT_EQ(In(0x22A), 5);
}

// The SB Pro reads its master back with the low bit of each nibble set (F2h gives F3h) and drops
// the microphone's lowest bit (5 gives 4). The SB 16 returns both as written. On either chip the
// output register reads 11h after a 0. The two older cards have no mixer, so nothing answers and
// the port reads FFh.
TEST(SoundBlasterMixer, ReadsBackAsEachChipDoes) {
  struct Case {
    SoundBlasterModel model;
    std::uint8_t master, mic, input, output;
  };
  // Written: master F2h, microphone 5, input 6, output 0.
  const Case cases[] = {
      {SoundBlasterModel::kSbPro, 0xF3, 0x04, 0x06, 0x11},
      {SoundBlasterModel::kSb16, 0xF2, 0x05, 0x06, 0x11},
      {SoundBlasterModel::kSb20, 0xFF, 0xFF, 0xFF, 0xFF},
      {SoundBlasterModel::kSb, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    Machine machine(WithCard(c.model));
    MachineBinding binding(machine);
    const auto write = [](std::uint8_t index, std::uint8_t value) {
      Out(0x224, index);
      Out(0x225, value);
    };
    const auto read = [](std::uint8_t index) {
      Out(0x224, index);
      return In(0x225);
    };
    write(0x22, 0xF2);
    write(0x0A, 0x05);
    write(0x0C, 0x06);
    write(0x0E, 0x00);
    EXPECT_EQ(read(0x22), c.master);
    EXPECT_EQ(read(0x0A), c.mic);
    EXPECT_EQ(read(0x0C), c.input);
    EXPECT_EQ(read(0x0E), c.output);
  }
}

// Sends a command and its parameters back to back, without polling the busy bit between bytes. It
// needs a bound machine with the card at 220h.
void DspCommand(std::initializer_list<std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) Out(0x22C, b);
}

TEST(SoundBlasterDac, DirectWritesSoundWhileTheLoudspeakerIsOnBelowTheSb16) {
  for (const SoundBlasterModel model : {SoundBlasterModel::kSbPro, SoundBlasterModel::kSb16}) {
    Machine machine(WithCard(model));
    MachineBinding binding(machine);
    testing_support::MixerWideOpen(machine);
    // The DAC's levels as they reach the amplifier, before its coupling.
    machine.outputMix().SetAcCoupling(false);
    SpeakerCapture capture(machine.outputMix());
    std::vector<std::int16_t> tapped;
    machine.soundBlaster()->tap().SetSink(
        [&](TimeNs, std::span<const std::int16_t> f) { tapped.push_back(f[0]); });
    DspCommand({0x10, 0xC0});
    RunFor(machine, kNsPerMillisecond);
    DspCommand({0xD1, 0x10, 0x40});
    RunFor(machine, kNsPerMillisecond);
    DspCommand({0xD3});
    RunFor(machine, kNsPerMillisecond);
    capture.RenderUpTo(machine.clock().Now());
    const bool sb16 = model == SoundBlasterModel::kSb16;
    // An unsigned sample has its midpoint at 80h, so C0h is 64 steps up, each worth 256. Frames
    // 24, 72 and 120 are the middles of the three one-millisecond phases at 48 frames a
    // millisecond.
    EXPECT_EQ(capture.Left(24), sb16 ? 64 * 256 : 0) << "off since power-on below the SB 16";
    EXPECT_EQ(capture.Right(72), -64 * 256);
    EXPECT_EQ(capture.Left(120), sb16 ? -64 * 256 : 0);
    // The tap gets the bytes written whether or not the loudspeaker lets them through, hence the
    // same list for both models.
    EXPECT_EQ(tapped, (std::vector<std::int16_t>{0xC0, 0x40}));
  }
}

// A card played by direct writes together with the printer ports' DACs, as a player sends
// "SB + DAC on LPT": the card is heard on the left and one port's DAC on the right, until the
// card plays by DMA or the ports go on without it.
TEST(CardLptPair, TheCardIsTheLeftSideAndTheLptDacTheRightWhilePlayedTogether) {
  Machine machine(WithCard(SoundBlasterModel::kSb16));
  MachineBinding binding(machine);
  testing_support::MixerWideOpen(machine);
  machine.outputMix().SetAcCoupling(false);
  SpeakerCapture capture(machine.outputMix());
  int frame = 0;
  testing_support::StartTimerFrames(54, [&frame] {
    const int f = frame++;
    // The phase limits, in frames, and the check times below, in milliseconds, are tied together
    // by the timer rate. Changing the rate or either set means checking that 30, 130 and 170 ms
    // still fall inside their phases.
    const bool portsOnly = f >= 1000 && f < 3000;
    if (f >= 4000) return;
    // From frame 999 on the card is sent its midpoint. A direct write holds, so this last value
    // before the ports go on alone keeps the card silent meanwhile, and it is why the left side is
    // 0 in the third check.
    if (!portsOnly) DspCommand({0x10, static_cast<std::uint8_t>(f < 999 ? 0xC0 : 0x80)});
    const std::uint8_t port = portsOnly ? 0x60 : 0x40;
    // Both ports get the same byte, so the channel means show which DACs are heard: 40h is −64 *
    // 256 and 60h is −32 * 256.
    Out(0x378, port);
    Out(0x278, port);
  });
  struct Check {
    TimeNs until;
    double left, right;
    const char* what;
  };
  for (const Check& c : {Check{30, 64 * 256, -64 * 256, "together: card left, LPT2 right"},
                         Check{130, -32 * 256, -32 * 256, "the ports alone: both heard"},
                         Check{170, 0, -64 * 256, "together again"}}) {
    // The check times count from the machine's start, so the time already passed is subtracted.
    RunFor(machine, c.until * kNsPerMillisecond - machine.clock().Now());
    const std::size_t frames = capture.RenderUpTo(machine.clock().Now());
    // The mean covers the last 480 frames, 10 ms, well clear of the change of phase.
    EXPECT_EQ(capture.Mean(0, frames - 480, frames), c.left) << c.what;
    EXPECT_EQ(capture.Mean(1, frames - 480, frames), c.right) << c.what;
  }
  // A DMA transfer (here of silence) makes the card a card of its own: LPT1's DAC is back.
  RunFor(machine, 20 * kNsPerMillisecond);
  DspCommand({0x80, 0x10, 0x00});
  RunFor(machine, 20 * kNsPerMillisecond);
  const std::size_t frames = capture.RenderUpTo(machine.clock().Now());
  // The timer frames have ended by now and both ports still hold 40h, so each side carries its
  // port's level.
  EXPECT_EQ(capture.Mean(0, frames - 480, frames), -64 * 256);
  EXPECT_EQ(capture.Mean(1, frames - 480, frames), -64 * 256);
}

int interrupts = 0;
// Ends the interrupt at the controller but does not read 22Eh, so the card itself stays
// unacknowledged. The next test depends on that.
void CountingHandler() {
  ++interrupts;
  Out(0x20, 0x20);
}

TEST(SoundBlasterDac, AnUnacknowledgedBlockHoldsTheLineHighAndHidesTheNextEnd) {
  Machine machine(WithCard(SoundBlasterModel::kSb16));
  MachineBinding binding(machine);
  interrupts = 0;
  dos::SetVector(0x0D, HandlerAddress(CountingHandler));
  Out(0x21, static_cast<std::uint8_t>(In(0x21) & ~0x20));
  // Silence blocks of 10 samples at 10,000 Hz, auto-initialised through the DMA's 8-bit
  // channel: C6h with a channel that always delivers.
  Out(0x0B, 0x59);
  Out(0x0A, 1);
  // The time constant is 256 minus the sample period in microseconds: 156 means 100 µs, or 10,000
  // Hz. The length is sent as one less than the samples, low byte first, so 9 makes blocks of 1
  // ms.
  DspCommand({0x40, 156, 0xC6, 0x00, 9, 0});
  RunFor(machine, 3500 * kNsPerMicrosecond);
  EXPECT_EQ(interrupts, 1) << "blocks at 1, 2 and 3 ms: the line never fell";
  // Reading 22Eh acknowledges the card and lets the line fall. The controller triggers on a rising
  // edge, so the block end at 4 ms can now be seen.
  In(0x22E);
  RunFor(machine, kNsPerMillisecond);
  EXPECT_EQ(interrupts, 2);
}

TEST(SoundBlasterDac, WaitsForItsChannelAndGoesOnWhenItIsReady) {
  Machine machine(WithCard(SoundBlasterModel::kSbPro, 7, 3, 3));
  MachineBinding binding(machine);
  std::vector<std::int16_t> tapped;
  machine.soundBlaster()->tap().SetSink(
      [&](TimeNs, std::span<const std::int16_t> f) { tapped.push_back(f[0]); });
  interrupts = 0;
  dos::SetVector(0x0F, HandlerAddress(CountingHandler));
  Out(0x21, static_cast<std::uint8_t>(In(0x21) & ~0x80));
  machine.memory().Write8(0x1000, 0x90);
  machine.memory().Write8(0x1001, 0x70);
  // Two bytes at 20,000 Hz from a channel still masked.
  DspCommand({0x40, 206, 0x14, 1, 0});
  RunFor(machine, 10 * kNsPerMillisecond);
  machine.soundBlaster()->dac().RenderTo(machine.clock().Now());
  EXPECT_TRUE(machine.soundBlaster()->dac().Waiting());
  EXPECT_EQ(interrupts, 0);
  Out(0x0B, 0x4B);
  Write16(0x06, 0x1000);
  // After this one byte the channel reaches terminal count and masks itself, leaving the DAC
  // waiting in the middle of its block.
  Write16(0x07, 0);  // one byte only
  Out(0x82, 0);
  Out(0x0A, 3);
  RunFor(machine, 10 * kNsPerMillisecond);
  EXPECT_EQ(interrupts, 0) << "the second byte never came";
  // Only the count is written again. The address has already moved on to 1001h, where the 70h
  // lies, and the channel must be unmasked once more.
  Write16(0x07, 0);
  Out(0x0A, 3);
  RunFor(machine, 50 * kNsPerMicrosecond);
  EXPECT_EQ(interrupts, 1);
  EXPECT_FALSE(machine.soundBlaster()->dac().Running());
  EXPECT_EQ(tapped, (std::vector<std::int16_t>{0x90, 0x70}));
}

// A probe's byte is not held as an offset: the DAC keeps the last sample for one tick past the
// block's end (time for a program's next block), then rests at its midpoint; a direct write
// holds.
TEST(SoundBlasterDac, AfterATransferTheDacHoldsOneTickThenRests) {
  Machine machine(WithCard(SoundBlasterModel::kSb16));
  MachineBinding binding(machine);
  // The DAC's levels as they reach the amplifier, before its coupling.
  machine.outputMix().SetAcCoupling(false);
  SpeakerCapture capture(machine.outputMix());
  std::vector<std::int16_t> tapped;
  machine.soundBlaster()->tap().SetSink(
      [&](TimeNs, std::span<const std::int16_t> f) { tapped.push_back(f[0]); });
  machine.memory().Write8(0x1000, 0xC0);
  machine.memory().Write8(0x1001, 0xC0);
  Out(0x0C, 0);
  Out(0x0B, 0x49);
  Write16(0x02, 0x1000);
  Write16(0x03, 1);
  Out(0x83, 0);
  Out(0x0A, 1);
  // Two bytes at 20,000 Hz: they play for 100 µs, the block ends, one more tick holds.
  DspCommand({0x40, 206, 0x14, 1, 0});
  const TimeNs start = machine.clock().Now();
  RunFor(machine, kNsPerMillisecond);
  // Turns a time after the command into a frame index at 48 frames a millisecond, rounding down.
  // The start is added because the capture counts from the machine's beginning.
  const auto frameAt = [start](TimeNs after) {
    return static_cast<std::size_t>((start + after) * 48 / kNsPerMillisecond);
  };
  capture.RenderUpTo(machine.clock().Now());
  // With 50 µs a sample, 20 µs lies in the first one, 120 µs in the tick held after the end, and
  // 200 µs past it.
  EXPECT_EQ(capture.Left(frameAt(20'000)), 64 * 256);
  EXPECT_EQ(capture.Left(frameAt(120'000)), 64 * 256) << "held for one tick past the end";
  EXPECT_EQ(capture.Left(frameAt(200'000)), 0) << "at rest";
  EXPECT_EQ(capture.Right(frameAt(900'000)), 0);
  DspCommand({0x10, 0x40});
  const TimeNs direct = machine.clock().Now() - start;
  RunFor(machine, kNsPerMillisecond);
  capture.RenderUpTo(machine.clock().Now());
  EXPECT_EQ(capture.Left(frameAt(direct + 900'000)), -64 * 256) << "a direct write holds";
  // Neither the held tick nor the return to the midpoint shows up at the tap as a sample.
  EXPECT_EQ(tapped, (std::vector<std::int16_t>{0xC0, 0xC0, 0x40}));
}

TEST(SoundBlasterDac, TheInputFillsMemoryWithSilenceAndInterrupts) {
  Machine machine(WithCard(SoundBlasterModel::kSbPro));
  MachineBinding binding(machine);
  // Twelve bytes are prepared and ten recorded, so the 11h at 500Ah shows that the transfer
  // stopped where it should.
  for (int i = 0; i < 12; ++i) machine.memory().Write8(0x5000 + i, 0x11);
  Out(0x0B, 0x45);  // single, write (device to memory), channel 1
  Write16(0x02, 0x5000);
  Write16(0x03, 9);
  Out(0x83, 0);
  Out(0x0A, 1);
  DspCommand({0x40, 206, 0x24, 9, 0});
  RunFor(machine, kNsPerMillisecond);
  // 80h is the midpoint of unsigned 8-bit sound, which is silence.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(machine.memory().Read8(0x5000 + i), 0x80) << i;
  EXPECT_EQ(machine.memory().Read8(0x500A), 0x11);
  EXPECT_TRUE(machine.soundBlaster()->InterruptPending());
}

// A global because the handler is a lambda without captures.
bool line2Seen = false;
TEST(SoundBlasterIrq, ACardOnIrq2ReachesLine2sVectorThroughTheBios) {
  Machine machine(WithCard(SoundBlasterModel::kSb, 2));
  MachineBinding binding(machine);
  line2Seen = false;
  dos::SetVector(0x0A, HandlerAddress([] {
                   line2Seen = true;
                   In(0x22E);
                   Out(0x20, 0x20);
                 }));
  // Command 80h plays silence without any DMA; length 0 is a single sample, so the interrupt comes
  // within the millisecond.
  DspCommand({0x40, 206, 0x80, 0, 0});
  RunFor(machine, kNsPerMillisecond);
  EXPECT_TRUE(line2Seen);
  EXPECT_EQ(machine.pic().slave().isr(), 0) << "the BIOS ended it at the second controller";
  EXPECT_EQ(machine.pic().master().isr(), 0);
}

TEST(CardOption, TakesEveryJumperSettingAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    SoundBlasterConfig config;
  };
  // The config lists model, port, IRQ, 8-bit and 16-bit DMA. Ports are read as hexadecimal with or
  // without 0x. For cards below the SB 16 the 16-bit channel follows the 8-bit one (dma=3 gives 3,
  // 3). On the SB 16, hdma=1 is taken because it equals the 8-bit channel, while hdma=3 beside the
  // default dma=1 is refused.
  const Case cases[] = {
      {"sb16", true, {SoundBlasterModel::kSb16, 0x220, 5, 1, 5}},
      {"sbpro,port=0x240,irq=10,dma=3", true, {SoundBlasterModel::kSbPro, 0x240, 10, 3, 3}},
      {"sb,port=260,irq=2,dma=0", true, {SoundBlasterModel::kSb, 0x260, 2, 0, 0}},
      {"sb20,irq=7", true, {SoundBlasterModel::kSb20, 0x220, 7, 1, 1}},
      {"sb16,hdma=1", true, {SoundBlasterModel::kSb16, 0x220, 5, 1, 1}},
      {"sb16,irq=3,dma=3,hdma=7", true, {SoundBlasterModel::kSb16, 0x220, 3, 3, 7}},
      {"none", true, {SoundBlasterModel::kNone, 0x220, 5, 1, 1}},
      {"gus", false, {}},
      {"sb16,port=0x270", false, {}},
      {"sb16,port=0x225", false, {}},
      {"sb16,irq=4", false, {}},
      {"sb16,dma=2", false, {}},
      {"sb16,hdma=4", false, {}},
      {"sb16,hdma=3", false, {}},
      {"sb16,irq=", false, {}},
      {"sb16,volume=3", false, {}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto config = ParseSoundBlasterConfig(c.text, error);
    EXPECT_EQ(config.has_value(), c.ok) << c.text;
    // A failed EXPECT does not end the test, so an empty result must be kept from being
    // dereferenced here.
    if (config && c.ok) {
      EXPECT_EQ(*config, c.config) << c.text;
    }
    // A refusal has to come with a message; the config in a refused row is never compared.
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

}  // namespace
}  // namespace pc
