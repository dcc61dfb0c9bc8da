/*
 * Checks for a newer version, has its package downloaded and installs it. A check fetches the
 * manifest and stores a newer version as an offer under a new id; the download looks that id up
 * and records the kept file in the offer; the install needs that file, verifies it again, replaces
 * the executable and starts it. The offers live in a shared State behind its mutex. Callbacks hold
 * the State by shared_ptr, so work under way can finish after the Updater is gone, but the task
 * pool is a plain reference and must outlive them all.
 */
#include "updater/updater.h"

#include "platform/http_client.h"
#include "platform/process.h"
#include "updater/state.h"
#include "json/writer.h"

namespace tsl::updater {

namespace {

void append_optional(std::string &out, const std::optional<std::string> &text) {
  if (text)
    json::append_quoted(out, *text);
  else
    out += "null";
}

// The manifest's newer version as an offer, or none when it is not newer.
Result<std::optional<OfferRecord>> offer_of(const Settings &settings, std::string_view text) {
  auto manifest = parse_manifest(text, settings.target);
  if (!manifest)
    return std::move(manifest).take_error();
  auto current = parse_version(settings.current_version);
  if (!current)
    return fail("The running version cannot be compared: " + current.error());
  // Comes before the look at the package, so a program that is up to date gets no error when the
  // manifest leaves out its target. With 1.6.0 running and 1.6.0 in the manifest there is no
  // offer.
  if (compare(manifest->version, *current) <= 0)
    return std::optional<OfferRecord>();
  if (!manifest->package)
    return fail("The update manifest offers version " + manifest->version_text +
                " but no package for " + settings.target);
  // The id is left to check(), which hands it out under the lock once the offer is certain.
  OfferRecord record;
  record.offer.current_version = settings.current_version;
  record.offer.version = manifest->version_text;
  record.offer.date = manifest->date;
  record.offer.body = manifest->notes;
  record.offer.raw = std::move(manifest->raw);
  record.package = std::move(*manifest->package);
  return std::optional<OfferRecord>(std::move(record));
}

// Removes a kept package, which no offer then counts as downloaded.
void forget_download(Updater::State &state, const std::filesystem::path &file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
  std::lock_guard lock(state.mutex);
  // Several offers can name the same file, since each check that finds the version makes an offer
  // and the file's name depends on the version alone. All of them have to lose it.
  for (auto &[id, record] : state.offers)
    if (record.downloaded == file)
      record.downloaded.reset();
}

} // namespace

std::string offer_json(const Offer &offer) {
  std::string out = "{\"id\":" + std::to_string(offer.id) + ",\"currentVersion\":";
  json::append_quoted(out, offer.current_version);
  out += ",\"version\":";
  json::append_quoted(out, offer.version);
  out += ",\"date\":";
  append_optional(out, offer.date);
  out += ",\"body\":";
  append_optional(out, offer.body);
  // The manifest goes in as a JSON value, not as a quoted string, so a reader gets it without
  // parsing a second time.
  out += ",\"rawJson\":" + json::write(offer.raw, json::Writer::Style::Compact) + "}";
  return out;
}

std::string download_event_json(const DownloadEvent &event) {
  // Indexed by the numeric value of the kind, so the order here must follow that of the enum.
  static const char *names[] = {"Started", "Progress", "Finished"};
  std::string out = "{\"id\":" + std::to_string(event.id) + ",\"event\":\"" +
                    names[static_cast<int>(event.kind)] + "\"";
  if (event.kind == DownloadEvent::Kind::Progress)
    out += ",\"chunkLength\":" + std::to_string(event.chunk_length);
  return out + "}";
}

Result<OfferRecord> Updater::State::record(uint64_t id) {
  std::lock_guard lock(mutex);
  auto it = offers.find(id);
  if (it == offers.end())
    return fail("No update with id " + std::to_string(id) + " was offered");
  // The caller gets a copy and can use it without the lock, but does not see later changes: a
  // download that finishes afterwards shows only in a new call.
  return it->second;
}

Result<void> verify_package(const Settings &settings, const OfferRecord &record,
                            const std::filesystem::path &file) {
  auto key = parse_public_key(settings.pubkey);
  if (!key)
    return std::move(key).take_error();
  auto signature = parse_signature(record.package.signature);
  if (!signature)
    return std::move(signature).take_error();
  // The file and the comment are proved to come from the key before the comment is read for
  // version and target. Without the second step, an older package with a genuine signature would
  // pass as this offer.
  if (auto ok = verify_file(*key, *signature, file); !ok)
    return ok;
  return check_trusted_comment(*signature, record.offer.version, settings.target);
}

Updater::Updater(commands::TaskPool &pool, Settings settings)
    : m_state(std::make_shared<State>(pool, std::move(settings))) {}

Updater::~Updater() = default;

const Settings &Updater::settings() const { return m_state->settings; }

void Updater::check(std::function<void(Result<std::optional<Offer>>)> done) {
  // The callbacks capture this copy rather than `this`, which may be gone when the answer arrives.
  auto state = m_state;
  const Settings &settings = state->settings;
  if (settings.endpoint.empty())
    return state->pool.post(
        [done = std::move(done)] { done(fail(std::string(not_configured_text))); });

  platform::HttpRequest request;
  request.method = "GET";
  request.url = settings.endpoint;
  request.headers = {{"Accept", "application/json"}};
  request.timeout_seconds = settings.check_timeout_seconds;
  request.ca_file = settings.ca_file;
  request.https_only = true;
  request.max_body_bytes = settings.max_manifest_bytes;

  // Shared by the three handlers: the status and the pieces of the body are collected here and
  // judged once the transfer has ended.
  struct Gathered {
    uint16_t status = 0;
    std::string body;
  };
  auto g = std::make_shared<Gathered>();
  platform::HttpHandlers handlers;
  handlers.head = [g](const platform::HttpHead &head) { g->status = head.status; };
  handlers.body = [g](std::string_view bytes) { g->body.append(bytes); };
  handlers.end = [state, g, done = std::move(done)](const platform::HttpEnd &end) {
    // Parsing and answering leave the client's strand to the other transfers.
    state->pool.post([state, g, done, end] {
      // Runs at the end of each fetch, before the result is judged, so leftovers go even when the
      // manifest could not be had.
      remove_abandoned_downloads(state->settings.cache_dir);
      const std::string prefix = "Failed to fetch the update manifest: ";
      if (end.error)
        return done(fail(prefix + *end.error));
      if (g->status != 200)
        return done(fail(prefix + "HTTP " + std::to_string(g->status)));
      auto offered = offer_of(state->settings, g->body);
      if (!offered)
        return done(std::move(offered).take_error());
      if (!*offered)
        return done(std::optional<Offer>());
      std::lock_guard lock(state->mutex);
      auto &record = **offered;
      // Ids start at 1 and are not reused, so finding the same version twice gives two offers. The
      // id must be set before the record is copied into the map, or the stored offer would lack
      // it.
      record.offer.id = ++state->last_id;
      state->offers[record.offer.id] = record;
      done(std::optional<Offer>(record.offer));
    });
  };
  platform::http_start(state->pool.io(), std::move(request), std::move(handlers));
}

void Updater::download(uint64_t id, std::function<void(const DownloadEvent &)> on_event,
                       std::function<void(Result<void>)> done) {
  download_package(m_state, id, std::move(on_event), std::move(done));
}

// `app` is captured by reference and used later on the pool, so it has to outlive the task.
void Updater::install(uint64_t id, App &app, std::function<void()> before_start,
                      std::function<void(Result<void>)> done) {
  auto state = m_state;
  state->pool.post(
      [state, id, &app, before_start = std::move(before_start), done = std::move(done)] {
        auto record = state->record(id);
        if (!record)
          return done(std::move(record).take_error());
        if (!record->downloaded)
          return done(fail("The update " + record->offer.version + " has not been downloaded"));
        const auto &executable = state->settings.executable;
        if (executable.empty() || !executable.has_filename())
          return done(fail("Cannot install: the path of the running executable is not known"));
        // The cached file could have been changed since it was checked; then it is of no use.
        if (auto ok = verify_package(state->settings, *record, *record->downloaded); !ok) {
          // Removing the file and clearing the offers makes the next install ask for a new
          // download instead of failing on the same file again.
          forget_download(*state, *record->downloaded);
          return done(ok);
        }
        if (auto ok = replace_executable(*record->downloaded, executable); !ok)
          return done(ok);
        // Runs when the new executable is in place but not yet started, and not at all if an
        // earlier step failed.
        if (before_start)
          before_start();
        platform::SpawnRequest start;
        start.program = executable.string();
        auto child = platform::spawn(start);
        // The new executable stays in place after a failed start, and this process runs on: exit
        // is asked for only once the child exists.
        if (!child)
          return done(fail("The update is installed but the new version could not be started: " +
                           child.error()));
        platform::reap_detached(state->pool.io(), child->pid);
        app.exit(0);
        done({});
      });
}

} // namespace tsl::updater
