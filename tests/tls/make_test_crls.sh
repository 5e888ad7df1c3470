#!/usr/bin/env bash
# Makes the revocation test material with the openssl CLI.
#   ca.crt/.key            the CA that signs the certificates and the CRLs
# Certificates (PEM) with their serial and CRL distribution points:
#   plain.crt              1001    none
#   listed.crt             1001    URI http://127.0.0.1:1/crl/test.crl
#   unlisted.crt           100100  the same URI; the serial starts with the bytes of 1001
#   two-points.crt         1001    point 1: IP 127.0.0.1 and URI .../first.crl,
#                                  point 2: URI .../second.crl (with reasons)
#   relative.crt           1001    a name relative to the issuer, CN=test.crl
#   dns-name.crt           1001    a DNS name without "/": test.crl
#   broken-points.crt      1001    an extension that is no list of distribution points
#   refused-<kind>.crt     1001    a URI whose last segment names no file in the folder:
#                                  empty, dot, dotdot, backslash, quote, blank, nul
# CRLs made by "openssl ca -gencrl" (DER unless said otherwise):
#   revoked.crl            lists 1001, next update in 30 days (UTCTime)
#   revoked-2060.crl       lists 1001, next update 2060 (GeneralizedTime)
#   revoked-expired.crl    lists 1001, next update 2020-02-01
#   other.crl              lists 2002 only, next update in 30 days
#   long-serial.crl        lists 100100 only, next update in 30 days
#   empty.crl              lists nothing, next update in 30 days
#   revoked-pem.crl        revoked.crl in PEM form
#   garbage.crl            no CRL at all
# Usage: make_test_crls.sh OUTPUT_FOLDER
set -euo pipefail
out=${1:?usage: make_test_crls.sh OUTPUT_FOLDER}
mkdir -p "$out"
cd "$out"

base=http://127.0.0.1:1/crl

openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ca.key 2>/dev/null
openssl req -x509 -new -key ca.key -subj "/O=Orvanta Test/CN=Revocation Test CA" -days 3650 \
  -sha256 -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -out ca.crt 2>/dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out server.key 2>/dev/null
openssl req -new -key server.key -subj "/O=Orvanta Test/CN=localhost" -out server.csr 2>/dev/null

# new_cert NAME SERIAL EXTENSIONS: the extension section "ext" and any sections it names.
new_cert() {
  printf '[ ext ]\nbasicConstraints=CA:FALSE\n%s\n' "$3" > "$1.ext"
  openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -set_serial "0x$2" -days 825 -sha256 \
    -extfile "$1.ext" -extensions ext -out "$1.crt" 2>/dev/null
  rm -f "$1.ext"
}

hex_of() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }

# A distribution-points extension with one point holding one URI, given as hex bytes, so
# that any byte (a NUL too) can be in it.
points_with_uri() {
  local n=$((${#1} / 2))
  printf 'crlDistributionPoints=DER:30%02x30%02xa0%02xa0%02x86%02x%s' \
    $((n + 8)) $((n + 6)) $((n + 4)) $((n + 2)) "$n" "$1"
}

new_cert plain 1001 ""
new_cert listed 1001 "crlDistributionPoints=URI:$base/test.crl"
new_cert unlisted 100100 "crlDistributionPoints=URI:$base/test.crl"
new_cert two-points 1001 "crlDistributionPoints=point_one,point_two
[ point_one ]
fullname=IP:127.0.0.1,URI:$base/first.crl
[ point_two ]
fullname=URI:$base/second.crl
reasons=keyCompromise"
new_cert relative 1001 "crlDistributionPoints=point_rel
[ point_rel ]
relativename=rel_name
[ rel_name ]
CN=test.crl"
new_cert dns-name 1001 "crlDistributionPoints=DNS:test.crl"
new_cert broken-points 1001 "crlDistributionPoints=DER:0500"
new_cert refused-empty 1001 "$(points_with_uri "$(hex_of "$base/")")"
new_cert refused-dot 1001 "$(points_with_uri "$(hex_of "$base/.")")"
new_cert refused-dotdot 1001 "$(points_with_uri "$(hex_of "$base/..")")"
new_cert refused-backslash 1001 "$(points_with_uri "$(hex_of "$base/..\\..\\escape.crl")")"
new_cert refused-quote 1001 "$(points_with_uri "$(hex_of "$base/x.crl\"/tmp/escape.crl")")"
new_cert refused-blank 1001 "$(points_with_uri "$(hex_of "$base/x.crl /tmp/escape.crl")")"
new_cert refused-nul 1001 "$(points_with_uri "$(hex_of "$base/test.crl")00$(hex_of "/../escape.crl")")"
rm -f server.csr

mkdir -p crl-db
cat > crl-db/ca.cnf <<'CNF'
[ ca ]
default_ca = crl_ca
[ crl_ca ]
database = $ENV::CRL_INDEX
certificate = ca.crt
private_key = ca.key
default_md = sha256
CNF

# new_crl NAME SERIALS OPTIONS...: a CRL revoking the listed serials (blank-separated).
new_crl() {
  local index="crl-db/$1.txt" serial
  : > "$index"
  for serial in $2; do
    printf 'R\t301231235959Z\t240101000000Z\t%s\tunknown\t/CN=revoked %s\n' "$serial" "$serial" >> "$index"
  done
  CRL_INDEX=$index openssl ca -batch -config crl-db/ca.cnf -gencrl "${@:3}" -out "crl-db/$1.pem" 2>/dev/null
  openssl crl -in "crl-db/$1.pem" -outform DER -out "$1.crl"
}

new_crl revoked "1001" -crldays 30
new_crl revoked-2060 "1001" -crl_nextupdate 20600101000000Z
new_crl revoked-expired "1001" -crl_lastupdate 20200101000000Z -crl_nextupdate 20200201000000Z
new_crl other "2002" -crldays 30
new_crl long-serial "100100" -crldays 30
new_crl empty "" -crldays 30
cp crl-db/revoked.pem revoked-pem.crl
printf 'this is no certificate revocation list\n' > garbage.crl
rm -rf crl-db
