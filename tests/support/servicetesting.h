// What the technician's screen suites share: a call as the office assigns it, and choosing in a
// multi-select with the mouse.
#pragma once

#include "GlobalWidgets/multiSelect.h"
#include "Models/serivceModel.h"
#include "demoapi/DemoApi.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <nlohmann/json.hpp>

namespace servicetesting {

inline const demoapi::HeaderList kJson{{"Content-Type", "application/json; charset=utf-8"}};

// One open call as the office assigns it; cases change what they look at.
inline nlohmann::json openCall(int n, const std::string &status) {
    return {{"codchia", 31000 + n},
            {"codditta", "01"},
            {"conto", 1001},
            {"ragsoc", "Bar Centrale Srl"},
            {"oggetto", "Lavastoviglie: risciacquo non caldo"},
            {"coddest", 1},
            {"nomedest", "Bar Centrale " + std::to_string(n)},
            {"inddest", "Piazza Aurelio Saffi 12"},
            {"citta", "Forlì"},
            {"cap", "47121"},
            {"latitudine", "44.22218"},
            {"longitudine", "12.04094"},
            {"telefonoAgente", "348 220 9185"},
            {"telefonoCliente", "0543 21000"},
            {"datachia_apertura", "2024-03-05T08:30:00"},
            {"datachia_chiusura", nullptr},
            {"nostriprod", false},
            {"multi_tecnico", false},
            {"tecnico", "Rossi"},
            {"tempo_impiegato", 0},
            {"matricole", ""},
            {"duracqua", ""},
            {"phvasca", ""},
            {"pressrisciacquo", ""},
            {"articolotto", ""},
            {"articodosaggio", ""},
            {"probric", false},
            {"status", status},
            {"note", ""},
            {"note_interne", ""},
            {"tipologia", ""},
            {"zona", ""},
            {"cucina", ""},
            {"ambienti", ""},
            {"lavanderia", ""},
            {"tipolavorazione", ""},
            {"nome_cognome", ""},
            {"articoli", nlohmann::json::array()},
            {"urlallegati", nlohmann::json::array()},
            {"firma", ""}};
}

// A call with texts longer than any card: destination (some without a blank to break at),
// address, town, subject and technician.
inline nlohmann::json longCall(int n, const std::string &status) {
    nlohmann::json c = openCall(n, status);
    const std::string restaurant =
        "Ristorante Pizzeria Trattoria Al Vecchio Mulino sul Fiume, sede distaccata per banchetti ed eventi numero " +
        std::to_string(n);
    c["nomedest"] = n % 3 ? restaurant : "Albergoristorantebarpasticceriagelateriaconlaboratorioartigianale";
    c["inddest"] =
        "Via del Lungofiume Vecchio Mulino angolo Strada Provinciale per San Martino in Strada, "
        "capannone 14, piano terra";
    c["citta"] = "San Martino in Strada di Forlì e Cesena";
    c["oggetto"] =
        "Lavastoviglie a capote: il risciacquo non arriva in temperatura, la pompa di scarico fa rumore, "
        "il dosatore del brillantante perde e il display segna l'errore E07 a ogni ciclo lungo";
    c["tecnico"] = "Rossi Mario Giuseppe Antonio, Bianchi Luigi Francesco e Verdi Giovanni Battista";
    return c;
}

inline ServiceCsPtr callFrom(const nlohmann::json &j) { return std::make_shared<ServiceCs>(ServiceCs::fromJsonApi(j)); }

// What a button, menu entry or tick shows of text: "&&" is one "&", a lone "&" marks a shortcut
// and is not shown.
inline QString shownText(const QString &text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            shown += text.at(i);
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            shown += QLatin1Char('&');
            ++i;
        }
    }
    return shown;
}

// Chooses option, as its menu shows it, with the mouse, as the technician does.
inline void choose(MultiSelectField *field, const QString &option) {
    if (!field->menu()) field->openMenu();
    QMenu *menu = field->menu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QAction *action = nullptr;
    for (QAction *a : menu->actions())
        if (shownText(a->text()) == option) action = a;
    QVERIFY2(action, qPrintable(option));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

}  // namespace servicetesting
