#!/bin/sh
# Fills fuzz/seeds/<target>/ with what each reader really gets: the demo API's answers, signed in
# with the demo accounts, and the stored forms the client writes from them. Long lists are cut to a
# few entries (the odd ones kept), so the seeds stay small.
#
#   fuzz/collect-seeds.sh [folder of fieldora-demo-api]   (default build/default/bin)
#
# Needs curl and jq. The demo runs on its own ports (FIELDORA_SEED_PORT, FIELDORA_SEED_IMAGE_PORT)
# so a demo started by "make run" is left alone.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$ROOT/build/default/bin}
PORT=${FIELDORA_SEED_PORT:-18443}
IMAGE_PORT=${FIELDORA_SEED_IMAGE_PORT:-18080}
SEEDS=$ROOT/fuzz/seeds
CA=$ROOT/demo-api/certs/test-ca.pem
API=https://127.0.0.1:$PORT

command -v jq >/dev/null || { echo "collect-seeds: jq is needed (apt install jq)" >&2; exit 1; }
. "$ROOT/scripts/demo-start.sh"
LOG=$(mktemp)
WORK=$(mktemp -d)
trap 'demo_stop; rm -rf "$LOG" "$WORK"' EXIT INT TERM
demo_start "$BIN" "$LOG" --port "$PORT" --image-port "$IMAGE_PORT" || { echo "collect-seeds: the demo API did not start" >&2; exit 1; }

# seed TARGET NAME: standard input becomes seeds/TARGET/NAME.
seed() {
  mkdir -p "$SEEDS/$1"
  cat >"$SEEDS/$1/$2"
}

# get ACCESS PATH [curl options]: the body of a GET, whatever its status.
get() {
  access=$1 path=$2
  shift 2
  curl -sS --cacert "$CA" -H "authorization: Bearer $access" "$@" "$API/$path"
}

# answer ACCESS PATH: "Content-Type value", a line feed, then the body (the decode_text form).
answer() {
  curl -sS --cacert "$CA" -H "authorization: Bearer $1" -D "$WORK/headers" -o "$WORK/body" "$API/$2"
  tr -d '\r' <"$WORK/headers" | sed -n 's/^[Cc]ontent-[Tt]ype: *//p' | tail -n 1 | tr -d '\n'
  printf '\n'
  cat "$WORK/body"
}

login() {
  curl -sS --cacert "$CA" --data-urlencode "email=$1" --data-urlencode "password=$2" "$API/users/login/"
}

