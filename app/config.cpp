/*
 * Builds the client's settings by laying an INI file, environment variables and command-line
 * options over built-in defaults, and holds the one set in use for the whole process. Loading
 * copies the current set, overwrites the fields for which a source has a usable value, and returns
 * the copy; the shared set changes only when that copy is handed to setConfig. Text settings are
 * taken as written, while numbers and positions are parsed first and keep their former value when
 * the text is unusable. One table of keys serves both the reading and the option list, so the
 * names listed are the names read.
 */
#include "config.h"

#include <QSettings>
#include <QStandardPaths>
#include <QDir>

#include <utility>

namespace {

Config &current() {
    // Filled on the first call and kept until the process ends, so the defaults exist before any
    // setConfig.
    static Config c = [] {
        Config d;
        d.apiHost = QStringLiteral("api.fieldora.it");
        d.siteHost = QStringLiteral("www.fieldora.it");
        d.imageHost = QStringLiteral("img.fieldora.it");
        d.depotLatitude = 44.2225;
        d.depotLongitude = 12.0408;
        // %2C and %3B are the comma and semicolon already percent-encoded for the query; only the
        // braced names are placeholders.
        d.routeUrlTemplate = QStringLiteral(
            "https://www.openstreetmap.org/directions?engine=fossgis_osrm_car"
            "&route={fromLat}%2C{fromLon}%3B{toLat}%2C{toLon}");
        d.mapTileUrlTemplate = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
        d.mapAttribution = QStringLiteral("© OpenStreetMap contributors");
        return d;
    }();
    return c;
}

// The three spellings of one setting. A slash in the INI spelling is a QSettings group:
// "push/enabled" is the key enabled under [push].
struct Key {
    const char *ini;  // key in fieldora.ini
    const char *env;  // environment variable
    const char *opt;  // command-line option, given as --opt=value
};

constexpr Key kApiHost{"apiHost", "FIELDORA_API_HOST", "api-host"};
constexpr Key kSiteHost{"siteHost", "FIELDORA_SITE_HOST", "site-host"};
constexpr Key kImageHost{"imageHost", "FIELDORA_IMAGE_HOST", "image-host"};
constexpr Key kDepot{"depotPosition", "FIELDORA_DEPOT_POSITION", "depot-position"};
constexpr Key kPosition{"position", "FIELDORA_POSITION", "position"};
constexpr Key kRouteUrl{"routeUrlTemplate", "FIELDORA_ROUTE_URL_TEMPLATE", "route-url-template"};
constexpr Key kMapTiles{"mapTileUrlTemplate", "FIELDORA_MAP_TILE_URL_TEMPLATE", "map-tile-url-template"};
constexpr Key kMapAttribution{"mapAttribution", "FIELDORA_MAP_ATTRIBUTION", "map-attribution"};
constexpr Key kCaFile{"caFile", "FIELDORA_CA_FILE", "ca-file"};
constexpr Key kRequestTimeout{"requestTimeoutMs", "FIELDORA_REQUEST_TIMEOUT_MS", "request-timeout-ms"};
constexpr Key kAnswerDeadline{"answerDeadlineMs", "FIELDORA_ANSWER_DEADLINE_MS", "answer-deadline-ms"};
constexpr Key kPictureMemory{"pictureMemoryMb", "FIELDORA_PICTURE_MEMORY_MB", "picture-memory-mb"};
constexpr Key kPictureDisk{"pictureDiskMb", "FIELDORA_PICTURE_DISK_MB", "picture-disk-mb"};
constexpr Key kPushEnabled{"push/enabled", "FIELDORA_PUSH_ENABLED", "push-enabled"};
constexpr Key kPushApiKey{"push/apiKey", "FIELDORA_PUSH_API_KEY", "push-api-key"};
constexpr Key kPushAppId{"push/appId", "FIELDORA_PUSH_APP_ID", "push-app-id"};
constexpr Key kPushSender{"push/messagingSenderId", "FIELDORA_PUSH_SENDER_ID", "push-sender-id"};
constexpr Key kPushProject{"push/projectId", "FIELDORA_PUSH_PROJECT_ID", "push-project-id"};
constexpr Key kPushBucket{"push/storageBucket", "FIELDORA_PUSH_STORAGE_BUCKET", "push-storage-bucket"};

struct Described {
    const Key *key;
    const char *valueName;
    const char *description;
};

// What `fieldora --help` lists, in this order.
const Described kDescribed[] = {
    {&kApiHost, "host[:porta]", "Host dell'API del distributore (HTTPS)."},
    {&kSiteHost, "host[:porta]", "Host del sito con l'installatore."},
    {&kImageHost, "host[:porta]", "Host delle immagini dei prodotti (HTTP)."},
    {&kCaFile, "file", "Certificato CA (PEM) aggiunto a quelli di sistema."},
    {&kRequestTimeout, "ms", "Tempo massimo di inattività di una richiesta."},
    {&kAnswerDeadline, "ms", "Tempo massimo per ricevere una risposta intera."},
    {&kPictureMemory, "MiB", "Memoria per le immagini già decodificate."},
    {&kPictureDisk, "MiB", "Spazio su disco per le immagini scaricate."},
    {&kDepot, "lat,lon", "Posizione del deposito, inizio della mappa delle consegne."},
    {&kPosition, "lat,lon", "Posizione fissa quando il sistema non ne fornisce una."},
    {&kRouteUrl, "indirizzo", "Modello dell'indirizzo del percorso ({fromLat} {fromLon} {toLat} {toLon})."},
    {&kMapTiles, "indirizzo", "Modello dell'indirizzo delle tessere della mappa ({z} {x} {y})."},
    {&kMapAttribution, "testo", "Attribuzione mostrata sulla mappa."},
    {&kPushEnabled, "true|false", "Notifiche push attive."},
    {&kPushApiKey, "chiave", "Notifiche push: apiKey."},
    {&kPushAppId, "id", "Notifiche push: appId."},
    {&kPushSender, "id", "Notifiche push: messagingSenderId."},
    {&kPushProject, "id", "Notifiche push: projectId."},
    {&kPushBucket, "nome", "Notifiche push: storageBucket."},
};

class Sources {
public:
    explicit Sources(const QStringList &args)
        : ini_(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                   .filePath(QStringLiteral("fieldora.ini")),
               QSettings::IniFormat),
          args_(args) {}

