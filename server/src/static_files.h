#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "net.h"

namespace orvanti::server {

// Static files of one directory (a web build), for GET and HEAD. Nothing outside the directory
// is ever served: not through "..", not through percent-encoding, not through a symbolic link
// that leads out. Compressible files are sent gzip'd to clients that accept it, compressed once
// per version of the file and kept.
class StaticFiles {
  public:
    explicit StaticFiles(const std::filesystem::path& root);
    void serve(const Request& req, Response& res);

    static std::string mime_type(const std::string& extension);

  private:
    struct Cached {
        std::filesystem::file_time_type mtime;
        uintmax_t size = 0;
        std::string plain, gzip;  // gzip empty: not worth compressing
    };

    std::filesystem::path root_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Cached>> cache_;
    size_t cached_bytes_ = 0;
};

}  // namespace orvanti::server