# base64url without padding (a token's parts) to its bytes.
unbase64url() {
  s=$(tr '_-' '/+')
  while [ $((${#s} % 4)) -ne 0 ]; do s="$s="; done
  printf '%s' "$s" | base64 -d
}

# The first N entries of a JSON list, compact.
first() { jq -cj ".[:$1]"; }

for who in cliente:Cliente#2026 admin:Admin#2026 autista:Autista#2026 tecnico:Tecnico#2026; do
  name=${who%%:*}
  login "$name@fieldora.demo" "${who#*:}" >"$WORK/token-$name"
done
for who in disabilitato:Disabilitato#2026 nonattivo:Nonattivo#2026 inattivazione:Inattivazione#2026 nessuno:Sbagliata#1; do
  name=${who%%:*}
  login "$name@fieldora.demo" "${who#*:}" | seed token "login-$name"
done
access() { jq -r .access "$WORK/token-$1"; }
CLIENTE=$(access cliente)
ADMIN=$(access admin)
AUTISTA=$(access autista)
TECNICO=$(access tecnico)

# --- session and profile --------------------------------------------------------------------
for name in cliente admin autista tecnico; do
  seed token "login-$name" <"$WORK/token-$name"
  # The payload the expiry check reads, and a whole token as the token text.
  jq -r .access "$WORK/token-$name" | cut -d. -f2 | unbase64url | seed token_payload "payload-$name"
  get "$(access "$name")" users/get-user-data/ >"$WORK/user-$name"
  seed user "profile-$name" <"$WORK/user-$name"
  # What saveUserPrefs stores (User::toJsonShared).
  jq -cj '{username, conto: (.conto // ""), is_superuser, is_active, is_warehouse, is_salesagent, is_verified,
          is_service_user}' "$WORK/user-$name" | seed user_stored "stored-$name"
done
jq -r .access "$WORK/token-cliente" | seed token_payload whole-token
curl -sS --cacert "$CA" --data-urlencode "refresh=$(jq -r .refresh "$WORK/token-cliente")" "$API/users/token/refresh/" |
  seed token refresh
# What sign-out stores (Token::toJson of no session).
printf '{"access":"","refresh":""}' | seed token signed-out

# --- catalogue ------------------------------------------------------------------------------
get "$CLIENTE" "app/articoli?restaurant_pk=" >"$WORK/catalogue"
# The legacy oddities: a decimal comma, a price in words, a null and a missing "bloccato".
jq -cj '[.[] | select(.codart == "DET0023" or .codart == "SGR0013" or .codart == "DET0031")]' "$WORK/catalogue" |
  seed products catalogue-oddities
first 3 <"$WORK/catalogue" | seed products catalogue-first
get "$CLIENTE" "app/articoli?top_sold=top_sold" | first 3 | seed products top-sold
get "$CLIENTE" "app/articoli?promo=promo" | first 3 | seed products promo
get "$CLIENTE" "app/articoli?conto=1001&type=ricorrenti" | first 3 | seed products recurring
get "$CLIENTE" "app/articoli?conto=1001&documenti=documenti" | first 3 | seed products with-documents
get "$CLIENTE" "app/articoli?categoria=CAF" | first 2 | seed products category
for code in 8033241242672 8033241526178 8033241100750 8033241000000; do
  get "$CLIENTE" "app/articoli?barcode=$code" | seed barcode "barcode-$code"
done
get "$CLIENTE" app/categorie | seed categories categories

# --- orders ---------------------------------------------------------------------------------
get "$CLIENTE" "app/ordini?conto=1001" >"$WORK/orders"
first 3 <"$WORK/orders" | seed orders orders-1001
jq -cj '[.[] | select(.evaso != "Evaso")] | .[:2]' "$WORK/orders" | seed orders orders-open
jq -cj '.[0].righe[0]' "$WORK/orders" | seed order_lines line-first
jq -cj '[.[].righe[]] | .[-1]' "$WORK/orders" | seed order_lines line-last
# A new order, and one the server refuses.
curl -sS --cacert "$CA" -H "authorization: Bearer $CLIENTE" -H 'content-type: application/json; charset=utf-8' \
  --data-binary '{"product_list":[{"codart":"CAF0001","descrizione":"Caffè in grani","prezzo":12.0,"quantita":2}],
    "total":"24.00","destinazione":0,"codpaga":1,"tipobf":1,"note":"","payment_type":"","conto":1001,
    "ragsoc":"Bar Centrale Srl","datacons":"2026-12-16 00:00:00.000"}' "$API/app/ordini/" | seed order_answer created
curl -sS --cacert "$CA" -H "authorization: Bearer $CLIENTE" -H 'content-type: application/json; charset=utf-8' \
  --data-binary '{"product_list":[]}' "$API/app/ordini/" | seed order_answer refused

# --- customers ------------------------------------------------------------------------------
get "$CLIENTE" app/anagrafica >"$WORK/own"
seed anagra own-record <"$WORK/own"
get "$CLIENTE" "app/anagrafica?conto=1001" | seed destinations destinations-1001
get "$ADMIN" "app/anagrafica?type=all" >"$WORK/registry"
first 3 <"$WORK/registry" | seed registry registry-first
# An entry written in capitals, as older exports are, and one with several destinations.
jq -cj '[([.[] | select(.descrizione == (.descrizione | ascii_upcase))] | .[0]),
        ([.[] | select((.destinazioni // []) | length > 1)] | .[0])] | map(select(. != null))' "$WORK/registry" |
  seed registry registry-odd
# What saveAnagraPrefs stores (Anagra::toJson): nulls become empty texts.
tostored='{conto, descrizione, email: (.email // ""), indirizzo: (.indirizzo // ""), citta: (.citta // ""),
  cap: (.cap // ""), telefono: (.telefono // ""), codpaga, piva: (.piva // ""), descpaga: (.descpaga // ""), tipobf,
  nome_agente, email_agente,
  destinazioni: [(.destinazioni // [])[] | {codice_destinazione: (.coddest // 0), conto_destinazione: 0,
    descrizione: (.nomedest // ""), indirizzo: (.inddest // ""), citta: (.locdest // ""), cap: (.capdest // ""),
    telefono: (.telefono // ""), email: (.email // ""), note: ""}]}'
jq -cj ".[0] | $tostored" "$WORK/own" | seed anagra_stored stored-own
jq -cj "[.[] | select((.destinazioni // []) | length > 1)] | .[0] | $tostored" "$WORK/registry" |
  seed anagra_stored stored-with-destinations
# What sign-out stores (Anagra::toJson of no customer).
printf '{"conto":0,"descrizione":"","email":"","indirizzo":"","citta":"","cap":"","telefono":"","codpaga":0,"piva":"","descpaga":"","tipobf":0,"nome_agente":"","email_agente":"","destinazioni":[]}' |
  seed anagra_stored signed-out

# --- customer documents ---------------------------------------------------------------------
get "$CLIENTE" "app/ddt?conto=1001" >"$WORK/ddt"
jq -cj '[([.[] | select(.nomefilefirma != "")] | .[0]), ([.[] | select(.nomefilefirma == "" and .cons == "S")] | .[0]),
        ([.[] | select(.datacons | startswith("2000"))] | .[0]), ([.[] | select(has("nomeCognome") | not)] | .[0])]
       | map(select(. != null))' "$WORK/ddt" | seed ddt ddt-1001
get "$CLIENTE" "app/fatture?conto=1001" | first 4 | seed invoices invoices-1001
get "$CLIENTE" "app/comodati?conto=1001" | seed loans loans-1001
signed=$(jq -r '[.[] | select(.nomefilefirma != "")][0].nomefilefirma' "$WORK/ddt")
get "$CLIENTE" "api/documenti?nomeFileFirma=$signed" | seed document_link signed
get "$CLIENTE" "api/documenti?nomeFileFirma=nessuno.pdf" | seed document_link not-found
curl -sS --cacert "$CA" "$API/app/version" | seed version version

# --- the driver's round ---------------------------------------------------------------------
get "$AUTISTA" api/elenco-consegne >"$WORK/round"
jq -cj '[.[0], ([.[] | select(.ddt | test(" "))] | .[0]), ([.[] | select(has("id") | not)] | .[0]),
        ([.[] | select(.codPaga == 2)] | .[0])] | map(select(. != null))' "$WORK/round" | seed deliveries round-odd
jq -cj '.[-2:]' "$WORK/round" | seed deliveries round-last
curl -sS --cacert "$CA" "$API/api/elenco-autisti/" | seed trucks drivers
# QR codes as the assignment screen reads them (no route serves them: they are printed on paper).
printf 'B|2024|A|1532' | seed qr document
printf 'B|2026|B|1139|giro 2|extra' | seed qr more-fields
printf 'DDT|2026|B|00518' | seed qr leading-zeros

# --- the technician's calls -----------------------------------------------------------------
get "$TECNICO" service/elenco-chiamate-aperte >"$WORK/open"
first 2 <"$WORK/open" | seed services open-calls
get "$TECNICO" service/elenco-chiamate-chiuse/ >"$WORK/closed"
first 2 <"$WORK/closed" | seed services closed-calls
for kind in installazione sostituzione; do
  get "$TECNICO" "service/elenco-articoli?tipo=$kind" | seed service_articles "$kind"
done
for list in cucina ambienti lavanderia lavorazioni macchine zone; do
  get "$TECNICO" "service/elenco-$list" | seed service_selections "$list"
done
codchia=$(jq -rs '[.[][] | select((.urlallegati // []) | length > 0)][0].codchia' "$WORK/open" "$WORK/closed")
get "$TECNICO" "service/allegati-service?codchia=$codchia" | seed service_attachments "call-$codchia"

# --- headers and charsets -------------------------------------------------------------------
answer "$CLIENTE" app/categorie | seed decode_text categories
answer "$AUTISTA" api/elenco-consegne | head -c 2048 | seed decode_text round-utf8
answer "$CLIENTE" "app/articoli?barcode=8033241242672" | seed decode_text barcode
printf 'text/plain; charset=ISO-8859-1\n["Caff\350"]' | seed decode_text latin1
printf 'application/json; charset="UTF-16LE"\n[\0"\0]\0' | seed decode_text utf16
for range in "" "bytes=100-"; do
  curl -sS --cacert "$CA" -H "authorization: Bearer $CLIENTE" ${range:+-H "Range: $range"} -D "$WORK/headers" \
    -o /dev/null "$API/app/download/?tipo=SDS&file=SDS%20DET0013%20rev2.pdf"
  tr -d '\r' <"$WORK/headers" >"$WORK/h"
  { sed -n 's/^[Cc]ontent-[Dd]isposition: *//p' "$WORK/h" | tr -d '\n'; printf '\n'
    sed -n 's/^[Cc]ontent-[Rr]ange: *//p' "$WORK/h" | tr -d '\n'; } | seed download_headers "sds${range:+-range}"
done
printf 'attachment; filename="SDS_DET0012.pdf"\nbytes 1024-2047/4096' | seed download_headers partial

du -sh "$SEEDS"