    // Applies the sources in rising priority; returns whether any of them set the key.
    bool read(const Key &k, QString &out) const {
        // Each source found overwrites the one before, so the last to match wins: with apiHost in
        // the file and FIELDORA_API_HOST in the environment, out ends with the environment's text.
        // Presence decides, not content, so a variable set to empty text still counts. When no
        // source has the key, out is untouched, which is what lets load pass a field that already
        // holds its default.
        bool found = false;
        if (ini_.contains(QLatin1String(k.ini))) {
            out = ini_.value(QLatin1String(k.ini)).toString();
            found = true;
        }
        if (qEnvironmentVariableIsSet(k.env)) {
            out = qEnvironmentVariable(k.env);
            found = true;
        }
        // The equals sign belongs to the prefix, so an option must match by its whole name and
        // carry its value in the same argument. The loop does not stop at a match: of two
        // --api-host= arguments, the later one counts.
        const QString prefix = QStringLiteral("--%1=").arg(QLatin1String(k.opt));
        for (const QString &a : args_) {
            if (a.startsWith(prefix)) {
                out = a.mid(prefix.size());
                found = true;
            }
        }
        return found;
    }

private:
    QSettings ini_;
    QStringList args_;
};

// "latitude,longitude" in degrees, both in range.
bool readLatLon(const QString &text, double &latitude, double &longitude) {
    // Exactly two parts are needed, so a decimal comma fails: "44,5,12,1" splits into four.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2) return false;
    bool okLat = false, okLon = false;
    const double lat = parts[0].trimmed().toDouble(&okLat);
    const double lon = parts[1].trimmed().toDouble(&okLon);
    if (!okLat || !okLon || !(lat >= -90 && lat <= 90) || !(lon >= -180 && lon <= 180)) return false;
    // Written only once both numbers have passed, so a rejected text never leaves a new latitude
    // beside an old longitude.
    latitude = lat;
    longitude = lon;
    return true;
}

}  // namespace

