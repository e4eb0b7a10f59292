#include "Deliveries.h"

#include "Accounts.h"
#include "Files.h"

#include <algorithm>
#include <cstdio>

namespace demoapi {

using nlohmann::json;

namespace {

struct Place {
    const char *customer;
    const char *destination;
    const char *street;
    const char *cap;
    const char *city;
    double latitude;
    double longitude;
};

// Real streets of the towns around the depot; the businesses are invented.
constexpr Place kPlaces[] = {
    {"Bar Centrale Srl", "Bar Centrale", "Piazza Aurelio Saffi 12", "47121", "Forlì", 44.22218, 12.04094},
    {"Trattoria Da Franco Snc", "Trattoria Da Franco", "Via delle Torri 8", "47121", "Forlì", 44.21975, 12.03797},
    {"Hotel Ravaldino Spa", "Hotel Ravaldino", "Corso Diaz 41", "47121", "Forlì", 44.21702, 12.04178},
    {"Pasticceria Corso Srl", "Pasticceria del Corso", "Corso della Repubblica 77", "47121", "Forlì", 44.21811,
     12.04650},
    {"Mensa Aziendale Coop", "Mensa Zona Industriale", "Via Bertini 110", "47122", "Forlì", 44.23519, 12.06771},
    {"Pizzeria Vesuvio Sas", "Pizzeria Vesuvio", "Viale Roma 150", "47122", "Forlì", 44.21311, 12.05690},
    {"Scuola Materna Il Girasole", "Refettorio Il Girasole", "Via Ravegnana 92", "47122", "Forlì", 44.23280, 12.03905},
    {"Gelateria Artica Srl", "Gelateria Artica", "Viale Vittorio Veneto 3", "47122", "Forlì", 44.22655, 12.04801},
    {"Ristorante La Campagnola", "La Campagnola", "Via Cervese 2100", "47122", "Forlì", 44.24611, 12.08843},
    {"Bar Stazione di Paolucci M.", "Bar Stazione", "Piazzale Martiri d'Ungheria 1", "47122", "Forlì", 44.21463,
     12.05317},
    {"Casa di Riposo Villa Serena", "Cucina Villa Serena", "Via Lughese 280", "47122", "Forlì", 44.24420, 12.01370},
    {"Albergo Rubicone Srl", "Albergo Rubicone", "Via Nazionale 15", "47034", "Forlimpopoli", 44.18866, 12.12667},
    {"Caffè del Teatro Snc", "Caffè del Teatro", "Piazza Pompilio 4", "47034", "Forlimpopoli", 44.18987, 12.12830},
    {"Osteria Casa Artusi", "Osteria del Borgo", "Via Andrea Costa 27", "47034", "Forlimpopoli", 44.18912, 12.12611},
    {"Panificio Bertinoro Sas", "Forno di Bertinoro", "Piazza della Libertà 9", "47032", "Bertinoro", 44.14860,
     12.13405},
    {"Agriturismo Colle Verde", "Colle Verde", "Via Fratta 1200", "47032", "Bertinoro", 44.12702, 12.11650},
    {"Hotel Terme Castrocaro", "Grand Hotel Terme", "Viale Marconi 14", "47011", "Castrocaro Terme", 44.17587,
     11.94950},
    {"Bar Sport Castrocaro", "Bar Sport", "Via Garibaldi 51", "47011", "Castrocaro Terme", 44.17753, 11.94694},
    {"Rosticceria Predappio", "Rosticceria Il Borgo", "Viale Matteotti 20", "47016", "Predappio", 44.10191, 11.98200},
    {"Ristorante Meldola Srl", "Ristorante Il Castello", "Piazza Felice Orsini 3", "47014", "Meldola", 44.12775,
     12.06040},
    {"Mensa Ospedale Civile", "Cucina Centrale Ospedale", "Via Forlanini 34", "47121", "Forlì", 44.20535, 12.04540},
    {"Caffetteria Università", "Bar Campus", "Via Corridoni 20", "47121", "Forlì", 44.21952, 12.05103},
    {"Self Service Ipercoop", "Self Service Puntadiferro", "Piazzale della Cooperazione 2", "47122", "Forlì", 44.23655,
     12.07544},
    {"Hotel San Giorgio", "Hotel San Giorgio", "Via Ravegnana 538", "47122", "Forlì", 44.25030, 12.04330},
    {"Bar Tabacchi Ronco", "Bar Ronco", "Via Ravennate 940", "47122", "Forlì", 44.25421, 12.08212},
    {"Piadineria La Rustica", "La Rustica", "Via Emilia per Cesena 200", "47034", "Forlimpopoli", 44.19510, 12.11220},
    {"Circolo Tennis Forlì", "Bar del Circolo", "Viale Appennino 170", "47121", "Forlì", 44.20200, 12.03105},
    {"Residenza Anziani Il Parco", "Cucina Il Parco", "Via Andrea Costa 50", "47122", "Forlì", 44.22561, 12.05855},
    {"Kebab Istanbul di Yilmaz", "Kebab Istanbul", "Corso Garibaldi 140", "47121", "Forlì", 44.22397, 12.03622},
    {"Tavola Calda Da Rosa", "Da Rosa", "Via Bologna 245", "47122", "Forlì", 44.23231, 12.01861},
};

struct LoadedArticle {
    const char *code;
    const char *name;
};

constexpr LoadedArticle kArticles[] = {
    {"DET0001", "Detergente pavimenti al limone 5 L"},
    {"DET0012", "Sgrassatore universale 750 ml"},
    {"PAN0001", "Panno in microfibra blu"},
    {"CAR0004", "Carta asciugamani piegata a Z, 20 pacchi"},
    {"BIC0002", "Bicchieri in plastica 200 cc, 100 pezzi"},
    {"TOV0003", "Tovaglioli 33x33 bianchi, 2 veli"},
    {"SAC0005", "Sacchi nettezza 70x110, 20 pezzi"},
    {"GUA0001", "Guanti in nitrile taglia M, 100 pezzi"},
};

}  // namespace

std::string wireDdt(const std::string &ddt)
{
    std::string out;
    for (const char c : ddt)
        if (c != ' ')
            out += c;
    return out;
}

std::string roundSignatureName(const std::string &wire)
{
    std::string name = "consegna_";
    for (const char c : wire)
        name += (c == '/' || c == '\\') ? '_' : c;
    return name + "_firmata.pdf";
}

std::vector<json> sampleRound()
{
    std::vector<json> round;
    int index = 0;
    for (const Place &p : kPlaces) {
        const int n = index++;
        char number[32];
        // The office types some numbers with blanks; the server keys them without.
        std::snprintf(number, sizeof number, n % 7 == 3 ? " DDT %d / B " : "DDT%d/B", 3120 + n);
        char latitude[24], longitude[24];
        std::snprintf(latitude, sizeof latitude, "%.6f", p.latitude);
        std::snprintf(longitude, sizeof longitude, "%.6f", p.longitude);
        // Two carriers: the van of code 7 is entered under two names, the other is code 12.
        const bool secondVan = n % 3 == 2;
        const char *carrier = secondVan ? "FURGONE 2 - BALDINI" : (n % 2 ? "Zoli Davide" : "ZOLI DAVIDE");
        json articles = json::array();
        for (int a = 0; a <= n % 3; ++a) {
            const LoadedArticle &art = kArticles[(n + a * 3) % std::size(kArticles)];
            articles.push_back({{"codArt", art.code}, {"descrizione", art.name}, {"quantita", 1 + (n + a) % 6}});
        }
        char weight[16];
        std::snprintf(weight, sizeof weight, "%.1f", 4.5 + (n * 37 % 180) / 4.0);
        const bool delivered = n < 4 && n != 2;
        const std::string ddt = number;
        json stop = {
            {"id", std::to_string(5400 + n)},
            {"articoli", articles},
            {"latitudine", latitude},
            {"longitudine", longitude},
            {"codVett", secondVan ? 12 : 7},
            {"descrVett", carrier},
            {"ragioneSociale", p.customer},
            {"nomeDestinazione", p.destination},
            {"nomeAgente", n % 4 == 1 ? "Marco Bellini" : "Laura Fabbri"},
            {"citta", p.city},
            {"cap", p.cap},
            {"indirizzo", p.street},
            {"noteConsegna",
             n % 5 == 1 ? json("Consegnare dal retro, suonare al campanello del magazzino.") : json(nullptr)},
            {"telefonoAgente", n % 9 == 8 ? "" : (n % 4 == 1 ? "335 612 4471" : "348 220 9185")},
            {"telefonoCliente", n % 6 == 5 ? "" : "0543 " + std::to_string(21000 + n * 317)},
            {"noteDestinazione", n % 4 == 2 ? json("Chiuso il lunedì. Scarico merci entro le 11:00.") : json(nullptr)},
            {"nomeCognomeFirma", delivered ? json("Giulia Marchi") : json(nullptr)},
            {"nomeFileFirma", delivered ? json(roundSignatureName(wireDdt(ddt))) : json(nullptr)},
            {"consegnato", delivered},
            {"prelievi", n % 8 == 6 ? "Ritiro 2 fusti vuoti detergente" : ""},
            {"ddt", ddt},
            {"colli", 1 + n % 5},
            {"peso", weight},
            {"codPaga", n % 5 == 3 ? 2 : 5},
        };
        // Some stops of an older export have no id and no note keys at all.
        if (n % 10 == 9) {
            stop.erase("id");
            stop.erase("noteConsegna");
            stop.erase("noteDestinazione");
        }
        round.push_back(std::move(stop));
    }
    return round;
}

json sampleDrivers()
{
    return json::array({{{"codice", 7}, {"autista", "ZOLI DAVIDE"}},
                        {{"codice", 12}, {"autista", "FURGONE 2 - BALDINI"}},
                        {{"codice", 15}, {"autista", "CASADEI ALESSANDRO MARIA ROBERTO"}},
                        {{"codice", 21}, {"autista", "MONTANARI LUCA"}}});
}

std::vector<std::string> roundDocumentLines(const json &stop)
{
    std::vector<std::string> lines = {
        "Documento di trasporto " + wireDdt(stop["ddt"].get<std::string>()),
        "Destinatario: " + stop["ragioneSociale"].get<std::string>(),
        "Destinazione: " + stop["nomeDestinazione"].get<std::string>() + ", " + stop["indirizzo"].get<std::string>() +
            ", " + stop["cap"].get<std::string>() + " " + stop["citta"].get<std::string>(),
        "Colli: " + std::to_string(stop["colli"].get<long long>()) + "   Peso: " + stop["peso"].get<std::string>() +
            " Kg",
    };
    for (const json &a : stop["articoli"])
        lines.push_back(std::to_string(a["quantita"].get<long long>()) + " x " + a["codArt"].get<std::string>() + "  " +
                        a["descrizione"].get<std::string>());
    if (stop["nomeCognomeFirma"].is_string())
        lines.push_back("Firmato da: " + stop["nomeCognomeFirma"].get<std::string>());
    return lines;
}

void signaturePicture(const SignatureStore &signatures, const std::string &name, httplib::Response &res)
{
    const auto found = signatures.find(name);
    if (found == signatures.end())
        return reply(res, 404, {{"detail", "Firma non trovata"}});
    res.status = 200;
    res.set_content(found->second, "image/png");
}

Round::Round(SignatureStore &signatures) : signatures_(signatures) {}

void Round::reset()
{
    stops_ = sampleRound();
    assignments_.clear();
}

json *Round::stopNamedIn(const Call &call)
{
    const auto ddt = field(call.fields, "ddt");
    if (!ddt)
        return nullptr;
    for (json &stop : stops_)
        if (wireDdt(stop["ddt"].get<std::string>()) == *ddt)
            return &stop;
    return nullptr;
}

const json *Round::stopBySignature(const std::string &fileName) const
{
    for (const json &stop : stops_)
        if (stop.value("nomeFileFirma", json()).is_string() && stop["nomeFileFirma"] == fileName)
            return &stop;
    return nullptr;
}

std::optional<std::string> Round::signedCopy(const std::string &fileName) const
{
    const json *stop = stopBySignature(fileName);
    if (!stop)
        return std::nullopt;
    auto lines = roundDocumentLines(*stop);
    const std::string wire = wireDdt((*stop)["ddt"].get<std::string>());
    if (signatures_.count(wire))
        lines.push_back("Firma del cliente: /api/firme/" + wire);
    return pdfDocument("Documento di trasporto - copia firmata", lines);
}

// Drivers (and the office) see the round; a customer sees none.
void Round::stops(const Call &call, httplib::Response &res) const
{
    const Account *account = call.bearer();
    if (!account)
        return unauthorized(res);
    replyUtf8(res, 200, account->warehouse || account->superuser ? json(stops_) : json::array());
}

void Round::delivered(const Call &call, httplib::Response &res)
{
    if (!call.bearer())
        return unauthorized(res);
    json *stop = stopNamedIn(call);
    if (!stop)
        return reply(res, 404, {{"detail", "Consegna non trovata"}});
    if (field(call.fields, "checkFirma") == std::optional<std::string>("1")) {
        const auto file = std::find_if(call.request.parts.begin(), call.request.parts.end(),
                                       [](const RecordedPart &p) { return p.name == "file" && !p.filename.empty(); });
        if (file == call.request.parts.end() || file->content.empty())
            return reply(res, 400, {{"detail", "Firma mancante"}});
        const std::string wire = wireDdt((*stop)["ddt"].get<std::string>());
        (*stop)["nomeCognomeFirma"] = field(call.fields, "nomeCognome").value_or("");
        (*stop)["nomeFileFirma"] = roundSignatureName(wire);
        signatures_[wire] = file->content;
    }
    (*stop)["consegnato"] = true;
    reply(res, 200, {{"detail", "Consegna aggiornata"}});
}

// Kept with the stop under a key of its own: the office reads it, the round's readers skip it.
void Round::note(const Call &call, httplib::Response &res)
{
    if (!call.bearer())
        return unauthorized(res);
    json *stop = stopNamedIn(call);
    if (!stop)
        return reply(res, 404, {{"detail", "Consegna non trovata"}});
    (*stop)["noteCorriere"] = field(call.fields, "noteCorriere").value_or("");
    reply(res, 200, {{"detail", "Nota aggiornata"}});
}

// Open to anyone on the warehouse network, as the office's own endpoint is: no token.
void Round::drivers(const Call &, httplib::Response &res) const
{
    reply(res, 200, sampleDrivers());
}

// Every field must be there; the driver must be one of the list and the numbers integers.
void Round::assign(const Call &call, httplib::Response &res)
{
    json assignment = json::object();
    for (const char *name : {"tipo", "anno", "serie", "numdoc", "autista", "ngiro", "datcons"}) {
        const auto value = field(call.fields, name);
        if (!value)
            return reply(res, 400, {{"detail", std::string("Campo mancante: ") + name}});
        assignment[name] = *value;
    }
    const json drivers = sampleDrivers();
    const bool known = std::any_of(drivers.begin(), drivers.end(), [&](const json &d) {
        return std::to_string(d["codice"].get<long long>()) == assignment["autista"].get<std::string>();
    });
    if (!known)
        return reply(res, 404, {{"detail", "Autista sconosciuto"}});
    assignments_.push_back(std::move(assignment));
    reply(res, 200, {{"detail", "Documento assegnato"}});
}

}  // namespace demoapi
