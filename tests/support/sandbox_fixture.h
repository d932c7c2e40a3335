// SandboxProcess: runs the local Xero sandbox for a test program.
//
// Starts `$PYTHON $CV_SOURCE_DIR/sandbox/run --port 0 --state-dir <fresh
// temporary directory>` with fork/exec, reads the one JSON line it prints
// when ready, and exposes its fields. control() talks to the plain-HTTP
// control port (/_sandbox/ routes: request log, faults, tokens, browser,
// config, in-flight count). The sandbox binds port 0 and reports the ports
// it got in that line, so test programs running side by side never collide.
// The destructor stops the sandbox with SIGTERM, waits for it and removes the
// state directory. The child also gets SIGTERM when the test program dies, so
// no sandbox outlives a crashed test.
//
// Typical use, one sandbox per test program:
//   static SandboxProcess& sandbox() { static SandboxProcess sb; return sb; }
// or per test: SandboxProcess sb({"--minute-limit", "5"});
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class SandboxProcess {
  public:
    explicit SandboxProcess(const std::vector<std::string>& extra_args = {}) {
        const char* src = std::getenv("CV_SOURCE_DIR");
        const char* py = std::getenv("PYTHON");
        if (!src) throw std::runtime_error("CV_SOURCE_DIR is not set");
        // An unset or empty PYTHON falls back to the system interpreter. A value that is set must
        // be a path, because execv does not search PATH.
        std::string python = py && *py ? py : "/usr/bin/python3";
        std::string run = std::string(src) + "/sandbox/run";

        std::string tmpl = (std::filesystem::temp_directory_path() / "cv-sandbox-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated
        // buffer; the name it chose is then read back from there.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
        state_dir_ = buf.data();

        std::vector<std::string> args = {python, run, "--port", "0", "--state-dir", state_dir_};
        // Extra arguments go last. After this args must not change, because argv holds pointers
        // into its strings.
        args.insert(args.end(), extra_args.begin(), extra_args.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int fds[2];
        // Close-on-exec keeps both pipe ends out of the program the child starts, and out of other
        // children. The copy that dup2 puts on standard output does not inherit the flag, so that
        // one survives execv.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // Taken before the fork, so the child can tell whether its parent is still the same
        // process.
        pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // This setting is kept across execv, so it goes on working once the sandbox runs.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // A parent that died before prctl took effect would never trigger the signal. The
            // child has then been given a new parent, sees a different id and quits.
            if (getppid() != parent) _exit(127);
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            // Gives the sandbox an empty standard input, so it cannot take input meant for the
            // test program.
            int devnull = open("/dev/null", O_RDONLY);
            if (devnull >= 0) dup2(devnull, STDIN_FILENO);
            // The sandbox must not inherit a preloaded sanitizer runtime.
            unsetenv("LD_PRELOAD");
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and buffered output
            // that the child copied from the test program; the parent sees the pipe close and
            // reports that the sandbox did not start.
            _exit(127);
        }
        // While the parent held its own write end, read_line would never see end of file if the
        // child died early, and would wait out the full timeout.
        close(fds[1]);
        std::string line;
        bool ok = read_line(fds[0], line, 60000);
        close(fds[0]);
        if (!ok) {
            // The destructor does not run for an object whose constructor throws, so the child and
            // its directory are cleaned up here.
            stop();
            throw std::runtime_error("sandbox did not start");
        }
        fields_ = parse_flat_json(line);
        // field() throws for a key the ready line lacks, and stoi for a port that is not a number,
        // so a constructed object has both ports set.
        port = std::stoi(field("port"));
        control_port = std::stoi(field("control_port"));
        ca_file = field("ca_file");
        client_id = field("client_id");
        client_secret = field("client_secret");
        refresh_token = field("refresh_token");
        tenant_id = field("tenant_id");
        tenant_name = field("tenant_name");
        base_url = "https://127.0.0.1:" + std::to_string(port);
    }

    SandboxProcess(const SandboxProcess&) = delete;
    SandboxProcess& operator=(const SandboxProcess&) = delete;

    ~SandboxProcess() { stop(); }

    // Can be called more than once: pid_ becomes -1 and state_dir_ empty after the first call, so
    // the destructor finds nothing left to do.
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // waitpid returns 0 while the child still runs. The child's id, once it is reaped, or
            // -1 on an error ends the loop.
            while (waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    // After ten seconds the child is killed outright, and the blocking waitpid
                    // then reaps it so that no zombie stays behind.
                    kill(pid_, SIGKILL);
                    waitpid(pid_, &status, 0);
                    break;
                }
                usleep(10000);
            }
            pid_ = -1;
        }
        if (!state_dir_.empty()) {
            std::error_code ec;
            // Runs after the process has been waited for, so the sandbox is no longer writing
            // there. The error_code overload reports a failed removal without throwing, which
            // matters because the destructor comes through here.
            std::filesystem::remove_all(state_dir_, ec);
            state_dir_.clear();
        }
    }

    // One request to the control port; returns the reply body and sets
    // *status (when given) to the HTTP status. Throws when unreachable.
    std::string control(const std::string& method, const std::string& path,
                        const std::string& body = "", int* status = nullptr) const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) throw std::runtime_error("socket failed");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(control_port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            throw std::runtime_error("cannot reach the sandbox control port");
        }
        // Accepts three spellings: "faults", "/faults" and "/_sandbox/faults" all request
        // /_sandbox/faults.
        std::string p = path.rfind("/_sandbox/", 0) == 0 ? path : "/_sandbox/" + trim_slash(path);
        // Connection: close makes the server end the connection after its reply, and the receive
        // loop below relies on that to know the reply is complete.
        std::string req =
            method + " " + p + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        size_t sent = 0;
        while (sent < req.size()) {
            // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the sandbox into an error return, where SIGPIPE would end the
            // test program.
            ssize_t n = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                close(fd);
                throw std::runtime_error("send to the control port failed");
            }
            sent += static_cast<size_t>(n);
        }
        std::string reply;
        char chunk[8192];
        for (;;) {
            ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            // A signal that interrupts recv is no end of data, so the read is tried again; any
            // other error ends the reply like a close does.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            reply.append(chunk, static_cast<size_t>(n));
        }
        close(fd);
        size_t sp = reply.find(' ');
        // In "HTTP/1.1 404 Not Found" the first space is at index 8 and atoi reads 404 from index
        // 9, stopping at the next space. A reply without a space gives 0.
        if (status) *status = sp == std::string::npos ? 0 : std::atoi(reply.c_str() + sp + 1);
        size_t head_end = reply.find("\r\n\r\n");
        // The body is what follows the first blank line, taken as it came; without a complete
        // header block the result is empty.
        return head_end == std::string::npos ? std::string() : reply.substr(head_end + 4);
    }

    // Shorthands for the control routes (bodies and replies are JSON text).
    std::string requests() const { return control("GET", "requests"); }
    void reset_requests() const { control("DELETE", "requests"); }
    void fault(const std::string& name, int count = 1, const std::string& extra_json = "") const {
        std::string body = "{\"name\": \"" + name + "\", \"count\": " + std::to_string(count);
        // extra_json is one or more members without braces. fault("503", 2) sends {"name": "503",
        // "count": 2}, and extra members follow the count. Neither name nor extra_json is escaped.
        if (!extra_json.empty()) body += ", " + extra_json;
        control("POST", "faults", body + "}");
    }
    void clear_faults() const { control("DELETE", "faults"); }
    std::string new_refresh_token() const {
        // Each call posts a request for another token. A reply without that key gives an empty
        // string, as operator[] adds the missing entry.
        return parse_flat_json(control("POST", "tokens"))["refresh_token"];
    }
    std::string browser(const std::string& authorize_url) const {
        return control("POST", "browser",
                       "{\"authorize_url\": \"" + json_escape(authorize_url) + "\"}");
    }
    std::string config(const std::string& json_object) const {
        return control("POST", "config", json_object);
    }
    // The connection keys that point the driver at this sandbox, in the
    // order a connection string lists them: uri, token_uri, connections_uri,
    // login_uri, cert, client_id, client_secret, refresh_token (the one given,
    // else a fresh one).
    std::vector<std::pair<std::string, std::string>> connection_keys(
        const std::string& refresh = "") const {
        // With an empty refresh each call makes a control request for a new token, even if the
        // caller later drops that key. Passing any text avoids the request.
        return {{"uri", base_url + "/api.xro/2.0"},
                {"token_uri", base_url + "/connect/token"},
                {"connections_uri", base_url + "/connections"},
                {"login_uri", base_url + "/identity/connect/authorize"},
                {"cert", ca_file},
                {"client_id", client_id},
                {"client_secret", client_secret},
                {"refresh_token", refresh.empty() ? new_refresh_token() : refresh}};
    }
    // The same keys as text, each "key=value" followed by sep (";" for a
    // connection string, "\n" for an odbc.ini section); keys named in
    // leave_out are left out.
    std::string connection_text(const std::string& refresh = "", const char* sep = ";",
                                const std::vector<std::string>& leave_out = {}) const {
        std::string out;
        for (const auto& [key, value] : connection_keys(refresh)) {
            bool skip = false;
            for (const auto& k : leave_out) skip = skip || k == key;
            // Every key kept is followed by sep, the last one too, so more keys can be appended
            // directly.
            if (!skip) out += key + "=" + value + sep;
        }
        return out;
    }
    // API calls in progress now.
    int in_flight() const {
        // A reply without the count makes stoi throw on the empty string, so it cannot be mistaken
        // for zero calls.
        return std::stoi(parse_flat_json(control("GET", "inflight"))["in_flight"]);
    }
    // Waits inside the sandbox (no polling, no sleeping) until at least n API
    // calls are in progress; false when the timeout passed first.
    bool wait_in_flight(int n, int timeout_seconds = 30) const {
        auto reply =
            parse_flat_json(control("GET", "inflight?at_least=" + std::to_string(n) +
                                               "&timeout=" + std::to_string(timeout_seconds)));
        // The parser keeps a bare JSON true as the text "true". A missing key compares as false.
        return reply["reached"] == "true";
    }

    // Filled once by the constructor and not reset by stop(), so they still hold the old values
    // after the sandbox has gone.
    int port = 0;
    int control_port = 0;
    std::string ca_file, client_id, client_secret, refresh_token, tenant_id, tenant_name, base_url;
    const std::string& state_dir() const { return state_dir_; }

    // Escapes the quote and the backslash only, so s must not contain control characters such as a
    // newline.
    static std::string json_escape(const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }

    // Parses a flat JSON object of strings and numbers (the ready line).
    static std::map<std::string, std::string> parse_flat_json(const std::string& text) {
        std::map<std::string, std::string> out;
        size_t i = text.find('{');
        if (i == std::string::npos) return out;
        ++i;
        auto skip_ws = [&] {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        };
        for (;;) {
            skip_ws();
            if (i >= text.size() || text[i] == '}') break;
            std::string key = read_string(text, i);
            skip_ws();
            if (i < text.size() && text[i] == ':') ++i;
            skip_ws();
            std::string value;
            if (i < text.size() && text[i] == '"') {
                value = read_string(text, i);
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '}') value += text[i++];
                // The bare value was read up to the comma or brace, so "12 }" leaves a trailing
                // space to remove.
                while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
                    value.pop_back();
            }
            out[key] = value;
            skip_ws();
            if (i < text.size() && text[i] == ',') ++i;
        }
        return out;
    }

  private:
    static std::string trim_slash(const std::string& s) {
        return !s.empty() && s[0] == '/' ? s.substr(1) : s;
    }

    // Used for keys the fixture cannot do without: a missing one is named in the exception and
    // does not turn into an empty value.
    std::string field(const char* name) const {
        auto it = fields_.find(name);
        if (it == fields_.end())
            throw std::runtime_error(std::string("sandbox did not report ") + name);
        return it->second;
    }

    // Appends one code point as one to four bytes, the first byte carrying the length. U+014D is
    // below 0x800: 0x14D >> 6 is 5, giving C5, and 0x14D & 0x3F is 0x0D, giving 8D.
    static void put_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Expects i at the opening quote and leaves it just past the closing one. When there is no
    // quote at i it returns an empty string and does not move i.
    static std::string read_string(const std::string& t, size_t& i) {
        std::string out;
        if (i >= t.size() || t[i] != '"') return out;
        ++i;
        while (i < t.size() && t[i] != '"') {
            char c = t[i++];
            // A backslash that is the last character of the text has nothing to escape and is kept
            // as it is.
            if (c != '\\' || i >= t.size()) {
                out += c;
                continue;
            }
            char e = t[i++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    unsigned cp = static_cast<unsigned>(std::stoul(t.substr(i, 4), nullptr, 16));
                    i += 4;
                    if (cp >= 0xD800 && cp < 0xDC00 && t.compare(i, 2, "\\u") == 0) {
                        unsigned lo =
                            static_cast<unsigned>(std::stoul(t.substr(i + 2, 4), nullptr, 16));
                        i += 6;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    put_utf8(out, cp);
                    break;
                }
                default:
                    // Covers the escapes that stand for themselves: quote, backslash and slash.
                    out += e;
            }
        }
        // Steps over the closing quote; an unterminated string has already run to the end of the
        // text.
        if (i < t.size()) ++i;
        return out;
    }

    // The timeout covers the whole line: the time left is worked out again before each byte, so
    // slow output cannot extend it. Returns false on timeout, error or end of file before the
    // newline, which is itself not stored.
    static bool read_line(int fd, std::string& line, int timeout_ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        char c;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, static_cast<int>(left));
            // An interrupted poll starts over with the time that is then left.
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            // Reading one byte at a time means nothing after the newline is consumed.
            ssize_t n = read(fd, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            if (c == '\n') return true;
            line += c;
        }
    }

    // Above zero only while there is a child to stop; kill with -1 would signal every process the
    // user may signal, hence the check in stop().
    pid_t pid_ = -1;
    std::string state_dir_;
    std::map<std::string, std::string> fields_;
};