Config Config::load(const QStringList &arguments) {
    // Starts from the set in use, not from fresh defaults: after a setConfig, a key that no source
    // mentions keeps the value given there.
    Config c = current();
    const Sources s(arguments);
    s.read(kApiHost, c.apiHost);
    s.read(kSiteHost, c.siteHost);
    s.read(kImageHost, c.imageHost);
    s.read(kCaFile, c.extraCaFile);
    // Scratch shared by the parsed settings below. A read that finds nothing leaves the previous
    // setting's text in it, so it may be used only after read returned true.
    QString text;
    if (s.read(kDepot, text)) readLatLon(text, c.depotLatitude, c.depotLongitude);
    // Unlike the depot, a position that is given but unreadable also switches the fixed position
    // off; one that is not given leaves the flag alone.
    if (s.read(kPosition, text)) c.hasFixedPosition = readLatLon(text, c.fixedLatitude, c.fixedLongitude);
    s.read(kRouteUrl, c.routeUrlTemplate);
    s.read(kMapTiles, c.mapTileUrlTemplate);
    s.read(kMapAttribution, c.mapAttribution);
    for (const auto &[key, field] :
         {std::pair{&kRequestTimeout, &c.requestTimeoutMs}, std::pair{&kAnswerDeadline, &c.answerDeadlineMs}}) {
        if (!s.read(*key, text)) continue;
        bool ok = false;
        const int ms = text.toInt(&ok);
        // Zero, negative and non-numeric limits are dropped: "0" or "30s" leaves the 60000 ms
        // inactivity default in place.
        if (ok && ms > 0) *field = ms;
    }
    // A picture budget of zero would leave no picture shown at all: such a value is ignored.
    for (const auto &[key, field] :
         {std::pair{&kPictureMemory, &c.pictureMemoryMb}, std::pair{&kPictureDisk, &c.pictureDiskMb}}) {
        if (!s.read(*key, text)) continue;
        bool ok = false;
        const int mb = text.toInt(&ok);
        // The upper bound of 65536 MiB is 64 GiB; a larger figure is ignored, not cut down to the
        // bound.
        if (ok && mb > 0 && mb <= 65536) *field = mb;
    }
    // The match is exact and case-sensitive: "True" or "yes" turns push off, even if a lower
    // source had turned it on.
    if (s.read(kPushEnabled, text)) c.push.pushEnabled = (text == QLatin1String("true") || text == QLatin1String("1"));
    s.read(kPushApiKey, c.push.apiKey);
    s.read(kPushAppId, c.push.appId);
    s.read(kPushSender, c.push.messagingSenderId);
    s.read(kPushProject, c.push.projectId);
    s.read(kPushBucket, c.push.storageBucket);
    return c;
}

const Config &config() { return current(); }
// Assigns into the same object, so references obtained earlier from config() stay valid and show
// the new values.
void setConfig(const Config &c) { current() = c; }

QList<ConfigOption> configOptions() {
    QList<ConfigOption> options;
    // Descriptions hold accented letters, hence UTF-8; the key spellings are plain ASCII, for
    // which Latin-1 is enough.
    for (const Described &d : kDescribed)
        options.append({QString::fromLatin1(d.key->opt), QString::fromUtf8(d.valueName),
                        QString::fromUtf8(d.description), QString::fromLatin1(d.key->env),
                        QString::fromLatin1(d.key->ini)});
    return options;
}
