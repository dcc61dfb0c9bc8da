// The package download: streamed to a temporary file in the cache folder, checked, then kept
// under its version's name. Progress is told in chunks of at least 64 KiB, so a large package
// does not flood the page with events.
#include "platform/http_client.h"
#include "platform/system_error.h"
#include "updater/state.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tsl::updater {

namespace {

// The count is of bytes not yet reported, so an event carries 65,536 bytes or a little more. With
// 150,000 bytes arriving in pieces of 16,384, events go out after the fourth and eighth piece, and
// the remaining 18,928 bytes are told in finish().
constexpr uint64_t progress_step = 64 * 1024;

// One download from the opened file to its answer. The HTTP handlers and the pool task share it
// through a shared_ptr, so it lives until the last of them is gone, and its destructor closes the
// descriptor on the paths where finish() returns early.
struct Transfer {
  std::shared_ptr<Updater::State> state;
  OfferRecord record;
  std::function<void(const DownloadEvent &)> on_event;
  std::function<void(Result<void>)> done;
  std::filesystem::path partial, kept;
  int fd = -1;
  uint16_t status = 0;
  uint64_t unreported = 0;
  std::optional<std::string> write_error;

  ~Transfer() {
    if (fd >= 0)
      ::close(fd);
  }
  void event(DownloadEvent::Kind kind, uint64_t length = 0) {
    on_event({record.offer.id, kind, length});
  }
  // write(2) may take fewer bytes than it is given, so the rest is offered again until none is
  // left. The first error is kept and turns later calls into no-ops; the transfer itself runs on,
  // and finish() reports the error at its end.
  void write(std::string_view bytes) {
    while (!write_error && !bytes.empty()) {
      ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0) {
        write_error = platform::os_error_text(errno);
        return;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  // The descriptor may still be open here: the name goes now, the file itself when the destructor
  // closes it. A failing removal is ignored so that the caller gets the real reason.
  void fail_with(const std::string &text) {
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    done(fail(text));
  }
  // Only the newest package is worth its space; files of downloads under way start with a dot.
  void forget_older_packages() {
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(kept.parent_path(), ec)) {
      auto name = entry.path().filename().string();
      if (name.starts_with("tessaline-") && entry.path() != kept)
        std::filesystem::remove(entry.path(), ec);
    }
  }
  // The order carries the guarantee: the bytes are flushed, verified under the partial name, and
  // only then renamed. A file that fails any check thus never gets the kept name or enters an
  // offer.
  void finish(const platform::HttpEnd &end) {
    const std::string prefix = "Failed to download the update: ";
    if (end.error)
      return fail_with(prefix + *end.error);
    if (status != 200)
      return fail_with(prefix + "HTTP " + std::to_string(status));
    if (write_error)
      return fail_with(prefix + "cannot write " + partial.string() + ": " + *write_error);
    if (::fsync(fd) != 0)
      return fail_with(prefix + "cannot write " + partial.string() + ": " +
                       platform::os_error_text(errno));
    ::close(fd);
    // Marks the descriptor as closed; otherwise the destructor would close the same number again,
    // which another thread may have been given meanwhile.
    fd = -1;
    if (auto ok = verify_package(state->settings, record, partial); !ok)
      return fail_with(ok.error());
    std::error_code ec;
    // Both names lie in the cache folder, so this is a rename within one folder, and it replaces a
    // package kept earlier for the same version.
    std::filesystem::rename(partial, kept, ec);
    if (ec)
      return fail_with(prefix + "cannot keep " + kept.string() + ": " + ec.message());
    {
      std::lock_guard lock(state->mutex);
      // The transfer worked on a copy of the record, so the result has to be written to the shared
      // one, under the lock. install() refuses an offer until this path is set.
      if (auto it = state->offers.find(record.offer.id); it != state->offers.end())
        it->second.downloaded = kept;
    }
    forget_older_packages();
    // The last bytes, fewer than one step, are told before Finished, so the Progress lengths add
    // up to the size of the package.
    if (unreported)
      event(DownloadEvent::Kind::Progress, unreported);
    event(DownloadEvent::Kind::Finished);
    done({});
  }
};

// The process that downloads into a partial file ".tessaline-<version>.<pid>.<n>.part", or none
// for any other name.
std::optional<pid_t> downloader_of(std::string_view name) {
  // For ".tessaline-1.6.0.4321.2.part" the suffix is cut, then the counter "2" after the last dot,
  // and "4321" after the new last dot is the process id. Working from the end lets the version
  // hold dots of its own.
  if (!name.starts_with(".tessaline-") || !name.ends_with(".part"))
    return std::nullopt;
  name.remove_suffix(std::string_view(".part").size());
  auto count = name.rfind('.');
  if (count == std::string_view::npos || count + 1 == name.size() ||
      name.find_first_not_of("0123456789", count + 1) != std::string_view::npos)
    return std::nullopt;
  name = name.substr(0, count);
  std::string_view pid = name.substr(name.rfind('.') + 1); // the name starts with a dot
  pid_t value = 0;
  auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
  // from_chars accepts a minus sign, and kill() takes zero or a negative number as a process
  // group, so just a positive id that fills the whole field counts.
  if (error != std::errc() || end != pid.data() + pid.size() || value <= 0)
    return std::nullopt;
  return value;
}

} // namespace

void remove_abandoned_downloads(const std::filesystem::path &cache_dir) {
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(cache_dir, ec)) {
    // A living process, another instance of ours, may be writing its file right now.
    auto pid = downloader_of(entry.path().filename().string());
    // Signal 0 delivers nothing and merely asks whether the process exists. A failure with EPERM
    // means that it does, under another user, so ESRCH alone lets the file go.
    if (pid && ::kill(*pid, 0) != 0 && errno == ESRCH)
      std::filesystem::remove(entry.path(), ec);
  }
}

