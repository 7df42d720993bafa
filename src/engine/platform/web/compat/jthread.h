// std::jthread for a standard library that predates it (Emscripten 3.1.6's libc++ 14), in a
// build without threads: the function runs to its end where the thread would start. The odds
// code starts workers that take blocks from a shared counter, so the first one does them all.
#pragma once

#include <functional>
#include <thread>
#include <utility>
#include <version>

#if !defined(__cpp_lib_jthread)
namespace std {

class jthread {
  public:
    jthread() noexcept = default;
    template <class F, class... Args>
    explicit jthread(F&& f, Args&&... args) {
        std::invoke(std::forward<F>(f), std::forward<Args>(args)...);
    }
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&&) noexcept = default;
    bool joinable() const noexcept { return false; }
    void join() {}
    void detach() {}
    static unsigned hardware_concurrency() noexcept { return 1; }
};

}  // namespace std
#endif
