#include "measure.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace bench {

int64_t realtime_ns() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

bool iterate_until(const bool &flag, int limit_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!flag && std::chrono::steady_clock::now() < end)
    g_main_context_iteration(nullptr, TRUE);
  return flag;
}

} // namespace

std::string run_js(WebKitWebView *view, const std::string &body) {
  struct Out {
    bool done = false;
    std::string text;
  } out;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject *v, GAsyncResult *r, gpointer data) {
        auto *o = static_cast<Out *>(data);
        if (JSCValue *value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(v), r, nullptr)) {
          char *s = jsc_value_to_string(value);
          o->text = s ? s : "";
          g_free(s);
          g_object_unref(value);
        }
        o->done = true;
      },
      &out);
  iterate_until(out.done, 120000);
  return out.text;
}

bool wait_first_frame(WebKitWebView *view) {
  bool loaded = false;
  auto id = g_signal_connect(view, "load-changed",
                             G_CALLBACK(+[](WebKitWebView *, WebKitLoadEvent e, gpointer p) {
                               if (e == WEBKIT_LOAD_FINISHED)
                                 *static_cast<bool *>(p) = true;
                             }),
                             &loaded);
  if (!webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view))
    loaded = true;
  iterate_until(loaded, 60000);
  g_signal_handler_disconnect(view, id);
  return run_js(view, "await new Promise(r => requestAnimationFrame(() => "
                      "requestAnimationFrame(r))); return 'ok';") == "ok";
}

long pss_tree_kib() {
  std::map<int, int> parent;
  if (DIR *d = opendir("/proc")) {
    while (dirent *e = readdir(d)) {
      int pid = atoi(e->d_name);
      if (pid <= 0)
        continue;
      std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
      std::string line;
      std::getline(stat, line);
      auto close = line.rfind(')');
      if (close == std::string::npos)
        continue;
      std::istringstream rest(line.substr(close + 2));
      char state;
      int ppid;
      rest >> state >> ppid;
      parent[pid] = ppid;
    }
    closedir(d);
  }
  std::set<int> tree = {getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto [pid, ppid] : parent)
      if (tree.count(ppid) && tree.insert(pid).second)
        grew = true;
  }
  long total = 0;
  for (int pid : tree) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value;
    std::string unit;
    while (rollup >> key) {
      if (key == "Pss:") {
        rollup >> value >> unit;
        total += value;
        break;
      }
      std::getline(rollup, unit);
    }
  }
  return total;
}

void settle(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

} // namespace bench
