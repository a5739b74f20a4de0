// Makes a file or a folder unwritable, also for root (which ignores permission bits): the
// immutable attribute is set when chmod is not enough. Undone when the guard ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace orvane::test {

class Unwritable {
  public:
    explicit Unwritable(std::string path) : path_(std::move(path)) {
        struct stat st {};
        isDir_ = ::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        ::chmod(path_.c_str(), isDir_ ? 0555 : 0444);
#if defined(__linux__)
        if (writable()) immutable_ = setImmutable(true);
#endif
    }
    ~Unwritable() {
#if defined(__linux__)
        if (immutable_) setImmutable(false);
#endif
        ::chmod(path_.c_str(), isDir_ ? 0755 : 0644);
    }
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;

    /// True when the file can still be opened for writing, or a file made in the folder
    /// (the test should then skip).
    bool writable() const {
        if (isDir_) {
            std::string probe = path_ + "/probe.XXXXXX";
            const int fd = ::mkstemp(probe.data());
            if (fd < 0) return false;
            ::close(fd);
            ::unlink(probe.c_str());
            return true;
        }
        std::FILE *f = std::fopen(path_.c_str(), "r+b");
        if (f) std::fclose(f);
        return f != nullptr;
    }

  private:
#if defined(__linux__)
    bool setImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    bool immutable_ = false;
#endif
    std::string path_;
    bool isDir_ = false;
};

} // namespace orvane::test
