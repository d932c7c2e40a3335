// Sort benchmark: ORDER BY and GROUP BY over synthetic invoice rows, by the
// engine's external merge sort and by SQLite, in the same run.
//
//   sort_bench <work dir> [rows] [work_mem_mb]
//
// Rows: id (INTEGER), contact name (VARCHAR(40), some non-ASCII), date
// (DATE) and amount (NUMERIC(18,4)), made by a fixed pseudo-random sequence.
// Each measurement runs in a child process of its own so that its peak
// resident memory (ru_maxrss from wait4) is its own:
//   engine ORDER BY amount DESC, id: records of value images put into the
//     sort, every record read back in order;
//   engine GROUP BY name: sorted on the name, each group's COUNT and exact
//     SUM of the amounts accumulated while reading;
//   SQLite: the same rows inserted into a database file in the work
//     directory (default page cache), then the same two queries.
// "seconds" is the query: for the engine executing the sort (last run,
// merge) and reading every record back, for SQLite stepping through the
// query; "load" is putting the rows in (records into the sort, rows into
// the table). Both sides' answers are reduced to checksums that must agree. Afterwards
// the work directory must be empty: the sort unlinks its files when it
// makes them.
#include <dirent.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sort.h"
#include "support/mem.h"
#include "support/numeric.h"
#include "support/value.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const NAMES[] = {"Café Zürich",     "Ōtautahi Motors", "北京 Trading Co",
                             "Ångström Optics", "Anderson Garden", "Brown Freight",
                             "Wilson Textiles", "Zeta Engineering"};

struct Row {
    int id;
    std::string name;
    SQL_DATE_STRUCT date;
    int64_t amount;  // ten-thousandths
};

// A fixed sequence: the same rows for both sides.
struct Rows {
    uint64_t state = 88172645463325252ULL;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    Row make(int id) {
        Row r;
        r.id = id;
        const uint64_t x = next();
        r.name = std::string(NAMES[x % 8]) + " " + std::to_string((x >> 8) % 5000);
        const int day = static_cast<int>((x >> 24) % 730);
        static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int y = 2024, m = 0, d = day;
        for (;;) {
            int len = month_days[m] + (m == 1 && y % 4 == 0 ? 1 : 0);
            if (d < len) break;
            d -= len;
            if (++m == 12) {
                m = 0;
                ++y;
            }
        }
        r.date = {static_cast<SQLSMALLINT>(y), static_cast<SQLUSMALLINT>(m + 1),
                  static_cast<SQLUSMALLINT>(d + 1)};
        r.amount = static_cast<int64_t>((x >> 32) % 1000000000ULL) - 100000000;
        return r;
    }
};

std::string amount_text(int64_t v) {
    char buf[40];
    const int64_t a = v < 0 ? -v : v;
    std::snprintf(buf, sizeof buf, "%s%lld.%04lld", v < 0 ? "-" : "",
                  static_cast<long long>(a / 10000), static_cast<long long>(a % 10000));
    return buf;
}

