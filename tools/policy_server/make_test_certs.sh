#!/usr/bin/env bash
# Makes the certificates the policy-server tests and the demo use, with the openssl CLI:
#   ca.crt/.key             the test CA the launcher trusts (copy ca.crt beside it)
#   other-ca.crt/.key       a second CA that the launcher does not trust
#   localhost.crt/.key      CN=localhost (+ SAN localhost), signed by ca
#   cn-extra-label.crt/.key CN=localhost.example, signed by ca
#   cn-case.crt/.key        CN=LocalHost, signed by ca
#   san-only.crt/.key       no common name, SAN localhost only, signed by ca
#   expired.crt/.key        CN=localhost, signed by ca, valid only in 2020
#   other-ca-localhost.crt/.key  CN=localhost, signed by other-ca
# Usage: make_test_certs.sh OUTPUT_FOLDER
set -euo pipefail
out=${1:?usage: make_test_certs.sh OUTPUT_FOLDER}
mkdir -p "$out"
cd "$out"

new_key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null; }

new_ca() {
  new_key "$1"
  openssl req -x509 -new -key "$1.key" -subj "/O=Orvanta Test/CN=$2" -days 3650 -sha256 \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$1.crt" 2>/dev/null
}

# new_server NAME SUBJECT CA [SAN]
new_server() {
  new_key "$1"
  openssl req -new -key "$1.key" -subj "$2" -out "$1.csr" 2>/dev/null
  local ext="basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth"
  [ -n "${4:-}" ] && ext="$ext
subjectAltName=$4"
  printf '%s\n' "$ext" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$3.crt" -CAkey "$3.key" -set_serial "0x$(openssl rand -hex 8)" \
    -days 825 -sha256 -extfile "$1.ext" -out "$1.crt" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

# An expired certificate needs explicit dates, which only "openssl ca" takes.
new_expired() {
  new_key expired
  openssl req -new -key expired.key -subj "/O=Orvanta Test/CN=localhost" -out expired.csr 2>/dev/null
  mkdir -p ca-db
  : > ca-db/index.txt
  openssl rand -hex 8 > ca-db/serial
  cat > ca-db/ca.cnf <<CNF
[ ca ]
default_ca = test_ca
[ test_ca ]
database = ca-db/index.txt
new_certs_dir = ca-db
serial = ca-db/serial
certificate = ca.crt
private_key = ca.key
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
x509_extensions = server
[ anything ]
commonName = supplied
organizationName = optional
[ server ]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost
CNF
  openssl ca -batch -config ca-db/ca.cnf -notext -startdate 20200101000000Z \
    -enddate 20200201000000Z -in expired.csr -out expired.crt 2>/dev/null
  rm -rf ca-db expired.csr
}

new_ca ca "Zentrivo Test CA"
new_ca other-ca "Other Test CA"
new_server localhost "/O=Orvanta Test/CN=localhost" ca "DNS:localhost"
new_server cn-extra-label "/O=Orvanta Test/CN=localhost.example" ca
new_server cn-case "/O=Orvanta Test/CN=LocalHost" ca
new_server san-only "/O=Orvanta Test" ca "DNS:localhost"
new_server other-ca-localhost "/O=Orvanta Test/CN=localhost" other-ca "DNS:localhost"
new_expired
