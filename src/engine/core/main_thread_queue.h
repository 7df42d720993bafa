#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work finished on another thread (an HTTP answer, say) is posted here and run on the main
// thread at the start of the next frame, in the order posted. post() may be called from any
// thread; drain() only from the main thread.
class MainThreadQueue {
  public:
    void post(std::function<void()> work);
    // Runs everything posted before the call; work posted while draining waits for the next.
    void drain();
    bool empty() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace engine
