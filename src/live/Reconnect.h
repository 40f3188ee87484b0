#pragma once

#include <cstdint>

namespace velmira {

// The waits between attempts to reach a server again after a connection is lost: 2 s, then
// twice the last, up to 30 s, so that a station that comes back is found soon and one
// that stays away is not asked many times a minute.
class ReconnectSchedule {
  public:
    static constexpr int kFirstMs = 2000;
    static constexpr int kLongestMs = 30000;

    // The wait before the next attempt; each call doubles the following one.
    int NextWaitMs() {
        const int wait = next_;
        next_ = next_ >= kLongestMs / 2 ? kLongestMs : next_ * 2;
        return wait;
    }
    // After a connection is made: the next loss starts again at 2 s.
    void Reset() { next_ = kFirstMs; }

  private:
    int next_ = kFirstMs;
};

}  // namespace velmira
