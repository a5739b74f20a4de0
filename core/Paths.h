// Path and file-name rules. Windows style uses drive letters ("C:\games\"); POSIX style
// lets the root "/" stand for the letter, colon and backslash, with "/" as separator.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

enum class PathStyle { Windows, Posix };

/// The style of the platform the program runs on.
PathStyle nativePathStyle();
/// The directory separator of a style.
char separatorOf(PathStyle style);

/// 1 when wString is one character of class `strict` (0 file names, 1 alphanumerics,
/// 2 letters), or the separator with tolerateBackslash = 1.
std::int16_t alphaNumeric(const std::string &wString, int strict, int tolerateBackslash,
                          PathStyle style = PathStyle::Windows);
/// The trimmed path when usable, else "x". minChars: 4 for a file, 3 for a directory.
std::string retProperPathAndFln(const std::string &wString, int minChars,
                                PathStyle style = PathStyle::Windows);
/// The trimmed base name, or "x".
std::string retProperFln(const std::string &wString, int minChars = 1,
                         PathStyle style = PathStyle::Windows);
/// A typed path field's text as every rule and job sees it: blanks around it trimmed and, in
/// POSIX style, a leading "~/" standing for the home directory.
std::string fieldPath(const std::string &text, PathStyle style, const std::string &home);
/// The trimmed extension (letters only), or "*".
std::string retProperExt(const std::string &wString);
/// The directory part with its final separator, or "" when there is none after the root.
std::string retPath(const std::string &wString, PathStyle style = PathStyle::Windows);
/// "." and the extension, or "" for an empty one.
std::string addExt(const std::string &wExt);
/// n, or 1 when n < 1.
int min1(int n);
/// The name without its extension; a dot at the first two positions (Windows) or right after
/// the root (POSIX) is no extension dot.
std::string retNameNoExt(const std::string &name, PathStyle style = PathStyle::Windows);
/// Text with leading and trailing spaces removed.
std::string trimSpaces(const std::string &s);

/// What processInPathAndFln derives from an input game path.
struct DerivedOutputs {
    bool setPath = false; // outPathText should become `path`
    std::string path;
    bool setNames = false; // the three base names should become `name`
    std::string name;
};
/// Derivation of output directory and base names from the input game text.
DerivedOutputs deriveFromInPath(const std::string &inText, int valCopyPath, int valCopyName,
                                PathStyle style = PathStyle::Windows);

} // namespace orvane
