// What the updater's calls share: its settings and the offers made so far. Internal.
#pragma once

#include "updater/manifest.h"
#include "updater/minisign.h"
#include "updater/updater.h"

#include <map>
#include <mutex>

namespace tsl::updater {

struct OfferRecord {
  Offer offer;
  Package package;
  std::optional<std::filesystem::path> downloaded; // verified, in the cache folder
};

struct Updater::State {
  State(commands::TaskPool &p, Settings s) : pool(p), settings(std::move(s)) {}
  commands::TaskPool &pool;
  Settings settings;
  std::mutex mutex;
  uint64_t last_id = 0;
  std::map<uint64_t, OfferRecord> offers;

  // A copy of the record, or the text that says the id names no offer.
  Result<OfferRecord> record(uint64_t id);
};

// Checks the file against the configured key and the offer's version and target.
Result<void> verify_package(const Settings &settings, const OfferRecord &record,
                            const std::filesystem::path &file);

// Removes the partial files that downloads of ended processes left in the cache folder.
void remove_abandoned_downloads(const std::filesystem::path &cache_dir);

// Streams the package to a temporary file of the cache folder, verifies it and keeps it.
void download_package(const std::shared_ptr<Updater::State> &state, uint64_t id,
                      std::function<void(const DownloadEvent &)> on_event,
                      std::function<void(Result<void>)> done);

} // namespace tsl::updater
