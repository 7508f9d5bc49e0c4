#pragma once
// What a sound server that stopped answering may cost the program, as the sound code promises it.
// The tests hold these figures rather than the code's own constants, so that a longer wait written
// into the code fails them instead of moving their bounds along.
#include <chrono>

namespace halcyra::test {

inline constexpr std::chrono::milliseconds kPromisedOpenWait{600};      // an input's open
inline constexpr std::chrono::milliseconds kPromisedCloseWait{200};     // an input's close
inline constexpr std::chrono::milliseconds kPromisedListingWait{3000};  // a device listing
inline constexpr std::chrono::milliseconds kPromisedCaptureStopWait{200};   // system audio noticing its stop
inline constexpr std::chrono::milliseconds kPromisedCaptureStartWait{300};  // system audio's start
inline constexpr std::chrono::milliseconds kPromisedSilenceBeforeTold{2000};  // a listening input heard nothing

}  // namespace halcyra::test
