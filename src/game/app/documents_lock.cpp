/*
 * Holds the directory through an open descriptor: acquire opens and locks the file, and the
 * destructor closes it, which releases the lock. The file itself is left in place, since its
 * existence means nothing.
 */
#include "game/app/documents_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace game {

std::unique_ptr<DocumentsLock> DocumentsLock::acquire(const std::filesystem::path& directory,
                                                      std::string& error) {
    const std::filesystem::path path = directory / kFileName;
    // An existing lock file is opened without being changed, so a second game touches nothing.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::error_code ec;
        std::filesystem::create_directories(directory, ec);
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    }
    // The value -1 marks an object that holds no lock; error stays untouched.
    if (fd < 0) return std::unique_ptr<DocumentsLock>(new DocumentsLock(-1));
    // LOCK_NB makes a held lock fail at once instead of waiting for the other game to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno.
        const int reason = errno;
        ::close(fd);
        error = reason == EWOULDBLOCK
                    ? "another game is already running on " + directory.string() +
                          " (close it first, or give this one other --documents)"
                    : "cannot lock " + path.string() + ": " + std::strerror(reason);
        return nullptr;
    }
    return std::unique_ptr<DocumentsLock>(new DocumentsLock(fd));
}

DocumentsLock::~DocumentsLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace game
