/*
 * Lends out at most size connections, opening them on demand: idle ones are reused first, and
 * missing_ counts those that may still be opened.
 */
#include "db.h"

namespace orvanti::server {

Pool::Pool(Factory factory, int size) : factory_(std::move(factory)), missing_(size) {}

Pool::Lease Pool::acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty() || missing_ > 0; });
    if (!idle_.empty()) {
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(conn));
    }
    --missing_;
    // The slot is already taken, so a slow connect need not hold the mutex.
    lock.unlock();
    try {
        return Lease(*this, factory_());
    } catch (...) {
        std::lock_guard relock(mutex_);
        ++missing_;
        available_.notify_one();
        throw;
    }
}

void Pool::give_back(std::unique_ptr<Connection> conn) {
    std::lock_guard lock(mutex_);
    if (conn)
        idle_.push_back(std::move(conn));
    else
        ++missing_;
    available_.notify_one();
}

}  // namespace orvanti::server
