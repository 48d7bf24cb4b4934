/*
 * Derives a password digest by chaining upper-case hex MD5 and SHA-1 steps through four ten-round
 * loops, mixing the password back in twice. The last SHA-1 gives the 40 hex digits.
 */
#include "common/password_digest.h"

#include "common/md5.h"
#include "common/sha1.h"

namespace tessor {
namespace {

// Ten rounds of H := SHA1Hex(MD5Hex(H)).
std::string TenRounds(std::string h) {
    for (int i = 0; i < 10; ++i) h = SHA1Hex(MD5Hex(h));
    return h;
}

}  // namespace

std::string PasswordDigest(std::string_view password) {
    const std::string p(password);
    std::string h = MD5Hex(p);
    h = TenRounds(std::move(h));
    h = TenRounds(SHA1Hex(h));
    h = TenRounds(MD5Hex(h + p));
    h = TenRounds(SHA1Hex(p + h));
    return SHA1Hex(h);
}

}  // namespace tessor
