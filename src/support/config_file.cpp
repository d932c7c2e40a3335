// Settings files read and replaced directly. See config_file.h.
#include "support/config_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern "C" {
// The installer library's own choice of the user and system odbc.ini
// (exported by libodbcinst, declared only for its own sources).
int _odbcinst_UserINI(char* file_name, int verify);
int _odbcinst_SystemINI(char* file_name, int verify);
}

namespace {

// The two installer calls take no buffer size, so the room has to be fixed in advance; 8192 is
// twice the usual Linux PATH_MAX of 4096.
constexpr size_t INSTALLER_PATH_BUFFER = 8192;

// The carriage return counts as blank, so names and values from a file with CRLF line ends compare
// without it.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// One line of an ini file, as the installer library reads it.
struct IniLine {
    enum Kind { OTHER, SECTION, PROPERTY } kind = OTHER;
    std::string name;   // section or key
    std::string value;  // key's value
};

IniLine classify(const std::string& raw) {
    IniLine l;
    std::string t = trim(raw);
    if (t.empty() || t[0] == '#' || t[0] == ';') return l;
    if (t[0] == '[') {
        size_t close = t.find(']');
        l.kind = IniLine::SECTION;
        // For "[abc]" the bracket is at 4, so 3 characters are taken from position 1. Without a
        // closing bracket the rest of the line is the name.
        l.name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return l;
    }
    // Only the first '=' separates: "a = b=c" gives the name a and the value b=c. A line without
    // one is a key with an empty value.
    size_t eq = t.find('=');
    l.kind = IniLine::PROPERTY;
    l.name = trim(t.substr(0, eq));
    l.value = eq == std::string::npos ? std::string() : trim(t.substr(eq + 1));
    return l;
}

bool same_name(const std::string& a, const char* b) {
    return b && strcasecmp(a.c_str(), b) == 0;
}

// Splits at line feeds only, leaving any carriage return in the line, so that untouched lines can
// be written back byte for byte. "a\nb" and "a\nb\n" both give two lines; final_newline keeps the
// difference.
bool read_lines(const std::string& path, std::vector<std::string>& lines, bool& final_newline) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    final_newline = text.empty() || text.back() == '\n';
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return true;
}

bool has_section(const std::string& path, const char* section) {
    std::vector<std::string> lines;
    bool nl;
    if (!read_lines(path, lines, nl)) return false;
    for (const auto& raw : lines) {
        IniLine l = classify(raw);
        if (l.kind == IniLine::SECTION && same_name(l.name, section)) return true;
    }
    return false;
}