void download_package(const std::shared_ptr<Updater::State> &state, uint64_t id,
                      std::function<void(const DownloadEvent &)> on_event,
                      std::function<void(Result<void>)> done) {
  auto record = state->record(id);
  if (!record)
    return state->pool.post([done, error = record.error()] { done(fail(error)); });
  auto t = std::make_shared<Transfer>();
  t->state = state;
  t->record = std::move(*record);
  t->on_event = std::move(on_event);
  t->done = std::move(done);
  const Settings &settings = state->settings;
  std::error_code ec;
  std::filesystem::create_directories(settings.cache_dir, ec);
  std::string name = "tessaline-" + t->record.offer.version;
  t->kept = settings.cache_dir / name;
  // Two downloads of one offer never share a file.
  static std::atomic<uint64_t> downloads{0};
  // The leading dot hides the file from forget_older_packages(), and the process id and counter
  // are what downloader_of() reads back: a change of this pattern must be made there too.
  t->partial = settings.cache_dir / ("." + name + "." + std::to_string(::getpid()) + "." +
                                     std::to_string(++downloads) + ".part");
  t->fd = ::open(t->partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (t->fd < 0) {
    std::string why = "Failed to download the update: cannot write " + t->partial.string() + ": " +
                      platform::os_error_text(errno);
    return state->pool.post([t, why] { t->done(fail(why)); });
  }

  platform::HttpRequest request;
  request.method = "GET";
  request.url = t->record.package.url;
  request.timeout_seconds = settings.download_timeout_seconds;
  request.ca_file = settings.ca_file;
  request.https_only = true;
  request.max_body_bytes = settings.max_package_bytes;
  platform::HttpHandlers handlers;
  handlers.head = [t](const platform::HttpHead &head) {
    t->status = head.status;
    if (head.status == 200)
      t->event(DownloadEvent::Kind::Started);
  };
  handlers.body = [t](std::string_view bytes) {
    // The body of any other answer, such as an error page, is dropped; finish() then fails with
    // the status.
    if (t->status != 200)
      return;
    t->write(bytes);
    t->unreported += bytes.size();
    if (t->unreported >= progress_step) {
      t->event(DownloadEvent::Kind::Progress, t->unreported);
      t->unreported = 0;
    }
  };
  // Verifying reads the whole package: it runs on the pool, away from the client's strand.
  handlers.end = [t](const platform::HttpEnd &end) {
    t->state->pool.post([t, end] { t->finish(end); });
  };
  platform::http_start(state->pool.io(), std::move(request), std::move(handlers));
}

} // namespace tsl::updater
