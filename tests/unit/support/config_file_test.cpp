// Settings files read and replaced directly: one key of one odbc.ini section
// rewritten with every other line kept, the file that defines a data source,
// and the refusals (read-only file or folder, missing section, a value over
// several lines).
#include "support/config_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Each instance owns a new directory and deletes it with its contents on scope exit, so one case
// cannot see files left by another.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the generated name over the six X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/cv_config_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        // With an error_code argument these calls report failure through ec instead of throwing;
        // an exception leaving a destructor would end the test program.
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
};

// Reads the file unchanged, so a missing final line feed shows up in comparisons. A file that
// cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before the caller changes modes or reads the file.
    std::ofstream(path) << text;
}

}  // namespace

TEST(ConfigFile, OneKeyRewrittenEveryOtherLineKept) {
    struct Case {
        const char* name;
        const char* before;
        const char* section;
        const char* after;  // with value "NEW" for key refresh_token
    } cases[] = {
        {"key replaced, any case, spaces around =",
         "# mine\n[A]\nDriver = x\nRefresh_Token = old\nuri = u\n\n[B]\nrefresh_token=b\n", "a",
         "# mine\n[A]\nDriver = x\nrefresh_token=NEW\nuri = u\n\n[B]\nrefresh_token=b\n"},
        {"key added after the section's last key", "[A]\nDriver = x\n; note\n\n[B]\nDriver = y\n",
         "A", "[A]\nDriver = x\nrefresh_token=NEW\n; note\n\n[B]\nDriver = y\n"},
        {"last section without a final line feed", "[A]\nx=1\n[B]\nrefresh_token = b", "B",
         "[A]\nx=1\n[B]\nrefresh_token=NEW"},
        {"only the first of two lines of the key", "[A]\nrefresh_token=1\nrefresh_token=2\n", "A",
         "[A]\nrefresh_token=NEW\nrefresh_token=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        std::string file = d.path + "/odbc.ini";
        put(file, c.before);
        // The mode is set explicitly because the one given at creation depends on the umask. A
        // rewrite that creates a new file and does not carry the mode over would fail the check
        // below.
        chmod(file.c_str(), 0640);
        ASSERT_EQ(set_ini_file_value(file, c.section, "refresh_token", "NEW"), 0);
        EXPECT_EQ(slurp(file), c.after);
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also holds.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        // Looking the key up in capitals checks that reading ignores case too. A missing value
        // becomes "?", which fails as a plain mismatch.
        EXPECT_EQ(ini_file_value(file, c.section, "REFRESH_TOKEN").value_or("?"), "NEW");
        // Nothing is left beside it.
        int files = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(d.path)) ++files;
        EXPECT_EQ(files, 1);
    }
}

TEST(ConfigFile, RefusalsLeaveTheFileAsItWas) {
    const std::string text = "[A]\nrefresh_token=old\n";
    // Each row breaks one condition and keeps the others valid, so the expected errno value can
    // come from that condition alone.
    struct Case {
        const char* name;
        const char* section;
        const char* value;
        mode_t file_mode;
        mode_t folder_mode;
        int error;
    } cases[] = {
        {"no such section", "Z", "v", 0600, 0700, ENOENT},
        {"value over two lines", "A", "v\nuri=evil", 0600, 0700, EINVAL},
        {"read-only file", "A", "v", 0400, 0700, EACCES},
        {"read-only folder", "A", "v", 0600, 0500, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        // The file sits in a subfolder whose mode can be changed while the directory owned by
        // TempDir stays writable.
        std::string folder = d.path + "/f";
        mkdir(folder.c_str(), 0700);
        std::string file = folder + "/odbc.ini";
        put(file, text);
        // Both modes are applied after put, because no file could be created in a folder that is
        // already 0500.
        chmod(file.c_str(), c.file_mode);
        chmod(folder.c_str(), c.folder_mode);
        EXPECT_EQ(set_ini_file_value(file, c.section, "refresh_token", c.value), c.error);
        // The folder must be writable again before TempDir goes out of scope: its destructor
        // restores permissions on the top directory only.
        chmod(folder.c_str(), 0700);
        EXPECT_EQ(slurp(file), text);
    }
}

TEST(ConfigFile, LinkedFileIsRewrittenWhereItLives) {
    TempDir d;
    std::string real = d.path + "/real.ini", link = d.path + "/odbc.ini";
    put(real, "[A]\nrefresh_token=old\n");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(set_ini_file_value(link, "A", "refresh_token", "new"), 0);
    // Renaming a new file over the link's own path would turn the link into a regular file and
    // leave real.ini with the old value.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(slurp(real), "[A]\nrefresh_token=new\n");
    EXPECT_EQ(resolve_file_link(link), real);
}

TEST(ConfigFile, FileDefiningTheDataSource) {
    TempDir d;
    std::string user = d.path + "/user.ini", sys = d.path + "/odbc.ini";
    put(user, "[UserOnly]\nDriver=x\n[Both]\nDriver=x\n");
    put(sys, "[SysOnly]\nDriver=x\n[Both]\nDriver=y\n");
    // ODBCINI names a file, while ODBCSYSINI names a folder in which odbc.ini is looked up. That
    // is why only the system file needs a fixed name here.
    setenv("ODBCINI", user.c_str(), 1);
    setenv("ODBCSYSINI", d.path.c_str(), 1);
    EXPECT_EQ(file_defining_dsn("UserOnly"), user);
    EXPECT_EQ(file_defining_dsn("useronly"), user);
    // Both files have this section, and the user's file wins.
    EXPECT_EQ(file_defining_dsn("Both"), user);
    EXPECT_EQ(file_defining_dsn("SysOnly"), sys);
    EXPECT_EQ(file_defining_dsn("Nowhere"), "");
    EXPECT_EQ(file_defining_dsn(""), "");
    // The environment belongs to the whole process, so later tests would otherwise look in a
    // directory that has been deleted.
    unsetenv("ODBCINI");
    unsetenv("ODBCSYSINI");
}
