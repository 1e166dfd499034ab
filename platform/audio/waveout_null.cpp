// The silent backend: plays nothing, at the format's rate on the platform clock.
#include "platform/audio/waveout_device.h"

namespace platform::waveout {
namespace {

class NullDevice final : public ClockPacedDevice {
 public:
  using ClockPacedDevice::ClockPacedDevice;
  ~NullDevice() override = default;

 protected:
  void played(const std::uint8_t*, std::size_t, Heard) override {}
};

}  // namespace

std::unique_ptr<Device> make_null_device(const WaveFormat& f, ThreadId notify,
                                         std::uintptr_t instance) {
  return std::make_unique<NullDevice>(f, notify, instance);
}

}  // namespace platform::waveout
