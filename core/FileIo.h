// Small file-system layer: byte reads and in-place writes at absolute offsets, and
// whole new files written through a temporary file so a failure leaves nothing half-written.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

/// Length of a regular file, or -1 when it is missing, unreadable or a directory. Creates nothing.
long long fileLength(const std::string &path);
/// True when the path names an existing directory.
bool dirExists(const std::string &path);
/// Reads up to `count` bytes from `offset`; false when the file cannot be opened or read.
bool readBytes(const std::string &path, long long offset, std::size_t count,
               std::vector<std::uint8_t> &out);
/// Reads the whole file; false when it cannot be opened or read.
bool readFile(const std::string &path, std::vector<std::uint8_t> &out);
/// Overwrites bytes of an existing file in place (never creates or truncates it).
bool writeInPlace(const std::string &path, long long offset, const std::uint8_t *data,
                  std::size_t count);
/// Writes a whole new file: a temporary file beside the target, renamed over it when complete.
bool writeNewFile(const std::string &path, const std::string &bytes);

/// Writes several new files, all or none: each goes to a temporary file beside its target,
/// and only when all are complete are they renamed over their targets (a rename failing after
/// others succeeded cannot be undone). Returns the index of the first file that could not be
/// written, or -1.
int writeNewFiles(const std::vector<std::pair<std::string, const std::string *>> &files);
/// True when both paths name the same directory entry of an existing file (a final symbolic
/// link is not followed: replacing a link leaves what it points to alone).
bool sameFile(const std::string &a, const std::string &b);
/// Deletes a file; true when it is gone.
bool removeFile(const std::string &path);

/// While it lives, notes every file this layer writes on this thread (new files and in-place
/// writes): how a job tells its caller exactly which files it wrote. Records may nest; each
/// notes what is written in its lifetime.
class WriteRecord {
  public:
    WriteRecord();
    ~WriteRecord();
    WriteRecord(const WriteRecord &) = delete;
    WriteRecord &operator=(const WriteRecord &) = delete;
    /// The files written, each once, in the order they were first written.
    const std::vector<std::string> &files() const { return files_; }
    /// Called by the writers above.
    static void note(const std::string &path);

  private:
    WriteRecord *outer_;
    std::vector<std::string> files_;
};

} // namespace orvane
