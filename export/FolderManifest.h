// What an export wrote into its folder, kept there as a small text file, so that the next
// export into the same folder replaces or removes only those files, and only as it left them.
#pragma once

#include <map>
#include <string>

namespace orvane {

struct FolderManifest {
    /// The manifest's own file name in the folder.
    static const char *const kFileName;

    /// File name (no folder) -> fingerprint of the bytes the export wrote.
    std::map<std::string, std::string> files;

    /// The manifest of dir (with a final separator); empty when there is none. Entries that
    /// name anything but a plain file of the folder are dropped.
    static FolderManifest read(const std::string &dir);
    /// The manifest's text.
    std::string text() const;
};

/// Size and FNV-1a hash of the bytes, as the manifest records them.
std::string fingerprint(const std::string &bytes);
/// The fingerprint of a file as it is now; "" when it cannot be read.
std::string fingerprintOfFile(const std::string &path);

} // namespace orvane
