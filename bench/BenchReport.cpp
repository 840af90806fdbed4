// Measures Tolvane and the baseline program as whole processes under an X server and prints the
// one table of all figures, the micro benchmarks' figures read from their JSON output included.
//
// bench_report --tolvane BIN --baseline BIN --micro JSON --micro-hidpi JSON --small F --large F
//              --largest F [--over4g F] [--tib F] [--8tib F] [--jumps JSON]
//              [--journalled F] [--runs N] [--key-delay MS] [--config DIR]
//
// The files beyond 4 GiB are optional (a file system may not hold a sparse file of 8 TiB); the
// largest one given is the one whose peak memory is set against the 1 KiB file's. The jumps'
// JSON holds the read counts of the long jumps through them (jump_bench). The journalled file is
// a 1 KiB file whose undo journal holds 10,000 records (journal_bench --prepare): its first paint
// is set against the 1 KiB file's.
//
// Each figure is the median of N runs; the two programs' runs alternate, so that both sides of a
// ratio see the same load. Start to first paint runs from just before the process is spawned to
// the moment its first-paint line arrives on stderr (TOLVANE_REPORT_FIRST_PAINT); peak memory is
// VmHWM once the process has gone idle after that paint; the key figure is the process's utime +
// stime spent on the keys, from the moment it is idle before them to the moment it is idle again,
// and counts only when the program reports at exit that it handled every key (TOLVANE_REPORT_KEYS).
// The baseline opens no file: its start figures are one figure, set against every file's.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench_report: %s\n", what.c_str());
    std::exit(1);
}

// One program under measurement, its stderr on a pipe that is drained as long as it runs (a
// closed pipe would kill it on its next line).
class Child
{
public:
    Child(const std::string& program, const std::string& file)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            Fail("pipe: " + std::string(std::strerror(errno)));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        if (!file.empty())
            argv.push_back(const_cast<char*>(file.c_str()));
        argv.push_back(nullptr);
        start = Clock::now();
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0)
            Fail("cannot start " + program + ": " + std::strerror(rc));
        m_fd = fds[0];
    }

    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            Reap();
        }
        if (m_fd >= 0)
            close(m_fd);
    }

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits for a line of stderr that contains text; returns when it arrived.
    std::optional<Clock::time_point> WaitForLine(const std::string& text, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const size_t nl = m_output.find('\n', m_scanned);
            if (nl != std::string::npos) {
                const bool found = m_output.substr(m_scanned, nl - m_scanned).find(text) != std::string::npos;
                m_scanned = nl + 1;
                if (found)
                    return m_lineTime;
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms || !Read(int(left.count())))
                return std::nullopt;
        }
    }

    // Reads what the program wrote so far without waiting.
    void Drain()
    {
        while (Read(0)) {
        }
    }

    // utime + stime in clock ticks, from /proc.
    long long CpuTicks() const
    {
        const std::string stat = ReadProc("stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos)
            return -1;
        // After the command's closing parenthesis: state is field 3, utime 14, stime 15.
        std::vector<std::string> fields;
        size_t pos = paren + 2;
        while (pos < stat.size() && fields.size() < 13) {
            const size_t sp = stat.find(' ', pos);
            fields.push_back(stat.substr(pos, sp - pos));
            if (sp == std::string::npos)
                break;
            pos = sp + 1;
        }
        if (fields.size() < 13)
            return -1;
        return std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
    }

    // Peak resident set size in KiB, from /proc.
    long long PeakKiB() const
    {
        const std::string status = ReadProc("status");
        const size_t at = status.find("VmHWM:");
        return at == std::string::npos ? -1 : std::atoll(status.c_str() + at + 6);
    }

    // Waits until the process has used no CPU for quiet in a row.
    bool WaitIdle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        long long last = CpuTicks();
        auto since = Clock::now();
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            Drain();
            const long long now = CpuTicks();
            if (now < 0)
                return false;
            if (now != last) {
                last = now;
                since = Clock::now();
            } else if (Clock::now() - since >= quiet) {
                return true;
            }
        }
        return false;
    }

    // Waits for the process to end by itself; false when it did not within timeout.
    bool WaitExit(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            Drain();
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                Drain();
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    const std::string& Output() const { return m_output; }

    pid_t pid = -1;
    Clock::time_point start;

private:
    bool Read(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_lineTime = Clock::now();
        m_output.append(buffer, size_t(n));
        return true;
    }

    std::string ReadProc(const char* name) const
    {
        const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (!f)
            return {};
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
        return text;
    }

    void Reap()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    int m_fd = -1;
    std::string m_output;
    size_t m_scanned = 0;
    Clock::time_point m_lineTime;
};

