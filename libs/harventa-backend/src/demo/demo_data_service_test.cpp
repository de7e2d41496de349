// The local dev service serves the demo data set's folder as its catalog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <variant>

#include "demo/demo_dataset.hpp"
#include "harventa/cloud/api_client.hpp"
#include "harventa/cloud/catalog_service.hpp"
#include "harventa/cloud/testing/catalog_folder.hpp"
#include "harventa/cloud/testing/cloud_routes.hpp"
#include "harventa/cloud/testing/test_service.hpp"

namespace harventa::backend {
namespace {

// Sends the demo folder through the service, the client and the snapshot check, then compares the
// result with the documents embedded in the program. It fails when the folder and the embedded
// copy differ, or when the check drops a demo item.
TEST(DemoDataFolder, IsTheCatalogOfTheDevService) {
  // Must name the directory that holds libs/, since the demo folder's path is appended to it.
  const char* source_dir = std::getenv("HARVENTA_TEST_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  cloud::test_support::TestService service;
  cloud::test_support::CloudRoutes routes(service);
  auto served = cloud::test_support::serve_catalog_folder(
      routes, std::filesystem::path(source_dir) / "libs/harventa-backend/demo-data");
  ASSERT_TRUE(served) << cloud::test_support::describe_catalog_folder_error(served.error());

  cloud::ApiClient client = cloud::new_api_client(service.base_url()).value();
  auto fetched = cloud::fetch_catalog_snapshot(client, std::nullopt);
  ASSERT_TRUE(fetched) << cloud::describe_api_error(fetched.error());
  const cloud::CheckedSnapshot checked =
      cloud::check_snapshot(std::get<cloud::SnapshotModified>(*fetched).snapshot);

  const DemoDataset embedded = load_demo_dataset(embedded_demo_documents()).value();
  // A dropped item is counted here, which tells a rejected item apart from differing content. The
  // vector comparisons below also require the same order.
  EXPECT_EQ(checked.dropped_items, 0u);
  EXPECT_EQ(checked.contents->products, embedded.products);
  EXPECT_EQ(checked.contents->releases, embedded.releases);
  EXPECT_EQ(checked.contents->announcements, embedded.announcements);
}

}  // namespace
}  // namespace harventa::backend
