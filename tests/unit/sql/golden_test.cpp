// Golden corpus of the SQL parser: each case is one statement text and either
// the tree printed back by sql92_dump or the parser's message.
//
// File format (golden/*.txt): a statement on one line, then a line
// "= |<dump>|" or "! <message>". Lines starting with '#' and blank lines are
// ignored. Run with CV_UPDATE_GOLDEN=1 to rewrite the files from the
// parser's current output (then review the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sql/sql92.h"

namespace {

struct Case {
    std::string file;
    int line;
    std::string sql;
    std::string expected;  // "= |...|" or "! ..."
};

std::filesystem::path golden_dir() {
    if (const char* src = getenv("CV_SOURCE_DIR"))
        return std::filesystem::path(src) / "tests/unit/sql/golden";
    return CV_SQL_GOLDEN_DIR;
}

std::vector<std::filesystem::path> golden_files() {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(golden_dir()))
        if (e.path().extension() == ".txt") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<Case> load(const std::filesystem::path& path) {
    std::vector<Case> cases;
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        n++;
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("= ", 0) == 0 || line.rfind("! ", 0) == 0) {
            if (!cases.empty() && cases.back().expected.empty()) cases.back().expected = line;
            continue;
        }
        cases.push_back({path.filename().string(), n, line, ""});
    }
    return cases;
}

void append(const char* text, void* arg) {
    static_cast<std::string*>(arg)->append(text);
}

// The result line for one statement.
std::string run(const std::string& sql) {
    MemHandle root = cv_mem_alloc_handle(nullptr);
    PARSEHANDLE p = sql92_alloc_handle(root);
    std::string text = sql;
    int rc = sql92_parse(p, text.data(), 0, nullptr);
    std::string result;
    if (rc == SQL92_OK) {
        std::string out;
        sql92_dump(p, append, &out);
        result = "= |" + out + "|";
    } else {
        result = "! " + std::string(sql92_geterror(p));
        // Messages may end in a line feed; keep the file one line per case.
        for (char& c : result)
            if (c == '\n') c = ' ';
    }
    sql92_free_handle(p);
    cv_mem_release_handle(root);
    return result;
}

void rewrite(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream out;
    std::string line;
    bool pending = false;
    std::string sql;
    while (std::getline(in, line)) {
        if (line.rfind("= ", 0) == 0 || line.rfind("! ", 0) == 0) continue;
        if (pending) out << run(sql) << "\n";
        pending = false;
        out << line << "\n";
        if (!line.empty() && line[0] != '#') {
            pending = true;
            sql = line;
        }
    }
    if (pending) out << run(sql) << "\n";
    in.close();
    std::ofstream(path) << out.str();
}

TEST(GoldenCorpus, EveryCaseMatches) {
    // Rewriting the files from the parser's output and then comparing that
    // output with them would check nothing: the update run only writes.
    if (getenv("CV_UPDATE_GOLDEN") != nullptr) {
        for (const auto& path : golden_files()) rewrite(path);
        GTEST_SKIP()
            << "golden files rewritten; review the diff and run again without CV_UPDATE_GOLDEN";
    }
    size_t total = 0;
    for (const auto& path : golden_files()) {
        for (const Case& c : load(path)) {
            total++;
            EXPECT_EQ(run(c.sql), c.expected) << c.file << ":" << c.line << ": " << c.sql;
        }
    }
    EXPECT_GT(total, 100u);
}

std::string without_spaces(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// What the printer writes parses again to the same tree (compared through its
// printed form, blanks aside). Bracketed names print bare and so are left out.
TEST(GoldenCorpus, PrintedTextParsesToTheSameTree) {
    size_t checked = 0;
    for (const auto& path : golden_files()) {
        for (const Case& c : load(path)) {
            if (c.expected.rfind("= |", 0) != 0 || c.sql.find('[') != std::string::npos ||
                c.sql.find('$') != std::string::npos)
                continue;
            std::string printed = c.expected.substr(3, c.expected.size() - 4);
            std::string again = run(printed);
            ASSERT_EQ(again.rfind("= |", 0), 0u)
                << c.file << ":" << c.line << ": " << printed << " -> " << again;
            EXPECT_EQ(without_spaces(again.substr(3, again.size() - 4)), without_spaces(printed))
                << c.file << ":" << c.line << ": " << c.sql;
            checked++;
        }
    }
    EXPECT_GT(checked, 150u);
}

// The parser keeps no shared state: the whole corpus parsed on two threads at
// once gives exactly the single-threaded results.
TEST(GoldenCorpus, TwoThreadsAtOnceAgree) {
    std::vector<Case> all;
    for (const auto& path : golden_files())
        for (Case& c : load(path)) all.push_back(c);
    std::vector<std::string> expected;
    for (const Case& c : all) expected.push_back(run(c.sql));

    auto worker = [&](std::vector<std::string>* out, int rounds, bool reverse) {
        for (int r = 0; r < rounds; r++)
            for (size_t i = 0; i < all.size(); i++) {
                size_t k = reverse ? all.size() - 1 - i : i;
                (*out)[k] = run(all[k].sql);
            }
    };
    std::vector<std::string> a(all.size()), b(all.size());
    std::thread t1(worker, &a, 3, false);
    std::thread t2(worker, &b, 3, true);
    t1.join();
    t2.join();
    for (size_t i = 0; i < all.size(); i++) {
        EXPECT_EQ(a[i], expected[i]) << all[i].sql;
        EXPECT_EQ(b[i], expected[i]) << all[i].sql;
    }
}

}  // namespace