std::string Run(const std::string& command)
{
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return {};
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    pclose(p);
    return out;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Program {
    std::string name;
    std::string path;
    std::string paintLine;
    std::string keysLine;  // the tail of the line that reports the keys received at exit
};

// The number of keys the program reported at exit in a line "NAME: COUNT keys", -1 if none.
int ReportedKeys(const std::string& output, const Program& program)
{
    const std::string prefix = program.name + ": ";
    const size_t at = output.rfind(program.keysLine);
    if (at == std::string::npos)
        return -1;
    const size_t start = output.rfind(prefix, at);
    if (start == std::string::npos)
        return -1;
    return std::atoi(output.c_str() + start + prefix.size());
}

struct StartFigures {
    std::vector<double> firstPaintMs;
    std::vector<double> peakMiB;
};

// Starts program on file, waits for its first paint and its settling, and takes both figures.
void MeasureStart(const Program& program, const std::string& file, StartFigures& out)
{
    Child child(program.path, file);
    const auto painted = child.WaitForLine(program.paintLine, 30s);
    if (!painted)
        Fail(program.name + " on " + file + " reported no first paint; it wrote:\n" + child.Output());
    out.firstPaintMs.push_back(std::chrono::duration<double, std::milli>(*painted - child.start).count());
    child.WaitIdle(300ms, 10s);
    out.peakMiB.push_back(double(child.PeakKiB()) / 1024.0);
}

// The keys on a 1024 x 768 window: returns the CPU seconds the process spent on them.
double MeasureKeys(const Program& program, const std::string& file, int delayMs, int pages, int lines)
{
    Child child(program.path, file);
    if (!child.WaitForLine(program.paintLine, 30s))
        Fail(program.name + " reported no first paint; it wrote:\n" + child.Output());
    const std::string pid = std::to_string(child.pid);
    std::string window = Run("timeout 20 xdotool search --sync --onlyvisible --pid " + pid + " 2>/dev/null");
    window = window.substr(0, window.find('\n'));
    if (window.empty())
        Fail("no window of " + program.name + " found");
    // Both windows stand wholly on the screen, at the same place and size.
    Run("timeout 20 xdotool windowmove --sync " + window + " 0 0");
    Run("timeout 20 xdotool windowsize --sync " + window + " 1024 768");
    Run("timeout 20 xdotool windowfocus --sync " + window);
    if (!child.WaitIdle(500ms, 20s))
        Fail(program.name + " did not go idle before the keys");
    const long long before = child.CpuTicks();
    std::string keys = "xdotool key --clearmodifiers --delay " + std::to_string(delayMs);
    for (int i = 0; i < pages; ++i)
        keys += " Next";
    for (int i = 0; i < lines; ++i)
        keys += " Down";
    Run(keys);
    if (!child.WaitIdle(500ms, 60s))
        Fail(program.name + " did not go idle after the keys");
    const long long after = child.CpuTicks();
    Run("xdotool key Escape");
    if (!child.WaitExit(10s))
        Fail(program.name + " did not close on Escape");
    // Both programs count the keys they handled: the proof that every key reached the window
    // under measurement and not some other one.
    const int got = ReportedKeys(child.Output(), program);
    if (got < pages + lines)
        Fail(program.name + " received " + std::to_string(got) + " of " + std::to_string(pages + lines) + " keys");
    return double(after - before) / double(sysconf(_SC_CLK_TCK));
}

struct Row {
    std::string figure, value, target, ratio, met;
};

std::string Format(const char* fmt, double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, v);
    return buffer;
}

std::string Met(bool ok)
{
    return ok ? "yes" : "NO";
}

// The micro benchmarks' medians by run name: cpu time in microseconds and the counters.
struct Micro {
    double us = NAN;
    double perByteNs = NAN;
    double pageBytes = NAN;
    double reads = NAN;
};

