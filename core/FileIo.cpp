#include "core/FileIo.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {
struct FileCloser {
    std::FILE *f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

bool isRegular(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

long long fileLength(const std::string &path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

bool dirExists(const std::string &path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool readBytes(const std::string &path, long long offset, std::size_t count,
               std::vector<std::uint8_t> &out) {
    out.clear();
    if (!isRegular(path)) return false;
    FileCloser fc{std::fopen(path.c_str(), "rb")};
    if (!fc.f) return false;
    if (offset < 0 || std::fseek(fc.f, static_cast<long>(offset), SEEK_SET) != 0) return false;
    out.resize(count);
    const std::size_t got = std::fread(out.data(), 1, count, fc.f);
    out.resize(got);
    return !std::ferror(fc.f);
}

bool readFile(const std::string &path, std::vector<std::uint8_t> &out) {
    const long long n = fileLength(path);
    if (n < 0) {
        out.clear();
        return false;
    }
    return readBytes(path, 0, static_cast<std::size_t>(n), out) &&
           out.size() == static_cast<std::size_t>(n);
}

bool writeInPlace(const std::string &path, long long offset, const std::uint8_t *data,
                  std::size_t count) {
    if (!isRegular(path) || offset < 0) return false;
    // "r+b" opens for update and never creates or truncates.
    FileCloser fc{std::fopen(path.c_str(), "r+b")};
    if (!fc.f) return false;
    if (std::fseek(fc.f, static_cast<long>(offset), SEEK_SET) != 0) return false;
    if (count && std::fwrite(data, 1, count, fc.f) != count) return false;
    const bool ok = std::fflush(fc.f) == 0;
    const bool closed = std::fclose(fc.f) == 0;
    fc.f = nullptr;
    // The bytes were handed to the file; a failed flush may still have let them through.
    if (count) WriteRecord::note(path);
    return ok && closed;
}

namespace {
// Writes the bytes to a new temporary file beside `path`; its name goes to `tmp`.
bool writeTemporary(const std::string &path, const std::string &bytes, std::string &tmp) {
    if (path.empty() || dirExists(path)) return false;
    tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file 0600; give it the permissions a plain create would.
    if (ok) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(fd, 0666 & ~mask) == 0;
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}
} // namespace

bool writeNewFile(const std::string &path, const std::string &bytes) {
    std::string tmp;
    if (!writeTemporary(path, bytes, tmp)) return false;
    if (std::rename(tmp.c_str(), path.c_str()) == 0) {
        WriteRecord::note(path);
        return true;
    }
    ::unlink(tmp.c_str());
    return false;
}

int writeNewFiles(const std::vector<std::pair<std::string, const std::string *>> &files) {
    std::vector<std::string> tmps;
    for (const auto &[path, bytes] : files) {
        std::string tmp;
        if (!writeTemporary(path, *bytes, tmp)) {
            for (const std::string &t : tmps)
                ::unlink(t.c_str());
            return static_cast<int>(tmps.size());
        }
        tmps.push_back(tmp);
    }
    int failed = -1;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (std::rename(tmps[i].c_str(), files[i].first.c_str()) != 0) {
            ::unlink(tmps[i].c_str());
            if (failed < 0) failed = static_cast<int>(i);
        } else {
            WriteRecord::note(files[i].first);
        }
    return failed;
}

bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa {
    }, sb{};
    if (a.empty() || b.empty() || ::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool removeFile(const std::string &path) {
    return std::remove(path.c_str()) == 0 || fileLength(path) < 0;
}

namespace {
thread_local WriteRecord *innermostRecord = nullptr;
} // namespace

WriteRecord::WriteRecord() : outer_(innermostRecord) {
    innermostRecord = this;
}

WriteRecord::~WriteRecord() {
    innermostRecord = outer_;
}

void WriteRecord::note(const std::string &path) {
    for (WriteRecord *r = innermostRecord; r; r = r->outer_)
        if (std::find(r->files_.begin(), r->files_.end(), path) == r->files_.end())
            r->files_.push_back(path);
}

} // namespace orvane
