// The list of every audio device of the system, as the system reports it.
//
// The list is read in two steps, a size query and then a data query given
// room for as many IDs as the size allowed (whole IDs only; also when that is
// none). The result has exactly that many entries, in the system's order;
// entries the system did not fill (a list that shrank between the two
// queries) are kAudioObjectUnknown (0), and a list that grew is cut to the
// count of the size query. A failing query is reported with its status; a
// failed size query makes no data query, a failed data query returns no IDs.
// Nothing is retried, logged or kept between calls.
#ifndef DORTALUNE_COMMON_DEVICE_IDS_H_
#define DORTALUNE_COMMON_DEVICE_IDS_H_

#include <CoreAudio/AudioHardware.h>

#include <vector>

#include "common/result.h"

namespace dortalune {

// Why the device list could not be read, with the status of the failing call.
class DeviceListError {
 public:
  enum class Case { sizeQueryFailed, dataQueryFailed };

  static DeviceListError sizeQueryFailed(OSStatus status) {
    return DeviceListError(Case::sizeQueryFailed, status);
  }
  static DeviceListError dataQueryFailed(OSStatus status) {
    return DeviceListError(Case::dataQueryFailed, status);
  }

  Case kind() const { return case_; }
  OSStatus status() const { return status_; }

  friend bool operator==(const DeviceListError&, const DeviceListError&) = default;

 private:
  DeviceListError(Case c, OSStatus status) : case_(c), status_(status) {}

  Case case_;
  OSStatus status_;
};

Result<std::vector<AudioObjectID>, DeviceListError> allAudioDeviceIDs();

}  // namespace dortalune

#endif  // DORTALUNE_COMMON_DEVICE_IDS_H_
