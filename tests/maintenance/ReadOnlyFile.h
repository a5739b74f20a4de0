// Makes a test file unwritable, also for root (which ignores permission bits): the
// immutable attribute is tried when chmod is not enough. Undone when the guard ends.
#pragma once

#include <cstdio>
#include <string>
#include <sys/stat.h>
#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace orvane::test {

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : path_(std::move(path)) {
        ::chmod(path_.c_str(), 0444);
#if defined(__linux__)
        if (writable()) immutable_ = setImmutable(true);
#endif
    }
    ~ReadOnlyFile() {
#if defined(__linux__)
        if (immutable_) setImmutable(false);
#endif
        ::chmod(path_.c_str(), 0644);
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    /// True when the file can still be opened for writing (the test should then skip).
    bool writable() const {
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
};

} // namespace orvane::test