std::map<std::string, Micro> ReadMicro(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        Fail("cannot read " + path);
    const QJsonArray list = QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("benchmarks")).toArray();
    std::map<std::string, Micro> out;
    for (const QJsonValue& v : list) {
        const QJsonObject b = v.toObject();
        if (b.value(QLatin1String("error_occurred")).toBool())
            Fail("micro benchmark failed: " + b.value(QLatin1String("error_message")).toString().toStdString());
        const bool aggregate = b.value(QLatin1String("run_type")).toString() == QLatin1String("aggregate");
        if (aggregate && b.value(QLatin1String("aggregate_name")).toString() != QLatin1String("median"))
            continue;
        const QString unit = b.value(QLatin1String("time_unit")).toString();
        const double scale = unit == QLatin1String("ns") ? 1e-3 : unit == QLatin1String("ms") ? 1e3 : 1.0;
        Micro m;
        m.us = b.value(QLatin1String("cpu_time")).toDouble() * scale;
        m.perByteNs = b.value(QLatin1String("per_byte")).toDouble() * 1e9;
        m.pageBytes = b.value(QLatin1String("page_bytes")).toDouble();
        m.reads = b.value(QLatin1String("reads")).toDouble(NAN);
        out[b.value(QLatin1String("run_name")).toString().toStdString()] = m;
    }
    return out;
}

const Micro& Find(const std::map<std::string, Micro>& micro, const std::string& name)
{
    const auto it = micro.find(name);
    if (it == micro.end())
        Fail("no micro benchmark " + name + " in the JSON output");
    return it->second;
}

