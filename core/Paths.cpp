#include "core/Paths.h"

namespace orvane {

namespace {
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool fileNameChar(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return c == ' ' || c == '!' || (c >= '#' && c <= ')') || (c >= '+' && c <= '.') ||
           isDigit(ch) || c == ';' || c == '=' || c == '@' || isLetter(ch) || c == '[' ||
           c == ']' || c == '^' || c == '_' || c == '{' || c == '}' || c == '~';
}

// First position (1-based) that may hold the separator ending a directory part:
// the root backslash of "C:\" is character 3, the POSIX root "/" is character 1.
int rootEnd(PathStyle style) {
    return style == PathStyle::Windows ? 3 : 1;
}

// A Linux file name may hold any byte but "/" and NUL; control characters are refused too,
// as no one types them. UTF-8 letters pass byte by byte.
bool posixNameChar(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c != 0x7F && c != '/';
}

std::string properPosix(const std::string &s, int minChars) {
    const bool isFile = minChars >= 4;
    const size_t n = s.size();
    if (n < (isFile ? 2u : 1u) || s[0] != '/') return "x";
    for (size_t i = 0; i + 1 < n; ++i)
        if (s[i] == '/' && (s[i + 1] == '/' || s[i + 1] == ' ')) return "x";
    for (size_t i = 1; i < n; ++i)
        if (!posixNameChar(s[i]) && s[i] != '/') return "x";
    return s;
}
} // namespace

PathStyle nativePathStyle() {
#ifdef _WIN32
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

char separatorOf(PathStyle style) {
    return style == PathStyle::Windows ? '\\' : '/';
}

std::string trimSpaces(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.substr(b, e - b);
}

std::int16_t alphaNumeric(const std::string &wString, int strict, int tolerateBackslash,
                          PathStyle style) {
    if (wString.size() != 1) return 0;
    const char c = wString[0];
    if (tolerateBackslash == 1 && c == separatorOf(style)) return 1;
    switch (strict) {
    case 0:
        return fileNameChar(c) ? 1 : 0;
    case 1:
        return (isLetter(c) || isDigit(c)) ? 1 : 0;
    case 2:
        return isLetter(c) ? 1 : 0;
    default:
        return 0;
    }
}

std::string retProperPathAndFln(const std::string &wString, int minChars, PathStyle style) {
    const std::string s = trimSpaces(wString);
    if (style == PathStyle::Posix) return properPosix(s, minChars);
    const int n = static_cast<int>(s.size());
    if (n < minChars || n == 0) return "x";
    auto at = [&](int i) { return s[static_cast<size_t>(i - 1)]; }; // 1-based
    if (!isLetter(at(1))) return "x";
    if (minChars >= 2 && (n < 2 || at(2) != ':')) return "x";
    if (minChars >= 3 && (n < 3 || at(3) != '\\')) return "x";
    if (minChars >= 4 && (n < 4 || at(4) == ' ')) return "x";
    for (int i = min1(minChars - 1); i <= n; ++i) {
        if (i < n && at(i) == '\\' && (at(i + 1) == '\\' || at(i + 1) == ' ')) return "x";
        if (i >= 3 && alphaNumeric(std::string(1, at(i)), 0, 1, style) == 0) return "x";
    }
    return s;
}

std::string retProperFln(const std::string &wString, int minChars, PathStyle style) {
    const std::string s = trimSpaces(wString);
    if (static_cast<int>(s.size()) < minChars) return "x";
    for (char c : s)
        if (!(style == PathStyle::Posix ? posixNameChar(c) : fileNameChar(c))) return "x";
    return s;
}

std::string fieldPath(const std::string &text, PathStyle style, const std::string &home) {
    std::string s = trimSpaces(text);
    if (style == PathStyle::Posix && s.rfind("~/", 0) == 0 && !home.empty())
        s = (home.back() == '/' ? home.substr(0, home.size() - 1) : home) + s.substr(1);
    return s;
}

std::string retProperExt(const std::string &wString) {
    const std::string s = trimSpaces(wString);
    if (s.empty()) return "*";
    for (char c : s)
        if (!isLetter(c)) return "*";
    return s;
}

std::string retPath(const std::string &wString, PathStyle style) {
    const char sep = separatorOf(style);
    for (int i = static_cast<int>(wString.size()); i >= rootEnd(style); --i)
        if (wString[static_cast<size_t>(i - 1)] == sep)
            return wString.substr(0, static_cast<size_t>(i));
    return "";
}

std::string addExt(const std::string &wExt) {
    return wExt.empty() ? std::string() : "." + wExt;
}

int min1(int n) {
    return n < 1 ? 1 : n;
}

std::string retNameNoExt(const std::string &name, PathStyle style) {
    // A leading dot names a hidden file on POSIX systems, not an extension.
    const int lowest = style == PathStyle::Windows ? 3 : 2;
    for (int i = static_cast<int>(name.size()); i >= lowest; --i)
        if (name[static_cast<size_t>(i - 1)] == '.')
            return name.substr(0, static_cast<size_t>(i - 1));
    return name;
}

DerivedOutputs deriveFromInPath(const std::string &inText, int valCopyPath, int valCopyName,
                                PathStyle style) {
    DerivedOutputs out;
    const std::string s = retProperPathAndFln(trimSpaces(inText), 4, style);
    int state = 1;
    std::string fileName;
    if (s != "x") {
        const size_t last = s.find_last_of(separatorOf(style));
        if (s.back() == separatorOf(style)) {
            state = 2;
        } else {
            fileName = last == std::string::npos ? s : s.substr(last + 1);
            state = 0;
        }
    }
    if (state == 0 || state == 2) {
        if (valCopyPath == 1) {
            out.setPath = true;
            out.path = retPath(s, style);
        }
        if (valCopyName == 1 && state == 0) {
            out.setNames = true;
            out.name = retNameNoExt(fileName, style);
        }
    }
    if ((state == 1 || state == 2) && valCopyName == 1) {
        out.setNames = true;
        out.name = "outp";
    }
    return out;
}

} // namespace orvane
