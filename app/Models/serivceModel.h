// Technical service calls: one call (`ServiceCs`), one article used on it (`ArticoService`), and
// every request of the service module (the lists, the selections, the report, the status, the
// signature and the photos).
#pragma once

#include "core_export.h"
#include "Services/apiClient.h"
#include "Services/outbox.h"
#include "Models/values.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// Status of a call: "A" open, "E" in progress, "C" closed.
namespace serviceStatus {
inline const QString kOpen = QStringLiteral("A");
inline const QString kInProgress = QStringLiteral("E");
inline const QString kClosed = QStringLiteral("C");
}  // namespace serviceStatus

struct CORE_EXPORT ArticoService {
    QString codart;
    QString descrizione;
    std::int64_t quantita = 0;
    double prezzo = 0;
    QString tipo;
    QString azione;  // "installazione" or "sostituzione"; empty for an offered article

    // An offered article: codart and descrizione required, prezzo a required decimal text.
    static ArticoService fromJson(const nlohmann::json &j);
    // An article of a call: all six keys required, prezzo a decimal text.
    static ArticoService fromJsonApi(const nlohmann::json &j);
    // prezzo as a JSON number (12.0 for a whole price).
    nlohmann::ordered_json toJson() const;
};

// Shared by the detail, article, technical-data and signature screens of one call, which change
// it in place.
struct CORE_EXPORT ServiceCs {
    std::int64_t codchia = 0;
    QString codditta;
    std::int64_t conto = 0;
    QString ragsoc;
    QString oggetto;
    std::int64_t coddest = 0;
    QString nomedest;
    QString inddest;
    QString citta;
    QString cap;
    double latitudine = 0;
    double longitudine = 0;
    QString telefonoAgente;
    QString telefonoCliente;
    values::DateTime datachia_apertura;
    values::DateTime datachia_chiusura;
    bool nostriprod = false;
    bool multiTecnico = false;
    QString tecnico;
    std::int64_t tempo_impiegato = 0;
    QString matricole;
    QString duracqua;
    QString phvasca;
    QString pressrisciacquo;
    QString articolotto;
    QString articodosaggio;
    bool probric = false;
    QString status;
    QString note;
    QString note_interne;
    QString tipologia;
    QString zona;
    QString cucina;
    QString ambienti;
    QString lavanderia;
    QString tipolavorazione;
    QString nomeCognome;
    QList<ArticoService> articoli;
    QStringList immagini;  // local photo files not yet uploaded
    QStringList urlallegati;  // server paths of the pictures already attached
    std::optional<QString> fileFirma;  // the signature picture, set just before its upload

    static ServiceCs fromJsonApi(const nlohmann::json &j);
    // The save requests' body, keys in the server's order ("multitec" on the way out).
    nlohmann::ordered_json toJsonApi() const;
};

using ServiceCsPtr = std::shared_ptr<ServiceCs>;

