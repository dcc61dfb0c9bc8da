// The monitoring scheduler under load: 200 monitor widgets at 5 s against a local HTTP server,
// started by the dashboard from their stored switch, with the main window shown or hidden in the
// tray from start-up. Per minute: the checks the server saw (with the widgets that missed or
// doubled one), the largest drift of a check from its widget's schedule, the largest error of
// the gap between two checks, and the web process's memory and processor time in that minute.
//
// scheduler_bench [--hidden] [--minutes N]; run under an X display (bench/execution/run.sh does).
#include "harness.h"

#include "../program/measure.h"
#include "platform/process.h"
#include "support/http_server.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int monitors = 200;
constexpr double period_s = 5;

std::string widgets_json(const std::string &base_url) {
  std::string out;
  for (int i = 0; i < monitors; ++i) {
    if (i)
      out += ",";
    out += R"({"id": "m)" + std::to_string(i) + R"(", "name": "M)" + std::to_string(i) +
           R"(", "appearance": {"color": "#ffffff", "backgroundColor": "#334455", "width": 40, )"
           R"("height": 40}, "action": {"type": "monitor", "method": "GET", "interval": 5, )"
           R"("url": ")" +
           base_url + "/m/" + std::to_string(i) + R"("}, "position": {"x": )" +
           std::to_string(20 + (i % 20) * 60) + R"(, "y": )" + std::to_string(20 + (i / 20) * 60) +
           R"(}, "monitoringEnabled": true})";
  }
  return out;
}

struct WebProcess {
  long pss_kib = 0;
  double cpu_s = 0; // user and system time since it started
};

// The program's web processes (children named WebKitWebProcess): memory and processor time.
WebProcess web_processes() {
  WebProcess total;
  DIR *d = opendir("/proc");
  if (!d)
    return total;
  const double tick = double(sysconf(_SC_CLK_TCK));
  while (dirent *e = readdir(d)) {
    int pid = atoi(e->d_name);
    if (pid <= 0)
      continue;
    std::string base = "/proc/" + std::string(e->d_name);
    std::ifstream stat(base + "/stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    if (close == std::string::npos || line.find("(WebKitWebProces") == std::string::npos)
      continue;
    int ppid = 0;
    char state;
    unsigned long utime = 0, stime = 0;
    // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    std::sscanf(line.c_str() + close + 2, "%c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                &state, &ppid, &utime, &stime);
    if (ppid != getpid())
      continue;
    total.cpu_s += double(utime + stime) / tick;
    std::ifstream rollup(base + "/smaps_rollup");
    std::string key, unit;
    long value;
    while (rollup >> key) {
      if (key == "Pss:") {
        rollup >> value >> unit;
        total.pss_kib += value;
        break;
      }
      std::getline(rollup, unit);
    }
  }
  closedir(d);
  return total;
}

// Runs the program's loop for this long as the program itself runs it: woken by each event, not
// polled, so that the bench adds no delay of its own to a page's call on its way to the server.
void run_loop_for(int ms) {
  if (ms <= 0)
    return;
  GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add(
      guint(ms),
      [](gpointer l) {
        g_main_loop_quit(static_cast<GMainLoop *>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

} // namespace

int main(int argc, char **argv) {
  bool hidden = false;
  int minutes = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hidden") == 0)
      hidden = true;
    else if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc)
      minutes = std::max(1, atoi(argv[++i]));
  }
  tsl::platform::ignore_sigpipe();

  std::mutex mutex;
  std::map<int, std::vector<double>> seen; // widget -> arrival times (s)
  tsl::testing::HttpServer server([&](const tsl::testing::HttpRequestSeen &request, int fd) {
    double at = bench::now_s();
    int widget = atoi(request.target.c_str() + 3);
    {
      std::lock_guard lock(mutex);
      seen[widget].push_back(at);
    }
    tsl::testing::HttpServer::respond(fd, 200, "{}");
  });

  bench::SeededHome home(widgets_json("http://127.0.0.1:" + std::to_string(server.port())));
  auto app = bench::start_program(hidden ? std::vector<std::string>{"tessaline", "--autostart"}
                                         : std::vector<std::string>{"tessaline"});
  if (!app)
    return 1;
  auto *main = app->desktop_window("main");
  if (!main || !bench::wait_for_run_mode(*main, monitors))
    return 1;
  std::printf("window: %s; %d monitors every %.0f s; %d minutes\n",
              hidden ? "hidden in the tray" : "shown", monitors, period_s, minutes);
  std::printf("page visibility: %s\n",
              bench::run_js(main->web_view(), "return document.visibilityState;").c_str());

  // Each widget's minutes start half a period before its first check, so that a minute holds
  // exactly 12 checks of a widget on time, whatever its phase.
  const double start = bench::now_s();
  std::vector<WebProcess> samples = {web_processes()};
  for (int m = 1; m <= minutes; ++m) {
    run_loop_for(int((start + m * 60 - bench::now_s()) * 1000));
    samples.push_back(web_processes());
  }
  run_loop_for(int(period_s * 1000)); // the last minute's checks of late-starting widgets

  std::lock_guard lock(mutex);
  // Drift: how far check k of a widget is from its schedule, the widget's phase plus k periods
  // (timers that fire late and go on from there add up); the gap error: how far two checks in a
  // row are from one period apart.
  std::printf("minute  checks  missed  doubled  largest drift  largest gap error  mean gap  "
              "web process: PSS, CPU\n");
  for (int m = 0; m < minutes; ++m) {
    int checks = 0, missed = 0, doubled = 0, gaps = 0;
    double drift = 0, gap_error = 0, gap_sum = 0;
    for (int w = 0; w < monitors; ++w) {
      const auto &times = seen[w];
      if (times.empty()) {
        ++missed;
        continue;
      }
      const double t0 = times.front();
      const double from = t0 + m * 60 - period_s / 2, to = from + 60;
      // The widget's phase: the median of its checks' times less k periods.
      std::vector<double> phases;
      for (std::size_t k = 0; k < times.size(); ++k)
        phases.push_back(times[k] - double(k) * period_s);
      std::nth_element(phases.begin(), phases.begin() + long(phases.size() / 2), phases.end());
      const double phase = phases[phases.size() / 2];
      int in_minute = 0;
      for (std::size_t k = 0; k < times.size(); ++k) {
        if (times[k] < from || times[k] >= to)
          continue;
        ++in_minute;
        drift = std::max(drift, std::fabs(times[k] - (phase + double(k) * period_s)));
        if (k > 0) {
          const double gap = times[k] - times[k - 1];
          gap_error = std::max(gap_error, std::fabs(gap - period_s));
          gap_sum += gap;
          ++gaps;
        }
      }
      checks += in_minute;
      missed += in_minute < 12;
      doubled += in_minute > 12;
    }
    const auto &now = samples[std::size_t(m) + 1], &before = samples[std::size_t(m)];
    std::printf("%6d  %6d  %6d  %7d  %10.0f ms  %14.0f ms  %6.3f s  %9ld KiB, %4.1f s\n", m + 1,
                checks, missed, doubled, drift * 1000, gap_error * 1000, gaps ? gap_sum / gaps : 0,
                now.pss_kib, now.cpu_s - before.cpu_s);
  }
  app->finish();
  return 0;
}
