#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace game {

// One running game per documents directory: an advisory lock (flock) on "orvanti.lock" in it,
// held for as long as the object lives. Two games on one directory would each write their own
// record and the last writer would win.
class DocumentsLock {
  public:
    static constexpr const char* kFileName = "orvanti.lock";

    // Takes the lock, creating the directory and the lock file when missing. nullptr with a
    // reason when another game holds it; a directory where no lock file can be made (read-only)
    // gives a lock that holds nothing, and the saves will say what is wrong.
    static std::unique_ptr<DocumentsLock> acquire(const std::filesystem::path& directory,
                                                  std::string& error);
    ~DocumentsLock();
    DocumentsLock(const DocumentsLock&) = delete;
    DocumentsLock& operator=(const DocumentsLock&) = delete;

  private:
    explicit DocumentsLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace game
