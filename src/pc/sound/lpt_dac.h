#pragma once

#include <cstdint>
#include <string>

#include "pc/chips/parallel_port.h"
#include "pc/sound/output_mix.h"
#include "pc/sound/sound_tap.h"

namespace pc {

// An 8-bit resistor-ladder DAC on a parallel port's data lines: unsigned bytes, 128 at rest.
class LptDac : public ParallelPortDevice {
 public:
  LptDac(OutputMix& mix, OutputMix::Pan pan, std::string tapName);
  ~LptDac() override;
  LptDac(const LptDac&) = delete;
  LptDac& operator=(const LptDac&) = delete;

  void DataWritten(TimeNs now, std::uint8_t data) override;
  // Unplugged (another attachment has the data lines), it rests at zero; its tap still hears
  // every byte the data lines carry.
  void SetConnected(TimeNs now, bool connected);
  bool Connected() const { return connected_; }
  // Beside a card played as a DAC, the card takes this DAC's side (card_lpt_pair.h).
  void SetSteppedAside(TimeNs now, bool aside);
  bool Heard() const { return connected_ && !steppedAside_; }
  // Told of every byte the data lines bring (null: nobody).
  using WriteListener = void (*)(void* listener, TimeNs now);
  void SetWriteListener(WriteListener listener, void* context) {
    writeListener_ = listener;
    listenerContext_ = context;
  }
  std::uint8_t Value() const { return data_; }
  SoundTap& tap() { return tap_; }

  static constexpr std::int32_t LevelOf(std::uint8_t byte) {
    return (static_cast<std::int32_t>(byte) - 128) * (OutputMix::kFullScale / 128);
  }

 private:
  OutputMix& outputMix_;
  OutputMix::SourceId source_;
  SoundTap tap_;
  WriteListener writeListener_ = nullptr;
  void* listenerContext_ = nullptr;
  std::uint8_t data_ = 0x80;
  bool connected_ = true;
  bool steppedAside_ = false;
};

}  // namespace pc