// Write permission as the owner of the store meant it: the system's answer,
// and for root (whom the system lets write anything) a write bit as well.
bool writable(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    // This test must stand beside faccessat, which grants root access even when no write bit is
    // set. AT_EACCESS makes that call use the effective user, the one that writes will run as.
    if ((st.st_mode & 0222) == 0) return false;
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

std::string resolve_file_link(const std::string& path) {
    std::error_code ec;
    // Writers need the target's path because a rename onto a link would replace the link itself
    // and leave the file it names unchanged.
    if (!std::filesystem::is_symlink(path, ec)) return path;
    auto target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target.string();
}

std::string file_defining_dsn(const char* dsn) {
    if (!dsn || !*dsn) return {};
    std::vector<char> buf(INSTALLER_PATH_BUFFER, '\0');
    if (_odbcinst_UserINI(buf.data(), 0) && buf[0] && has_section(buf.data(), dsn))
        return resolve_file_link(buf.data());
    // Wiped so that the user file's path can't pass for the answer of the second call.
    std::fill(buf.begin(), buf.end(), '\0');
    if (_odbcinst_SystemINI(buf.data(), 0) && buf[0] && has_section(buf.data(), dsn))
        return resolve_file_link(buf.data());
    return {};
}

std::optional<std::string> ini_file_value(const std::string& path, const char* section,
                                          const char* key) {
    std::vector<std::string> lines;
    bool nl;
    if (!read_lines(path, lines, nl)) return std::nullopt;
    bool inside = false;
    for (const auto& raw : lines) {
        IniLine l = classify(raw);
        if (l.kind == IniLine::SECTION) {
            // Evaluated at each header, so a repeated section of the same name is searched as
            // well.
            inside = same_name(l.name, section);
        } else if (inside && l.kind == IniLine::PROPERTY && same_name(l.name, key)) {
            // A key present with no value returns an empty string, which differs from the nullopt
            // of an absent key.
            return l.value;
        }
    }
    return std::nullopt;
}

int set_ini_file_value(const std::string& path_in, const char* section, const char* key,
                       const char* value) {
    if (!section || !key || !value) return EINVAL;
    // A value over several lines would become keys of its own.
    if (std::string(value).find_first_of("\r\n") != std::string::npos) return EINVAL;
    const std::string path = resolve_file_link(path_in);
    struct stat st;
    // Taken before the file is replaced, because its mode and owner are needed again for the new
    // file.
    if (stat(path.c_str(), &st) != 0) return errno;
    std::vector<std::string> lines;
    bool final_newline = true;
    if (!read_lines(path, lines, final_newline)) return EACCES;

    const std::string line = std::string(key) + "=" + value;
    bool inside = false, found_section = false, done = false;
    size_t last_in_section = 0;  // index after the section's last key or header
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        IniLine l = classify(lines[i]);
        if (l.kind == IniLine::SECTION) {
            // Only the first section of this name is edited. A key added there is also the one
            // ini_file_value finds first.
            if (inside) break;  // the section ended without the key
            inside = same_name(l.name, section);
            if (inside) {
                found_section = true;
                last_in_section = i + 1;
            }
        } else if (inside && l.kind == IniLine::PROPERTY) {
            if (same_name(l.name, key)) {
                lines[i] = line;
                done = true;
            }
            // Blank lines and comments don't move this index. With "[a]", "x=1", "", "[b]" it goes
            // from 1 to 2, so a new key lands directly after x=1 and before the blank line.
            last_in_section = i + 1;
        }
    }
    if (!found_section) return ENOENT;
    if (!done) lines.insert(lines.begin() + static_cast<long>(last_in_section), line);

    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || final_newline) text += '\n';
    }
    int rc = replace_file(path, text, st.st_mode & 07777);
    // A system odbc.ini rewritten by root keeps its owner (best effort).
    if (rc == 0 && geteuid() == 0) (void)!chown(path.c_str(), st.st_uid, st.st_gid);
    return rc;
}

int replace_file(const std::string& path, const std::string& data, mode_t mode) {
    std::filesystem::path p(path);
    std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    // The folder needs write permission because the temporary file is created and renamed in it,
    // whatever the old file's own mode is.
    if (!writable(folder)) return EACCES;
    // A path that does not exist yet passes, and the rename then creates it.
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return EISDIR;
        if (!writable(path)) return EACCES;
    }
    // Being in the same folder keeps the rename within one file system, where it is atomic.
    std::string tmpl = path + ".tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());  // created 0600, never an existing file
    if (fd < 0) return errno;
    int rc = 0;
    size_t done = 0;
    while (done < data.size() && rc == 0) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A short write just advances done; a write of zero bytes becomes EIO, since retrying it
        // could loop forever.
        if (n <= 0)
            rc = n < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(n);
    }
    // The mode is widened only once the data is complete; until then the file stays private to its
    // owner. Unlike a mode given at creation, this one is not cut by the umask.
    if (rc == 0 && fchmod(fd, mode) != 0) rc = errno;
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (rc == 0 && fsync(fd) != 0) rc = errno;
    // The descriptor is closed on every path, but its error counts only when nothing failed
    // earlier.
    if (close(fd) != 0 && rc == 0) rc = errno;
    if (rc == 0 && rename(name.data(), path.c_str()) != 0) rc = errno;
    if (rc != 0) unlink(name.data());
    return rc;
}
