/*
 * Serves a catalogue whose contents are fixed at construction; afterwards only the connection
 * state can change. Readers get a copy of the state made under the mutex, and the copies share the
 * contents through a pointer to const.
 */
#include "harventa/cloud/catalog_handle.hpp"

namespace harventa::cloud {

EmbeddedCatalog::EmbeddedCatalog(CatalogContents contents,
                                 std::optional<core::CatalogOrigin> origin) {
  state_.origin = origin;
  state_.connection = core::CatalogConnection::online;
  state_.contents = std::make_shared<const CatalogContents>(std::move(contents));
}

CatalogState EmbeddedCatalog::catalog_state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void EmbeddedCatalog::simulate_connection(bool offline, bool server_error) {
  std::lock_guard lock(mutex_);
  // Offline wins when both switches are on, the same order as in the synchronised catalogue.
  state_.connection = offline        ? core::CatalogConnection::offline
                      : server_error ? core::CatalogConnection::server_error
                                     : core::CatalogConnection::online;
}

std::shared_ptr<CatalogHandle> new_embedded_catalog(CatalogContents contents,
                                                    std::optional<core::CatalogOrigin> origin) {
  return std::make_shared<EmbeddedCatalog>(std::move(contents), origin);
}

}  // namespace harventa::cloud