uint64_t mix(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

// Record layout of value images.
constexpr int ID_ROOM = DM_HEADER_SIZE + 4;
constexpr int NAME_ROOM = DM_HEADER_SIZE + 41;
constexpr int DATE_ROOM = DM_HEADER_SIZE + 6;
constexpr int AMOUNT_ROOM = DM_HEADER_SIZE + 19;
constexpr int ID_AT = 0, NAME_AT = ID_AT + ID_ROOM, DATE_AT = NAME_AT + NAME_ROOM,
              AMOUNT_AT = DATE_AT + DATE_ROOM, REC_LEN = AMOUNT_AT + AMOUNT_ROOM;

struct Outcome {
    double seconds = 0;
    uint64_t checksum = 0;
    long groups = 0;
    int runs = 0;
    bool ok = true;
    char note[200] = "";
};

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The engine: every row as a record of images into the sort.
Outcome engine_run(const std::string& dir, int nrows, int mem_mb, bool group,
                   double* load_seconds) {
    Outcome out;
    MemHandle pool = cv_mem_alloc_handle(nullptr);
    Value* v = NewValue(pool);
    engine::WorkSettings settings;
    settings.dir = dir;
    settings.memory_bytes = static_cast<long long>(mem_mb) * 1024 * 1024;
    std::vector<engine::SORTkey> keys;
    if (group) {
        keys.push_back({VALUE_TYPE_STRING, NAME_AT, NAME_ROOM, engine::SORT_ASCENDING});
    } else {
        keys.push_back({VALUE_TYPE_NUMERIC, AMOUNT_AT, AMOUNT_ROOM, engine::SORT_DESCENDING});
        keys.push_back({VALUE_TYPE_INTEGER, ID_AT, ID_ROOM, engine::SORT_ASCENDING});
    }
    std::unique_ptr<engine::Sort> sort;
    const auto start = Clock::now();
    if (engine::Sort::begin(REC_LEN, 0, keys, settings, nullptr, &sort) != 0) {
        out.ok = false;
        return out;
    }
    std::vector<char> rec(REC_LEN);
    Rows gen;
    for (int i = 0; i < nrows; ++i) {
        Row r = gen.make(i);
        std::memset(rec.data(), 0, rec.size());
        set_value_to_int(v, r.id);
        (void)value_to_dm(v, rec.data() + ID_AT, ID_ROOM);
        (void)set_value_to_string(v, r.name.c_str(), static_cast<int>(r.name.size()));
        (void)value_to_dm(v, rec.data() + NAME_AT, NAME_ROOM);
        set_value_to_date(v, &r.date);
        (void)value_to_dm(v, rec.data() + DATE_AT, DATE_ROOM);
        SQL_NUMERIC_STRUCT n{};
        (void)string_to_numeric(amount_text(r.amount).c_str(), &n, 18, 4);
        set_value_to_numeric(v, &n);
        (void)value_to_dm(v, rec.data() + AMOUNT_AT, AMOUNT_ROOM);
        if (int rc = sort->put(rec.data()); rc != 0) {
            std::snprintf(out.note, sizeof out.note, "put: %s", sort->error().c_str());
            out.ok = false;
            return out;
        }
    }
    *load_seconds = since(start);
    const auto query = Clock::now();
    if (int rc = sort->execute(); rc != 0) {
        std::snprintf(out.note, sizeof out.note, "execute: %s", sort->error().c_str());
        out.ok = false;
        return out;
    }
    out.runs = sort->runs();
    uint64_t h = 1469598103934665603ULL;
    std::vector<char> prev(REC_LEN);
    bool have = false;
    SQL_NUMERIC_STRUCT sum{};
    long count = 0;
    auto close_group = [&] {
        char text[NUMERIC_TEXT_SIZE];
        (void)numeric_to_string(&sum, text, sizeof text);
        h = mix(h, prev.data() + NAME_AT + DM_HEADER_SIZE,
                std::strlen(prev.data() + NAME_AT + DM_HEADER_SIZE));
        h = mix(h, text, std::strlen(text));
        h = mix(h, &count, sizeof count);
        ++out.groups;
    };
    while (sort->get(rec.data()) == 0) {
        if (!group) {
            int id = 0;
            std::memcpy(&id, rec.data() + ID_AT + DM_HEADER_SIZE, 4);
            h = mix(h, &id, sizeof id);
            continue;
        }
        if (have && compare_dm(VALUE_TYPE_STRING, prev.data() + NAME_AT, rec.data() + NAME_AT)) {
            close_group();
            have = false;
        }
        (void)dm_to_value(rec.data() + AMOUNT_AT, v);
        SQL_NUMERIC_STRUCT a = v->x.numeric, r{};
        int truth = 0;
        if (!have) {
            sum = a;
            count = 1;
            have = true;
        } else {
            (void)numeric_operation(NUM_OP_PLUS, &sum, &a, &r, &truth);
            sum = r;
            ++count;
        }
        prev = rec;
    }
    if (group && have) close_group();
    out.seconds = since(query);
    out.checksum = h;
    sort.reset();
    cv_mem_release_handle(pool);
    return out;
}

// SQLite: the rows loaded into a database file, then the query.
Outcome sqlite_run(const std::string& dir, int nrows, bool group, double* load_seconds) {
    Outcome out;
    const std::string path = dir + "/bench.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                 "CREATE TABLE t(id INTEGER, name TEXT, d TEXT, amount INTEGER)",
                 nullptr, nullptr, nullptr);
    const auto load = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?)", -1, &ins, nullptr);
    Rows gen;
    for (int i = 0; i < nrows; ++i) {
        Row r = gen.make(i);
        char d[32];
        std::snprintf(d, sizeof d, "%04d-%02d-%02d", r.date.year, r.date.month, r.date.day);
        sqlite3_bind_int(ins, 1, r.id);
        sqlite3_bind_text(ins, 2, r.name.c_str(), static_cast<int>(r.name.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, d, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 4, r.amount);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    *load_seconds = since(load);
    const auto start = Clock::now();
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
                       group ? "SELECT name, SUM(amount), COUNT(*) FROM t GROUP BY name"
                             : "SELECT id FROM t ORDER BY amount DESC, id",
                       -1, &q, nullptr);
    uint64_t h = 1469598103934665603ULL;
    while (sqlite3_step(q) == SQLITE_ROW) {
        if (!group) {
            int id = sqlite3_column_int(q, 0);
            h = mix(h, &id, sizeof id);
            continue;
        }
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        std::string sum = amount_text(sqlite3_column_int64(q, 1));
        long count = sqlite3_column_int64(q, 2);
        h = mix(h, name, std::strlen(name));
        h = mix(h, sum.c_str(), sum.size());
        h = mix(h, &count, sizeof count);
        ++out.groups;
    }
    sqlite3_finalize(q);
    out.seconds = since(start);
    out.checksum = h;
    sqlite3_close(db);
    std::remove(path.c_str());
    return out;
}

