// SHA-256 and base64 from OpenSSL's libcrypto, loaded when the first digest is asked for: only
// the page needs one, so a report in another format never maps or relocates the library.
#include "host/render/content_hash.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

namespace qz {
namespace {

#define QZ_CRYPTO_TEXT2(x) #x
#define QZ_CRYPTO_TEXT(x) QZ_CRYPTO_TEXT2(x)
// The library of the major version the build's headers give.
constexpr const char* kLibrary = "libcrypto.so." QZ_CRYPTO_TEXT(OPENSSL_VERSION_MAJOR);

struct Crypto {
  decltype(&EVP_Digest) digest = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&EVP_EncodeBlock) encodeBlock = nullptr;
};

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Loaded once per process and never closed; NULL where the library or a function is missing.
const Crypto* crypto() {
  static const Crypto* const loaded = []() -> const Crypto* {
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Crypto functions;
    const bool found = find(library, "EVP_Digest", functions.digest) &&
                       find(library, "EVP_sha256", functions.sha256) &&
                       find(library, "EVP_EncodeBlock", functions.encodeBlock);
    return found ? &functions : nullptr;
  }();
  return loaded;
}

}  // namespace

std::string sha256Base64(std::string_view bytes) {
  const Crypto* functions = crypto();
  if (functions == nullptr) throw std::runtime_error(std::string("cannot load ") + kLibrary);
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  unsigned int length = 0;
  if (functions->digest(bytes.data(), bytes.size(), digest.data(), &length, functions->sha256(),
                        nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("SHA-256 failed");
  }
  // Base64 turns each 3 bytes into 4 characters, and adds a NUL.
  std::array<unsigned char, (SHA256_DIGEST_LENGTH + 2) / 3 * 4 + 1> text{};
  const int written = functions->encodeBlock(text.data(), digest.data(), static_cast<int>(length));
  return std::string(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(written));
}

}  // namespace qz
