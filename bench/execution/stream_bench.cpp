// Streaming into an in-app terminal: `seq 1 2000000` run as a streamed bash session from a
// command widget's terminal button, with an empty or a full (500 entries) history. Prints the
// rate from the first line shown in the terminal to the last (of the output that came after the
// first showed); the rate from the first chunk of output reaching the page to the last line
// shown, which also holds the terminal window's opening; the page's longest frame while it
// streams (and every frame over 100 ms); and beside them a bare read of the same output from a
// pipe in C++ (1 KiB reads, as the session's readers make them).
//
// stream_bench [--full-history]; run under an X display (bench/execution/run.sh does).
#include "harness.h"

#include "../program/measure.h"
#include "platform/process.h"

#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr const char *count = "2000000";

// The bytes `seq 1 N` writes.
long long seq_bytes(long long n) {
  long long total = 0;
  for (long long digits = 1, low = 1; low <= n; ++digits, low *= 10)
    total += (std::min(n, low * 10 - 1) - low + 1) * (digits + 1);
  return total;
}

// Reads seq's output through a pipe in 1 KiB reads; seconds from the first to the last byte.
double bare_pipe_read(long long &bytes) {
  int fds[2];
  if (pipe(fds) != 0)
    return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  char seq[] = "seq", one[] = "1", n[] = "2000000";
  char *argv[] = {seq, one, n, nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "seq", &actions, nullptr, argv, environ) != 0)
    return 0;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char buffer[1024];
  bytes = 0;
  double first = 0, last = 0;
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) {
    last = bench::now_s();
    if (bytes == 0)
      first = last;
    bytes += got;
  }
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return last - first;
}

std::string history_entries(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    if (i)
      out += ",";
    out += R"({"id":"h)" + std::to_string(i) +
           R"(","timestamp":"2026-01-01T00:00:00.000Z","widgetId":"w-old","widgetName":"Old",)"
           R"("workspaceId":"ws-bench","workspaceName":"Bench","actionType":"command",)"
           R"("success":true,"result":"line one\nline two\nline three\nline four\nline five",)"
           R"("duration":42})";
  }
  return out + "]";
}

// Clicks the terminal button and follows the terminal frame by frame until the last line shows.
// The session's id is fixed beforehand, so the page's own listener of its output is joined by
// one that notes when each chunk of standard output arrives.
const char *measure_stream = R"(
  const sid = "00000000-0000-4000-8000-00000000beef";
  const uuid = crypto.randomUUID.bind(crypto);
  let fixed = true;
  crypto.randomUUID = () => (fixed ? ((fixed = false), sid) : uuid());
  let firstChunk = null, lastChunk = null, chunks = 0;
  // Characters of standard output taken in, and how many of them had come when the first line
  // showed: the rate while shown counts only those that came after.
  let chars = 0, charsAtFirst = 0;
  // The chunks of one script evaluation arrive in one turn of the page; the microtask queued by
  // the first of them runs once every listener has had all of them.
  let turns = 0, turnStart = null, inTurns = 0, longestTurn = 0;
  await window.__TESSALINE__.listen("terminal-output-" + sid, (p) => {
    if (p.type !== "stdout") return;
    lastChunk = performance.now();
    if (firstChunk === null) firstChunk = lastChunk;
    chunks++;
    chars += p.data.length;
    if (turnStart === null) {
      turnStart = lastChunk;
      queueMicrotask(() => {
        const length = performance.now() - turnStart;
        turns++;
        inTurns += length;
        longestTurn = Math.max(longestTurn, length);
        turnStart = null;
      });
    }
  });
  const started = performance.now();
  let first = null, last = null, prev = null, frames = 0, longest = 0, longestAll = 0;
  const gaps = [];
  const rows = () => [...document.querySelectorAll(".terminal-window .xterm-rows > div")]
    .map((r) => r.textContent.trim());
  const done = await new Promise((resolve) => {
    function frame() {
      const now = performance.now();
      if (prev !== null) {
        longestAll = Math.max(longestAll, now - prev);
        if (firstChunk !== null) longest = Math.max(longest, now - prev);
        if (firstChunk !== null && now - prev > 100) gaps.push(Math.round(prev - firstChunk) + "+" + Math.round(now - prev));
      }
      prev = now;
      frames++;
      const texts = rows();
      if (first === null && texts.some((t) => /^\d+$/.test(t))) {
        first = now;
        charsAtFirst = chars;
      }
      if (texts.includes("2000000")) { last = now; resolve(true); return; }
      if (now - started > 110000) { resolve(false); return; }
      requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
    document.querySelector('.widget[data-widget-id="w-seq"] .terminal-button').click();
  });
  return [done ? 1 : 0, firstChunk - started, lastChunk - started, chunks, first - started,
    last - started, frames, longest, longestAll, turns, inTurns, longestTurn, chars,
    charsAtFirst, gaps.join(",") || "-"].join(" ");)";

} // namespace

