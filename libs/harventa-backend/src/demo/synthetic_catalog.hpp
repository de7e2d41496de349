#pragma once

#include <cstdint>
#include <vector>

#include "harventa/core/manifest/product_manifest.hpp"
#include "harventa/core/manifest/release_manifest.hpp"

// A large made-up catalog for trying the lists and views: a pure function of
// a product count and a seed, with every document read back through the
// product and release readers.
namespace harventa::backend {

// The published SplitMix64 generator.
struct SplitMix64 {
  std::uint64_t state = 0;
  std::uint64_t next();
};

// The launcher's large catalog: 1,000 products, seeded with "HARVENTA" read
// as a big-endian 64-bit number.
inline constexpr std::uint64_t kSyntheticCatalogCount = 1000;
inline constexpr std::uint64_t kSyntheticCatalogSeed = 0x48415256454E5441;

struct SyntheticCatalog {
  std::vector<core::ProductManifest> products;
  // Product by product, each product's releases in ascending order.
  std::vector<core::ReleaseManifest> releases;
};

// Products demo-gen-0001 to demo-gen-<count>. A count of 0 gives an empty
// catalog; 1 to 3 stop the program, since a bundle could not find the two
// or three other products it lists. A document that a reader refuses stops
// the program too: the tables here rule that out.
SyntheticCatalog generate_synthetic_catalog(std::uint64_t count, std::uint64_t seed);

}  // namespace harventa::backend
