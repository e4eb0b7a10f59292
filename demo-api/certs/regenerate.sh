#!/bin/sh
# Recreates the TEST-ONLY demo CA and server certificate.
set -e
cd "$(dirname "$0")"
openssl req -x509 -newkey rsa:2048 -nodes -keyout test-ca.key -out test-ca.pem -days 7300 \
  -subj "/CN=Fieldora TEST-ONLY Demo CA" -config openssl-ca.cnf -extensions v3_ca
openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=localhost" -config openssl-ca.cnf
openssl x509 -req -in server.csr -CA test-ca.pem -CAkey test-ca.key -CAcreateserial -out server.pem \
  -days 7000 -extfile openssl-ca.cnf -extensions v3_srv
rm -f server.csr test-ca.srl
