// Until the Sound Blaster driver exists, the card side of the playback driver answers that there
// is no card to drive and does nothing. The Sound Blaster driver replaces this file.
#include "engine/card_output.h"

bool CardOutputAvailable() {
  return false;
}
void StartCardOutput() {}
void StopCardOutput(bool restoreOutputRegister) {
  (void)restoreOutputRegister;
}
void ResetCardDsp() {}
void CardDirectOutput(std::uint8_t value) {
  (void)value;
}