namespace serivceModel {

// When a date is missing or cannot be read: 1 January 2000, 00:00 local time.
CORE_EXPORT values::DateTime defaultDate();

// A picture of urlallegati on the API host: "https://" + apiHost + "/media/" + the entry, built from
// its parts so a blank, "#" or "?" in the entry stays part of the path.
CORE_EXPORT QUrl pictureUrl(const QString &entry);

CORE_EXPORT QList<ServiceCsPtr> parseServices(const QString &text);
CORE_EXPORT QList<ArticoService> parseArticoService(const QString &text);
// A selection list (kitchens, rooms, zones, ...): objects whose "descrizione" is kept.
CORE_EXPORT QStringList parseSelections(const QString &text);
// The pictures attached to a call: objects whose "allegati" is the picture's server path.
CORE_EXPORT QStringList parseAttachments(const QString &text);

CORE_EXPORT QCoro::Task<QList<ServiceCsPtr>> fetchOpenServices();
// The open calls as the technician's list reads them: from the server when it answers (kept on
// this computer for the account), or the last ones kept, with the time they were read, when it
// cannot be reached. A status still waiting in the outbox is shown on its call.
struct CORE_EXPORT CallsRead {
    QList<ServiceCsPtr> calls;
    std::optional<QDateTime> keptFrom;
};
CORE_EXPORT QCoro::Task<CallsRead> fetchOpenServicesKept(std::shared_ptr<Outbox> outbox);
// The name the open calls are kept under.
inline const QString kOpenCallsKept = QStringLiteral("chiamate-aperte");
// The closed calls of those years the same way, one kept list per choice of years.
CORE_EXPORT QCoro::Task<CallsRead> fetchClosedServicesKept(std::shared_ptr<Outbox> outbox, QList<int> years);
CORE_EXPORT QCoro::Task<QList<ServiceCsPtr>> fetchClosedServices(QList<int> years);
CORE_EXPORT QCoro::Task<QList<ArticoService>> fetchArticoService(QString tipo);
CORE_EXPORT QCoro::Task<QStringList> fetchAllegatiServices(ServiceCsPtr service);
CORE_EXPORT QCoro::Task<QStringList> fetchCucinaSelections();
CORE_EXPORT QCoro::Task<QStringList> fetchAmbientiSelections();
CORE_EXPORT QCoro::Task<QStringList> fetchLavanderiaSelections();
CORE_EXPORT QCoro::Task<QStringList> fetchTipologiaIntServices();
CORE_EXPORT QCoro::Task<QStringList> fetchTipoMacchinaServices();
CORE_EXPORT QCoro::Task<QStringList> fetchZoneServices();
// true on 201 only.
CORE_EXPORT QCoro::Task<bool> insertService(ServiceCsPtr service);
// true on 200 only.
CORE_EXPORT QCoro::Task<bool> updateService(ServiceCsPtr service);
CORE_EXPORT QCoro::Task<bool> updateStatusService(ServiceCsPtr service);
// fileFirma must be set.
CORE_EXPORT QCoro::Task<bool> firmaService(ServiceCsPtr service);
// Every photo of immagini as image/jpeg; a photo file that is gone fails before anything is sent.
CORE_EXPORT QCoro::Task<bool> updloadImgService(ServiceCsPtr service);

// The status and the signature as they go on the wire, without the session, and as outbox work
// of the call's group ("chiamata:" + codchia): the technician's "In corso" and the customer's
// signature are kept on this computer until the server has them.
CORE_EXPORT api::Request statusRequest(const ServiceCs &service);
// fileFirma must be set.
CORE_EXPORT api::Request signatureRequest(const ServiceCs &service);
CORE_EXPORT QString outboxGroup(const ServiceCs &service);
CORE_EXPORT OutboxWork statusWork(const ServiceCs &service);
CORE_EXPORT OutboxWork signatureWork(const ServiceCs &service);
// The report as outbox work of the call's group: a new one ("chiamata.rapporto", saved on 201),
// or changes to one already saved or waiting ("chiamata.rapporto.modifica", 200). The technical
// readings travel inside it.
CORE_EXPORT api::Request reportRequest(const ServiceCs &service, bool update);
CORE_EXPORT OutboxWork reportWork(const ServiceCs &service, bool update);
inline const QString kReportKind = QStringLiteral("chiamata.rapporto");
// Every photo of immagini in one upload ("chiamata.foto", 201), behind the report.
CORE_EXPORT OutboxWork photosWork(const ServiceCs &service);
// Hands the call's photos to the outbox: sent now, or, when the report or its changes ahead of
// them were kept for later, stored to go behind them without a send of their own (a send now would
// only wait on the one ahead). Refused when they could not even be stored (logged).
CORE_EXPORT QCoro::Task<Outbox::Result> submitPhotos(std::shared_ptr<Outbox> outbox, ServiceCsPtr call, bool behindKept);
// The checks the outbox runs for the service's entries: a new report whose earlier attempt may
// have reached the server is looked for among the open calls (the same report there: it is done;
// the call not there or not readable: not sent blindly); a photo upload counts the call's
// attachments before each send, and after one that may have arrived counts them again.
CORE_EXPORT void installOutboxChecks(Outbox &outbox);
// The report of the call still waiting in the outbox (the latest not refused by the server), as
// the form should show it. One whose arrival could not be checked counts: it may be on the
// server, so it is never taken for a report the server lacks.
CORE_EXPORT std::optional<ServiceCs> waitingReport(const Outbox &outbox, const ServiceCs &call);
// What the server holds of the call's report, or will hold once the outbox has sent it, in this
// run or an earlier one: the report waiting in the outbox; else, unless the server refused the
// call's report, the one last handed to the outbox (this run's record, then the account's kept
// one). nullopt when a "Procedi" would insert a new report.
CORE_EXPORT std::optional<ServiceCs> heldReport(const Outbox &outbox, const ServiceCs &call);
// The report the form should start from: the one the server holds or will hold, else the
// technician's last one the server refused (this run's record, then the outbox's refused entry),
// to be sent again as a new report.
CORE_EXPORT std::optional<ServiceCs> formReport(const Outbox &outbox, const ServiceCs &call);
// Keeps, with the account's data on this computer, that the call's report was handed to the
// outbox (sent, found on the server, or waiting): a later run opens the call with it and sends
// changes as an update. Records older than a month go at the same time.
CORE_EXPORT void rememberSavedReport(Outbox &outbox, const ServiceCs &call);

// What a report writes into its call: the work chosen, the flags, notes and minutes, the
// technical readings and the articles (code, action, quantity). Equal for two calls that carry
// the same report, whichever way they were read.
CORE_EXPORT nlohmann::ordered_json reportOf(const ServiceCs &call);
// The report's fields of from into to; the rest of to stays as it is.
CORE_EXPORT void copyReport(const ServiceCs &from, ServiceCs &to);

}  // namespace serivceModel

// What the server is known to hold of the reports sent in this run, by call, so that a report is
// inserted once: what changes after it goes as an update. In memory, for the life of the process;
// a report still waiting in the outbox is read from there (serivceModel::waitingReport).
namespace serviceReports {

enum class Known {
    Nothing,  // no report of this call was sent in this run
    Saved,  // the server holds sent, or the outbox will send it there
};

struct CORE_EXPORT Entry {
    Known known = Known::Nothing;
    ServiceCs sent;  // the call as its report was last sent
    QStringList photos;  // photos of a saved report still to upload
};

CORE_EXPORT Entry entry(std::int64_t codchia);
CORE_EXPORT void record(std::int64_t codchia, const Entry &entry);
// Everything, as at the start of a run.
CORE_EXPORT void forgetAll();

}  // namespace serviceReports