struct Measured {
    Outcome outcome;
    double load_seconds = 0;
    long peak_kb = 0;
};

// Runs f in a child process; its result comes back through a pipe, its peak
// memory from wait4.
template <typename F>
Measured in_child(F f) {
    Measured m;
    int fds[2];
    if (pipe(fds) != 0) std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Measured r;
        r.outcome = f(&r.load_seconds);
        if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m.outcome.ok = false;
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    m.peak_kb = ru.ru_maxrss;
    return m;
}

int entries(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
        closedir(d);
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <work dir> [rows] [work_mem_mb]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int nrows = argc > 2 ? std::atoi(argv[2]) : 1000000;
    const int mem_mb = argc > 3 ? std::atoi(argv[3]) : 4;
    std::printf("%d rows, work_mem_size %d MB, work directory %s\n\n", nrows, mem_mb, dir.c_str());
    std::printf("%-34s %9s %12s %6s %18s\n", "query", "seconds", "peak RSS KB", "runs", "checksum");
    bool ok = true;
    for (bool group : {false, true}) {
        const char* what = group ? "GROUP BY name (COUNT, SUM)" : "ORDER BY amount DESC, id";
        Measured e =
            in_child([&](double* load) { return engine_run(dir, nrows, mem_mb, group, load); });
        Measured s = in_child([&](double* load) { return sqlite_run(dir, nrows, group, load); });
        std::printf("engine  %-26s %9.2f %12ld %6d %18llx  (load %.2f s)%s%s\n", what,
                    e.outcome.seconds, e.peak_kb, e.outcome.runs,
                    static_cast<unsigned long long>(e.outcome.checksum), e.load_seconds,
                    e.outcome.ok ? "" : "  FAILED ", e.outcome.note);
        std::printf("sqlite  %-26s %9.2f %12ld %6s %18llx  (load %.2f s)\n", what,
                    s.outcome.seconds, s.peak_kb, "-",
                    static_cast<unsigned long long>(s.outcome.checksum), s.load_seconds);
        if (group)
            std::printf("        groups: engine %ld, sqlite %ld\n", e.outcome.groups,
                        s.outcome.groups);
        const bool same = e.outcome.ok && e.outcome.checksum == s.outcome.checksum &&
                          e.outcome.groups == s.outcome.groups;
        std::printf("        answers %s; engine runs spilled and merged: %s\n",
                    same ? "agree" : "DIFFER", e.outcome.runs > 0 ? "yes" : "no");
        ok = ok && same;
    }
    const int left = entries(dir);
    std::printf("\nwork directory entries afterwards: %d\n", left);
    return ok && left == 0 ? 0 : 1;
}
