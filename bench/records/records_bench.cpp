// Reading and writing workspaces of realistic size, and listing a directory of 1,000 workspaces
// through the real command.
#include "commands/dispatcher.h"
#include "program/command_table.h"
#include "records/workspace.h"
#include "storage/file_io.h"
#include "support/fake_app.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

using namespace tsl;
using namespace tsl::records;

namespace {

// The result depends on the arguments alone, so repeated runs measure identical data. The loops
// below vary the optional fields and the kind of action from widget to widget, so that reading and
// writing meet more than one shape.
Workspace make_workspace(int widgets, int seed = 0) {
  Workspace ws;
  // The sum keeps twelve digits for the seeds used here (0 to 999), so ids differ but have equal
  // length: seed 7 ends in 100000000007.
  ws.id = "3f0b6c1e-8d2a-4c55-9a7e-" + std::to_string(100000000000 + seed);
  ws.name = "Workspace " + std::to_string(seed);
  ws.layout = {"grid", 20u, true, 1.0};
  // The seconds stay between 10 and 59, two digits without padding: seed 49 gives 59 and seed 50
  // gives 10 again.
  ws.createdAt = "2025-12-12T00:00:" + std::to_string(10 + seed % 50) + ".000Z";
  ws.updatedAt = "2025-12-12T20:07:54.270Z";
  for (int i = 0; i < widgets; ++i) {
    Widget w;
    w.id = "b7c9e2a4-51f3-4e8b-a0d6-" + std::to_string(200000000000 + i);
    w.name = "Widget number " + std::to_string(i);
    w.appearance = {"var(--text-primary)",
                    "var(--bg-secondary)",
                    "var(--border-color)",
                    1u,
                    6u,
                    "Terminal",
                    14u,
                    160u,
                    80u};
    // Even widgets run a command and odd ones poll a URL, so half the records take each branch of
    // the action, with a different validation mode in each.
    if (i % 2 == 0) {
      WidgetAction::Command c;
      c.shell = "bash";
      c.command = "systemctl status nginx --no-pager | head -n " + std::to_string(i);
      c.args = std::vector<std::string>{};
      c.openInTerminal = false;
      c.workingDirectory = "/home/user/projects";
      c.timeout = 60u;
      c.validation = ValidationConfig{ValidationMode::ExitCode, 0u, {}, {}, "#10b981", "#ef4444"};
      w.action = WidgetAction{c};
    } else {
      WidgetAction::Monitor m;
      m.url = "https://status.example.com/api/health/" + std::to_string(i);
      m.method = "GET";
      m.interval = 30u;
      m.headers = std::map<std::string, std::string>{{"Accept", "application/json"}};
      m.validation = ValidationConfig{ValidationMode::JsonPath, {}, "data.status", "ok", {}, {}};
      w.action = WidgetAction{m};
    }
    // Forty widgets to a row: widget 41 lands at x 20.5, y 100. The added half gives every x a
    // fraction, so the number code is not measured on whole values only.
    w.position = {20.0 * (i % 40) + 0.5, 100.0 * (i / 40)};
    w.zIndex = static_cast<uint32_t>(100 + i);
    w.monitoringEnabled = i % 3 == 0;
    w.quickAccess = i % 5 == 0;
    ws.widgets.push_back(std::move(w));
  }
  return ws;
}

// The text is built before the loop, so only the parse is timed.
void read_workspace_file(benchmark::State &state) {
  std::string text = write_workspace_pretty(make_workspace(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto ws = read_workspace(text);
    benchmark::DoNotOptimize(ws);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void write_workspace_file(benchmark::State &state) {
  Workspace ws = make_workspace(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Text lengths are summed inside the loop, so the byte rate rests on what was really written.
    std::string text = write_workspace_pretty(ws);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void write_workspace_answer(benchmark::State &state) {
  Workspace ws = make_workspace(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write_workspace_compact(ws);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// load_workspaces over 1,000 files of 10 widgets each, as the pages call it.
void load_workspaces_1000(benchmark::State &state) {
  testing::TempDir tmp;
  testing::FakeApp app(tmp.path());
  std::filesystem::create_directories(tmp.path() / "workspaces");
  std::size_t bytes = 0;
  for (int i = 0; i < 1000; ++i) {
    std::string text = write_workspace_pretty(make_workspace(10, i));
    bytes += text.size();
    // Files are named by index, not by the record's id: 7.json holds the id ending in
    // 100000000007.
    auto r =
        storage::write_text_file(tmp.path() / "workspaces" / (std::to_string(i) + ".json"), text);
    // The error does not leave this function, but set before the timed loop it keeps that loop
    // from running.
    if (!r)
      state.SkipWithError(r.error().c_str());
  }
  commands::TaskPool pool(1, 2);
  commands::Dispatcher dispatcher(app, pool, program::command_table());
  for (auto _ : state) {
    auto reply = std::make_shared<testing::CapturedReply>();
    commands::Call call{"load_workspaces", json::Value::object(), "main",
                        std::make_shared<commands::Answer>(reply)};
    dispatcher.invoke_handler(call);
    // The records' reads answer from the task pool: the time is the whole call, to its answer.
    if (!reply->wait() || !reply->ok())
      state.SkipWithError("load_workspaces failed");
    benchmark::DoNotOptimize(reply);
  }
  // One iteration reads the whole directory, so its share is the sum of all file sizes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

} // namespace

// The arguments are widget counts, which the functions read as state.range(0).
BENCHMARK(read_workspace_file)->Arg(50)->Arg(1000);
BENCHMARK(write_workspace_file)->Arg(50)->Arg(1000);
BENCHMARK(write_workspace_answer)->Arg(50)->Arg(1000);
// Real time is needed because the work runs on pool threads, which the calling thread's CPU time
// would leave out.
BENCHMARK(load_workspaces_1000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
