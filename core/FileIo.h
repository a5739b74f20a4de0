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

/// A whole new file written in pieces, for a file too large to hold whole in memory first: the pieces go to a
/// temporary file beside the target, commit() renames it over the target, and a writer
/// destroyed without a successful commit() removes it again.
class NewFileWriter {
  public:
    explicit NewFileWriter(const std::string &path);
    ~NewFileWriter();
    NewFileWriter(const NewFileWriter &) = delete;
    NewFileWriter &operator=(const NewFileWriter &) = delete;

    /// False once the temporary file could not be made or a piece could not be written.
    bool ok() const { return ok_; }
    void write(const char *data, std::size_t size);
    /// True when every piece was written and the file now stands under its name.
    bool commit();

  private:
    std::string path_;
    std::string tmp_;
    int fd_ = -1;
    bool ok_ = false;
    bool done_ = false;
};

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

} // namespace orvane
