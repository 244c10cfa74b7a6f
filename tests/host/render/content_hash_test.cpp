// SHA-256 in base64 against published test vectors.
#include "host/render/content_hash.h"

#include <gtest/gtest.h>

namespace qz {
namespace {

TEST(ContentHashTest, KnownDigests) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
  };
  for (const auto& [bytes, digest] : cases) EXPECT_EQ(sha256Base64(bytes), digest) << bytes;
}

}  // namespace
}  // namespace qz
