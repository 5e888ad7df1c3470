// The policy server addresses of the program. The server exchange does not define them:
// every program that uses it links one translation unit that does (the launcher's is
// generated from its build settings), so test programs and the demo reach their own
// servers through the same build of the exchange.
#pragma once

namespace policyaddress {

// The address used when no approved server-address file is present.
extern const char* const kBuiltInUrl;
// SHA-256, in lowercase hexadecimal, of the two texts the server-address file may hold.
extern const char* const kApprovedDigest1;
extern const char* const kApprovedDigest2;

}  // namespace policyaddress