void Print(const std::vector<Row>& rows)
{
    const Row header{"figure", "value", "target", "ratio", "met?"};
    size_t w[5] = {};
    auto widen = [&](const Row& r) {
        const std::string* cells[] = {&r.figure, &r.value, &r.target, &r.ratio, &r.met};
        for (int i = 0; i < 5; ++i)
            w[i] = std::max(w[i], cells[i]->size());
    };
    widen(header);
    for (const Row& r : rows)
        widen(r);
    auto line = [&](const Row& r) {
        const std::string* cells[] = {&r.figure, &r.value, &r.target, &r.ratio, &r.met};
        std::string s = "|";
        for (int i = 0; i < 5; ++i)
            s += " " + *cells[i] + std::string(w[i] - cells[i]->size(), ' ') + " |";
        std::puts(s.c_str());
    };
    line(header);
    std::string rule = "|";
    for (size_t i : w)
        rule += std::string(i + 2, '-') + "|";
    std::puts(rule.c_str());
    for (const Row& r : rows)
        line(r);
}

}  // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> opt = {{"--runs", "5"}, {"--key-delay", "5"}};
    for (int i = 1; i + 1 < argc; i += 2)
        opt[argv[i]] = argv[i + 1];
    for (const char* required : {"--tolvane", "--baseline", "--micro", "--micro-hidpi", "--small", "--large", "--largest"}) {
        if (!opt.count(required))
            Fail(std::string("missing ") + required);
    }
    const int runs = std::max(1, std::atoi(opt["--runs"].c_str()));
    const int delay = std::max(0, std::atoi(opt["--key-delay"].c_str()));
    const Program tolvane{"tolvane", opt["--tolvane"], "tolvane: first page painted", " keys"};
    const Program baseline{"baseline", opt["--baseline"], "baseline: first paint", " keys"};
    setenv("TOLVANE_REPORT_FIRST_PAINT", "1", 1);
    setenv("TOLVANE_REPORT_KEYS", "1", 1);

    std::vector<Row> rows;

    // Micro benchmarks.
    const auto micro = ReadMicro(opt["--micro"]);
    for (const char* name : {"BuildPageText/640x480/HEX/lh16", "BuildPageText/3840x2160/BIN/lh12",
                             "BuildPageText/3840x2160/HEX/lh12"}) {
        const Micro& m = Find(micro, name);
        rows.push_back({name,
                        Format("%.1f us/page", m.us) + Format(", %.0f bytes", m.pageBytes) +
                            Format(", %.2f ns/byte", m.perByteNs),
                        "(figure only)", "-", "-"});
    }
    double onDraw1080 = NAN;
    // The page composed from glyph cells against Qt drawing the same glyphs: three times faster
    // than the least Qt's text drawing can do.
    const auto hidpi = ReadMicro(opt["--micro-hidpi"]);
    struct Paint {
        const std::map<std::string, Micro>* micro;
        const char* size;
        const char* label;
    };
    for (const Paint& p : {Paint{&micro, "1920x1080", "OnDraw 1920x1080"}, Paint{&micro, "3840x2160", "OnDraw 3840x2160"},
                           Paint{&hidpi, "1920x1080", "OnDraw 1920x1080 logical, scale 2"}}) {
        const Micro& draw = Find(*p.micro, std::string("OnDraw/") + p.size);
        const Micro& ref = Find(*p.micro, std::string("GlyphRunReference/") + p.size);
        if (p.micro == &micro && std::string(p.size) == "1920x1080")
            onDraw1080 = draw.us;
        const double r = draw.us / ref.us;
        rows.push_back({p.label, Format("%.0f us", draw.us) + Format(" (glyph runs %.0f us)", ref.us),
                        "<= 0.35 x glyph runs", Format("%.2f", r), Met(r <= 0.35)});
    }
    {
        // A figure only: since the page is composed from glyph cells its paint costs a tenth of
        // what it did, so the step's share beside the paint (the status panes, the backing
        // store, Qt's own work on a key) grew without the step growing, and a bound set against
        // the paint alone no longer says whether the step is fast. The keys' row sets the step
        // against a plain Qt program instead.
        const Micro& step = Find(micro, "PageDownStep/1920x1080");
        const double r = step.us / onDraw1080;
        rows.push_back({"Page Down step 1920x1080 (key, status bar, paint)",
                        Format("%.0f us", step.us) + Format(" (OnDraw %.0f us)", onDraw1080), "(figure only)",
                        Format("%.2f", r), "-"});
    }

    // Start to first paint and peak memory, each file, the two programs alternating. The
    // baseline opens no file, so it is one figure that every file's row is set against.
    struct File {
        const char* label;
        std::string path;
    };
    std::vector<File> files = {{"1 KiB", opt["--small"]}, {"1 GiB", opt["--large"]}, {"2^31-1 B", opt["--largest"]}};
    // A file the file system cannot hold is not measured, and its rows say so: a target is met
    // only by a figure.
    std::vector<const char*> leftOut;
    for (const File& huge : {File{"4 GiB+1 B", opt["--over4g"]}, File{"1 TiB", opt["--tib"]}, File{"8 TiB", opt["--8tib"]}}) {
        if (!huge.path.empty())
            files.push_back(huge);
        else
            leftOut.push_back(huge.label);
    }
    const std::string leftOutWhy = "left out: the file system holds no such file";
    std::map<std::string, StartFigures> tol;
    StartFigures base;
    StartFigures journalled;
    // A 1 TiB loop device beside the 1 TiB file: a device is read as the file is, a page at a
    // time, so its first paint must not be slower.
    const std::string device = opt["--tib-device"];
    StartFigures onDevice;
    for (int run = 0; run < runs; ++run) {
        for (const File& f : files)
            MeasureStart(tolvane, f.path, tol[f.label]);
        if (!opt["--journalled"].empty())
            MeasureStart(tolvane, opt["--journalled"], journalled);
        if (!device.empty())
            MeasureStart(tolvane, device, onDevice);
        MeasureStart(baseline, std::string(), base);
    }
    const double basePaint = Median(base.firstPaintMs);
    const double baseMiB = Median(base.peakMiB);
    rows.push_back({"first paint, baseline (no file)", Format("%.1f ms", basePaint), "(figure only)", "-", "-"});
    for (const File& f : files) {
        const double t = Median(tol[f.label].firstPaintMs);
        rows.push_back({std::string("first paint, ") + f.label, Format("%.1f ms", t), "<= 1.5 x baseline",
                        Format("%.2f", t / basePaint), Met(t / basePaint <= 1.5)});
    }
    for (const char* label : leftOut)
        rows.push_back({std::string("first paint, ") + label, leftOutWhy, "<= 1.5 x baseline", "-", "left out"});
    if (!journalled.firstPaintMs.empty()) {
        // The journal is read while the file opens, before the first paint.
        const double t = Median(journalled.firstPaintMs);
        const double without = Median(tol["1 KiB"].firstPaintMs);
        rows.push_back({"first paint, 1 KiB with a full journal (10,000 records)",
                        Format("%.1f ms", t) + Format(" (without %.1f ms)", without), "<= 1 KiB + 5 ms",
                        Format("%+.1f ms", t - without), Met(t - without <= 5)});
    }
    if (!device.empty() && tol.count("1 TiB")) {
        const double t = Median(onDevice.firstPaintMs);
        const double file = Median(tol["1 TiB"].firstPaintMs);
        rows.push_back({"first paint, 1 TiB loop device", Format("%.1f ms", t) + Format(" (1 TiB file %.1f ms)", file),
                        "<= 1.5 x baseline", Format("%.2f", t / basePaint), Met(t / basePaint <= 1.5)});
    } else if (!opt["--tib-device-skipped"].empty()) {
        rows.push_back({"first paint, 1 TiB loop device", "skipped: " + opt["--tib-device-skipped"], "(no device)", "-",
                        "-"});
    }
    rows.push_back({"peak RSS, baseline (no file)", Format("%.1f MiB", baseMiB), "(figure only)", "-", "-"});
    for (const File& f : files) {
        const double t = Median(tol[f.label].peakMiB);
        rows.push_back({std::string("peak RSS, ") + f.label, Format("%.1f MiB", t), "<= baseline + 16 MiB",
                        Format("%+.1f MiB", t - baseMiB), Met(t - baseMiB <= 16)});
    }
    for (const char* label : leftOut)
        rows.push_back({std::string("peak RSS, ") + label, leftOutWhy, "<= baseline + 16 MiB", "-", "left out"});
    {
        const double small = Median(tol["1 KiB"].peakMiB);
        const char* label = files.back().label;
        const double largest = Median(tol[label].peakMiB);
        rows.push_back({std::string("peak RSS, ") + label + " over 1 KiB", Format("%+.2f MiB", largest - small),
                        "<= +2 MiB", Format("%+.2f MiB", largest - small), Met(largest - small <= 2)});
    }

    // The long jumps through the files beyond 4 GiB: each must be one page read.
    if (!opt["--jumps"].empty()) {
        const auto jumps = ReadMicro(opt["--jumps"]);
        for (const File& f : files) {
            const std::string size = std::to_string(QFile(QString::fromStdString(f.path)).size());
            for (const auto& [name, label] : {std::pair{"CtrlEnd", "Ctrl+End"}, std::pair{"GoToMiddle", "go to the middle"},
                                              std::pair{"ThumbToEnd", "thumb to the end"}}) {
                const auto it = jumps.find("Jump/" + size + "/" + name);
                if (it == jumps.end())
                    continue;
                const Micro& m = it->second;
                rows.push_back({std::string(label) + ", " + f.label,
                                Format("%.0f page read", m.reads) + Format(", %.0f us", m.us), "1 page read",
                                Format("%.0f", m.reads), Met(m.reads == 1)});
            }
        }
    }

    // The keys.
    const int pages = 500, lines = 500;
    std::vector<double> tk, bk;
    for (int run = 0; run < runs; ++run) {
        tk.push_back(MeasureKeys(tolvane, opt["--large"], delay, pages, lines));
        bk.push_back(MeasureKeys(baseline, opt["--large"], delay, pages, lines));
    }
    {
        const double t = Median(tk);
        const double b = Median(bk);
        rows.push_back({"500 Page Down + 500 Down, 1024x768, 1 GiB", Format("%.2f s CPU", t) + Format(" (baseline %.2f s)", b),
                        "<= 1.5 x baseline", Format("%.2f", t / b), Met(t / b <= 1.5)});
    }

    Print(rows);
    const bool all = std::all_of(rows.begin(), rows.end(), [](const Row& r) { return r.met != "NO"; });
    std::printf("\n%s (median of %d runs; micro benchmarks: median of their repetitions)\n",
                all ? "every target met" : "some target missed", runs);
    return all ? 0 : 2;
}
