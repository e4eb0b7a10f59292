// Where the client finds the distributor's services, and how it talks to them.
#pragma once

#include "core_export.h"

#include <QString>
#include <QStringList>

struct CORE_EXPORT FirebaseSettings {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    bool pushEnabled = false;
};

struct CORE_EXPORT Config {
    QString apiHost;  // host[:port] of the HTTPS API
    QString siteHost;  // host[:port] of the web site with the installer
    QString imageHost;  // host[:port] of the plain-HTTP picture server
    double depotLatitude = 0;
    double depotLongitude = 0;
    // Where this desktop stands, for machines without a position source (a warehouse PC at the
    // depot); used only when no source can give a reading.
    bool hasFixedPosition = false;
    double fixedLatitude = 0;
    double fixedLongitude = 0;
    // The route handed to the browser: {fromLat} {fromLon} {toLat} {toLon} are replaced by the
    // two way points in degrees.
    QString routeUrlTemplate;
    // Map tiles: {z} {x} {y} are replaced by the tile's zoom and column and row (web mercator);
    // the attribution the tile server asks for is shown on the map.
    QString mapTileUrlTemplate;
    QString mapAttribution;
    FirebaseSettings push;
    QString extraCaFile;  // PEM file of an additional trusted CA (demo and tests)
    int requestTimeoutMs = 60000;  // inactivity limit of one request
    // Limit of one whole request, from sending it to the last byte of its answer: a server that
    // keeps a transfer alive byte by byte never meets the inactivity limit.
    int answerDeadlineMs = 300000;
    // Decoded pictures kept in memory, and picture files kept on disk, in MiB.
    int pictureMemoryMb = 64;
    int pictureDiskMb = 200;

    // Built-in defaults < fieldora.ini in the app config folder < FIELDORA_* environment
    // variables < command-line options (--api-host=..., --ca-file=..., ...).
    static Config load(const QStringList &arguments);
};

// One setting as the command line takes it (--name=value), with its environment variable and
// its key in fieldora.ini.
struct CORE_EXPORT ConfigOption {
    QString name;
    QString valueName;
    QString description;
    QString environment;
    QString iniKey;
};
CORE_EXPORT QList<ConfigOption> configOptions();

// The configuration the running client uses; set once at start, replaced by tests.
CORE_EXPORT const Config &config();
CORE_EXPORT void setConfig(const Config &c);