int main(int argc, char **argv) {
  const bool full = argc > 1 && std::strcmp(argv[1], "--full-history") == 0;
  tsl::platform::ignore_sigpipe();
  long long pipe_bytes = 0;
  double pipe_s = bare_pipe_read(pipe_bytes);

  bench::SeededHome home(
      R"({"id": "w-seq", "name": "Seq", "appearance": {"color": "#ffffff", )"
      R"("backgroundColor": "#334455", "width": 160, "height": 80}, "action": {"type": )"
      R"("command", "shell": "bash", "command": "seq 1 2000000; exit"}, "position": )"
      R"({"x": 40, "y": 40}})");
  auto app = bench::start_program({"tessaline"});
  if (!app)
    return 1;
  auto *main = app->desktop_window("main");
  if (!main || !bench::wait_first_frame(main->web_view()) || !bench::wait_for_run_mode(*main, 1))
    return 1;
  if (full) {
    bench::run_js(main->web_view(), "localStorage.setItem('execution_history', " +
                                        std::string("JSON.stringify(") + history_entries(500) +
                                        ")); location.reload(); return 'ok';");
    bench::settle(500);
    if (!bench::wait_for_run_mode(*main, 1))
      return 1;
    std::printf("history entries before the run: %s\n",
                bench::run_js(main->web_view(), "return String(JSON.parse(localStorage.getItem("
                                                "'execution_history')).length);")
                    .c_str());
  }
  bench::settle(1000);
  auto result = bench::run_js(main->web_view(), measure_stream);
  double first_chunk = 0, last_chunk = 0, first = 0, last = 0, longest = 0, longest_all = 0;
  double in_turns = 0, longest_turn = 0;
  int done = 0, chunks = 0, frames = 0, turns = 0;
  double chars = 0, chars_at_first = 0;
  char gaps[4096] = "";
  std::sscanf(result.c_str(), "%d %lf %lf %d %lf %lf %d %lf %lf %d %lf %lf %lf %lf %4095s", &done,
              &first_chunk, &last_chunk, &chunks, &first, &last, &frames, &longest, &longest_all,
              &turns, &in_turns, &longest_turn, &chars, &chars_at_first, gaps);
  const long long bytes = seq_bytes(2000000);
  std::printf("history: %s\n", full ? "full (500 entries)" : "empty");
  std::printf("seq 1 %s: %lld bytes\n", count, bytes);
  std::printf("bare pipe read (1 KiB reads): %.1f MB/s (%.3f s)\n", pipe_bytes / pipe_s / 1e6,
              pipe_s);
  if (!done) {
    std::printf("the last line was not shown within 110 s: %s\n", result.c_str());
    std::printf("rows: %s\n",
                bench::run_js(main->web_view(),
                              "return [...document.querySelectorAll('.terminal-window "
                              ".xterm-rows > div')].map((r) => '|' + r.textContent + '|')"
                              ".join('\\n');")
                    .c_str());
    return 1;
  }
  const double shown_s = (last - first_chunk) / 1000, arrived_s = (last_chunk - first_chunk) / 1000;
  // The page's characters carry CR LF line ends: their share gives the bytes of seq's output.
  const double while_shown_s = (last - first) / 1000;
  const double bytes_while_shown = chars > 0 ? bytes * (chars - chars_at_first) / chars : 0;
  std::printf("terminal, first to last line shown: %.1f MB/s (%.2f s; the %.1f MB that came "
              "after the first line showed)\n",
              bytes_while_shown / while_shown_s / 1e6, while_shown_s, bytes_while_shown / 1e6);
  std::printf("  first chunk in the page to last line shown: %.1f MB/s (%.2f s)\n",
              bytes / shown_s / 1e6, shown_s);
  std::printf("  first to last chunk in the page: %.2f s (%d chunks); first line shown "
              "%.0f ms after the first chunk\n",
              arrived_s, chunks, first - first_chunk);
  std::printf("  the chunks came in %d turns of the page (%.1f on average); the page's "
              "listeners took %.0f ms in all, %.0f ms at most in one turn\n",
              turns, turns ? double(chunks) / turns : 0.0, in_turns, longest_turn);
  std::printf("longest frame while streaming: %.0f ms (%d frames in all; %.0f ms with the "
              "window's opening)\n",
              longest, frames, longest_all);
  std::printf("  frames over 100 ms (start after the first chunk + length, ms): %s\n", gaps);
  app->finish();
  return 0;
}
